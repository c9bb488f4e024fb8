#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/dates/DateFormatter.h"

namespace noxa {

// The date `secondsSinceEpoch` seconds after 1970-01-01 00:00:00 UTC, or
// nullopt when a WallTime cannot hold it (before 1678 or after 2261).
std::optional<WallTime> wallTimeFromSeconds(int64_t secondsSinceEpoch);

// Against the process's clock.
bool isFutureDate(WallTime date);
bool isPastDate(WallTime date);

// A date at whole-second precision that holds every Windows file time
// (1601 to 30828), where a WallTime's nanoseconds reach only 1678 to 2262.
using FileDate = std::chrono::sys_seconds;

// Windows file times: 100-nanosecond intervals since 1601-01-01 UTC.
// Fractions of a second are dropped both ways (toward zero). Every file time
// has its date; a date outside the file times' range gives the nearest end.
FileDate dateWithFILETIME(uint64_t fileTime);
uint64_t convertToFILETIME(FileDate date);
uint64_t convertToFILETIME(WallTime date);

// Calendar of the local time zone.
std::chrono::year_month_day localDay(WallTime date);
WallTime nextLocalMidnight(WallTime date);

// A PHP date() format (as the back end sends the technician's preferred
// display) turned into the date-pattern letters of Unicode TR 35.
std::string phpToCocoaDateFormat(std::string_view phpFormat);

}  // namespace noxa
