/*
 * Broadcasts one discovery query and reports a single outcome to the delegate: the first answer's
 * address and port, or none and none. `finish` is the one gate: `receivedPacket_.exchange` lets
 * only its first caller through, and that caller cancels the wait and closes the sockets. Every
 * later answer, socket failure or wait is ignored.
 */
#include "viewer/discovery/VuP2PDiscovery.h"

#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/network/NoxaNetworkUtils.h"

namespace viewer {

namespace {

using namespace std::chrono_literals;

// When this wait passes before any answer, `handleP2PFail` reports no result.
constexpr auto kProbeAnswerWait = 1s;

}  // namespace

std::string VuP2PDiscovery::defaultBroadcastAddress() { return noxa::NoxaNetworkUtils::broadcastAddress(); }

VuP2PDiscovery::~VuP2PDiscovery() {
    std::lock_guard lock(timerMutex_);
    receiveTimeout_.cancel();
}

void VuP2PDiscovery::sendDiscoveryPacket() {
    const std::string address = broadcastAddress();
    if (serverUID_.empty() || address.empty()) {
        handleP2PFail();
        return;
    }
    // The first socket that cannot broadcast ends the discovery.
    const QueryRound round = sendQueries(address, [](const std::string& error) {
        noxa::log::error("VuP2PDiscovery::sendDiscoveryPacket - Couldn't enable broadcast: {}", error);
        return false;
    });
    // No wait is armed after a stopped round, so the failure is reported here, on the caller's
    // thread.
    if (round.stopped) {
        handleP2PFail();
        return;
    }
    // If an answer has already finished the discovery, this wait still fires later, but `finish`
    // then returns false and nothing is reported.
    std::lock_guard lock(timerMutex_);
    receiveTimeout_ = mainQueue_.after(kProbeAnswerWait, whileAlive(&VuP2PDiscovery::handleP2PFail));
}

bool VuP2PDiscovery::finish() {
    if (receivedPacket_.exchange(true)) return false;
    {
        std::lock_guard lock(timerMutex_);
        receiveTimeout_.cancel();
    }
    closeAllConnections();
    return true;
}

void VuP2PDiscovery::handleP2PFail() {
    if (!finish()) return;
    // The delegate is held weakly; when it is gone, the end is still marked but nobody hears of
    // it.
    if (auto delegate = delegate_.lock()) delegate->onDiscoveryP2PEndedAddress(std::nullopt, std::nullopt);
}

void VuP2PDiscovery::answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView data) {
    if (!finish()) return;
    // The answer's payload bytes are logged as text exactly as received.
    noxa::log::info("VuP2PDiscovery::udpSocketDidReceive - Got response from address: {} Data: {} Port: {}",
                    answer.IPAddress, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                    answer.Port);
    if (auto delegate = delegate_.lock()) delegate->onDiscoveryP2PEndedAddress(answer.IPAddress, answer.Port);
}

}  // namespace viewer
