#pragma once

#include <cstdint>
#include <string>

#include "noxautils/Bytes.h"

namespace viewer {

// The session window's chat panel as the window's close paths and title
// use it. The chat itself implements it; until a session has one, the
// window goes without: nothing is sent and the peer has no nickname.
//
// Threads: main thread, but for the received packets, which come on the
// chat queue.
class ChatPanel {
public:
    // Hidden close messages: the technician ended, suspended or paused the
    // session.
    static constexpr int32_t kSessionEnded = 0;
    static constexpr int32_t kSessionSuspended = 1;
    static constexpr int32_t kSessionPaused = 2;

    virtual ~ChatPanel() = default;
    // Tells the remote user how the session closes; any other kind sends
    // nothing.
    virtual void SendCloseSessionMsg(int32_t kind) = 0;
    // The remote user's nickname.
    virtual std::string chatPeerNickname() const = 0;
    // A received chat packet, on the chat queue.
    virtual void HandleNewChatPacket(uint32_t /*type*/, noxa::ByteView /*data*/) {}
};

}  // namespace viewer
