#pragma once

#include "noxautils/Bytes.h"

namespace viewer {

// The keep-alive of a live session, given the agent's keep-alive answers
// (0x81000000) on the "keepalive" queue, and stopped by the close path.
class KeepAliveReceiver {
public:
    virtual ~KeepAliveReceiver() = default;

    virtual void ProcessKeepAlive(noxa::ByteView data) = 0;
    virtual void StopKeepAlive() = 0;
};

}  // namespace viewer
