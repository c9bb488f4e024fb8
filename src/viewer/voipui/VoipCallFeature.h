#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"

class QWidget;

namespace viewer {

class PacketSender;
class VoipCall;
class VoipSession;

// The voice call in the session window: the popover's call button, the
// session-options item and the shortcut start a call, or end the running
// one, through the voice session of the current connection.
//
// Threads: main thread only, as every session-window feature.
class VoipCallFeature final : public SessionWindowFeature {
public:
    // The voice session of the current connection; none before the first.
    using SessionOfWindow = std::function<std::shared_ptr<VoipSession>()>;
    static constexpr std::string_view kPopoverOperation = "handleVoIPCallClick";

    explicit VoipCallFeature(SessionOfWindow session);

    std::vector<SessionMenuEntry> menuEntries() const override;
    bool popoverOperation(std::string_view operation, std::string_view argument) override;

    // Starts a call, or ends the running one.
    void toggleCall() const;
    bool callRunning() const;

private:
    const SessionOfWindow session_;
};

// What a session window gives the call it makes on first use.
struct VoipCallWindowSetup {
    // The session window, beside which the call window floats.
    std::function<QWidget*()> sessionWindow;
    std::function<std::string()> customerName;
    std::function<std::string()> requestID;
    std::function<std::string(const std::string& key)> language;
    // Sets the popover's call button title to the text of a language key.
    std::function<void(const std::string& key)> setCallButtonTitle;
    // The sound system; the one installed for the process when none.
    std::function<std::shared_ptr<platform::AudioBackend>()> audio;
};

// The process's sound system for voice calls, installed once by the
// program at start (`installQtVoipAudio`); without one a call cannot open.
using AudioBackendMaker = std::function<std::shared_ptr<platform::AudioBackend>()>;
void installVoipAudioBackend(AudioBackendMaker make);

// The voice call of a connection with its engine and its hidden window;
// on the main thread.
std::shared_ptr<VoipCall> makeVoipCall(const VoipCallWindowSetup& setup, std::weak_ptr<PacketSender> connection);

}  // namespace viewer
