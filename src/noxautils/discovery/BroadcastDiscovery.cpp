/*
 * Discovery over broadcast built on the shared discovery sockets: it holds a server UID, the main
 * queue and a source of broadcast addresses. Each query round hands the stored UID, the target
 * address, a one-second send timeout and the refusal callback to the base class's `sendQueries`.
 */
#include "noxautils/discovery/BroadcastDiscovery.h"

#include <chrono>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

using namespace std::chrono_literals;

// Send timeout for each broadcast query round.
constexpr auto kBroadcastQuerySendTimeout = 1s;

}  // namespace

BroadcastDiscovery::BroadcastDiscovery(std::string className, std::string serverUID,
                                       platform::NetworkThread& network, platform::MainQueue& mainQueue,
                                       BroadcastAddressSource broadcastAddress)
    : P2PDiscoverySockets(className, network),
      serverUID_(std::move(serverUID)),
      mainQueue_(mainQueue),
      broadcastAddress_(std::move(broadcastAddress)) {
    log::info("{}::initWithServerUID - Called...", className);
}

P2PDiscoverySockets::QueryRound BroadcastDiscovery::sendQueries(const std::string& address,
                                                                const SocketRefused& onRefused) {
    return P2PDiscoverySockets::sendQueries(serverUID_, address, kBroadcastQuerySendTimeout, onRefused);
}

}  // namespace noxa
