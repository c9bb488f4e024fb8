#pragma once

#include <QObject>

#include <functional>

class QGuiApplication;
class QSocketNotifier;

namespace platform {

// The ways the desktop asks a program to quit, brought to the main thread.
// The session manager's end of the desktop session is a question: the
// owner answers whether the program may end now and, if not, what it does
// instead (a question to the user), and the logout waits for it. SIGTERM
// and SIGINT (Ctrl+C in its terminal) are orders that nobody may be there
// to discuss (a service stop, a logout's kill, a terminal): the owner ends
// the program in its own orderly way, without asking anyone. A signal
// never kills the program behind the owner's back; the handler only
// writes to a pipe that the main loop reads.
//
// One instance at a time; main thread only.
class QuitRequests final : public QObject {
public:
    // `onRequest` answers the session manager: true when the program may
    // end now. `onOrder` gets the signals and ends the program.
    QuitRequests(QGuiApplication& application, std::function<bool()> onRequest, std::function<void()> onOrder);
    ~QuitRequests() override;
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

private:
    std::function<bool()> onRequest_;
    std::function<void()> onOrder_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
