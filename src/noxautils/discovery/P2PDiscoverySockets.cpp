/*
 * Owns the UDP sockets of one discovery and turns their network-thread notices into calls on the
 * subclass. sendQueries opens one broadcast socket per discovery port, keeps it in udpSockets_
 * under socketsMutex_, and sends the query from it. Once the send completes, that socket starts
 * receiving, and each datagram it receives must pass readDiscoveryAnswer before answerReceived
 * sees it. Every notice is posted to delegateQueue_ with only a weak reference, so handlers run
 * one at a time and are skipped once the discovery is gone.
 */
#include "noxautils/discovery/P2PDiscoverySockets.h"

#include <algorithm>

#include "noxautils/log/Log.h"

namespace noxa {

P2PDiscoverySockets::P2PDiscoverySockets(std::string className, platform::NetworkThread& network)
    : className_(std::move(className)), network_(network) {}

P2PDiscoverySockets::~P2PDiscoverySockets() { closeAllConnections(); }

void P2PDiscoverySockets::closeAllConnections() {
    std::lock_guard lock(socketsMutex_);
    // The lock keeps openBroadcastSocket and owned from touching the list while it is being closed
    // and cleared.
    for (const auto& socket : udpSockets_) socket->close();
    udpSockets_.clear();
}

std::shared_ptr<platform::UdpSocket> P2PDiscoverySockets::openBroadcastSocket(std::string& error) {
    // The socket is given only a weak reference to this discovery; weak_from_this needs the object
    // to be owned by a shared_ptr, as initWithServerUID makes it.
    auto socket = platform::UdpSocket::create(network_, weak_from_this());
    // A socket that cannot broadcast is returned as null and never enters the list.
    if (!socket->enableBroadcast(true, &error)) return nullptr;
    std::lock_guard lock(socketsMutex_);
    udpSockets_.push_back(socket);
    return socket;
}

P2PDiscoverySockets::QueryRound P2PDiscoverySockets::sendQueries(std::string_view serverUID, const std::string& address,
                                                                 platform::Duration sendTimeout,
                                                                 const SocketRefused& onRefused) {
    const Bytes query = discoveryQuery(serverUID);
    QueryRound round;
    // Ports run from kDiscoveryFirstPort up through kDiscoveryFirstPort + 15, that is 43212 to
    // 43227, and each query is sent from a fresh socket.
    for (int k = 0; k < kDiscoveryPortCount; ++k) {
        std::string error;
        const auto socket = openBroadcastSocket(error);
        if (!socket) {
            round.lastError = error;
            // Without onRefused, a refused port is simply skipped. With it, a false return ends
            // the round and marks it stopped. Any later port whose socket opens clears lastError
            // again.
            if (onRefused && !onRefused(error)) {
                round.stopped = true;
                return round;
            }
            continue;
        }
        round.lastError.clear();
        // The final 0 is the send tag, which udpSocketDidSend does not read.
        socket->sendTo(query, address, static_cast<uint16_t>(kDiscoveryFirstPort + k), sendTimeout, 0);
        ++round.sent;
    }
    return round;
}

// Finds the notifying socket by address so that the queued handler can hold a shared_ptr to it; a
// socket already removed from the list gives null.
std::shared_ptr<platform::UdpSocket> P2PDiscoverySockets::owned(const platform::UdpSocket& socket) {
    std::lock_guard lock(socketsMutex_);
    const auto found = std::find_if(udpSockets_.begin(), udpSockets_.end(),
                                    [&socket](const auto& candidate) { return candidate.get() == &socket; });
    return found != udpSockets_.end() ? *found : nullptr;
}

void P2PDiscoverySockets::onDelegateQueue(std::function<void(P2PDiscoverySockets&)> handler) {
    delegateQueue_.async([weak = weak_from_this(), handler = std::move(handler)] {
        if (auto self = weak.lock()) handler(*self);
    });
}

void P2PDiscoverySockets::udpSocketDidSend(platform::UdpSocket& socket, int64_t) {
    // A socket closed meanwhile is no longer in the list and listens no more.
    onDelegateQueue([socket = owned(socket)](P2PDiscoverySockets& self) {
        std::string error;
        // Listening starts only after the query has gone out. Failing to start is reported through
        // socketFailed.
        if (!socket || socket->beginReceiving(&error)) return;
        log::error("{}::udpSocketDidSend - Error: {}", self.className_, error);
        self.socketFailed(error);
    });
}

void P2PDiscoverySockets::udpSocketDidNotSend(platform::UdpSocket&, int64_t, const platform::SocketError& error) {
    onDelegateQueue([message = error.message](P2PDiscoverySockets& self) {
        log::error("{}::udpSocketDidNotSend - Error sending packet -> {}", self.className_, message);
        self.socketFailed(message);
    });
}

void P2PDiscoverySockets::udpSocketDidReceive(platform::UdpSocket&, std::vector<uint8_t> data,
                                              const std::string& fromHost, uint16_t) {
    // The data is moved into the task, so the answer is parsed on delegateQueue rather than on the
    // network thread.
    onDelegateQueue([data = std::move(data), fromHost](P2PDiscoverySockets& self) {
        const std::string caller = self.className_ + "::udpSocketDidReceive";
        if (const auto answer = readDiscoveryAnswer(data, fromHost, caller)) self.answerReceived(*answer, data);
    });
}

void P2PDiscoverySockets::udpSocketDidClose(platform::UdpSocket&, const platform::SocketError& error) {
    if (!error) return;  // closed by this discovery
    onDelegateQueue([message = error.message](P2PDiscoverySockets& self) {
        log::error("{}::udpSocketDidClose - Closed with error: {}", self.className_, message);
        self.socketFailed(message);
    });
}

}  // namespace noxa
