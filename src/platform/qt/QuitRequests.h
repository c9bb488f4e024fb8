#pragma once

#include <QObject>

#include <functional>

class QGuiApplication;
class QSocketNotifier;

namespace platform {

// The ways the desktop asks a program to quit — SIGTERM, SIGINT (Ctrl+C in
// its terminal) and the session manager's end of the desktop session —
// turned into one question on the main thread. The owner answers whether
// the program may end now and, if not, what it does instead (a question to
// the user); a signal never kills the program behind the owner's back.
//
// One instance at a time; main thread only.
class QuitRequests final : public QObject {
public:
    // `onRequest` answers true when the program may end; it then ends
    // through `quit`.
    QuitRequests(QGuiApplication& application, std::function<bool()> onRequest, std::function<void()> quit);
    ~QuitRequests() override;
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

private:
    void requested();

    std::function<bool()> onRequest_;
    std::function<void()> quit_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
