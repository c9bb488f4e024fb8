/*
 * Each tick moves the interval's count into the ring of points and republishes their mean.
 */
#include "viewer/codec/ByteMeter.h"

#include <numeric>

namespace viewer {

void ByteMeter::tick() {
    // 1000 / 100 = 10, so 5,000 bytes in one tick are stored as 50,000 bytes per second.
    constexpr uint64_t kTicksPerSecond = std::chrono::milliseconds(std::chrono::seconds(1)) / kInterval;
    points_[current_] = interval_.exchange(0, std::memory_order_relaxed) * kTicksPerSecond;
    // Until the ring first fills, only the ticks so far count: after 3 ticks the mean is taken
    // over 3 points.
    const size_t valid = allPoints_ ? kPoints : current_ + 1;
    speed_.store(std::accumulate(points_.begin(), points_.begin() + valid, uint64_t{0}) / valid,
                 std::memory_order_relaxed);
    if (++current_ == kPoints) {
        current_ = 0;
        allPoints_ = true;
    }
}

}  // namespace viewer
