#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ObserverList.h"

namespace platform {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// The time source of every queue and timer. Production code uses
// `Clock::system()`; tests install a `FakeClock` and move time by hand, so a
// 5 s keep-alive or a 45 s time-out runs without waiting for it.
//
// Thread safety: every member may be called from any thread.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time for deadlines and intervals.
    virtual SteadyTime now() const = 0;
    // Calendar time for dates written to files and the wire.
    virtual WallTime wallNow() const = 0;
    // True when now() advances by itself. A scheduler waiting on a clock that
    // does not can only be woken by a jump notice.
    virtual bool followsRealTime() const = 0;

    // Called (on the thread that moved the clock) whenever time jumps.
    using JumpListener = std::function<void()>;
    virtual uint64_t addJumpListener(JumpListener listener) = 0;
    virtual void removeJumpListener(uint64_t id) = 0;

    // The process-wide clock. Tests may replace it before creating queues.
    static std::shared_ptr<Clock> shared();
    static void setShared(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> system();
};

// Time that moves only when a test says so.
class FakeClock final : public Clock {
public:
    FakeClock();

    SteadyTime now() const override;
    WallTime wallNow() const override;
    bool followsRealTime() const override { return false; }
    uint64_t addJumpListener(JumpListener listener) override;
    void removeJumpListener(uint64_t id) override;

    // Moves both the monotonic and the calendar time forward.
    void advance(Duration by);
    // Sets the calendar time alone, as a user changing the system clock would.
    void setWallTime(WallTime to);

private:
    mutable std::mutex mutex_;
    SteadyTime steady_;
    WallTime wall_;
    ObserverList<> listeners_;
};

// Whole milliseconds from `start` to `now`, negative when `start` lies
// ahead, clamped to the int32 range: durations stored in 32-bit fields stay
// at the nearest end when the clock jumps by weeks instead of wrapping.
int32_t millisecondsSince(WallTime start, WallTime now);
int32_t millisecondsSince(SteadyTime start, SteadyTime now);

}  // namespace platform
