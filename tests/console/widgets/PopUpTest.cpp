/*
 * Checks the rules behind the pop-up list without any widgets. `PopUpItemList` keeps an index for
 * the selection that may point past its items. `visibleRange` and `popUpListHeight` decide which
 * rows a menu shows and how tall it is.
 */
#include <gtest/gtest.h>

#include "console/widgets/PopUpRules.h"

namespace {

using namespace console;

TEST(PopUpRules, SelectionByIndexAndByData) {
    PopUpItemList list;
    list.addItemWithTitle("Ten", int64_t{10});
    list.addItemWithTitle("Twenty", int64_t{20});
    list.addItemWithTitle("Thirty", int64_t{30});
    // A new list has no selection: the index is -1 and the title is empty.
    EXPECT_EQ(list.selectedItemIndex(), -1);
    EXPECT_EQ(list.selectedTitle(), "");

    list.selectItemWithData(int64_t{20});
    EXPECT_EQ(list.selectedItemIndex(), 1);
    EXPECT_EQ(list.selectedTitle(), "Twenty");
    // Data that no item has gives `kNotFound` and an empty title.
    list.selectItemWithData(int64_t{40});
    EXPECT_EQ(list.selectedItemIndex(), PopUpItemList::kNotFound);
    EXPECT_EQ(list.selectedTitle(), "");

    // An out-of-range index is kept as given. The title is empty, and `itemData` returns nothing
    // for indices past either end.
    list.setSelectedItemIndex(5);
    EXPECT_EQ(list.selectedItemIndex(), 5);
    EXPECT_EQ(list.selectedTitle(), "");
    EXPECT_FALSE(list.itemData(5));
    EXPECT_FALSE(list.itemData(-1));
    EXPECT_EQ(list.itemData(2), PopUpItemData{int64_t{30}});

    // New items keep the stored selection and show it again.
    list.setItems({{"A", {}}, {"B", {}}, {"C", {}}, {"D", {}}, {"E", {}}, {"F", {}}});
    // The six new items put index 5 on "F", so the stored selection shows again. "F" was added
    // with empty data.
    EXPECT_EQ(list.selectedTitle(), "F");
    EXPECT_FALSE(list.itemData(5));
}

TEST(PopUpRules, VisibleRowsKeepTheSelectionSixthAsFarAsTheListAllows) {
    struct Case {
        int count;
        int64_t selected;
        VisibleRows rows;
    };
    // With 25 rows and row 12 selected, the first row is 12 - 5 = 7, so the selection sits sixth,
    // with 10 rows visible and a scroller. Row 2 clamps to 0. Row 24 clamps to 25 - 10 = 15. Row
    // 40 and -1 give 0. Three rows all fit, so there is no scroller.
    const Case cases[] = {
        {25, 12, {7, 10, true}},  {25, -1, {0, 10, true}}, {25, 2, {0, 10, true}},
        {25, 24, {15, 10, true}}, {25, 40, {0, 10, true}}, {3, 1, {0, 3, false}},
        {0, -1, {0, 0, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleRange(c.count, c.selected), c.rows) << c.count << " rows, " << c.selected << " selected";
    }
    // 3 rows give 108, which is 36 each. 25 rows are capped at 10 visible rows, giving 360.
    EXPECT_EQ(popUpListHeight(3), 108);
    EXPECT_EQ(popUpListHeight(25), 360);
}

}  // namespace
