#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The port-forwarding server, given the tunnel packets 256 to 260 on the
// "remote_audio_queue" queue.
class TunnelPacketReceiver {
public:
    virtual ~TunnelPacketReceiver() = default;

    virtual void processRemotePacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
