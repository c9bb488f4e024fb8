#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/remoteaudio/AudioClientRender.h"
#include "viewer/remoteaudio/OpusDecoderWrapper.h"
#include "viewer/remoteaudio/RemoteAudioMessages.h"
#include "viewer/remoteaudio/RemoteAudioOutputCheck.h"

namespace platform {
class AudioBackend;
}

namespace viewer {

class NoxaRemoteAudio;

// Told when a module received a new endpoint list, and when it found that
// the technician's sound output cannot play its stream; on that module's
// queue.
class NoxaRemoteAudioObserver {
public:
    virtual ~NoxaRemoteAudioObserver() = default;
    virtual void remoteAudioListUpdated(const std::shared_ptr<NoxaRemoteAudio>& module) = 0;
    virtual void remoteAudioCannotPlay(const std::shared_ptr<NoxaRemoteAudio>& /*module*/) {}
};

// The remote-audio module of one connection: starts and stops the agent's
// audio module, asks for its endpoints, tells it which one to capture,
// takes the stream's format and decodes the stream into a player on the
// technician's default output device.
//
// Whether remote audio is active, the chosen endpoint and the list's
// observers are kept for the whole process, so that a new connection after
// a reconnection starts again on the same endpoint.
//
// When the sound output cannot play the stream (it refuses to open, or it
// takes nothing while the decoded audio fills the ring), the module logs
// it once, tells its observers and has itself stopped (the agent's module
// gets its stop message); audio arriving meanwhile is dropped quietly.
//
// Threads: packets on "remote_audio_queue"; starts and stops from the main
// thread (the restart after a reconnection from the connection's thread);
// pulls on the audio thread. The module's fields are guarded by its mutex,
// the class-wide state by its own; neither is held while the player or the
// decoder works. Outgoing packets go through `sendAnswerBlock`, which posts
// them to the main queue.
class NoxaRemoteAudio final : public AudioClientRenderDataSource,
                              public std::enable_shared_from_this<NoxaRemoteAudio> {
public:
    using SendAnswerBlock = std::function<void(uint32_t type, noxa::Bytes payload)>;
    // Stops the module that cannot play, as its owner stops remote audio;
    // none stops the module alone.
    using CannotPlayHandler = std::function<void(const std::shared_ptr<NoxaRemoteAudio>& module)>;

    static std::shared_ptr<NoxaRemoteAudio> init(SendAnswerBlock send, std::shared_ptr<platform::AudioBackend> audio,
                                                 CannotPlayHandler onCannotPlay = nullptr);
    NoxaRemoteAudio(SendAnswerBlock send, std::shared_ptr<platform::AudioBackend> audio,
                    CannotPlayHandler onCannotPlay = nullptr);
    ~NoxaRemoteAudio() override;

    void processRemotePacket(uint32_t type, noxa::ByteView data);
    // Starts or restarts playback on an endpoint; none is the agent's
    // default.
    void startRemoteAudioPlayback(const std::optional<std::string>& endpointID);
    void startRemoteAudioModule();
    void listRemoteAudio();
    // Stops playback and the agent's module, on the main queue.
    void stopRemoteAudio();
    std::vector<NoxaRemoteAudioDevice> remoteAudioDevices() const;

    // AudioClientRenderDataSource
    bool onRequestAudioData(uint8_t* buffer, uint32_t& length, uint32_t capacity) override;

    void sendTextPacketType(uint32_t messageType, std::string_view text);
    void sendPacketType(uint32_t type, std::string_view text);

    // For tests.
    std::shared_ptr<AudioClientRender> audioRender() const;
    std::shared_ptr<OpusDecoderWrapper> audioDecoder() const;
    bool isModuleStarted() const;

    // Class-wide state.
    static bool isActive();
    static void setIsActive(bool active);
    static std::optional<std::string> endpointID();
    static void setEndpointID(std::optional<std::string> endpointID);
    static void addObserver(const std::shared_ptr<NoxaRemoteAudioObserver>& observer);
    using ObserverOperation = void (NoxaRemoteAudioObserver::*)(const std::shared_ptr<NoxaRemoteAudio>&);
    static void notifyObservers(ObserverOperation operation, const std::shared_ptr<NoxaRemoteAudio>& module);
    // Back to the state of a fresh process.
    static void resetClassWideStateForTests();

private:
    // Makes a fresh player and keeps it, handing the previous one to the
    // main queue to be shut down; false when none could be made.
    bool prepareAudioRender();
    bool applyFormat(noxa::ByteView payload);
    bool processAudioData(noxa::ByteView payload);
    void parseEndpoints(noxa::ByteView payload);
    void cannotPlay();

    const SendAnswerBlock sendAnswerBlock;
    const std::shared_ptr<platform::AudioBackend> audio_;
    const CannotPlayHandler onCannotPlay_;
    // How often a player asked for audio; read by the output check.
    std::atomic<uint64_t> pulls_{0};
    // The packet queue's own.
    RemoteAudioOutputCheck outputCheck_;
    mutable std::mutex mutex_;  // guards the four fields below
    bool isModuleStarted_ = false;
    std::vector<NoxaRemoteAudioDevice> remoteAudioDevices_;
    std::shared_ptr<AudioClientRender> audioRender_;
    std::shared_ptr<OpusDecoderWrapper> audioDecoder_;
    const uint64_t soundNodeCount = 0;
};

}  // namespace viewer
