// Repeats the factory and copy bans of TcpListener.h: both are handles to a state on the network thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/net/SocketError.h"

namespace platform {

class NetworkThread;
class UdpSocket;

// Notices of one UDP socket, delivered on its network thread.
class UdpSocketDelegate {
public:
    virtual ~UdpSocketDelegate() = default;

    virtual void udpSocketDidSend(UdpSocket& /*socket*/, int64_t /*tag*/) {}
    virtual void udpSocketDidNotSend(UdpSocket& /*socket*/, int64_t /*tag*/, const SocketError& /*error*/) {}
    // One datagram, with the sender's IPv4 address in dotted form and port.
    virtual void udpSocketDidReceive(UdpSocket& /*socket*/, std::vector<uint8_t> /*data*/,
                                     const std::string& /*fromHost*/, uint16_t /*fromPort*/) {}
    // The socket closed; `error` is empty when its owner closed it. Not sent
    // when the socket closes because its last owner dropped it.
    virtual void udpSocketDidClose(UdpSocket& /*socket*/, const SocketError& /*error*/) {}
};

// An IPv4 UDP socket bound to a port the system chooses: the stand-in for the
// socket library's UDP socket. Dropping the last reference closes it.
// Thread safety: every member may be called from any thread.
class UdpSocket {
public:
    static std::shared_ptr<UdpSocket> create(NetworkThread& network, std::weak_ptr<UdpSocketDelegate> delegate);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Allows or forbids sending to broadcast addresses; false with the
    // reason in `error` when the system refused.
    bool enableBroadcast(bool on, std::string* error = nullptr);
    // Sends one datagram to a dotted IPv4 address; the outcome comes as a
    // sent or not-sent notice with `tag`.
    void sendTo(std::vector<uint8_t> data, const std::string& host, uint16_t port, std::optional<Duration> timeout,
                int64_t tag);
    // Delivers every datagram that arrives from now on; false with the
    // reason in `error` when the socket is closed or cannot be opened.
    bool beginReceiving(std::string* error = nullptr);
    void close();
    // The bound port.
    uint16_t localPort() const;

    struct State;

private:
    explicit UdpSocket(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace platform
