/*
 * Builds a tunnel session and registers it for the tunnel packet routes under "tunnels", so
 * incoming packets reach the tunnel server. create wires only the receiving side, while
 * enableTcpTunel also installs the server's send callback and starts listening. The callback posts
 * each packet to the main queue and sends it there only if the session still exists.
 */
#include "viewer/portforwarding/TunnelSession.h"

#include "platform/MainQueue.h"

namespace viewer {

std::shared_ptr<TunnelSession> TunnelSession::create(PacketRegistry& registry, noxa::NoxaTcpTunelServer& server) {
    auto tunnels = std::make_shared<TunnelSession>(server);
    registry.registerPackets("tunnels", kRoutes, tunnels);
    return tunnels;
}

std::shared_ptr<TunnelSession> TunnelSession::enableTcpTunel(PacketRegistry& registry,
                                                             std::weak_ptr<PacketSender> session,
                                                             NoxaTunelSettingsManager& rules) {
    noxa::NoxaTcpTunelServer& server = rules.server();
    // Installed before listening starts, so any packet the server emits once it listens already
    // has a way out.
    server.setSendBlock([session](uint32_t type, noxa::Bytes payload) {
        platform::MainQueue::shared().async([session, type, payload = std::move(payload)]() mutable {
            // A session gone by the time the task runs drops the packet silently.
            if (const auto sender = session.lock()) sender->sendPacketWithType(type, std::move(payload));
        });
    });
    auto tunnels = std::make_shared<TunnelSession>(server, &rules);
    registry.registerPackets("tunnels", kRoutes, tunnels);
    // Loads the stored rules and starts listening only after registration, so replies from the
    // agent already have a receiver.
    tunnels->updateTcpTunels();
    return tunnels;
}

void TunnelSession::updateTcpTunels() {
    if (rules_ == nullptr) return;
    rules_->loadSettings();
    // Copied out of the manager first, and the server gets its own Rules built from that range.
    const NoxaTunelSettingItems items = rules_->portFowardItems();
    rules_->server().startListeningForSettings(noxa::NoxaTcpTunelServer::Rules(items.begin(), items.end()));
}

}  // namespace viewer
