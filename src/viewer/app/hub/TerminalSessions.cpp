/*
 * Feeds the remote computer's terminal-session packets to a single controller, made on the first
 * packet, through an adapter window that reaches the hub weakly. Each adapter call locks the hub
 * and does nothing once it is gone.
 */
#include "viewer/app/hub/TerminalSessions.h"

#include "viewer/app/hub/SessionWindow.h"
#include "viewer/app/hub/Viewer.h"

namespace viewer {

namespace {

// The session window as the terminal sessions reach it: the connection of
// the moment, the switching notice and the console user's report.
class HubTerminalSessionWindow final : public WTSSessionWindow {
public:
    explicit HubTerminalSessionWindow(std::weak_ptr<Viewer> hub) : hub_(std::move(hub)) {}
    std::shared_ptr<PacketSender> getVuConn() override {
        const auto hub = hub_.lock();
        return hub ? hub->vuConnection() : nullptr;
    }
    void ChangeVisibleStatusSwitchingSession(bool visible) override {
        const auto hub = hub_.lock();
        if (const auto window = hub ? hub->GetViewController() : nullptr) {
            window->ChangeVisibleStatusSwitchingSession(visible);
        }
    }
    void HandleRemoteUserReceived(const std::string& name) override {
        const auto hub = hub_.lock();
        // Empty names are dropped here, before the hub's report.
        if (hub && !name.empty()) hub->SendUserLoggedIn(name);
    }

private:
    const std::weak_ptr<Viewer> hub_;
};

}  // namespace

void TerminalSessions::process(const std::weak_ptr<Viewer>& hub, uint32_t type, noxa::ByteView data) {
    // Only the hub passed on the first call is kept; the hub argument of later calls is not used.
    if (!controller_) {
        window_ = std::make_shared<HubTerminalSessionWindow>(hub);
        controller_ = std::make_shared<WTSController>(window_);
    }
    controller_->ProcessWTSPacket(type, data);
}

}  // namespace viewer
