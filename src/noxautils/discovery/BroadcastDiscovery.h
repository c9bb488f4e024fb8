#pragma once

#include <functional>
#include <memory>
#include <string>

#include "noxautils/discovery/P2PDiscoverySockets.h"
#include "platform/MainQueue.h"

namespace noxa {

// A discovery before one launch that asks the local network's broadcast
// address for the agent of one server UID. The console and the viewer
// share the query round; which answers each takes and when each gives up
// stays in their own classes.
class BroadcastDiscovery : public P2PDiscoverySockets {
public:
    using BroadcastAddressSource = std::function<std::string()>;

protected:
    // Logs "<className>::initWithServerUID - Called...".
    BroadcastDiscovery(std::string className, std::string serverUID, platform::NetworkThread& network,
                       platform::MainQueue& mainQueue, BroadcastAddressSource broadcastAddress);

    std::string broadcastAddress() const { return broadcastAddress_(); }
    // One query to each discovery port of `address`.
    QueryRound sendQueries(const std::string& address, const SocketRefused& onRefused);

    const std::string serverUID_;
    platform::MainQueue& mainQueue_;

private:
    const BroadcastAddressSource broadcastAddress_;
};

// A product's discovery `Self` that reports to its own `Delegate`; `Self`
// gives `defaultBroadcastAddress()`. Both products' discoveries log under
// the one name "VuP2PDiscovery".
template <class Self, class Delegate>
class BroadcastDiscoveryOf : public BroadcastDiscovery {
public:
    // Logs "Called...". `broadcastAddress` gives the local network's
    // broadcast address; `Self::defaultBroadcastAddress` when none is given.
    static std::shared_ptr<Self> initWithServerUID(std::string serverUID, std::weak_ptr<Delegate> delegate,
                                                   platform::NetworkThread& network, platform::MainQueue& mainQueue,
                                                   BroadcastAddressSource broadcastAddress = {}) {
        return std::make_shared<Self>(std::move(serverUID), std::move(delegate), network, mainQueue,
                                      std::move(broadcastAddress));
    }

    BroadcastDiscoveryOf(std::string serverUID, std::weak_ptr<Delegate> delegate, platform::NetworkThread& network,
                         platform::MainQueue& mainQueue, BroadcastAddressSource broadcastAddress)
        : BroadcastDiscovery("VuP2PDiscovery", std::move(serverUID), network, mainQueue,
                             broadcastAddress ? std::move(broadcastAddress)
                                              : BroadcastAddressSource(&Self::defaultBroadcastAddress)),
          delegate_(std::move(delegate)) {}

protected:
    const std::weak_ptr<Delegate> delegate_;
};

}  // namespace noxa
