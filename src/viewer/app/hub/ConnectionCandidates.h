#pragma once

#include <mutex>
#include <vector>

#include "viewer/backend/LookupAnswer.h"
#include "noxautils/discovery/P2PDataInfo.h"
#include "viewer/session/SessionRecords.h"

namespace viewer {

// The addresses a session tries in order: the agent's local addresses the
// discovery found, the launch's direct peer, then the gateway and its
// alternative port. The list goes to one gateway client; peers found after
// that are ignored until the next lookup answer starts a new list.
//
// Threads: any; guarded by its own mutex.
class ConnectionCandidates {
public:
    // A new lookup answer: an empty list that takes peers again.
    void reset();
    // A peer the discovery found; false when the list was handed over.
    bool addDiscoveredPeer(const noxa::P2PDataInfo& peer);
    // Completes the list with the launch's direct peer and `gateway`'s
    // ports, and hands it over.
    std::vector<RemoteConnectionData> handOver(const OptionalText& p2pAddress, const OptionalText& p2pPort,
                                               const ServerInfo& gateway);
    std::vector<RemoteConnectionData> list() const;

private:
    mutable std::mutex mutex_;  // guards the two fields below
    std::vector<RemoteConnectionData> connections_;
    bool handedOver_ = false;
};

}  // namespace viewer
