/*
 * Runs the keep-alive watch over one connection. StartKeepAlive resets the round-trip ring, notes
 * the current generation and sends the first keep-alive at once. It also queues the install of a
 * repeating timer on the main queue, which calls KeepAlive every interval. ProcessKeepAlive turns
 * each answer into a round trip and a running mean that it hands to the connection. StopKeepAlive
 * bumps the generation and drops the timer. All shared state changes under mutex_.
 */
#include "viewer/connection/KeepAliveThread.h"

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/security/RandomText.h"
#include "platform/MainQueue.h"
#include "viewer/connection/VuConnection.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Send and answer dates both come from this one steady clock, so their difference is a real
// elapsed time.
platform::SteadyTime now() { return platform::Clock::shared()->now(); }

}  // namespace

std::shared_ptr<KeepAliveThread> KeepAliveThread::create() {
    // The constructor is private, so creation goes through here; the shared owner is what lets
    // weak_from_this in StartKeepAlive yield a usable pointer.
    return std::shared_ptr<KeepAliveThread>(new KeepAliveThread());
}

void KeepAliveThread::StartKeepAlive(int64_t launchSessionType, const std::shared_ptr<VuConnection>& connection) {
    // Stopping first bumps the generation, so the value captured below belongs to this start. With
    // generation_ at 2, the stop makes it 3 and 3 is captured; if a later stop makes it 4 before
    // the task runs, the task sees 4 ≠ 3 and installs nothing.
    StopKeepAlive();
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        vuconnection = connection;
        // Only the ring is reset; keepAliveSeq_ and pendingKeepAlive_ carry over from an earlier
        // watch.
        currentPingDivision = 0;
        firstPingDivision = false;
        sessionType = launchSessionType;
        generation = generation_;
    }
    // The task holds the keep-alive weakly, so a keep-alive destroyed before the task runs
    // installs no timer.
    platform::MainQueue::shared().async([weak = weak_from_this(), generation] {
        const auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        if (self->generation_ != generation) return;  // stopped or restarted meanwhile
        // The timer's callback also holds it weakly, so the timer never keeps the keep-alive
        // alive.
        self->keepAliveTimer = platform::MainQueue::shared().every(kInterval, [weak] {
            if (const auto keepAlive = weak.lock()) keepAlive->KeepAlive();
        });
    });
    log::info("KeepAliveThread::StartKeepAlive - Called...");
    // Called after the lock is released: KeepAlive takes the same non-recursive mutex.
    KeepAlive();
}

void KeepAliveThread::StopKeepAlive() {
    std::lock_guard lock(mutex_);
    ++generation_;
    keepAliveTimer.cancel();
    keepAliveTimer = platform::Timer();
}

std::string KeepAliveThread::getKeepAliveContent(int32_t seq) const {
    // Other session types send the fixed text and never use the sequence number.
    if (sessionType != kMonitoringSessionType) return "<OK>";
    return fmt::format("<P>{}</P><ALIVE/><SEQ>{}</SEQ><S>{}</S>", noxa::randomStringOfLen(kRandomTextLength), seq,
                       noxa::randomStringOfLen(kRandomTextLength));
}

void KeepAliveThread::KeepAlive() {
    std::shared_ptr<VuConnection> connection;
    bool lost = false;
    {
        std::lock_guard lock(mutex_);
        connection = vuconnection.lock();
        // With the connection gone nothing is sent and no counter moves.
        if (!connection) return;
        const std::string content = getKeepAliveContent(keepAliveSeq_);
        // Counted before sending, so the threshold check includes this send.
        ++pendingKeepAlive_;
        log::info("KeepAliveThread::KeepAlive - Sending keep alive... | SEQ - {} | Pending - {}", keepAliveSeq_,
                  pendingKeepAlive_);
        connection->sendPacketWithType(kKeepAlivePacket, content);
        ++keepAliveSeq_;
        // With no answers, the fifth send brings the count to 5, about 20 seconds after the first
        // unanswered one. The count restarts at 0, so another loss needs five more sends.
        if (pendingKeepAlive_ >= kLossThreshold) {
            lost = true;
            pendingKeepAlive_ = 0;
        }
        // The next answer measures its round trip from this date.
        lastKeepAliveSentDate = now();
    }
    // Outside the lock: the close path stops this keep-alive.
    if (lost) connection->HandleConnectionLost();
}

void KeepAliveThread::ProcessKeepAlive(noxa::ByteView) {
    std::shared_ptr<VuConnection> connection;
    int64_t ping = 0;
    {
        std::lock_guard lock(mutex_);
        connection = vuconnection.lock();
        const platform::SteadyTime answered = now();
        const int64_t roundTrip =
            lastKeepAliveSentDate ? platform::millisecondsSince(*lastKeepAliveSentDate, answered) : 0;
        // The answer time replaces the send date. A second answer before the next send therefore
        // measures from the first answer.
        lastKeepAliveSentDate = answered;
        lastPings[currentPingDivision] = roundTrip;
        // Until the ring first fills, only the slots written so far count. The third answer writes
        // slot 2 and averages 3 slots.
        const size_t valid = firstPingDivision ? kPingRing : currentPingDivision + 1;
        int64_t sum = 0;
        for (size_t i = 0; i < valid; ++i) sum += static_cast<int32_t>(lastPings[i]);
        // Integer division truncates: round trips of 10 and 11 give 10.
        ping = sum / static_cast<int64_t>(valid);
        // After the fifth answer the index returns to 0 and all five slots count from then on.
        if (++currentPingDivision == kPingRing) {
            currentPingDivision = 0;
            firstPingDivision = true;
        }
        lastReceivedKeepAlive = answered;
        --pendingKeepAlive_;
    }
    // Reported outside the lock, because the connection forwards it to the session window.
    if (connection) connection->setPingLabel(static_cast<uint32_t>(ping));
}

int32_t KeepAliveThread::pendingKeepAlive() const {
    std::lock_guard lock(mutex_);
    return pendingKeepAlive_;
}

int32_t KeepAliveThread::keepAliveSeq() const {
    std::lock_guard lock(mutex_);
    return keepAliveSeq_;
}

}  // namespace viewer
