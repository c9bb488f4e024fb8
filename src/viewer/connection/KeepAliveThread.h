#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "viewer/connection/KeepAliveReceiver.h"

namespace viewer {

class VuConnection;

// Keeps a live session's connection under watch: every 5 seconds a
// keep-alive goes to the agent and counts as outstanding; every keep-alive
// that comes back is an answer, gives a round-trip time and lowers the
// count. At the fifth outstanding keep-alive the connection is declared
// lost. The mean of the last five round trips is the ping the technician
// sees. Answers are not matched to sends: each one answers the latest send.
//
// Threads: sends run on the main queue (the timer) and, for the first one,
// on the thread that starts the watch; answers on the connection's
// "keepalive" queue. One mutex guards the counters, the dates and the ring.
// The connection owns the keep-alive, which holds it weakly.
class KeepAliveThread : public KeepAliveReceiver, public std::enable_shared_from_this<KeepAliveThread> {
public:
    static constexpr uint32_t kKeepAlivePacket = 0x81000000;
    static constexpr platform::Duration kInterval = std::chrono::seconds(5);
    // Outstanding keep-alives, the one just sent included, that mean loss.
    static constexpr int32_t kLossThreshold = 5;
    static constexpr size_t kPingRing = 5;
    // The launch flavour of the monitoring product, which sends the long
    // keep-alive text.
    static constexpr int64_t kMonitoringSessionType = 5;
    static constexpr size_t kRandomTextLength = 128;

    static std::shared_ptr<KeepAliveThread> create();

    // Starts watching `connection` for a viewer of launch flavour
    // `sessionType`: schedules the repeating timer on the main queue and
    // sends the first keep-alive at once.
    void StartKeepAlive(int64_t sessionType, const std::shared_ptr<VuConnection>& connection);
    // Stops the timer; nothing else changes.
    void StopKeepAlive() override;
    // One answer from the agent; its payload is not read.
    void ProcessKeepAlive(noxa::ByteView data) override;

    int32_t pendingKeepAlive() const;
    int32_t keepAliveSeq() const;

private:
    KeepAliveThread() = default;

    void KeepAlive();
    std::string getKeepAliveContent(int32_t seq) const;

    mutable std::mutex mutex_;
    platform::Timer keepAliveTimer;
    // Bumped by every start and stop, so that a timer scheduled for an
    // earlier watch is not installed.
    uint64_t generation_ = 0;
    std::optional<platform::SteadyTime> lastKeepAliveSentDate;
    std::optional<platform::SteadyTime> lastReceivedKeepAlive;
    std::array<int64_t, kPingRing> lastPings{};
    size_t currentPingDivision = 0;
    bool firstPingDivision = false;
    int32_t keepAliveSeq_ = 0;
    int32_t pendingKeepAlive_ = 0;
    std::weak_ptr<VuConnection> vuconnection;
    int64_t sessionType = 0;
};

}  // namespace viewer
