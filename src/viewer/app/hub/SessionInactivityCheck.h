#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Clock.h"
#include "platform/Locked.h"
#include "platform/Timer.h"

namespace viewer {

// The technician's inactivity check: when the technician last did
// something, and a chain of one-shot checks `kInterval` apart on the main
// queue while the timeout is 1 s or more. A check that finds the technician
// idle for longer than the timeout reports it and arms no further check;
// the owner starts the chain again. Starting cancels a pending check first.
//
// Threads: every member may be called from any thread; the pending check
// and the last activity are each under their own lock.
class SessionInactivityCheck {
public:
    static constexpr platform::Duration kInterval = std::chrono::seconds(60);

    // `timeout` reads the session's inactivity timeout in seconds (below 1
    // is off).
    explicit SessionInactivityCheck(std::function<int32_t()> timeout);

    // Arms the next check, which runs `due` on the main queue.
    void start(std::function<void()> due);
    void stop();
    bool scheduled() const { return timer_.get().isValid(); }
    // The technician did something now.
    void activity() { lastActivity_.set(platform::Clock::shared()->now()); }
    // Seconds since the last activity, 0 before the first; measured on the
    // monotonic clock, so a change of the system's date does not make the
    // technician look idle or busy.
    int64_t idleSeconds() const;

private:
    const std::function<int32_t()> timeout_;
    platform::Locked<platform::Timer> timer_;
    platform::Locked<std::optional<platform::SteadyTime>> lastActivity_;
};

}  // namespace viewer
