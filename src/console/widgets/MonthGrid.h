#pragma once

#include <chrono>
#include <optional>

namespace console {

// The date picker's month calendar: where each day of the shown month sits
// in the grid of seven columns, which days can be picked, and whether the
// previous and next months can be shown. Everything is in whole days: the
// picker stores the start of a day, so a limit at noon still allows its day.
class MonthGrid {
public:
    using Day = std::chrono::sys_days;

    struct DayCell {
        int column = 0;
        int row = 0;
        bool enabled = true;
        bool today = false;
        bool selected = false;
    };

    MonthGrid(std::chrono::year_month month, std::chrono::weekday firstWeekday, Day today,
              std::optional<Day> selected = std::nullopt, std::optional<Day> minDay = std::nullopt,
              std::optional<Day> maxDay = std::nullopt);

    std::chrono::year_month month() const { return month_; }
    Day firstDay() const { return Day{month_ / 1}; }
    int dayCount() const;
    // The column of the 1st: (its weekday - the first weekday + 7) mod 7.
    int firstColumn() const;
    // The weeks the month spans, 4 to 6.
    int rowCount() const;
    // Day `offset` from the 1st (0 for the 1st).
    DayCell cell(int offset) const;

    // The month before can be shown while the 1st of this one is after the
    // earliest day; the month after while its 1st is before the latest day.
    bool previousEnabled() const;
    bool nextEnabled() const;

private:
    std::chrono::year_month month_;
    std::chrono::weekday firstWeekday_;
    Day today_;
    std::optional<Day> selected_, minDay_, maxDay_;
};

}  // namespace console
