/*
 * Creates the session window's chat panel the first time the session interface is built, and on
 * later builds only hands the existing panel the new sender. The chat tab is offered once, and it
 * lends the panel's own page to that tab. A watcher on the page opens the mini chat when the page
 * hides while its window stays visible, and closes it when the page shows again. connectionFlushed
 * passes the end of the connection on to the panel.
 */
#include "viewer/chatui/ChatWindowFeature.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "noxautils/uiqt/QtText.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace {

// Empty when there is no session or the launch data carries no technician name.
std::string technicianName(const std::shared_ptr<ServerSessionData>& session) {
    return session ? session->launch()->TechName.value_or("") : std::string();
}

// The chat tab's page hides when the technician picks another tab of a
// window that stays on screen, and shows when the chat tab comes back.
class ChatTabWatcher final : public QObject {
public:
    // The watcher is parented to the page, so Qt deletes it with the page. It holds the panel
    // weakly, so events reaching it after the panel is gone do nothing.
    ChatTabWatcher(QWidget* page, std::weak_ptr<ChatViewController> panel) : QObject(page), panel_(std::move(panel)) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* page = static_cast<QWidget*>(watched);
        const auto panel = panel_.lock();
        if (!panel) return false;
        // Only a hide while the window is still visible opens the mini chat. A hide during which
        // the window itself is not visible leaves the mini chat shut.
        if (event->type() == QEvent::Hide && page->window()->isVisible()) panel->OpenMiniChat();
        if (event->type() == QEvent::Show) panel->CloseMiniChat();
        // Returning false lets the page handle every event as it normally would.
        return false;
    }

private:
    std::weak_ptr<ChatViewController> panel_;
};

}  // namespace

ChatWindowFeature::ChatWindowFeature(Window window, ChatWindowHooks hooks, std::shared_ptr<ChatDetailsPoster> poster)
    : window_(std::move(window)), hooks_(std::move(hooks)), poster_(std::move(poster)) {}

void ChatWindowFeature::sessionInterfaceBuilt(const SessionWindowContext& context) {
    // On a rebuild the same panel, with its conversation and mini chat state, stays in place; only
    // its sender is swapped.
    if (panel_) {
        panel_->SetVuConnection(context.sender);
        return;
    }
    const auto session = window_.session ? window_.session() : nullptr;
    ChatViewController::Setup setup{
        .sender = context.sender,
        .session = session,
        .comserverURL = window_.comserverURL ? window_.comserverURL() : std::string(),
        .poster = poster_,
        .flavour = context.flavour,
        .platform = context.platform,
        .techName = technicianName(session)};
    // The window receives the panel before the nickname is sent and the chat is started.
    panel_ = ChatViewController::initWithVuConnection(std::move(setup), hooks_);
    if (window_.setChatPanel) window_.setChatPanel(panel_);
    panel_->SendChatPeerNickname(technicianName(session));
    panel_->HandleChatStart();
}

void ChatWindowFeature::connectionFlushed() {
    if (panel_) panel_->HandleSessionEnded();
}

std::vector<SessionTabEntry> ChatWindowFeature::tabEntries() const {
    // Empty until the panel exists, and again once the page has been made, so the tab is offered
    // only once. pageMade_ is mutable because the factory set up in this const method writes it.
    if (!panel_ || pageMade_) return {};
    const std::string title = hooks_.language ? hooks_.language("menu-main.button-chat.hint") : "Chat";
    return {{.identifier = kTabIdentifier, .title = title, .makePage = [this](QWidget* parent) -> QWidget* {
                 pageMade_ = true;
                 QWidget* page = panel_->view();
                 // The panel's page moves under the tab's parent rather than being copied, so the
                 // panel keeps its pointers to every child view.
                 page->setParent(parent);
                 new ChatTabWatcher(page, panel_);
                 return page;
             }}};
}

}  // namespace viewer
