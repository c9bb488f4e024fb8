#include "viewer/discovery/VuP2PDiscovery.h"

#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/network/NoxaNetworkUtils.h"

namespace viewer {

namespace {

using namespace std::chrono_literals;

constexpr auto kProbeSendTimeout = 1s;
constexpr auto kProbeAnswerWait = 1s;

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
      broadcastAddress_(broadcastAddress ? std::move(broadcastAddress) : &noxa::NoxaNetworkUtils::broadcastAddress) {
    noxa::log::info("VuP2PDiscovery::initWithServerUID - Called...");
}

VuP2PDiscovery::~VuP2PDiscovery() {
    std::lock_guard lock(timerMutex_);
    receiveTimeout_.cancel();
}

void VuP2PDiscovery::sendDiscoveryPacket() {
    const std::string address = broadcastAddress_();
    if (serverUID_.empty() || address.empty()) {
        handleP2PFail();
        return;
    }
    const noxa::Bytes query = noxa::discoveryQuery(serverUID_);
    for (int k = 0; k < noxa::kDiscoveryPortCount; ++k) {
        std::string error;
        const auto socket = openBroadcastSocket(error);
        if (!socket) {
            noxa::log::error("VuP2PDiscovery::sendDiscoveryPacket - Couldn't enable broadcast: {}", error);
            handleP2PFail();
            return;
        }
        socket->sendTo(query, address, static_cast<uint16_t>(noxa::kDiscoveryFirstPort + k), kProbeSendTimeout, 0);
    }
    std::weak_ptr<noxa::P2PDiscoverySockets> weak = weak_from_this();
    std::lock_guard lock(timerMutex_);
    receiveTimeout_ = mainQueue_.after(kProbeAnswerWait, [weak] {
        if (auto self = weak.lock()) static_cast<VuP2PDiscovery&>(*self).handleP2PFail();
    });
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
    if (auto delegate = delegate_.lock()) delegate->onDiscoveryP2PEndedAddress(std::nullopt, std::nullopt);
}

void VuP2PDiscovery::answerReceived(const noxa::P2PDataInfo& answer, noxa::ByteView data) {
    if (!finish()) return;
    noxa::log::info("VuP2PDiscovery::udpSocketDidReceive - Got response from address: {} Data: {} Port: {}",
                    answer.IPAddress, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                    answer.Port);
    if (auto delegate = delegate_.lock()) delegate->onDiscoveryP2PEndedAddress(answer.IPAddress, answer.Port);
}

}  // namespace viewer
