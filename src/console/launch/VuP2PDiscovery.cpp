#include "console/launch/VuP2PDiscovery.h"

#include <chrono>

#include "noxautils/log/Log.h"

namespace console {

namespace log = noxa::log;

namespace {

using namespace std::chrono_literals;

constexpr auto kSendTimeout = 1s;
constexpr auto kGiveUpAfter = 1s;

}  // namespace

std::shared_ptr<VuP2PDiscovery> VuP2PDiscovery::initWithServerUID(std::string serverUID,
                                                                  std::weak_ptr<VuP2PDiscoveryDelegate> delegate,
                                                                  platform::NetworkThread& network,
                                                                  platform::MainQueue& mainQueue,
                                                                  BroadcastAddressSource broadcastAddress) {
    return std::make_shared<VuP2PDiscovery>(std::move(serverUID), std::move(delegate), network, mainQueue,
                                            std::move(broadcastAddress));
}

VuP2PDiscovery::VuP2PDiscovery(std::string serverUID, std::weak_ptr<VuP2PDiscoveryDelegate> delegate,
                               platform::NetworkThread& network, platform::MainQueue& mainQueue,
                               BroadcastAddressSource broadcastAddress)
    : P2PDiscoverySockets("VuP2PDiscovery", network),
      serverUID_(std::move(serverUID)),
      delegate_(std::move(delegate)),
      mainQueue_(mainQueue),
      broadcastAddress_(broadcastAddress ? std::move(broadcastAddress) : &VuP2PDiscovery::defaultBroadcastAddress) {
    log::info("VuP2PDiscovery::initWithServerUID - Called...");
}

VuP2PDiscovery::~VuP2PDiscovery() { unscheduleTimer(); }

std::string VuP2PDiscovery::broadcastAddressOf(const std::vector<platform::InterfaceAddress>& interfaces) {
    const auto usable = [](const platform::InterfaceAddress& entry) {
        return entry.up && !entry.broadcast.empty() && entry.name != "lo" && !entry.address.starts_with("127.");
    };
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
    return interfaces ? broadcastAddressOf(*interfaces) : std::string();
}

void VuP2PDiscovery::sendDiscoveryPacket() {
    const std::string address = broadcastAddress_();
    if (serverUID_.empty() || address.empty()) {
        log::error("VuP2PDiscovery::sendDiscoveryPacket - Error, empty id or broadcastAddress: {}", address);
        handleP2PFailWithError(std::nullopt);
        return;
    }
    const noxa::Bytes query = noxa::discoveryQuery(serverUID_);
    // Each socket's attempt replaces the error of the one before: only the
    // last socket's failure decides the outcome here.
    std::string lastError;
    for (int k = 0; k < noxa::kDiscoveryPortCount; ++k) {
        std::string error;
        const auto socket = openBroadcastSocket(error);
        lastError = socket ? std::string() : error;
        if (socket) socket->sendTo(query, address, static_cast<uint16_t>(noxa::kDiscoveryFirstPort + k), kSendTimeout, 0);
    }
    log::info("VuP2PDiscovery::sendDiscoveryPacket - Discovery packets sent...");
    std::weak_ptr<noxa::P2PDiscoverySockets> weak = weak_from_this();
    mainQueue_.async([weak] {
        if (auto self = weak.lock()) static_cast<VuP2PDiscovery&>(*self).scheduleTimer();
    });
    if (!lastError.empty()) {
        log::error("VuP2PDiscovery::sendDiscoveryPacket - Error sending data...");
        handleP2PFailWithError(DiscoveryError{lastError});
    }
}

void VuP2PDiscovery::scheduleTimer() {
    std::lock_guard lock(timerMutex_);
    if (timerScheduled_ || didReceivePacket_) return;
    timerScheduled_ = true;
    std::weak_ptr<noxa::P2PDiscoverySockets> weak = weak_from_this();
    timeoutTimer_ = mainQueue_.after(kGiveUpAfter, [weak] {
        if (auto self = weak.lock()) static_cast<VuP2PDiscovery&>(*self).fireTimeout();
    });
}

void VuP2PDiscovery::unscheduleTimer() {
    std::lock_guard lock(timerMutex_);
    timeoutTimer_.cancel();
    timeoutTimer_ = {};
}

void VuP2PDiscovery::fireTimeout() { handleP2PFailWithError(std::nullopt); }

bool VuP2PDiscovery::decide() {
    if (didReceivePacket_.exchange(true)) return false;
    unscheduleTimer();
    return true;
}

void VuP2PDiscovery::socketFailed(const std::string& error) { handleP2PFailWithError(DiscoveryError{error}); }

void VuP2PDiscovery::handleP2PFailWithError(const std::optional<DiscoveryError>& error) {
    if (!decide()) {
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
    if (!decide()) return;
    log::info("VuP2PDiscovery::udpSocketDidReceive - Got response from address: {} Port: {}", answer.IPAddress,
              answer.Port);
    if (auto delegate = delegate_.lock()) {
        delegate->p2pDiscovery(*this, VornApplicationP2PInfo::infoWithAddress(answer.IPAddress, answer.Port));
    } else {
        log::error("VuP2PDiscovery::udpSocketDidReceive - Error, launcher is null...");
    }
}

}  // namespace console
