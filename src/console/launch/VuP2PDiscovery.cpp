/*
 * Finds the remote agent by broadcasting queries on the local network and delivers at most one
 * outcome to its delegate. The outcome is the first answer from a local-network address, a socket
 * failure, or a failure after one second of silence. sendDiscoveryPacket picks the broadcast
 * address, sends the queries and has the one-second timeout scheduled on the main queue. decide()
 * lets only the first of answer, failure or timeout through and cancels the timer. The delegate is
 * held weakly, so an outcome after the launcher is gone is only logged.
 */
#include "console/launch/VuP2PDiscovery.h"

#include <chrono>

#include "noxautils/log/Log.h"

namespace console {

namespace log = noxa::log;

namespace {

using namespace std::chrono_literals;

// One second after the queries go out with no answer, the discovery reports failure.
constexpr auto kGiveUpAfter = 1s;

}  // namespace

// Cancels a pending timeout when the discovery is destroyed before its outcome.
VuP2PDiscovery::~VuP2PDiscovery() { unscheduleTimer(); }

std::string VuP2PDiscovery::broadcastAddressOf(const std::vector<platform::InterfaceAddress>& interfaces) {
    const auto usable = [](const platform::InterfaceAddress& entry) {
        // Usable means up, with a broadcast address, and not loopback by name or by a 127.
        // address.
        return entry.up && !entry.broadcast.empty() && entry.name != "lo" && !entry.address.starts_with("127.");
    };
    // Names starting with "en" are preferred: with lo, wlan0 and en0 all up, en0's broadcast
    // address is used, and with only wlan0 usable, wlan0's; none usable gives an empty string.
    for (const auto& entry : interfaces) {
        if (usable(entry) && entry.name.starts_with("en")) return entry.broadcast;
    }
    for (const auto& entry : interfaces) {
        if (usable(entry)) return entry.broadcast;
    }
    return {};
}

std::string VuP2PDiscovery::defaultBroadcastAddress() {
    const auto interfaces = platform::ipv4InterfaceAddresses();
    // A failed interface listing gives the same empty address.
    return interfaces ? broadcastAddressOf(*interfaces) : std::string();
}

void VuP2PDiscovery::sendDiscoveryPacket() {
    const std::string address = broadcastAddress();
    // An empty server id or address fails at once, before any socket is used, and the delegate
    // gets a failure with no error.
    if (serverUID_.empty() || address.empty()) {
        log::error("VuP2PDiscovery::sendDiscoveryPacket - Error, empty id or broadcastAddress: {}", address);
        handleP2PFailWithError(std::nullopt);
        return;
    }
    // Every port is tried, and each socket's attempt replaces the error of
    // the one before: only the last socket's failure decides the outcome.
    const QueryRound round = sendQueries(address, [](const std::string&) { return true; });
    log::info("VuP2PDiscovery::sendDiscoveryPacket - Discovery packets sent...");
    // The timer is scheduled even after a send error; scheduleTimer returns when the outcome is
    // already decided.
    mainQueue_.async(whileAlive(&VuP2PDiscovery::scheduleTimer));
    if (!round.lastError.empty()) {
        log::error("VuP2PDiscovery::sendDiscoveryPacket - Error sending data...");
        handleP2PFailWithError(DiscoveryError{round.lastError});
    }
}

void VuP2PDiscovery::scheduleTimer() {
    std::lock_guard lock(timerMutex_);
    // At most one timer per discovery, and none once an outcome is in.
    if (timerScheduled_ || didReceivePacket_) return;
    timerScheduled_ = true;
    timeoutTimer_ = mainQueue_.after(kGiveUpAfter, whileAlive(&VuP2PDiscovery::fireTimeout));
}

void VuP2PDiscovery::unscheduleTimer() {
    std::lock_guard lock(timerMutex_);
    timeoutTimer_.cancel();
    timeoutTimer_ = {};
}

void VuP2PDiscovery::fireTimeout() { handleP2PFailWithError(std::nullopt); }

bool VuP2PDiscovery::decide() {
    // The exchange lets exactly one caller win, whether answer, socket failure or timeout, even
    // when they race on different threads.
    if (didReceivePacket_.exchange(true)) return false;
    unscheduleTimer();
    return true;
}

void VuP2PDiscovery::socketFailed(const std::string& error) { handleP2PFailWithError(DiscoveryError{error}); }

void VuP2PDiscovery::handleP2PFailWithError(const std::optional<DiscoveryError>& error) {
    if (!decide()) {
        // Later failures are only logged and never reach the delegate.
        if (error) log::info("VuP2PDiscovery::handleP2PFailWithError - Ignored after the outcome: {}", error->localizedDescription);
        return;
    }
    log::info("VuP2PDiscovery::handleP2PFailWithError - Called...");
    if (auto delegate = delegate_.lock()) {
        delegate->p2pDiscovery(*this, error);
    } else {
        log::error("VuP2PDiscovery::handleP2PFailWithError - Error, launcher is null...");
    }
}

void VuP2PDiscovery::answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView) {
    // Broadcast reaches the local network only: an answer from elsewhere
    // was not sent by an agent that heard the query.
    if (!noxa::isLocalNetworkAddress(answer.IPAddress)) {
        log::error("VuP2PDiscovery::udpSocketDidReceive - Dropped answer from {}: not a local-network address",
                   answer.IPAddress);
        return;
    }
    // Checked after the address test, so a dropped remote answer does not use up the outcome.
    if (!decide()) return;
    log::info("VuP2PDiscovery::udpSocketDidReceive - Got response from address: {} Port: {}", answer.IPAddress,
              answer.Port);
    if (auto delegate = delegate_.lock()) {
        // An empty port makes infoWithAddress give none, so the launcher proceeds as it would
        // without an answer.
        delegate->p2pDiscovery(*this, VornApplicationP2PInfo::infoWithAddress(answer.IPAddress, answer.Port));
    } else {
        log::error("VuP2PDiscovery::udpSocketDidReceive - Error, launcher is null...");
    }
}

}  // namespace console
