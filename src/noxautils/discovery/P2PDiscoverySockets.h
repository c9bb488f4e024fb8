#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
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

    // What one round of queries did.
    struct QueryRound {
        int sent = 0;
        // A refused socket ended the round.
        bool stopped = false;
        // The reason of the last port tried when its socket was refused;
        // empty when its query went out.
        std::string lastError;
    };
    // Called with the system's reason when a port's socket cannot
    // broadcast; returns whether the round goes on with the next port.
    using SocketRefused = std::function<bool(const std::string& error)>;
    // The query for `serverUID` to each discovery port of `address` in
    // turn, each from a socket of its own.
    QueryRound sendQueries(std::string_view serverUID, const std::string& address, platform::Duration sendTimeout,
                           const SocketRefused& onRefused);

    // A task that runs `handler` on this discovery while it lives, for the
    // waits that subclasses arm.
    template <class Self>
    std::function<void()> whileAlive(void (Self::*handler)()) {
        return [weak = weak_from_this(), handler] {
            if (auto self = weak.lock()) (static_cast<Self&>(*self).*handler)();
        };
    }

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
