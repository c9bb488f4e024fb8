#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The shared clipboard of the session window's remote-desktop view,
// registered under `kRoutes`.
class ClipboardReceiver : public PacketReceiver {
public:
    // On the receiving thread: 9 remote clipboard, 336 clipboard-module
    // data, 337 a received split block, 340 the acknowledgement of a sent
    // block.
    static inline const std::vector<PacketRoute> kRoutes = {
        {9, 9, PacketQueue::Receiving},
        {336, 337, PacketQueue::Receiving},
        {340, 340, PacketQueue::Receiving},
    };

    // Clipboard packets; other types are ignored.
    virtual void ProcessClipboardPacket(uint32_t type, noxa::ByteView data) = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) override { ProcessClipboardPacket(type, data); }
};

}  // namespace viewer
