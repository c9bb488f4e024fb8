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

class NoxaMainMenuConnectionInfo;

// Told of every update of the connection's figures, on the main thread.
class NoxaMainMenuConnectionInfoListener {
public:
    virtual ~NoxaMainMenuConnectionInfoListener() = default;
    virtual void connectionInfoUpdated(NoxaMainMenuConnectionInfo& info) = 0;
};

// The live connection's figures that the top bar shows: the indicator's
// round trip and kind of link, and what the menus' rules read of the remote
// computer. The session's connection model answers.
//
// Threads: main thread.
class NoxaMainMenuConnectionInfo {
public:
    virtual ~NoxaMainMenuConnectionInfo() = default;
    // The last round trip in ms; 0 until the first.
    virtual uint32_t currentPing() const = 0;
    virtual bool isPeer2PeerConnection() = 0;
    virtual bool isWindowsSession() = 0;
    virtual bool isApplet() = 0;
    virtual bool videoChatSupported() = 0;
    virtual bool remoteAudioSupported() = 0;
    virtual bool portMappingSupported() = 0;
    // Tells `listener` of the figures so far at once, then of every update,
    // as long as it lives; it is held weakly.
    virtual void addConnectionInfoListener(const std::shared_ptr<NoxaMainMenuConnectionInfoListener>& listener) = 0;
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
