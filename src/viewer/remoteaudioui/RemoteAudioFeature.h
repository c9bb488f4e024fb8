#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"

class QWidget;

namespace viewer {

class NoxaRemoteAudioObserver;
class RemoteAudioSession;

// Remote audio in the session window: the session-options item that
// starts it (with the driver warning first when the agent lacks its
// capture driver) or stops it, the item that opens the endpoint selector
// while it runs, and the warning that the technician's sound output cannot
// play the remote audio (which then stops).
//
// Threads: main thread only, as every session-window feature.
class RemoteAudioFeature final : public SessionWindowFeature {
public:
    struct Services {
        // The remote audio of the current connection; none before the first.
        std::function<std::shared_ptr<RemoteAudioSession>()> session;
        // Whether the agent reported its capture driver missing.
        std::function<bool()> missingCaptureDriver;
        // The session window, over which the small windows open.
        std::function<QWidget*()> window;
        std::function<std::string(const std::string& key)> language;
        // The driver's help page for this flavour.
        std::function<std::string()> helpAddress;
    };

    explicit RemoteAudioFeature(Services services);
    ~RemoteAudioFeature() override;

    std::vector<SessionMenuEntry> menuEntries() const override;

    // Starts remote audio on the agent's default endpoint, or stops it.
    void toggleRemoteAudio() const;
    bool remoteAudioRunning() const;
    // Opens the endpoint selector; nothing while remote audio is off.
    void chooseEndpoint() const;

    // Tells the technician that nothing of the remote audio can be heard.
    void showCannotPlayNotice() const;

private:
    const Services services_;
    // Hears from the modules; held here, weakly by the modules' list.
    std::shared_ptr<NoxaRemoteAudioObserver> observer_;
};

// Gives remote audio the computer's sound system through Qt Multimedia;
// called once by the program at start.
void installQtRemoteAudio();

}  // namespace viewer
