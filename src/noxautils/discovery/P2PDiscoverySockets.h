#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SerialQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/UdpSocket.h"
#include "noxautils/discovery/P2PDataInfo.h"

namespace noxa {

// The sockets of one local discovery and their notices, shared by the
// discoveries of the console and the viewer: each query goes out from a socket of its own with broadcast
// permission, which then listens for the answer on its local port.
//
// Socket notices arrive on the network thread and are handed to the serial
// queue "delegateQueue", where the subclass's handlers run one at a time.
// The socket list is guarded by a mutex.
class P2PDiscoverySockets : public platform::UdpSocketDelegate,
                            public std::enable_shared_from_this<P2PDiscoverySockets> {
public:
    ~P2PDiscoverySockets() override;

    // Closes every socket not closed yet and empties the list.
    void closeAllConnections();

    void udpSocketDidSend(platform::UdpSocket& socket, int64_t tag) override;
    void udpSocketDidNotSend(platform::UdpSocket& socket, int64_t tag, const platform::SocketError& error) override;
    void udpSocketDidReceive(platform::UdpSocket& socket, std::vector<uint8_t> data, const std::string& fromHost,
                             uint16_t fromPort) override;
    void udpSocketDidClose(platform::UdpSocket& socket, const platform::SocketError& error) override;

protected:
    // `className` begins the log lines of the socket notices.
    P2PDiscoverySockets(std::string className, platform::NetworkThread& network);

    // A new socket with broadcast switched on, kept in the list; none, with
    // the system's reason in `error`, when broadcast cannot be switched on.
    std::shared_ptr<platform::UdpSocket> openBroadcastSocket(std::string& error);

    // On "delegateQueue": a socket failed (already logged as an error), for
    // the system's reason `error`.
    virtual void socketFailed(const std::string& error) = 0;
    // On "delegateQueue": a datagram that passed the answer checks.
    virtual void answerReceived(const P2PDataInfo& answer, ByteView data) = 0;

private:
    // Runs `handler` on "delegateQueue" while this object lives.
    void onDelegateQueue(std::function<void(P2PDiscoverySockets&)> handler);
    std::shared_ptr<platform::UdpSocket> owned(const platform::UdpSocket& socket);

    const std::string className_;
    platform::NetworkThread& network_;
    std::mutex socketsMutex_;  // guards udpSockets_
    std::vector<std::shared_ptr<platform::UdpSocket>> udpSockets_;
    // Last member: stopped first on destruction, so no handler outlives the
    // fields above.
    platform::SerialQueue delegateQueue_{"delegateQueue"};
};

}  // namespace noxa
