#pragma once

#include "noxautils/Bytes.h"

namespace viewer {

// Where a paired stream's frames go: the session connection.
class FrameReceiver {
public:
    virtual ~FrameReceiver() = default;

    // One whole frame, without its length prefix, on the network thread.
    virtual void ProcessRawPacket(noxa::Bytes frame) = 0;
};

}  // namespace viewer
