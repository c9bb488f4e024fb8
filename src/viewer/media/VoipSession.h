#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "viewer/feature/PacketRoutes.h"
#include "viewer/media/VoipCall.h"

namespace viewer {

// The voice call of one session: registers the voice packets, makes the
// call engine on first use and drives it; the session's flush closes the
// local call. Voice packets that arrive before the engine exists are
// dropped.
//
// Threads: packets on "voip_queue", the actions from the main thread; the
// engine is guarded by a mutex.
class VoipSession final : public PacketReceiver {
public:
    // Voice packets 288 to 291, on "voip_queue".
    static inline const std::vector<PacketRoute> kRoutes = {{288, 291, PacketQueue::Voip}};

    using EngineFactory = std::function<std::shared_ptr<VoipCall>()>;

    static std::shared_ptr<VoipSession> create(PacketRegistry& registry, EngineFactory makeEngine);
    explicit VoipSession(EngineFactory makeEngine) : makeEngine_(std::move(makeEngine)) {}

    // Starts a call (the engine is made on first use).
    void StartVoIP();
    // Ends a running call, telling the peer.
    void StopVoIP();
    // Starts a call, or ends the running one.
    void HandleVoIPAction();
    // Closes the local call without telling the peer.
    void StopVoipEngine();
    bool voipCallIsRunning();

    // PacketReceiver
    void receivePacket(uint32_t type, noxa::ByteView data) override;
    void connectionFlushed() override { StopVoipEngine(); }

private:
    std::shared_ptr<VoipCall> engine(bool create);

    const EngineFactory makeEngine_;
    std::mutex mutex_;  // guards voipProcessor
    std::shared_ptr<VoipCall> voipProcessor;
};

}  // namespace viewer
