#pragma once

#include <cstdint>
#include <string>

#include "noxautils/Bytes.h"

namespace viewer {

// The login handshake of a connection: every packet that arrives before the
// connection reaches its session state goes here.
class LoginHandler {
public:
    virtual ~LoginHandler() = default;

    // The first step of a session-start answer (0x80000004), on the receiving
    // thread: installs the stream keys when the answer calls for it. No
    // further frame is deciphered before it returns, so the frames that the
    // agent enciphers right after its answer meet the keys; it must not wait
    // for anything but the login's own work.
    virtual void installSessionKeys(noxa::ByteView answer) = 0;
    // One login packet, on the receiving thread, after `installSessionKeys`
    // for a session-start answer. A packet that may end the login returns
    // once it is handled (never waiting for a person), so that a login that
    // ends here has started the session before the next frame is routed;
    // slow work that cannot end it may be handed on without waiting.
    virtual void ProcessLoginPacket(uint32_t type, noxa::ByteView data) = 0;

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
