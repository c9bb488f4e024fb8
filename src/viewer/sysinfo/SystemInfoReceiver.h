#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The remote system-information feature's side of a connection; the
// subsystem creates one per connection and registers it under `kRoutes`.
class SystemInfoReceiver : public PacketReceiver {
public:
    // System-information replies 146 to 148 and 150, on "sysinfo".
    static inline const std::vector<PacketRoute> kRoutes = {
        {146, 148, PacketQueue::SystemInfo},
        {150, 150, PacketQueue::SystemInfo},
    };

    // ASCII text with its magic id.
    virtual void ProcessSystemInfoPacket(uint32_t type, noxa::ByteView data) = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) final { ProcessSystemInfoPacket(type, data); }
};

}  // namespace viewer
