/*
 * Keeps the timetable grid's 168 cells row by row and converts between them and the
 * configuration's timetable. setSchedule selects cells from a timetable, and schedule rebuilds one
 * from the selected cells. toggle and setSelected change single cells by index.
 */
#include "console/uploader/ScheduleGridModel.h"

#include <algorithm>

namespace console {

// The double modulo keeps negative input in range: -1 gives ((-1 % 7) + 7) % 7 = 6, Saturday's
// index.
ScheduleGridModel::ScheduleGridModel(int firstWeekdayIndex) : firstWeekdayIndex_(((firstWeekdayIndex % 7) + 7) % 7) {
    models_.reserve(kCells);
    for (size_t row = 0; row < kRows; ++row) {
        for (size_t hour = 0; hour < kHours; ++hour) models_.push_back({weekdayKeyForRow(row), hour, false});
    }
}

size_t ScheduleGridModel::weekdayIndexForRow(size_t row) const {
    return (row + static_cast<size_t>(firstWeekdayIndex_)) % kRows;
}

const std::string& ScheduleGridModel::weekdayKeyForRow(size_t row) const {
    return NoxaVideoUploaderConfig::weekdayKeys()[weekdayIndexForRow(row)];
}

void ScheduleGridModel::setSchedule(const NoxaVideoUploaderConfig::Schedule& schedule) {
    for (auto& model : models_) {
        const auto found = schedule.find(model.weekDay);
        // A key that is missing from the timetable clears every cell of its row.
        model.selected = found != schedule.end() &&
                         std::find(found->second.begin(), found->second.end(), static_cast<int64_t>(model.hour)) !=
                             found->second.end();
    }
}

NoxaVideoUploaderConfig::Schedule ScheduleGridModel::schedule() const {
    NoxaVideoUploaderConfig::Schedule result;
    for (const auto& model : models_) {
        // Indexing creates the key even when no hour is selected, so each weekday key appears,
        // possibly with an empty list.
        auto& hours = result[model.weekDay];
        if (model.selected) hours.push_back(static_cast<int64_t>(model.hour));
    }
    for (auto& [day, hours] : result) std::sort(hours.begin(), hours.end());
    return result;
}

bool ScheduleGridModel::toggle(size_t item) {
    // An out-of-range index leaves the grid untouched and answers false.
    if (item >= models_.size()) return false;
    models_[item].selected = !models_[item].selected;
    return models_[item].selected;
}

void ScheduleGridModel::setSelected(size_t item, bool selected) {
    if (item < models_.size()) models_[item].selected = selected;
}

}  // namespace console
