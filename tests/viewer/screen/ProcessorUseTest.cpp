#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "viewer/screen/ProcessorUse.h"

namespace {

TEST(ProcessorUse, ReadsUserAndSystemTimeOfAStatLine) {
    const struct {
        std::string line;
        std::optional<uint64_t> ticks;
    } cases[] = {
        {"1234 (farlink) S 1 1234 1234 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 9 0 100 0 0", 300},
        // A command name with blanks and parentheses of its own.
        {"77 (a) b (c)) R 1 77 77 0 -1 0 0 0 0 0 7 8 0 0 20 0 1 0 5 0 0", 15},
        {"1234 (farlink) S 1 1234 1234 0 -1 4194560 100 0 0 0 250", std::nullopt},
        {"1234 (farlink) S 1 1234 1234 0 -1 4194560 100 0 0 0 x 50 0", std::nullopt},
        {"1234 farlink S 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(viewer::processorTicksOfStat(c.line), c.ticks) << c.line;
}

TEST(ProcessorUse, OwnProcessGivesASampleFromTheSecondOn) {
    viewer::ProcStatProcessorUse use;
    EXPECT_FALSE(use.sample()) << "nothing to compare the first reading with";
    // Burn a little processor time so that the second sample has a span.
    volatile uint64_t sum = 0;
    for (uint64_t i = 0; i < 2'000'000; ++i) sum = sum + i;
    const auto second = use.sample();
    ASSERT_TRUE(second);
    EXPECT_GE(*second, 0.0);
}

}  // namespace
