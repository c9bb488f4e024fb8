/*
 * Builds one connection's administration tools: a shell session over the weak sender, wrapped with
 * the terminal-session handler, then registered with kRoutes under "admintools" so the registry
 * hands those packets to receivePacket.
 */
#include "viewer/admin/AdminTools.h"

namespace viewer {

std::shared_ptr<AdminTools> AdminTools::create(PacketRegistry& registry, std::weak_ptr<PacketSender> session,
                                               std::function<ShellWelcomeFacts()> facts,
                                               std::function<std::string(const std::string&)> text,
                                               TerminalSessionHandler terminalSessions) {
    auto shell = std::make_shared<ShellSession>(std::move(session), std::move(facts), std::move(text));
    auto tools = std::make_shared<AdminTools>(std::move(shell), std::move(terminalSessions));
    registry.registerPackets("admintools", kRoutes, tools);
    return tools;
}

}  // namespace viewer
