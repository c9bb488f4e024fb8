#include <gtest/gtest.h>

#include <string>

#include "console/widgets/HoverControlRules.h"
#include "console/widgets/TableHeaderLayout.h"

namespace {

using console::HeaderRect;

TEST(HoverControlRulesTest, GroupIndexCountsTheSeparatorsBeforeTheWord) {
    const std::u32string path = U"Company\\Sales\\Berlin";
    EXPECT_EQ(console::groupIndexBefore(path, path.find(U"Berlin")), 2);
    EXPECT_EQ(console::groupIndexBefore(path, 0), 0);
    EXPECT_EQ(console::groupIndexBefore(path, path.find(U"Sales")), 1);
    EXPECT_EQ(console::groupIndexBefore(path, 999), 2);  // past the end: the whole path
    EXPECT_TRUE(console::isGroupWord(U"Sales"));
    EXPECT_FALSE(console::isGroupWord(U"\\"));
    EXPECT_FALSE(console::isGroupWord(U""));
}

TEST(HoverControlRulesTest, ImageNamesAndColourTables) {
    EXPECT_EQ(console::clickedImageName("play_hover"), "play_clicked");
    EXPECT_EQ(console::releasedImageName("play_clicked"), "play_hover");
    EXPECT_EQ(console::clickedImageName("play"), "play_clicked");

    EXPECT_STREQ(console::overWhiteButtonColors(true, false).background, "ffffff");
    EXPECT_STREQ(console::overWhiteButtonColors(true, true).title, "ffffff");
    EXPECT_STREQ(console::overWhiteButtonColors(false, true).title, "b7b7b7");
    EXPECT_STREQ(console::legacyHoverTitleColor(true), "707070");
    EXPECT_STREQ(console::legacyHighlightCellColor(false), "0079a7");
    EXPECT_EQ(console::disabledSameImageName("stop_hover"), "stop");
    EXPECT_EQ(console::disabledSameImageName(""), "");
    // 4 points from the top in the standard layout: 4 + 2 from the bottom.
    EXPECT_DOUBLE_EQ(console::legacyCellTitleTop(0, 30, 4, 12), 12);
}

TEST(HoverControlRulesTest, SegmentCornersAndSeparators) {
    using console::SegmentSeparator;
    EXPECT_EQ(console::segmentCornerMask(0, 1), 5);  // a single segment: left corners only
    EXPECT_EQ(console::segmentCornerMask(0, 3), 5);
    EXPECT_EQ(console::segmentCornerMask(1, 3), 0);
    EXPECT_EQ(console::segmentCornerMask(2, 3), 10);
    EXPECT_EQ(console::segmentSeparator(0, 1), SegmentSeparator::Right);
    EXPECT_EQ(console::segmentSeparator(2, 1), SegmentSeparator::Left);
    EXPECT_EQ(console::segmentSeparator(0, -1), SegmentSeparator::Left);  // nothing selected
    EXPECT_EQ(console::segmentSeparator(1, 1), SegmentSeparator::None);
}

TEST(TableHeaderLayoutTest, IconScaleAndPlacement) {
    // A tall icon in a 100 x 20 header: scaled to the height (0.5).
    auto layout = console::tableHeaderLayout({0, 0, 100, 20}, 16, 40, true);
    EXPECT_EQ(layout.icon, (HeaderRect{5, 0, 8, 20}));
    EXPECT_EQ(layout.text, (HeaderRect{18, 0, 82, 20}));
    // A wide icon: limited by the width less 10 (scale 0.1), centred vertically.
    layout = console::tableHeaderLayout({0, 0, 30, 20}, 200, 20, true);
    EXPECT_EQ(layout.icon, (HeaderRect{5, 9, 20, 2}));
    // No text: centred in the text area.
    layout = console::tableHeaderLayout({10, 0, 50, 16}, 8, 8, false);
    EXPECT_EQ(layout.icon, (HeaderRect{27, 0, 16, 16}));
    EXPECT_EQ(layout.text, (HeaderRect{15, 0, 40, 16}));
}

}  // namespace
