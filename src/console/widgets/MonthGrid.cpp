/*
 * Computes the day grid from the month, the first weekday, today and the optional selection and
 * limits; each query works from these fields, and nothing is cached.
 */
#include "console/widgets/MonthGrid.h"

namespace console {

using namespace std::chrono;

MonthGrid::MonthGrid(year_month month, weekday firstWeekday, Day today, std::optional<Day> selected,
                     std::optional<Day> minDay, std::optional<Day> maxDay)
    : month_(month),
      firstWeekday_(firstWeekday),
      today_(today),
      selected_(selected),
      minDay_(minDay),
      maxDay_(maxDay) {}

int MonthGrid::dayCount() const { return static_cast<int>(unsigned{(month_ / last).day()}); }

// Weekday subtraction wraps, so the count is 0 to 6: a 1st on a Wednesday with weeks starting on
// Monday gives 2.
int MonthGrid::firstColumn() const { return static_cast<int>((weekday{firstDay()} - firstWeekday_).count()); }

// The ceiling of the cells used over 7: column 6 and 31 days give (6 + 31 + 6) / 7 = 6 rows.
int MonthGrid::rowCount() const { return (firstColumn() + dayCount() + 6) / 7; }

MonthGrid::DayCell MonthGrid::cell(int offset) const {
    const int place = firstColumn() + offset;
    const Day day = firstDay() + days{offset};
    DayCell result;
    result.column = place % 7;
    result.row = place / 7;
    // Both limits are inclusive: a day equal to minDay or maxDay stays enabled.
    result.enabled = !(minDay_ && *minDay_ > day) && !(maxDay_ && *maxDay_ < day);
    result.today = day == today_;
    result.selected = selected_ && *selected_ == day;
    return result;
}

bool MonthGrid::previousEnabled() const { return !minDay_ || firstDay() > *minDay_; }

bool MonthGrid::nextEnabled() const { return !maxDay_ || Day{(month_ + months{1}) / 1} < *maxDay_; }

}  // namespace console
