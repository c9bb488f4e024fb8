#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"

namespace viewer {

// The port-forwarding tunnels of one session: the tunnel packets the agent
// sends (256 to 260) reach the tunnel server on "remote_audio_queue", and
// the server's packets go out through the session. The session's owner
// keeps it; the routing table holds it weakly.
class TunnelSession final : public PacketReceiver {
public:
    static inline const std::vector<PacketRoute> kRoutes = {{256, 260, PacketQueue::RemoteAudio}};

    // Registers the tunnel packets for `server`.
    static std::shared_ptr<TunnelSession> create(PacketRegistry& registry, noxa::NoxaTcpTunelServer& server);
    // Connects the rules' tunnel server to this session: its packets go out
    // through `session` (held weakly, sent from the main queue), the tunnel
    // packets received come to it, and listening starts for the computer's
    // stored rules.
    static std::shared_ptr<TunnelSession> enableTcpTunel(PacketRegistry& registry, std::weak_ptr<PacketSender> session,
                                                         NoxaTunelSettingsManager& rules);

    explicit TunnelSession(noxa::NoxaTcpTunelServer& server, NoxaTunelSettingsManager* rules = nullptr)
        : server_(server), rules_(rules) {}

    // Reloads the computer's rules and restarts listening with them; nothing
    // without rules.
    void updateTcpTunels();

    void receivePacket(uint32_t type, noxa::ByteView data) override { server_.processRemotePacket(type, data); }

private:
    // The process's server lives as long as the process.
    noxa::NoxaTcpTunelServer& server_;
    NoxaTunelSettingsManager* const rules_;
};

}  // namespace viewer
