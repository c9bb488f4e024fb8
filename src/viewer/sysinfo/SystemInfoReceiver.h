#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The remote system-information feature's side of a connection; the
// subsystem creates one per connection.
class SystemInfoReceiver {
public:
    virtual ~SystemInfoReceiver() = default;

    // System-information replies 146 to 148 and 150, ASCII text with their
    // magic id; on "sysinfo".
    virtual void ProcessSystemInfoPacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
