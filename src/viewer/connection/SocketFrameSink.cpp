/*
 * Sends each frame as two socket writes, the length prefix tagged 0 and the body tagged with its
 * packet type, after first registering both sizes with the gateway if it still exists.
 */
#include "viewer/connection/SocketFrameSink.h"

namespace viewer {

void SocketFrameSink::writeFrame(uint32_t packetType, std::array<uint8_t, 4> lengthPrefix, noxa::Bytes frame) {
    if (const auto gateway = gateway_.lock()) {
        gateway->addPacket(lengthPrefix.size(), 0);
        gateway->addPacket(frame.size(), packetType);
    }
    socket_->write(noxa::Bytes(lengthPrefix.begin(), lengthPrefix.end()), std::nullopt, 0);
    socket_->write(std::move(frame), std::nullopt, packetType);
}

}  // namespace viewer
