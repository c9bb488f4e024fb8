/*
 * Connects the session window's voice-call controls to the voice session of the current
 * connection, and builds a call together with its engine and its hidden window. The menu entry and
 * the popover operation both go through toggleCall, which asks the session supplier for the
 * session and calls its HandleVoIPAction; callRunning gives the entry's on state. A process-wide
 * audio maker, set by installVoipAudioBackend, backs makeVoipCall whenever the setup brings no
 * sound system of its own.
 */
#include "viewer/voipui/VoipCallFeature.h"

#include "platform/MainQueue.h"
#include "noxautils/log/Log.h"
#include "viewer/media/VoipSession.h"
#include "viewer/voip/VoIPProcessor.h"
#include "viewer/voipui/VoIPViewController.h"

namespace viewer {

namespace {

// A function-local static is built on its first call, so installing and reading the maker work in
// any order; it stays empty until installVoipAudioBackend stores one.
AudioBackendMaker& installedAudio() {
    static AudioBackendMaker make;
    return make;
}

}  // namespace

void installVoipAudioBackend(AudioBackendMaker make) { installedAudio() = std::move(make); }

VoipCallFeature::VoipCallFeature(SessionOfWindow session) : session_(std::move(session)) {}

std::vector<SessionMenuEntry> VoipCallFeature::menuEntries() const {
    // Both lambdas capture this, so the feature must outlive the entries it hands out.
    return {{.identifier = kVoipCallMenuEntry,
             .onChoose = [this] { toggleCall(); },
             .isOn = [this] { return callRunning(); }}};
}

bool VoipCallFeature::popoverOperation(std::string_view operation, std::string_view) {
    // Any other operation returns false so that another feature can take it; the argument is not
    // used.
    if (operation != kPopoverOperation) return false;
    toggleCall();
    return true;
}

void VoipCallFeature::toggleCall() const {
    // With no supplier, or no session before the first connection, the toggle does nothing.
    if (const auto session = session_ ? session_() : nullptr) session->HandleVoIPAction();
}

bool VoipCallFeature::callRunning() const {
    const auto session = session_ ? session_() : nullptr;
    return session && session->voipCallIsRunning();
}

std::shared_ptr<VoipCall> makeVoipCall(const VoipCallWindowSetup& setup, std::weak_ptr<PacketSender> connection) {
    std::shared_ptr<platform::AudioBackend> audio = setup.audio ? setup.audio() : nullptr;
    // The setup's own sound system wins; the installed maker is only the fallback.
    if (!audio && installedAudio()) audio = installedAudio()();
    // The call is still built without audio; the failure is only logged.
    if (!audio) noxa::log::error("makeVoipCall - No sound system is installed; calls cannot open");
    auto setTitle = setup.setCallButtonTitle;
    auto processor = VoIPProcessor::initWithPeers(
        {.vuConnection = std::move(connection),
         .audio = std::move(audio),
         .setCallButtonTitle = [setTitle](const std::string& key) {
             if (!setTitle) return;
             // The key is copied into the posted task, so the title changes later on the main
             // queue, whichever thread asked.
             platform::MainQueue::shared().async([setTitle, key] { setTitle(key); });
         }});
    // The processor is built first so that the window can get its engine and a weak link back to
    // it; missing suppliers give a null session window and empty strings.
    processor->setWindow(VoIPViewController::initWithViewerControllerWindow(
        setup.sessionWindow ? setup.sessionWindow() : nullptr, processor->engine(), processor,
        setup.customerName ? setup.customerName() : std::string(), setup.requestID ? setup.requestID() : std::string(),
        setup.language));
    return processor;
}

}  // namespace viewer
