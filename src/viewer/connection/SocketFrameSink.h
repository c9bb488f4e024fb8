#pragma once

#include <memory>

#include "platform/net/TcpSocket.h"
#include "viewer/gateway/GatewayLink.h"
#include "viewer/codec/VuPacketEncoder.h"

namespace viewer {

// Writes the encoder's frames to the session's socket: the length under
// write tag 0, then the frame under its packet type, both queued without a
// time-out, back to back. Each write is registered with the gateway client
// that paired the socket, when there is one, before it is queued: its
// write-completion notices report the registered byte counts.
class SocketFrameSink : public FrameSink {
public:
    explicit SocketFrameSink(std::shared_ptr<platform::TcpSocket> socket, std::weak_ptr<GatewayLink> gateway = {})
        : socket_(std::move(socket)), gateway_(std::move(gateway)) {}

    void writeFrame(uint32_t packetType, std::array<uint8_t, 4> lengthPrefix, noxa::Bytes frame) override;

private:
    const std::shared_ptr<platform::TcpSocket> socket_;
    const std::weak_ptr<GatewayLink> gateway_;
};

}  // namespace viewer
