#pragma once

#include <cstdint>
#include <vector>

#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The registry model of the session window's registry tab. The window
// registers its rows when the session starts; until the tab was opened
// there is no model and the packets are dropped.
class RegistryReceiver : public PacketReceiver {
public:
    // Registry packets 352 to 354, on the receiving thread.
    static inline const std::vector<PacketRoute> kRoutes = {{352, 354, PacketQueue::Receiving}};

    virtual void handleRegEditPacket(uint32_t type, noxa::ByteView data) = 0;

    void receivePacket(uint32_t type, noxa::ByteView data) final { handleRegEditPacket(type, data); }
};

}  // namespace viewer
