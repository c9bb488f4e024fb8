/*
 * Provides the process-wide clock and a hand-driven test clock. The real clock is one static
 * SystemClock; the shared clock is a separate slot behind its own mutex, starting as that system
 * clock. FakeClock keeps both times under a mutex and notifies jump listeners after each change.
 * The millisecondsSince overloads clamp any difference into int32 instead of wrapping.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

class SystemClock final : public Clock {
public:
    SteadyTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    bool followsRealTime() const override { return true; }
    // Real time never jumps for a waiter: deadlines are waited for directly.
    uint64_t addJumpListener(JumpListener) override { return 0; }
    void removeJumpListener(uint64_t) override {}
};

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Clock>& sharedSlot() {
    // Starts as the system clock, so shared() works without any setShared call.
    static std::shared_ptr<Clock> clock = Clock::system();
    return clock;
}

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

std::shared_ptr<Clock> Clock::shared() {
    std::lock_guard lock(sharedMutex());
    return sharedSlot();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(sharedMutex());
    // A null clock restores the system clock, so the slot never holds null.
    sharedSlot() = clock ? std::move(clock) : system();
}

FakeClock::FakeClock()
    // A fixed, recognisable start: 2026-01-01 00:00:00 UTC.
    : steady_(std::chrono::hours(1)), wall_(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1)) {}

SteadyTime FakeClock::now() const {
    std::lock_guard lock(mutex_);
    return steady_;
}

WallTime FakeClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

// Each added listener gets an id that removeJumpListener takes back.
uint64_t FakeClock::addJumpListener(JumpListener listener) { return listeners_.add(std::move(listener)); }

void FakeClock::removeJumpListener(uint64_t id) { listeners_.remove(id); }

void FakeClock::advance(Duration by) {
    {
        std::lock_guard lock(mutex_);
        steady_ += by;
        wall_ += std::chrono::duration_cast<WallTime::duration>(by);
    }
    // Listeners are notified after the lock is released, so a listener can call now() or wallNow()
    // without blocking on the non-recursive mutex.
    listeners_.notify();
}

void FakeClock::setWallTime(WallTime to) {
    {
        std::lock_guard lock(mutex_);
        wall_ = to;
    }
    listeners_.notify();
}

namespace {

template <typename TimePoint>
int32_t clampedMillisecondsBetween(TimePoint start, TimePoint now) {
    // The tick difference itself can overflow for points near the ends of
    // the clock's range; such a span is far beyond int32 milliseconds.
    typename TimePoint::rep ticks;
    // When the raw tick subtraction overflows, the sign is taken from comparing the points: a
    // far-future `now` gives INT32_MAX, a far-past one INT32_MIN.
    if (__builtin_sub_overflow(now.time_since_epoch().count(), start.time_since_epoch().count(), &ticks)) {
        return now >= start ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
    const int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(typename TimePoint::duration(ticks)).count();
    // A span of 3,000,000,000 ms, about 34.7 days, becomes 2,147,483,647; minus that span becomes
    // -2,147,483,648.
    return static_cast<int32_t>(std::clamp<int64_t>(milliseconds, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t millisecondsSince(WallTime start, WallTime now) { return clampedMillisecondsBetween(start, now); }

int32_t millisecondsSince(SteadyTime start, SteadyTime now) { return clampedMillisecondsBetween(start, now); }

}  // namespace platform
