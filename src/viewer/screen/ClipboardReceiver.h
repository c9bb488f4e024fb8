#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The shared clipboard of the session window's remote-desktop view.
class ClipboardReceiver {
public:
    virtual ~ClipboardReceiver() = default;

    // Clipboard packets, on the receiving thread: 9 remote clipboard, 336
    // clipboard-module data, 337 a received split block, 340 the
    // acknowledgement of a sent block; other types are ignored.
    virtual void ProcessClipboardPacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
