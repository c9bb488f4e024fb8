#include <gtest/gtest.h>

#include <optional>

#include "viewer/screen/AdvancedOptionsModel.h"

namespace {

using viewer::AdvancedOptionsModel;

struct GridCase {
    int32_t colorMode;
    uint32_t level;
    uint32_t quality;
};

// Every cell of the grid, read both ways.
TEST(AdvancedOptionsModel, EveryGridCellMapsToItsFormatAndBack) {
    const GridCase cases[] = {
        {13, 0, 0}, {4, 0, 1},  {14, 1, 0}, {6, 1, 1},  {15, 2, 0},
        {2, 2, 1},  {8, 3, 0},  {12, 3, 1}, {18, 4, 0}, {16, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colorMode);
        const AdvancedOptionsModel filled(c.colorMode);
        EXPECT_EQ(filled.currentColor, c.level);
        EXPECT_EQ(filled.imageQuality, c.quality);
        EXPECT_EQ(filled.networkBandwidth, 0u);

        AdvancedOptionsModel chosen;
        chosen.currentColor = c.level;
        chosen.imageQuality = c.quality;
        EXPECT_EQ(chosen.colorMode(), c.colorMode);
    }
}

TEST(AdvancedOptionsModel, CodesOutsideTheGridOpenAtLowColourAndRequestFormat14) {
    // Nothing stored (-1), a format the grid does not offer, the cache code.
    for (const int32_t code : {-1, 1, 3, 255}) {
        SCOPED_TRACE(code);
        const AdvancedOptionsModel model(code);
        EXPECT_EQ(model.currentColor, 1u);
        EXPECT_EQ(model.imageQuality, 0u);
        EXPECT_EQ(model.colorMode(), 14);
    }
}

TEST(AdvancedOptionsModel, AnyNonZeroQualityCountsAsOneAndLevelsWrap) {
    AdvancedOptionsModel model;
    model.currentColor = 3;
    model.imageQuality = 7;
    EXPECT_EQ(model.colorMode(), 12);
    model.currentColor = 7;  // 7 modulo 5: medium
    model.imageQuality = 0;
    EXPECT_EQ(model.colorMode(), 15);
}

TEST(AdvancedOptionsModel, ColourMenuEntriesKeepTheStoredQuality) {
    struct Case {
        int64_t code;
        int32_t stored;
        std::optional<int32_t> requested;
    };
    const Case cases[] = {
        {4368, 16, 4},             // true colour, quality 1 -> grey, quality 1
        {4372, 16, 16},            // unchanged
        {4371, 13, 8},             // grey, quality 0 -> high, quality 0
        {4371, 4, 12},             // grey, quality 1 -> high, quality 1
        {4372, -1, 18},            // nothing stored: quality 0
        {4369, 255, 14},           // outside the grid: quality 0
        {4367, 16, std::nullopt},  // not a colour entry
        {4373, 16, std::nullopt},  // the advanced options entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(AdvancedOptionsModel::colorModeForMenuCode(c.code, c.stored), c.requested);
    }
}

}  // namespace
