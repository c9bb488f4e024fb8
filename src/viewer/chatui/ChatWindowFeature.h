#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/chatui/ChatViewController.h"

namespace viewer {

class ChatPanel;
class ServerSessionData;

// The chat on the session window: its tab with the chat panel, made when
// the session interface is first built; a reconnection only hands the panel
// the new connection. The mini chat opens when the technician leaves the
// chat tab and closes when it is shown again or the connection ends.
//
// Threads: main thread.
class ChatWindowFeature final : public SessionWindowFeature {
public:
    // What the feature reads of the session window.
    struct Window {
        std::function<std::shared_ptr<ServerSessionData>()> session;
        std::function<std::string()> comserverURL;
        // Makes the panel the window's chat panel.
        std::function<void(std::shared_ptr<ChatPanel>)> setChatPanel;
    };
    static constexpr const char* kTabIdentifier = "chat";

    ChatWindowFeature(Window window, ChatWindowHooks hooks, std::shared_ptr<ChatDetailsPoster> poster);

    void sessionInterfaceBuilt(const SessionWindowContext& context) override;
    void connectionFlushed() override;
    std::vector<SessionTabEntry> tabEntries() const override;

    std::shared_ptr<ChatViewController> panel() const { return panel_; }

private:
    Window window_;
    ChatWindowHooks hooks_;
    std::shared_ptr<ChatDetailsPoster> poster_;
    std::shared_ptr<ChatViewController> panel_;
    mutable bool pageMade_ = false;
};

}  // namespace viewer
