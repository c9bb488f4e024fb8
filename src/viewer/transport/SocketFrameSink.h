#pragma once

#include <memory>

#include "platform/net/TcpSocket.h"
#include "viewer/transport/VuPacketEncoder.h"

namespace viewer {

// Writes the encoder's frames to the session's socket: the length under
// write tag 0, then the frame under its packet type, both queued without a
// time-out, back to back.
class SocketFrameSink : public FrameSink {
public:
    explicit SocketFrameSink(std::shared_ptr<platform::TcpSocket> socket) : socket_(std::move(socket)) {}

    void writeFrame(uint32_t packetType, std::array<uint8_t, 4> lengthPrefix, noxa::Bytes frame) override;

private:
    const std::shared_ptr<platform::TcpSocket> socket_;
};

}  // namespace viewer
