#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "viewer/media/RemoteAudioReceiver.h"
#include "viewer/remoteaudio/NoxaRemoteAudio.h"

namespace viewer {

class PacketSender;

// The remote audio of one connection: holds the connection's module while
// remote audio runs, hands it the packets 512 to 514 (dropped while there
// is none) and sends its packets from the main queue while the connection
// lives. A module whose stream cannot be heard is stopped as the
// technician's stop would.
//
// Threads: packets on "remote_audio_queue"; the actions from the main
// thread, the restart from the connection's thread; the module is guarded
// by a mutex.
class RemoteAudioSession final : public RemoteAudioReceiver,
                                 public std::enable_shared_from_this<RemoteAudioSession> {
public:
    // The sound system, asked at each start; none plays nothing.
    using AudioSource = std::function<std::shared_ptr<platform::AudioBackend>()>;

    static std::shared_ptr<RemoteAudioSession> create(PacketRegistry& registry, std::weak_ptr<PacketSender> connection,
                                                      AudioSource audio);
    RemoteAudioSession(std::weak_ptr<PacketSender> connection, AudioSource audio);

    // True while the connection holds a module object.
    bool remoteAudioIsRunning() const;
    // Makes the module on first use, then starts playback on `endpointID`.
    void remoteAudioStart(const std::optional<std::string>& endpointID);
    // Stops the module and drops it.
    void remoteAudioStop();
    std::shared_ptr<NoxaRemoteAudio> remoteAudio() const;

    // The process's sound system for remote audio, installed once by the
    // program at start; none plays nothing.
    static void installAudio(AudioSource audio);
    static std::shared_ptr<platform::AudioBackend> installedAudio();

    // On a (re)connected session's ready step: starts again on the
    // class-wide endpoint when remote audio was active.
    void restartIfActive();

    // RemoteAudioReceiver
    void processRemotePacket(uint32_t type, noxa::ByteView data) override;

private:
    const std::weak_ptr<PacketSender> connection_;
    const AudioSource audio_;
    mutable std::mutex mutex_;  // guards remoteAudio_
    std::shared_ptr<NoxaRemoteAudio> remoteAudio_;
};

}  // namespace viewer
