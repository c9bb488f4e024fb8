#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace viewer {

// The byte meter of one direction of the session stream: bytes are counted
// as they pass, and every 0.1 s a tick turns the interval's count into a
// rate and the speed into the mean rate of the last 20 ticks (2 seconds).
//
// Thread safety: `add` and `speed` from any thread; `tick` from the one
// timer that drives the meter.
class ByteMeter {
public:
    static constexpr std::chrono::milliseconds kInterval{100};
    static constexpr size_t kPoints = 20;

    void add(uint64_t bytes) { interval_.fetch_add(bytes, std::memory_order_relaxed); }
    void tick();
    // Bytes per second.
    uint64_t speed() const { return speed_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> interval_{0};
    std::atomic<uint64_t> speed_{0};
    std::array<uint64_t, kPoints> points_{};
    size_t current_ = 0;
    bool allPoints_ = false;
};

}  // namespace viewer
