#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/uploader/NoxaVideoUploaderConfig.h"

namespace console {

// One cell of the weekly timetable grid: an hour of a weekday, blocked
// when selected.
struct NoxaTimeSettingModel {
    std::string weekDay;
    uint64_t hour = 0;
    bool selected = false;
};

// The timetable grid's 168 cells in display order: 7 rows of 24 hours. Row
// r is the weekday key at (r + first weekday index) mod 7 of the weekday
// keys (index 0 = Sunday), and cell r × 24 + hour is that row's hour.
// Entries of the timetable that no cell shows (hour 24 and above, keys that
// are not weekday keys) are dropped by `schedule`.
class ScheduleGridModel {
public:
    static constexpr size_t kRows = 7;
    static constexpr size_t kHours = 24;
    static constexpr size_t kCells = kRows * kHours;

    // `firstWeekdayIndex` is taken mod 7.
    explicit ScheduleGridModel(int firstWeekdayIndex = 0);

    int firstWeekdayIndex() const { return firstWeekdayIndex_; }
    // The weekday key and the position in "Sun".."Sat" of row `row`.
    const std::string& weekdayKeyForRow(size_t row) const;
    size_t weekdayIndexForRow(size_t row) const;

    // Selects exactly the cells whose hour the timetable lists for their key.
    void setSchedule(const NoxaVideoUploaderConfig::Schedule& schedule);
    // Every weekday key, each with its selected hours in ascending order.
    NoxaVideoUploaderConfig::Schedule schedule() const;

    const std::vector<NoxaTimeSettingModel>& models() const { return models_; }
    // Flips the cell's selection; answers the new state (false outside).
    bool toggle(size_t item);
    void setSelected(size_t item, bool selected);

private:
    int firstWeekdayIndex_;
    std::vector<NoxaTimeSettingModel> models_;
};

}  // namespace console
