#include <gtest/gtest.h>

#include <vector>

#include "console/widgets/BadgeRules.h"
#include "console/widgets/PopoverPlacement.h"

namespace {

using noxa::ui::Point;
using noxa::ui::Rect;

TEST(BadgeRulesTest, CountText) {
    const std::pair<int64_t, std::optional<std::string>> cases[] = {
        {-1, std::nullopt}, {0, std::nullopt}, {1, "1"}, {9, "9"}, {10, "9+"}, {250, "9+"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(console::badgeText(count), text) << count;
    EXPECT_EQ(console::badgeIntrinsicSide(11), 17);
}

// A visible frame 1000 x 800 starting at (0, 40), y upwards (a bar of 40
// points at the bottom).
const Rect kVisibleUp{0, 40, 1000, 760};

TEST(PopoverPlacementTest, KeepsTheWindowInsideTheVisibleFrame) {
    // 300 wide, 100 points from the right edge: moved left by 200.
    const Point atPoint = console::popoverTopLeft({900, 500}, 300, false);
    EXPECT_EQ(console::fitToVisibleFrame(atPoint, {300, 100}, kVisibleUp), (Point{700, 500}));
    // Right-aligned at the same point: its right edge is at the point, unmoved.
    const Point rightAligned = console::popoverTopLeft({900, 500}, 300, true);
    EXPECT_EQ(console::fitToVisibleFrame(rightAligned, {300, 100}, kVisibleUp), (Point{600, 500}));
    // 200 high, 50 above the bottom: its bottom edge lands on the frame's.
    EXPECT_EQ(console::fitToVisibleFrame({100, 90}, {300, 200}, kVisibleUp), (Point{100, 240}));
    // Left and top edges are not corrected.
    EXPECT_EQ(console::fitToVisibleFrame({-50, 900}, {300, 200}, kVisibleUp), (Point{-50, 900}));
}

TEST(PopoverPlacementTest, DownwardScreensAndNoScreen) {
    // Two screens side by side, y downwards; the second has a 30-point bar
    // at its bottom.
    const std::vector<console::ScreenFrames> screens{
        {{0, 0, 1000, 800}, {0, 0, 1000, 800}},
        {{1000, 0, 1000, 800}, {1000, 0, 1000, 770}},
    };
    // Near the second screen's bottom-right corner: moved left and up.
    EXPECT_EQ(console::fitTopLeftOnScreens({1900, 700}, {300, 200}, screens), (Point{1700, 570}));
    // A point on no screen is fitted to the first.
    EXPECT_EQ(console::fitTopLeftOnScreens({-500, 700}, {300, 200}, screens), (Point{-500, 600}));
    EXPECT_EQ(console::fitTopLeftOnScreens({1900, 700}, {300, 200}, {}), (Point{1900, 700}));
}

}  // namespace
