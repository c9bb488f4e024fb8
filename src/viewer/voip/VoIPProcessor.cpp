/*
 * Runs one session's voice call. `StartVoIP` and `EndVoIP` send control packets through the weakly
 * held connection, and `HandleVoipPacket` routes incoming packets to open, close or the engine.
 * The engine's listener callbacks send encoded speech out and pass the microphone and speaker
 * levels to the window. `handleCallOpen` and `handleCallClose` share `running_`, the window and
 * the engine under `callMutex_`, and each ends by refreshing the call button title. Only
 * `initWithPeers` creates the engine; every engine use is guarded for a processor that has none.
 */
#include "viewer/voip/VoIPProcessor.h"

#include "noxautils/log/Log.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// The processor is made shared before the engine, so the engine's listener can be a weak_ptr to
// it. The backend and codec are read back from `peers_`, since `peers` was moved into the
// processor.
std::shared_ptr<VoIPProcessor> VoIPProcessor::initWithPeers(Peers peers) {
    noxa::log::info("VoIPProcessor::initWithViewerController - Called...");
    auto processor = std::make_shared<VoIPProcessor>(std::move(peers));
    processor->voIPEngine_ = std::make_shared<VoIPEngine>(std::weak_ptr<VoIPEngineListener>(processor),
                                                          processor->peers_.audio, processor->peers_.codec);
    return processor;
}

VoIPProcessor::VoIPProcessor(Peers peers) : peers_(std::move(peers)) {}

// Stops the engine when the processor goes; the engine holds only a weak pointer back to it.
VoIPProcessor::~VoIPProcessor() {
    if (voIPEngine_) voIPEngine_->StopEngine();
}

void VoIPProcessor::StartVoIP() {
    noxa::log::info("VoIPProcessor::StartVoIP - Called...");
    // The call opens only when the agent answers with a 288 of its own.
    if (const auto connection = peers_.vuConnection.lock()) connection->sendPacketWithType(kStartPacket, kStartText);
}

void VoIPProcessor::EndVoIP() {
    noxa::log::info("VoIPProcessor::EndVoIP - Called...");
    // Tells the agent first, then closes locally at once without waiting for a reply; a 290 that
    // comes back later runs `handleCallClose` a second time.
    if (const auto connection = peers_.vuConnection.lock()) connection->sendPacketWithType(kStopPacket, kStopText);
    handleCallClose();
}

// Closes locally without sending a 290 to the agent.
void VoIPProcessor::StopVoip() { handleCallClose(); }

// Unknown types are ignored, and an error packet leaves the call as it is.
void VoIPProcessor::HandleVoipPacket(uint32_t type, noxa::ByteView data) {
    switch (type) {
        case kStartPacket:
            noxa::log::info("VoIPProcessor::HandleVoipPacket - Received voip call open...");
            handleCallOpen();
            return;
        case kDataPacket:
            // Speech that arrives while there is no engine is dropped.
            if (voIPEngine_) voIPEngine_->HandleCallData(data);
            return;
        case kStopPacket:
            noxa::log::info("VoIPProcessor::HandleVoipPacket - Received voip call close...");
            handleCallClose();
            return;
        case kErrorPacket:
            noxa::log::info("VoIPProcessor::HandleVoipPacket - Error on call...");
            return;
        default:
            return;
    }
}

void VoIPProcessor::handleCallOpen() {
    // The lock keeps an open and a close from different threads from interleaving, so `running_`,
    // the engine and the window stay in step.
    std::lock_guard lock(callMutex_);
    // A second open while a call runs would set up a second pair of
    // streams beside the running ones.
    if (running_) return;
    // A missing engine is handled like a failed open.
    if (!voIPEngine_ || !voIPEngine_->HandleCallOpen()) {
        // Without its audio the call cannot go on: the agent hears that it
        // ended and the technician why.
        if (const auto connection = peers_.vuConnection.lock()) connection->sendPacketWithType(kStopPacket, kStopText);
        if (window_) {
            window_->Dismiss();
            window_->showCallSetupFailure();
        }
        return;
    }
    // The started event is recorded only after the engine opened, and `running_` is set just
    // before the title, so the button shows the stop key.
    if (const auto connection = peers_.vuConnection.lock()) connection->addSessionEvent(kCallStartedEvent, "", 0);
    if (window_) window_->ShowView();
    running_ = true;
    updateVoIPButtonLabel();
}

void VoIPProcessor::handleCallClose() {
    std::lock_guard lock(callMutex_);
    // Runs whether or not a call is running, so each close stops the engine, records an ended
    // event, hides the window and sets the start key again.
    if (voIPEngine_) voIPEngine_->StopEngine();
    if (const auto connection = peers_.vuConnection.lock()) connection->addSessionEvent(kCallEndedEvent, "", 0);
    if (window_) window_->Dismiss();
    running_ = false;
    updateVoIPButtonLabel();
}

void VoIPProcessor::updateVoIPButtonLabel() {
    // No callback means there is no call button to update.
    if (peers_.setCallButtonTitle) peers_.setCallButtonTitle(running_ ? "stop_voip_call" : "start_voip_call");
}

void VoIPProcessor::HandleEncodedAudioData(const uint8_t* bytes, uint32_t length) {
    // Each encoded packet from the engine goes out as one 289 packet; with the connection gone it
    // is dropped.
    if (const auto connection = peers_.vuConnection.lock()) connection->sendPacketWithType(kDataPacket, bytes, length);
}

void VoIPProcessor::HandleMicLevelIndicatorValue(int32_t level) {
    if (window_) window_->UpdateMicIndicatorLevel(level);
}

void VoIPProcessor::HandleAudioLevelIndicatorValue(int32_t level) {
    if (window_) window_->UpdateSpeakerIndicatorLevel(level);
}

}  // namespace viewer
