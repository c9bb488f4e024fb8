#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct ElapsedCase {
    const char* name;
    Duration startOffset;  // start = base + startOffset
    int32_t expected;
};

// Elapsed times land in 32-bit fields of session reports: a start weeks
// away (a clock set by hand, a date from an earlier run) must pin to the
// nearest end instead of wrapping round to a small or opposite value.
TEST(ClockTest, MillisecondsSinceTruncatesAndClamps) {
    const ElapsedCase cases[] = {
        {"same instant", 0ms, 0},
        {"earlier", -1500ms, 1500},
        {"part of a millisecond", -999us, 0},
        {"start ahead", 2s, -2000},
        {"just inside the range", -std::chrono::milliseconds(kMax), kMax},
        {"25 days ago", -std::chrono::hours(24 * 25), kMax},
        {"25 days ahead", std::chrono::hours(24 * 25), kMin},
        {"years ago", -std::chrono::hours(24 * 365 * 30), kMax},
    };
    const WallTime wallBase = std::chrono::system_clock::now();
    const SteadyTime steadyBase = SteadyTime() + std::chrono::hours(24 * 365 * 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(millisecondsSince(wallBase + std::chrono::duration_cast<WallTime::duration>(c.startOffset), wallBase),
                  c.expected);
        EXPECT_EQ(millisecondsSince(steadyBase + c.startOffset, steadyBase), c.expected);
    }
}

TEST(ClockTest, MillisecondsSinceAtTheEndsOfTheClockDoesNotOverflow) {
    EXPECT_EQ(millisecondsSince(WallTime::min(), WallTime::max()), kMax);
    EXPECT_EQ(millisecondsSince(WallTime::max(), WallTime::min()), kMin);
    EXPECT_EQ(millisecondsSince(SteadyTime::min(), SteadyTime::max()), kMax);
    EXPECT_EQ(millisecondsSince(WallTime(), WallTime()), 0);
}

}  // namespace
}  // namespace platform
