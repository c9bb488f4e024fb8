#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/MainQueue.h"
#include "noxautils/discovery/BroadcastDiscovery.h"

namespace viewer {

class VuP2PDiscoveryDelegate {
public:
    virtual ~VuP2PDiscoveryDelegate() = default;
    // The address and port of the first answer, or none and none when no
    // usable answer came.
    virtual void onDiscoveryP2PEndedAddress(const std::optional<std::string>& address,
                                            const std::optional<std::string>& port) = 0;
};

// Broadcasts the discovery query on the local network before a new viewer
// is started and reports exactly one result: the first usable answer, or a
// failure after the first socket failure or a 1 s wait. Its sockets close
// at the end.
//
// The result comes on "delegateQueue" for an answer or a socket failure, on
// the main queue when the wait passes, and at once on the caller's thread
// when nothing can be sent. `receivedPacket` is tested and set in one step.
class VuP2PDiscovery final : public noxa::BroadcastDiscoveryOf<VuP2PDiscovery, VuP2PDiscoveryDelegate> {
public:
    using BroadcastDiscoveryOf::BroadcastDiscoveryOf;
    ~VuP2PDiscovery() override;

    void sendDiscoveryPacket();
    // Ends the discovery without a result, once.
    void handleP2PFail();

    // The chosen interface's broadcast address.
    static std::string defaultBroadcastAddress();

protected:
    void socketFailed(const std::string&) override { handleP2PFail(); }
    void answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView data) override;

private:
    // Marks the end, stops the wait and closes the sockets; false when the
    // discovery had already ended.
    bool finish();

    std::atomic<bool> receivedPacket_{false};
    std::mutex timerMutex_;  // guards receiveTimeout_
    platform::Timer receiveTimeout_;
};

}  // namespace viewer
