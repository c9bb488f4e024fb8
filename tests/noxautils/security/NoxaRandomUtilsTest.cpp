/*
 * Checks that randomRangeFromMin draws from the closed range between its arguments, returns 0 when
 * that range is empty or reversed, and still returns on the full 32-bit range. It also checks that
 * generateRandomBuffer fills buffers with differing, non-zero bytes.
 */
#include <gtest/gtest.h>

#include <array>

#include "noxautils/security/NoxaRandomUtils.h"

using noxa::NoxaRandomUtils;

TEST(NoxaRandomUtils, RangeCoversBothEndsAndNothingOutside) {
    bool sawMin = false;
    bool sawMax = false;
    // 1477 possible values: missing an end in 30000 draws has odds of
    // about 1e-9.
    for (int i = 0; i < 30000; ++i) {
        const uint32_t v = NoxaRandomUtils::randomRangeFromMin(1024, 2500);
        ASSERT_GE(v, 1024u);
        ASSERT_LE(v, 2500u);
        sawMin |= v == 1024;
        sawMax |= v == 2500;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);
}

TEST(NoxaRandomUtils, EmptyOrReversedRangeGivesZero) {
    // Equal bounds give 0, not the bound itself.
    EXPECT_EQ(NoxaRandomUtils::randomRangeFromMin(7, 7), 0u);
    EXPECT_EQ(NoxaRandomUtils::randomRangeFromMin(9, 3), 0u);
    const uint32_t full = NoxaRandomUtils::randomRangeFromMin(0, UINT32_MAX);  // no division by zero
    (void)full;
}

TEST(NoxaRandomUtils, FillsBuffersWithFreshBytes) {
    std::array<uint8_t, 32> a{};
    std::array<uint8_t, 32> b{};
    ASSERT_TRUE(NoxaRandomUtils::generateRandomBuffer(a));
    ASSERT_TRUE(NoxaRandomUtils::generateRandomBuffer(b));
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<uint8_t, 32>{}));
    // An empty buffer is accepted and reported as success.
    EXPECT_TRUE(NoxaRandomUtils::generateRandomBuffer({}));
}
