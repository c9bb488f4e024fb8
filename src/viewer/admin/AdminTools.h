#pragma once

#include <functional>
#include <memory>

#include "viewer/admin/AdminToolsReceiver.h"
#include "viewer/admin/ShellSession.h"

namespace viewer {

// The administration tools' packets of one connection: command-line
// replies go to the connection's shell session, terminal-session packets
// to `terminalSessions` (the hub, which keeps the session window's
// terminal-session controller across connections).
//
// Threads: as `AdminToolsReceiver` delivers them; the parts it hands to
// are set at creation.
class AdminTools final : public AdminToolsReceiver {
public:
    using TerminalSessionHandler = std::function<void(uint32_t type, noxa::ByteView data)>;

    // Makes the tools of a connection and registers their packets.
    static std::shared_ptr<AdminTools> create(PacketRegistry& registry, std::weak_ptr<PacketSender> session,
                                              std::function<ShellWelcomeFacts()> facts,
                                              std::function<std::string(const std::string&)> text,
                                              TerminalSessionHandler terminalSessions);

    AdminTools(std::shared_ptr<ShellSession> shell, TerminalSessionHandler terminalSessions)
        : shell_(std::move(shell)), terminalSessions_(std::move(terminalSessions)) {}

    const std::shared_ptr<ShellSession>& shellSession() const { return shell_; }

    void HandleNewSystemShellPacket(uint32_t type, noxa::ByteView data) override {
        shell_->HandleNewSystemShellPacket(type, data);
    }
    void HandleWTSSessionPacket(uint32_t type, noxa::ByteView data) override {
        if (terminalSessions_) terminalSessions_(type, data);
    }

private:
    const std::shared_ptr<ShellSession> shell_;
    const TerminalSessionHandler terminalSessions_;
};

}  // namespace viewer
