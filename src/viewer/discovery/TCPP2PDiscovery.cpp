/*
 * Asks each known agent address for a direct-connection port over the inherited discovery sockets,
 * reports every answer to the found callback, and reports the end once. Each address that sends at
 * least one query starts its own wait on the main queue. The discovery ends when the first such
 * wait passes, when an address or the server UID is empty, when a round sends nothing, or when
 * socket failures reach the discovery port count. `reportMutex_` and `endCalled_` order answers
 * against the end: an answer that takes the lock after the end is logged and dropped.
 */
#include "viewer/discovery/TCPP2PDiscovery.h"

#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/security/TextDigests.h"

namespace viewer {

namespace {

using namespace std::chrono_literals;

// Passed to each query round as its send time-out.
constexpr auto kTcpProbeSendTimeout = 250ms;
// How long each queried address waits for answers; a wait is started only after its round has sent
// at least one query.
constexpr auto kTcpProbeAnswerWait = 500ms;

}  // namespace

std::shared_ptr<TCPP2PDiscovery> TCPP2PDiscovery::initWithServerUID(std::string serverUID,
                                                                    std::vector<std::string> availableIPs,
                                                                    FoundCallback onP2PFound,
                                                                    EndCallback onP2PDiscoveryEnd,
                                                                    platform::NetworkThread& network,
                                                                    platform::MainQueue& mainQueue) {
    return std::make_shared<TCPP2PDiscovery>(std::move(serverUID), std::move(availableIPs), std::move(onP2PFound),
                                             std::move(onP2PDiscoveryEnd), network, mainQueue);
}

TCPP2PDiscovery::TCPP2PDiscovery(std::string serverUID, std::vector<std::string> availableIPs,
                                 FoundCallback onP2PFound, EndCallback onP2PDiscoveryEnd,
                                 platform::NetworkThread& network, platform::MainQueue& mainQueue)
    : P2PDiscoverySockets("TCPP2PDiscovery", network),
      serverUID_(std::move(serverUID)),
      availableDiscoveryIPAddresses_(std::move(availableIPs)),
      HandleOnTCPP2PFound_(std::move(onP2PFound)),
      HandleTCPP2PDiscoveryEnd_(std::move(onP2PDiscoveryEnd)),
      mainQueue_(mainQueue) {}

// Cancels every pending wait so that none calls `endDiscovery` after the object is gone; the lock
// keeps a wait being added at the same time from being missed.
TCPP2PDiscovery::~TCPP2PDiscovery() {
    std::lock_guard lock(timersMutex_);
    for (auto& timer : receiveTimeouts_) timer.cancel();
}

std::string TCPP2PDiscovery::GetHashFor(std::string_view text) { return noxa::SHA256HexDigest(text); }

void TCPP2PDiscovery::SendDiscoveryPackets() {
    for (const auto& address : availableDiscoveryIPAddresses_) SendDiscoveryPacketToIPAddress(address);
}

void TCPP2PDiscovery::SendDiscoveryPacketToIPAddress(const std::string& address) {
    // An empty entry ends the whole discovery, not just this address: the loop still queries the
    // later addresses, but because the end is already marked, their answers are dropped.
    if (address.empty() || serverUID_.empty()) {
        endDiscovery();
        return;
    }
    // A port whose socket cannot broadcast is skipped.
    const QueryRound round = sendQueries(serverUID_, address, kTcpProbeSendTimeout, [](const std::string&) {
        noxa::log::error("TCPP2PDiscovery::SendDiscoveryPacketToIPAddress - Unable to activate broadcast...");
        return true;
    });
    // No wait was started because nothing was sent, so the end is reported here, on the caller's
    // thread.
    if (round.sent == 0) {
        endDiscovery();
        return;
    }
    // Each queried address waits on its own; the first wait to pass ends it.
    const platform::Timer timer = mainQueue_.after(kTcpProbeAnswerWait, whileAlive(&TCPP2PDiscovery::endDiscovery));
    // The waits are kept only so that the destructor can cancel them; one is added per address
    // that sent a query.
    std::lock_guard lock(timersMutex_);
    receiveTimeouts_.push_back(timer);
}

// The flag is set under `reportMutex_`, so an answer being reported finishes before the end is
// marked, and every later answer sees the flag. The end callback runs outside the lock.
void TCPP2PDiscovery::endDiscovery() {
    {
        std::lock_guard lock(reportMutex_);
        if (endCalled_) return;
        endCalled_ = true;
    }
    if (HandleTCPP2PDiscoveryEnd_) HandleTCPP2PDiscoveryEnd_();
}

void TCPP2PDiscovery::checkDiscoveryStatus() {
    // Failures from every queried address share this one counter. The pre-increment fires the end
    // on the exact failure that brings the count to the port count.
    if (++responsesReceived_ == static_cast<uint32_t>(noxa::kDiscoveryPortCount)) endDiscovery();
}

// The found callback runs while `reportMutex_` is held, so it must not call `endDiscovery` on this
// object, which would lock the same non-recursive mutex again.
void TCPP2PDiscovery::answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView) {
    std::lock_guard lock(reportMutex_);
    if (endCalled_) {
        noxa::log::info("TCPP2PDiscovery::udpSocketDidReceive - Dropped answer from {} after the end",
                        answer.IPAddress);
        return;
    }
    noxa::log::info("TCPP2PDiscovery::udpSocketDidReceive - Got response from address: {} Port: {}", answer.IPAddress,
                    answer.Port);
    if (HandleOnTCPP2PFound_) HandleOnTCPP2PFound_(answer);
}

}  // namespace viewer
