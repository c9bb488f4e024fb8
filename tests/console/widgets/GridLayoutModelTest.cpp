/*
 * Checks how GridLayoutModel turns rows and columns of view ids into frames. It covers the 6 px
 * spacing at the outer edges and between cells, padding whose outer insets drop the fraction while
 * inner gaps keep it, hidden rows and columns, skipped relayouts when a value does not change, and
 * the filling of short rows and columns with distinct empty views.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "console/widgets/GridLayoutModel.h"

namespace {

using console::GridLayoutModel;

// Linear search over the laid-out frames; a view with no frame, for example a hidden one, throws,
// so the test fails instead of reading a bad reference.
const GridLayoutModel::Frame& frameOf(const GridLayoutModel& grid, GridLayoutModel::ViewId view) {
    for (const auto& frame : grid.frames())
        if (frame.view == view) return frame;
    throw std::runtime_error("view not laid out");
}

TEST(GridLayoutModelTest, FirstRowOfTwoViewsMakesTwoColumnsChainedWithSpacing) {
    GridLayoutModel grid;
    // 200 wide: 6 + 91 + 6 + 91 + 6, so a.x is 6, b.x is 103 and b ends at 194.
    grid.setContentSize(200, 100);
    grid.addRow({1, 2});
    EXPECT_EQ(grid.numberOfColumns(), 2u);
    EXPECT_EQ(grid.numberOfRows(), 1u);
    ASSERT_EQ(grid.frames().size(), 2u);
    const auto& a = frameOf(grid, 1);
    const auto& b = frameOf(grid, 2);
    EXPECT_DOUBLE_EQ(a.x, 6);
    EXPECT_DOUBLE_EQ(a.y, 6);
    EXPECT_DOUBLE_EQ(a.y + a.height, 100 - 6);
    EXPECT_DOUBLE_EQ(b.x, a.x + a.width + 6);
    EXPECT_DOUBLE_EQ(b.width, a.width);
    EXPECT_DOUBLE_EQ(b.x + b.width, 200 - 6);
    EXPECT_DOUBLE_EQ(b.y, a.y);
}

TEST(GridLayoutModelTest, OuterInsetsDropTheFractionButGapsKeepIt) {
    GridLayoutModel grid;
    grid.setContentSize(200, 100);
    grid.addRow({1});
    grid.setRowPadding(0, 2.5, 2.5);
    // The top inset is 6 + 2.5 = 8.5, which is cut to 8; the bottom inset is cut in the same way.
    EXPECT_DOUBLE_EQ(frameOf(grid, 1).y, 8);  // 8.5 cut
    EXPECT_DOUBLE_EQ(frameOf(grid, 1).y + frameOf(grid, 1).height, 100 - 8);

    grid.addRow({2});
    grid.setRowPadding(1, 0.25, 0);
    const auto& a = frameOf(grid, 1);
    const auto& b = frameOf(grid, 2);
    // The 2.5 after row 0, the spacing and the 0.25 before row 1 add up to 8.75, which is kept
    // whole.
    EXPECT_DOUBLE_EQ(b.y - (a.y + a.height), 2.5 + 6 + 0.25);
}

TEST(GridLayoutModelTest, HidingAndUnchangedValues) {
    GridLayoutModel grid;
    grid.setContentSize(200, 100);
    grid.addRow({1, 2});
    grid.setRowHidden(0, true);
    // A hidden row gives no frames at all.
    EXPECT_TRUE(grid.frames().empty());
    grid.setRowHidden(0, false);
    EXPECT_EQ(grid.frames().size(), 2u);

    grid.setRowHeight(0, 30);
    // layoutPasses counts relayouts; setting equal values again must not add one.
    const auto passes = grid.layoutPasses();
    grid.setRowHeight(0, 30);
    grid.setRowHidden(0, false);
    grid.setContentSize(200, 100);
    EXPECT_EQ(grid.layoutPasses(), passes);
    EXPECT_DOUBLE_EQ(frameOf(grid, 1).height, 30);
}

TEST(GridLayoutModelTest, HiddenMiddleColumnChainsItsNeighbours) {
    GridLayoutModel grid;
    grid.setContentSize(300, 120);
    grid.addRow({1, 2, 3});
    grid.addRow({4, 5, 6});
    grid.addRow({7, 8, 9});
    // Column 0 gets 1 after it and column 2 gets 2 before it, so the hidden column's neighbours
    // are 1 + 6 + 2 apart.
    grid.setColumnPadding(0, 0, 1);
    grid.setColumnPadding(2, 2, 0);
    grid.setColumnHidden(1, true);
    EXPECT_EQ(grid.frames().size(), 6u);
    for (const auto& [first, third] : {std::pair{1, 3}, {4, 6}, {7, 9}}) {
        const auto& a = frameOf(grid, first);
        EXPECT_DOUBLE_EQ(frameOf(grid, third).x, a.x + a.width + 1 + 6 + 2) << first;
    }
    // No frame belongs to the hidden column.
    for (const auto& frame : grid.frames()) EXPECT_NE(frame.column, 1u);
}

TEST(GridLayoutModelTest, ShortRowsAndColumnsAreFilledWithEmptyViews) {
    GridLayoutModel grid;
    grid.addRow({1, 2, 3});
    grid.addRow({4});  // one view for three columns
    // cellView takes the column first and then the row.
    EXPECT_EQ(grid.cellView(0, 1), 4u);
    EXPECT_TRUE(GridLayoutModel::isEmptyView(grid.cellView(1, 1)));
    EXPECT_TRUE(GridLayoutModel::isEmptyView(grid.cellView(2, 1)));
    // Each filler is a distinct empty view, not one shared id.
    EXPECT_NE(grid.cellView(1, 1), grid.cellView(2, 1));

    grid.insertColumn(0, {5});  // one view for two rows
    EXPECT_EQ(grid.numberOfColumns(), 4u);
    EXPECT_EQ(grid.cellView(0, 0), 5u);
    EXPECT_TRUE(GridLayoutModel::isEmptyView(grid.cellView(0, 1)));
    EXPECT_EQ(grid.cellView(1, 0), 1u);
    // Four columns by two rows; the empty views get frames too.
    EXPECT_EQ(grid.frames().size(), 8u);

    // A column with more views than rows adds the missing rows first.
    grid.addColumn({10, 11, 12});
    EXPECT_EQ(grid.numberOfRows(), 3u);
    EXPECT_EQ(grid.cellView(4, 2), 12u);
    EXPECT_TRUE(GridLayoutModel::isEmptyView(grid.cellView(0, 2)));
}

}  // namespace
