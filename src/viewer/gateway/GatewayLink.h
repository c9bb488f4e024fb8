#pragma once

#include <cstdint>
#include <optional>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// What the session connection and its login ask of the transport that paired
// their socket (the gateway client).
class GatewayLink {
public:
    virtual ~GatewayLink() = default;

    // The login rejected the connection: give up the current candidate and
    // try the next one, or end the run. Safe from any thread.
    virtual void handleConnectionFailed() = 0;
    // The candidate in use; nothing without candidates.
    virtual std::optional<RemoteConnectionData> getCurrentConnectionData() = 0;
    // Registers the byte count of a write under its tag before it is made
    // (the frame writer: each length prefix under tag 0, each frame under
    // its packet type), for the write-completion notices.
    virtual void addPacket(uint64_t length, uint32_t tag) = 0;
};

}  // namespace viewer
