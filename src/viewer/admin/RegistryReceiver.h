#pragma once

#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer {

// The registry model of the session window's registry tab.
class RegistryReceiver {
public:
    virtual ~RegistryReceiver() = default;

    // Registry packets 352 to 354, on the receiving thread.
    virtual void handleRegEditPacket(uint32_t type, noxa::ByteView data) = 0;
};

}  // namespace viewer
