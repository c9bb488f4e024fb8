#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "noxautils/Bytes.h"

namespace viewer {

// The login handshake of a connection: every packet that arrives before the
// connection reaches its session state goes here.
class LoginHandler {
public:
    virtual ~LoginHandler() = default;

    // One login packet, on the receiving thread. The login works on it on
    // its own queue, a session-start answer (0x80000004) installing the
    // stream keys first, and calls `handled` from there when it is done.
    // The connection holds its stream meanwhile: the frames that the agent
    // enciphers right after its answer meet the new keys, and the receiving
    // thread never waits for a key derivation whose cost the agent chose.
    virtual void ProcessLoginPacket(uint32_t type, noxa::ByteView data, std::function<void()> handled) = 0;
    // On the receiving thread after `handled`, before anything behind the
    // packet is routed: a login that ended with success starts the session
    // here.
    virtual void loginPacketDone() {}

    // The answers of the secondary-authentication prompts, from the main
    // queue. A login that shows no prompt ignores them.
    virtual void HandleMasterPasswordAuthOkClick(std::string /*password*/) {}
    virtual void HandleTFAAuthOkClick(std::string /*code*/) {}
    virtual void HandleRemoteAuthOkClick(std::string /*user*/, std::string /*password*/) {}
    // The technician cancelled a prompt: the session ends as closed by the
    // technician (the connection then closes its socket).
    virtual void HandlePromptCancel() {}
    // The connection is closing or being flushed: a login waiting for a
    // prompt's answer gives up.
    virtual void connectionClosing() {}
};

}  // namespace viewer
