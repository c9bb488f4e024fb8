/*
 * Owns the per-connection remote-audio module behind mutex_ and routes packets and user actions to
 * it. Each method copies or moves the module pointer out under the lock and calls the module only
 * after releasing it, so module work never runs while mutex_ is held. The module gets a send
 * function bound to a weak connection and a cannot-play callback bound to a weak session, so
 * neither keeps the other alive.
 */
#include "viewer/remoteaudio/RemoteAudioSession.h"

#include "platform/MainQueue.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

std::shared_ptr<RemoteAudioSession> RemoteAudioSession::create(PacketRegistry& registry,
                                                               std::weak_ptr<PacketSender> connection,
                                                               AudioSource audio) {
    auto session = std::make_shared<RemoteAudioSession>(std::move(connection), std::move(audio));
    // Registration happens after make_shared, so the registry receives the shared session itself.
    registry.registerPackets("remote audio", kRoutes, session);
    return session;
}

RemoteAudioSession::RemoteAudioSession(std::weak_ptr<PacketSender> connection, AudioSource audio)
    : connection_(std::move(connection)), audio_(std::move(audio)) {}

namespace {

struct InstalledAudio {
    std::mutex mutex;
    RemoteAudioSession::AudioSource make;
};

InstalledAudio& installed() {
    // A function-local static is initialized once, even when the first calls come from several
    // threads at the same time.
    static InstalledAudio audio;
    return audio;
}

}  // namespace

void RemoteAudioSession::installAudio(AudioSource audio) {
    std::lock_guard lock(installed().mutex);
    installed().make = std::move(audio);
}

std::shared_ptr<platform::AudioBackend> RemoteAudioSession::installedAudio() {
    AudioSource make;
    {
        std::lock_guard lock(installed().mutex);
        // The factory is copied under the lock and called outside it, so a slow factory does not
        // block installAudio.
        make = installed().make;
    }
    return make ? make() : nullptr;
}

bool RemoteAudioSession::remoteAudioIsRunning() const { return remoteAudio() != nullptr; }

std::shared_ptr<NoxaRemoteAudio> RemoteAudioSession::remoteAudio() const {
    std::lock_guard lock(mutex_);
    return remoteAudio_;
}

void RemoteAudioSession::remoteAudioStart(const std::optional<std::string>& endpointID) {
    std::shared_ptr<NoxaRemoteAudio> module;
    {
        std::lock_guard lock(mutex_);
        if (!remoteAudio_) {
            // Packets go through the main queue when the calling thread has one and are sent right
            // away otherwise; either way, nothing is sent once the connection is gone.
            auto send = [weak = connection_](uint32_t type, noxa::Bytes payload) {
                auto post = [weak, type, payload = std::move(payload)] {
                    if (const auto connection = weak.lock()) connection->sendPacketWithType(type, payload);
                };
                if (const auto queue = platform::MainQueue::current()) {
                    queue->async(std::move(post));
                } else {
                    post();
                }
            };
            // Nothing can be heard: remote audio ends, unless it was
            // stopped or restarted meanwhile.
            auto cannotPlay = [weak = weak_from_this()](const std::shared_ptr<NoxaRemoteAudio>& module) {
                const auto self = weak.lock();
                // Through the weak pointer, a callback that arrives after the session is destroyed
                // does nothing.
                if (self && self->remoteAudio() == module) self->remoteAudioStop();
            };
            // audio_ is asked only when a module is created, so later starts on an existing module
            // keep that module's backend.
            remoteAudio_ = NoxaRemoteAudio::init(std::move(send), audio_ ? audio_() : nullptr, std::move(cannotPlay));
        }
        module = remoteAudio_;
    }
    // A start while a module exists reuses it and calls start again with the new endpoint.
    module->startRemoteAudioPlayback(endpointID);
}

void RemoteAudioSession::remoteAudioStop() {
    std::shared_ptr<NoxaRemoteAudio> module;
    {
        std::lock_guard lock(mutex_);
        // Moving the pointer out clears remoteAudio_ under the lock, so packets that arrive during
        // stopRemoteAudio find no module and are dropped.
        module = std::move(remoteAudio_);
    }
    if (module) module->stopRemoteAudio();
}

void RemoteAudioSession::restartIfActive() {
    // isActive and endpointID are static on NoxaRemoteAudio rather than tied to this session's
    // module, which lets a fresh session resume.
    if (NoxaRemoteAudio::isActive()) remoteAudioStart(NoxaRemoteAudio::endpointID());
}

void RemoteAudioSession::processRemotePacket(uint32_t type, noxa::ByteView data) {
    if (const auto module = remoteAudio()) module->processRemotePacket(type, data);
}

}  // namespace viewer
