#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "viewer/media/VoipCall.h"
#include "viewer/voip/VoIPCallWindow.h"
#include "viewer/voip/VoIPEngine.h"

namespace viewer {

class PacketSender;

// The voice call of a session: sends the call's control packets and the
// engine's speech, turns the voice packets it receives into engine and
// window actions, records the call's start and end as session events and
// keeps the call button's title in step.
//
// Packets: 288 asks for a call (and, from the agent, opens it), 289 carries
// one speech packet each way, 290 ends the call, 291 reports an error that
// is only logged.
//
// Threads: packets on "voip_queue"; `StartVoIP` and `EndVoIP` from the main
// thread; `StopVoip` from the thread that flushes the connection; the
// engine's callbacks from its threads. Opening and closing are serialised
// by `callMutex_`; `VoIPRunning` is an atomic; the window is set before
// the first call and not changed after.
class VoIPProcessor final : public VoipCall,
                            public VoIPEngineListener,
                            public std::enable_shared_from_this<VoIPProcessor> {
public:
    static constexpr uint32_t kStartPacket = 288;
    static constexpr uint32_t kDataPacket = 289;
    static constexpr uint32_t kStopPacket = 290;
    static constexpr uint32_t kErrorPacket = 291;
    static constexpr std::string_view kStartText = "<START_VOIP_CALL/>";
    static constexpr std::string_view kStopText = "<STOP_VOIP_CALL/>";
    // Session events of a call's start and end.
    static constexpr uint32_t kCallStartedEvent = 2048;
    static constexpr uint32_t kCallEndedEvent = 2049;

    struct Peers {
        // The session connection: every packet and event goes through it.
        std::weak_ptr<PacketSender> vuConnection{};
        // The computer's sound system.
        std::shared_ptr<platform::AudioBackend> audio = nullptr;
        // Sets the call button's title to the text of this language key;
        // none where the window has no such button.
        std::function<void(const std::string& key)> setCallButtonTitle = nullptr;
        SpeechCodec codec = SpeechCodec::opus();
    };

    // Makes the engine (which lists the devices); the window follows with
    // `setWindow`.
    static std::shared_ptr<VoIPProcessor> initWithPeers(Peers peers);
    explicit VoIPProcessor(Peers peers);
    ~VoIPProcessor() override;

    // Set once, before the first call is asked for.
    void setWindow(std::shared_ptr<VoIPCallWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<VoIPEngine>& engine() const { return voIPEngine_; }

    // VoipCall
    void StartVoIP() override;
    void EndVoIP() override;
    void StopVoip() override;
    bool VoIPRunning() override { return running_; }
    void HandleVoipPacket(uint32_t type, noxa::ByteView data) override;

    // VoIPEngineListener
    void HandleEncodedAudioData(const uint8_t* bytes, uint32_t length) override;
    void HandleMicLevelIndicatorValue(int32_t level) override;
    void HandleAudioLevelIndicatorValue(int32_t level) override;

private:
    void handleCallOpen();
    void handleCallClose();
    void updateVoIPButtonLabel();

    Peers peers_;
    std::shared_ptr<VoIPEngine> voIPEngine_;
    std::mutex callMutex_;  // open and close
    std::shared_ptr<VoIPCallWindow> window_;
    std::atomic<bool> running_{false};
};

}  // namespace viewer
