#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "noxautils/discovery/P2PDiscoverySockets.h"

namespace viewer {

// Asks the agent's known local addresses for a direct connection port
// before a session connects: every answer becomes a direct connection
// candidate, and the end (after a fixed wait) lets the connection attempts
// begin.
//
// Answers are reported on "delegateQueue", the end on the main queue (or at
// once on the caller's thread when nothing could be sent). The end is
// reported once, and no answer is reported after it: the caller walks its
// candidate list from the end on, and a late answer must not change it.
class TCPP2PDiscovery final : public noxa::P2PDiscoverySockets {
public:
    using FoundCallback = std::function<void(const noxa::P2PDataInfo&)>;
    using EndCallback = std::function<void()>;

    static std::shared_ptr<TCPP2PDiscovery> initWithServerUID(std::string serverUID,
                                                              std::vector<std::string> availableIPs,
                                                              FoundCallback onP2PFound, EndCallback onP2PDiscoveryEnd,
                                                              platform::NetworkThread& network,
                                                              platform::MainQueue& mainQueue);

    // Queries every address in order; does nothing at all for an empty list.
    void SendDiscoveryPackets();
    void SendDiscoveryPacketToIPAddress(const std::string& address);
    // Reports the end once.
    void endDiscovery();
    // Counts one socket failure; the sixteenth ends the discovery.
    void checkDiscoveryStatus();

    // 64 lower-case hex digits of the SHA-256 of the text's Windows-1252 bytes.
    static std::string GetHashFor(std::string_view text);

    TCPP2PDiscovery(std::string serverUID, std::vector<std::string> availableIPs, FoundCallback onP2PFound,
                    EndCallback onP2PDiscoveryEnd, platform::NetworkThread& network, platform::MainQueue& mainQueue);
    ~TCPP2PDiscovery() override;

protected:
    void socketFailed(const std::string&) override { checkDiscoveryStatus(); }
    void answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView data) override;

private:
    const std::string serverUID_;
    const std::vector<std::string> availableDiscoveryIPAddresses_;
    const FoundCallback HandleOnTCPP2PFound_;
    const EndCallback HandleTCPP2PDiscoveryEnd_;
    platform::MainQueue& mainQueue_;
    // Despite its name it counts socket failures, not answers.
    std::atomic<uint32_t> responsesReceived_{0};
    // Held while an answer is reported and while the end is marked, so that
    // no answer is reported once the end is.
    std::mutex reportMutex_;
    bool endCalled_ = false;
    std::mutex timersMutex_;  // guards receiveTimeouts_
    std::vector<platform::Timer> receiveTimeouts_;
};

}  // namespace viewer
