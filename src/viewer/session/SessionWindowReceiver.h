#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "noxautils/Bytes.h"
#include "viewer/screen/ClipboardReceiver.h"

namespace viewer {

// What the session connection hands to the session window through `Viewer`,
// and the few answers it asks of it. `Viewer` implements it.
class SessionWindowReceiver {
public:
    virtual ~SessionWindowReceiver() = default;

    // Chat packets; on "chat_queue".
    virtual void HandleNewChatPacket(uint32_t type, noxa::ByteView data) = 0;
    // File-transfer packets for the window's file transfer; on "ftp".
    virtual void HandleNewFTPPacket(uint32_t type, noxa::ByteView data) = 0;
    // The monitors XML (83); on "monitorsinfo".
    virtual void HandleMonitorsData(noxa::ByteView data) = 0;
    // Remote-cursor packets (112 to 114); on "mouse_feedback".
    virtual void ProcessMouseFeedback(uint32_t type, noxa::ByteView data) = 0;
    // Whether the window shows the remote cursor; asked on the receiving
    // thread before a cursor packet is queued.
    virtual bool GetRemoteCursorStatus() = 0;
    // Records now as the session's last activity; for every clipboard packet.
    virtual void UpdateLastActivityTime() = 0;
    // A new round-trip time for the connection information.
    virtual void HandlePingUpdate(uint32_t milliseconds) = 0;
    // A viewer setting by key; "" when there is none.
    virtual std::string getSettingsWithKey(const std::string& key) = 0;
    // The clipboard of the window's remote-desktop view; none before the
    // clipboard is set up.
    virtual std::shared_ptr<ClipboardReceiver> clipboardManager() = 0;
    // Whether the session's permissions disable the credentials vault.
    virtual bool isVaultDisabled() = 0;
};

}  // namespace viewer
