#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/widgets/LimitedTextRules.h"
#include "console/widgets/MonthGrid.h"

namespace {

using namespace std::chrono;
using console::MonthGrid;

// 1 March 2026 is a Sunday; February 2026 (28 days) starts on a Sunday too.
constexpr MonthGrid::Day kToday = sys_days{2026y / March / 15};

TEST(MonthGridTest, FirstColumnAndRowsFollowTheFirstWeekday) {
    struct Case {
        year_month month;
        weekday first;
        int column;
        int rows;
    };
    const Case cases[] = {
        {2026y / March, Monday, 6, 6},     // 1st a Sunday, 31 days
        {2026y / March, Sunday, 0, 5},
        {2026y / February, Sunday, 0, 4},  // non-leap February on the first weekday
        {2021y / February, Monday, 0, 4},
        {2026y / February, Monday, 6, 5},
        {2024y / February, Thursday, 0, 5},  // leap year: the 29th spills over
    };
    for (const auto& c : cases) {
        const MonthGrid grid(c.month, c.first, kToday);
        EXPECT_EQ(grid.firstColumn(), c.column) << int{c.month.year()} << "-" << unsigned{c.month.month()};
        EXPECT_EQ(grid.rowCount(), c.rows) << int{c.month.year()} << "-" << unsigned{c.month.month()};
        const auto last = grid.cell(grid.dayCount() - 1);
        EXPECT_EQ(last.row, c.rows - 1) << int{c.month.year()} << "-" << unsigned{c.month.month()};
    }
    // Cells run left to right and wrap after the seventh column.
    const MonthGrid march(2026y / March, Monday, kToday);
    EXPECT_EQ(march.cell(0).column, 6);
    EXPECT_EQ(march.cell(1).column, 0);
    EXPECT_EQ(march.cell(1).row, 1);
}

TEST(MonthGridTest, LimitsEnableDaysAndMonthButtons) {
    const MonthGrid::Day tenth = sys_days{2026y / March / 10};
    const MonthGrid march(2026y / March, Monday, kToday, std::nullopt, tenth);
    EXPECT_TRUE(march.cell(9).enabled);
    EXPECT_FALSE(march.cell(8).enabled);
    EXPECT_FALSE(march.previousEnabled());
    EXPECT_TRUE(march.nextEnabled());
    EXPECT_TRUE(MonthGrid(2026y / April, Monday, kToday, std::nullopt, tenth).previousEnabled());

    // A latest day on the 1st of April: selectable in April, but March cannot
    // move on, since April's 1st is not before it.
    const MonthGrid::Day aprilFirst = sys_days{2026y / April / 1};
    const MonthGrid april(2026y / April, Monday, kToday, std::nullopt, std::nullopt, aprilFirst);
    EXPECT_TRUE(april.cell(0).enabled);
    EXPECT_FALSE(april.cell(1).enabled);
    EXPECT_FALSE(MonthGrid(2026y / March, Monday, kToday, std::nullopt, std::nullopt, aprilFirst).nextEnabled());
    EXPECT_TRUE(MonthGrid(2026y / March, Monday, kToday, std::nullopt, std::nullopt, aprilFirst + days{1})
                    .nextEnabled());
}

TEST(MonthGridTest, MarksTodayAndTheSelectedDay) {
    const MonthGrid march(2026y / March, Monday, kToday, sys_days{2026y / March / 20});
    EXPECT_TRUE(march.cell(14).today);
    EXPECT_FALSE(march.cell(15).today);
    EXPECT_TRUE(march.cell(19).selected);
    EXPECT_FALSE(march.cell(14).selected);
    EXPECT_FALSE(MonthGrid(2026y / April, Monday, kToday, sys_days{2026y / March / 20}).cell(19).selected);
}

TEST(LimitedTextRulesTest, CorrectsTheTextAfterAnEdit) {
    struct Case {
        std::u32string text;
        int type;
        int maxLength;
        std::u32string expected;
    };
    const std::u32string pasted(70, U'a');
    const Case cases[] = {
        {U"12345", 0, 4, U"1234"},
        {U"12x", 0, 4, U"12"},
        {U"x", 0, 4, U""},
        {U"", 0, 4, U""},
        {U"1234", 0, 4, U"1234"},
        {pasted, 1, 60, std::u32string(60, U'a')},
        {U"h\u00e9llo", 1, 2, U"h\u00e9"},  // cut by characters, not bytes
        {U"abc", 2, 1, U"abc"},             // other kinds are left alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::limitedFieldText(c.text, c.type, c.maxLength), c.expected)
            << c.type << " " << c.maxLength << " " << c.text.size();
}

}  // namespace
