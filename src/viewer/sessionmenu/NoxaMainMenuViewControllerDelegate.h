#pragma once

#include <cstdint>
#include <memory>

#include "viewer/sessionmenu/YelmMenuItemModel.h"

namespace viewer {

class ServerSessionData;

// Receives the top bar's choices. The bar never acts itself: it reports the
// action code of a chosen entry and the index of a chosen tab.
class NoxaMainMenuViewControllerDelegate {
public:
    virtual ~NoxaMainMenuViewControllerDelegate() = default;
    virtual void didRecordButtonClick() = 0;
    virtual void didSystemInfoButtonClick() = 0;
    // A menu entry was chosen; `type` is its action code.
    virtual void mainMenuViewControllerDidSelectAction(int64_t type) = 0;
    // A tab was chosen: 1 remote desktop .. 5 remote registry.
    virtual void mainMenuViewControllerDidSelectTab(int64_t index) = 0;
    // A terminal session of the change-session list was chosen.
    virtual void wtsSessionSelected(uint32_t sessionId) = 0;
};

// What the top bar asks the session window about its connection.
class NoxaMainMenuViewControllerConnectionDelegate {
public:
    virtual ~NoxaMainMenuViewControllerConnectionDelegate() = default;
    virtual bool mainMenuViewControllerRemoteDesktopActive() = 0;
    // The connection as the connection-bound entries see it; the answer
    // must stay alive while the session window lives (the models look at it
    // without keeping it).
    virtual std::shared_ptr<const YelmMenuConnection> mainMenuViewControllerConnection() = 0;
    virtual std::shared_ptr<const ServerSessionData> mainMenuViewControllerServerData() = 0;
    // The connectivity indicator was clicked.
    virtual void mainMenuViewControllerDidDetectNetworkViewClick() = 0;
};

}  // namespace viewer
