/*
 * Checks the tab bar's selection rules and size arithmetic without any widgets.
 * `TabSelectionModel` keeps tabs in bar order, each with a tag and a default-or-custom flag. It
 * asks a `canSelect` callback before a click selects a tab and calls a `selected` callback for
 * each selection. `tabButtonExtent` and `selectionBarFrame` compute button sizes and where the
 * selection bar goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/widgets/TabSelectionModel.h"

namespace {

using namespace console;

// A bar of two default tabs (tags 10, 20), a custom tab (tag 30) and a
// default tab (tag 40), whose owner refuses tag 20 and records notices.
struct TabBarFixture {
    TabSelectionModel model;
    std::vector<int64_t> notices;
    TabBarFixture() {
        // The veto refuses tag 20, but only for clicks. Selecting by tag skips it.
        model.setCanSelect([](int64_t tag) { return tag != 20; });
        // Each selection or click that gets through is recorded, in order.
        model.setSelected([this](int64_t tag) { notices.push_back(tag); });
        model.addTab(10, true);
        model.addTab(20, true);
        model.addTab(30, false);
        model.addTab(40, true);
    }
};

TEST(TabSelectionModelTest, SelectionByTagClickAndVeto) {
    TabBarFixture bar;
    // Nothing is selected at first. An unknown tag returns false and sends no notice.
    EXPECT_EQ(bar.model.selectedTabTag(), -1);
    EXPECT_FALSE(bar.model.selectTabWithTag(99));
    EXPECT_TRUE(bar.notices.empty());
    // The bar has no position until something is clicked.
    EXPECT_FALSE(bar.model.barPosition());

    EXPECT_TRUE(bar.model.click(0));
    // The refused click returns false and leaves the bar and the selection on tag 10.
    EXPECT_FALSE(bar.model.click(1)) << "the owner refuses tag 20";
    EXPECT_EQ(bar.model.barPosition(), 0u);
    EXPECT_EQ(bar.model.selectedTabTag(), 10);
    // Reselecting tells the owner again; selecting by tag skips the veto.
    EXPECT_TRUE(bar.model.click(0));
    EXPECT_TRUE(bar.model.selectTabWithTag(20));
    EXPECT_EQ(bar.notices, (std::vector<int64_t>{10, 10, 20}));
}

TEST(TabSelectionModelTest, CustomTabsAreCountedAndClickableButNeverFoundOrSelected) {
    TabBarFixture bar;
    EXPECT_EQ(bar.model.tabsCount(), 4u);
    EXPECT_FALSE(bar.model.positionOfTag(30));
    EXPECT_FALSE(bar.model.selectTabWithTag(30));
    // The custom tab at position 2 can be clicked. The bar moves to it and tag 30 is reported, but
    // it never counts as selected, so the selected tag becomes -1.
    EXPECT_TRUE(bar.model.click(2));
    EXPECT_EQ(bar.model.barPosition(), 2u);
    EXPECT_FALSE(bar.model.isSelected(2));
    EXPECT_EQ(bar.model.selectedTabTag(), -1);
    EXPECT_EQ(bar.notices, std::vector<int64_t>{30});
    // Removing all tabs also clears the bar position.
    bar.model.removeAll();
    EXPECT_EQ(bar.model.tabsCount(), 0u);
    EXPECT_FALSE(bar.model.barPosition());
}

TEST(TabSelectionModelTest, ButtonExtentsAndSelectionBar) {
    const Size stack{200, 80};
    // With zero sizes and a 200 by 80 stack, a vertical button is 200 - 2 * 8 = 184 wide and 32
    // high. A horizontal one has no fixed width and is 80 - 16 = 64 high.
    EXPECT_EQ(tabButtonExtent(TabOrientation::vertical, 0, 0, stack, 8), (TabButtonExtent{184, 32}));
    EXPECT_EQ(tabButtonExtent(TabOrientation::vertical, 50, 120, stack, 8), (TabButtonExtent{120, 50}));
    EXPECT_EQ(tabButtonExtent(TabOrientation::horizontal, 0, 0, stack, 8), (TabButtonExtent{std::nullopt, 64}));
    EXPECT_EQ(tabButtonExtent(TabOrientation::horizontal, 90, 40, stack, 8), (TabButtonExtent{90, 40}));

    const noxa::ui::Rect document{0, 0, 400, 80};
    // The horizontal bar is 4 high, sits on the document's bottom edge at y 80 - 4 = 76, and
    // matches the button's x and width. The vertical bar is 4 wide at x 0 and matches the button's
    // y and height.
    EXPECT_EQ(selectionBarFrame(TabOrientation::horizontal, {100, 8, 90, 64}, document),
              (noxa::ui::Rect{100, 76, 90, 4}));
    EXPECT_EQ(selectionBarFrame(TabOrientation::vertical, {8, 48, 184, 32}, document), (noxa::ui::Rect{0, 48, 4, 32}));
}

}  // namespace
