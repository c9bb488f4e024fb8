/*
 * Converts between seconds since 1970, WallTime, whole-second FileDate and Windows file times,
 * reads the local calendar of a date, and rewrites PHP date formats into pattern letters. Past and
 * future tests compare against the process's shared clock. The file-time conversions clamp instead
 * of failing, while `wallTimeFromSeconds` answers nullopt out of range.
 */
#include "noxautils/dates/Dates.h"

#include <array>
#include <ctime>
#include <utility>

#include "noxautils/strings/TextUtils.h"
#include "platform/Clock.h"

namespace noxa {

namespace {

using namespace std::chrono;

// File times count 100-nanosecond ticks.
constexpr uint64_t kFileTimeTicksPerSecond = 10'000'000;
// Seconds from the file-time epoch in 1601 to the Unix epoch.
constexpr int64_t kFileTimeEpochToUnixSeconds = 11'644'473'600;

// time_point_cast drops the fraction before the local breakdown.
std::tm localFields(WallTime date) {
    const std::time_t time = system_clock::to_time_t(time_point_cast<seconds>(date));
    std::tm fields{};
    localtime_r(&time, &fields);
    return fields;
}

}  // namespace

std::optional<WallTime> wallTimeFromSeconds(int64_t secondsSinceEpoch) {
    constexpr auto earliest = ceil<seconds>(WallTime::min().time_since_epoch()).count();
    // One second below the last whole second, so that a sub-second fraction added later, as
    // DateFormatter::parse does, cannot pass WallTime::max.
    constexpr auto latest = floor<seconds>(WallTime::max().time_since_epoch()).count() - 1;
    if (secondsSinceEpoch < earliest || secondsSinceEpoch > latest) return std::nullopt;
    return WallTime(seconds(secondsSinceEpoch));
}

// A date equal to now is neither future nor past.
bool isFutureDate(WallTime date) { return date > platform::Clock::shared()->wallNow(); }

bool isPastDate(WallTime date) { return date < platform::Clock::shared()->wallNow(); }

// Example: 116444736000000000 ticks gives 11644473600 seconds minus the offset, 1970-01-01;
// fileTime 0 gives 1601-01-01.
FileDate dateWithFILETIME(uint64_t fileTime) {
    // Signed, so that file times before 1970 give dates before 1970.
    return FileDate(seconds(static_cast<int64_t>(fileTime / kFileTimeTicksPerSecond) - kFileTimeEpochToUnixSeconds));
}

uint64_t convertToFILETIME(FileDate date) {
    // The last second whose tick count still fits in 64 bits.
    constexpr int64_t latest = static_cast<int64_t>(UINT64_MAX / kFileTimeTicksPerSecond) - kFileTimeEpochToUnixSeconds;
    const int64_t secondsSinceEpoch = date.time_since_epoch().count();
    // Dates at or before 1601 clamp to file time 0.
    if (secondsSinceEpoch <= -kFileTimeEpochToUnixSeconds) return 0;
    // Later dates clamp to the largest whole-second tick count.
    if (secondsSinceEpoch > latest) return UINT64_MAX / kFileTimeTicksPerSecond * kFileTimeTicksPerSecond;
    return static_cast<uint64_t>(secondsSinceEpoch + kFileTimeEpochToUnixSeconds) * kFileTimeTicksPerSecond;
}

uint64_t convertToFILETIME(WallTime date) {
    // Truncated toward zero; every WallTime lies after 1601.
    return convertToFILETIME(FileDate(duration_cast<seconds>(date.time_since_epoch())));
}

year_month_day localDay(WallTime date) {
    const std::tm fields = localFields(date);
    return year_month_day{year(fields.tm_year + 1900), month(static_cast<unsigned>(fields.tm_mon + 1)),
                          day(static_cast<unsigned>(fields.tm_mday))};
}

WallTime nextLocalMidnight(WallTime date) {
    // Hour 24 of today is the first moment of tomorrow, whatever daylight
    // saving does to the length of the day.
    std::tm fields = localFields(date);
    fields.tm_hour = 24;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    fields.tm_isdst = -1;
    // mktime carries hour 24 into 00:00 of the next day and picks that day's offset.
    return system_clock::from_time_t(mktime(&fields));
}

std::string phpToCocoaDateFormat(std::string_view phpFormat) {
    // Applied one after the other, each over the whole text, so a later
    // step also rewrites what an earlier one wrote ("g" becomes "h", then
    // "hh").
    static constexpr std::array<std::pair<char, std::string_view>, 33> kReplacements = {{
        {'d', "dd"},   {'D', "E"},      {'j', "d"},   {'l', "EEEE"},   {'L', "EEEE"}, {'N', "e"},
        {'w', "c"},    {'z', "D"},      {'W', "w"},   {'M', "MMM"},    {'F', "MMMM"}, {'m', "MM"},
        {'n', "M"},    {'Y', "YYYY"},   {'X', "YYYY"}, {'x', "Y"},     {'y', "YY"},   {'a', "a"},
        {'A', "a"},    {'g', "h"},      {'H', "HH"},  {'h', "hh"},     {'G', "H"},    {'i', "mm"},
        {'s', "ss"},   {'u', "000000"}, {'v', "000"}, {'e', "VV"},     {'I', "VV"},   {'i', "VV"},
        {'O', "xx"},   {'P', "xxx"},    {'p', "XXX"},
    }};
    std::string text(phpFormat);
    // Example: "Y-m-d" becomes "Y-m-dd", then "Y-MM-dd" at 'm', then "YYYY-MM-dd" at 'Y'.
    for (const auto& [letter, replacement] : kReplacements) replaceAll(text, std::string_view(&letter, 1), replacement);
    return text;
}

}  // namespace noxa
