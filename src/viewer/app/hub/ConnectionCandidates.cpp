/*
 * Builds the ordered list of addresses a session tries, under one mutex. Discovered peers are
 * appended until handOver adds the direct peer and the gateway ports, marks the list handed over
 * and returns a copy. After that, addDiscoveredPeer refuses peers until reset empties the list.
 */
#include "viewer/app/hub/ConnectionCandidates.h"

namespace viewer {

namespace {

// Converts the text's integer value to an unsigned 32-bit port, so "5938" becomes 5938.
uint32_t candidatePort(const OptionalText& text) { return static_cast<uint32_t>(integerValue(text)); }

}  // namespace

void ConnectionCandidates::reset() {
    std::lock_guard lock(mutex_);
    connections_.clear();
    handedOver_ = false;
}

bool ConnectionCandidates::addDiscoveredPeer(const noxa::P2PDataInfo& peer) {
    std::lock_guard lock(mutex_);
    // After handOver, peers are refused until reset is called.
    if (handedOver_) return false;
    connections_.emplace_back(peer.IPAddress, candidatePort(peer.Port), RemoteConnectionData::kDirectPeer);
    return true;
}

std::vector<RemoteConnectionData> ConnectionCandidates::handOver(const OptionalText& p2pAddress,
                                                                 const OptionalText& p2pPort,
                                                                 const ServerInfo& gateway) {
    std::lock_guard lock(mutex_);
    // The direct peer is added only when both its address and its port are non-blank.
    if (!isBlank(p2pAddress) && !isBlank(p2pPort)) {
        connections_.emplace_back(*p2pAddress, candidatePort(p2pPort), RemoteConnectionData::kDirectPeer);
    }
    // The gateway entry is always added, with an empty address when GatewayIP is unset.
    connections_.emplace_back(gateway.GatewayIP.value_or(""), candidatePort(gateway.GatewayTCPPort),
                              RemoteConnectionData::kThroughGateway);
    // The alternative port is skipped when it is blank or "0". Two discovered peers, a direct peer
    // and an alternative port give five entries.
    if (!isBlank(gateway.GatewayTCPAlternativePort) && *gateway.GatewayTCPAlternativePort != "0") {
        connections_.emplace_back(gateway.GatewayIP.value_or(""), candidatePort(gateway.GatewayTCPAlternativePort),
                                  RemoteConnectionData::kThroughGateway);
    }
    handedOver_ = true;
    // Returns a copy, so later resets do not change the list the caller holds.
    return connections_;
}

std::vector<RemoteConnectionData> ConnectionCandidates::list() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

}  // namespace viewer
