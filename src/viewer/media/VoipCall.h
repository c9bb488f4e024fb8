#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The voice-call engine of a connection, created on first use.
class VoipCall {
public:
    virtual ~VoipCall() = default;

    // Starts a call (tells the peer).
    virtual void StartVoIP() = 0;
    // Ends a call: tells the peer, then closes the local call.
    virtual void EndVoIP() = 0;
    // Closes the local call without telling the peer.
    virtual void StopVoip() = 0;
    virtual bool VoIPRunning() = 0;
    // Voice packets 288 to 291; on "voip_queue".
    virtual void HandleVoipPacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
