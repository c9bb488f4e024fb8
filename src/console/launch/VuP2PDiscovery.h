#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/launch/VornApplicationP2PInfo.h"
#include "noxautils/discovery/BroadcastDiscovery.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkInterfaces.h"

namespace console {

class VuP2PDiscovery;

// A socket failure of a discovery, with the system's reason.
struct DiscoveryError {
    std::string localizedDescription;
};

class VuP2PDiscoveryDelegate {
public:
    virtual ~VuP2PDiscoveryDelegate() = default;
    // The first answer: its address and port (none when it named no port).
    virtual void p2pDiscovery(VuP2PDiscovery& discovery, const std::optional<VornApplicationP2PInfo>& result) = 0;
    // No answer: with the error of a socket failure, or none when the wait
    // passed or nothing could be sent.
    virtual void p2pDiscovery(VuP2PDiscovery& discovery, const std::optional<DiscoveryError>& error) = 0;
};

// Asks the local network, before one viewer launch, whether the remote
// device's agent answers directly: one query to each discovery port of the
// broadcast address, then the first answer from a local-network address
// wins. Exactly one outcome reaches the delegate: an answer, a socket
// failure, a failure found while sending, or the 1 s give-up. The sockets
// stay open, ignored, until the discovery goes.
//
// Threads: answers and socket failures are decided on "delegateQueue", the
// give-up on the main queue (its timer follows the installed clock), and a
// failure found while sending on the caller's thread; the delegate is
// called there. `didReceivePacket` is tested and set in one atomic step.
class VuP2PDiscovery final : public noxa::BroadcastDiscoveryOf<VuP2PDiscovery, VuP2PDiscoveryDelegate> {
public:
    using BroadcastDiscoveryOf::BroadcastDiscoveryOf;
    ~VuP2PDiscovery() override;

    // Sends the queries and arms the give-up.
    void sendDiscoveryPacket();
    // The outcome "no answer in time".
    void fireTimeout();

    // The broadcast address of the machine's interfaces: that of the first
    // "en*" interface, else of any other non-loopback interface that has
    // one; empty when none has one.
    static std::string defaultBroadcastAddress();
    static std::string broadcastAddressOf(const std::vector<platform::InterfaceAddress>& interfaces);

protected:
    void socketFailed(const std::string& error) override;
    void answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView data) override;

private:
    // Delivers a failure once.
    void handleP2PFailWithError(const std::optional<DiscoveryError>& error);
    // Marks the outcome decided and stops the give-up; false when it was
    // decided already.
    bool decide();
    void scheduleTimer();
    void unscheduleTimer();

    std::atomic<bool> didReceivePacket_{false};
    std::mutex timerMutex_;  // guards the two fields below
    platform::Timer timeoutTimer_;
    bool timerScheduled_ = false;
};

}  // namespace console
