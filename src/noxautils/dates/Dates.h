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

// Windows file times: 100-nanosecond intervals since 1601-01-01 UTC.
// Fractions of a second are dropped both ways. A file time that lies
// outside the dates a WallTime can hold gives the current date, with an
// info line.
WallTime dateWithFILETIME(uint64_t fileTime);
uint64_t convertToFILETIME(WallTime date);

// Calendar of the local time zone.
std::chrono::year_month_day localDay(WallTime date);
WallTime nextLocalMidnight(WallTime date);

// A PHP date() format (as the back end sends the technician's preferred
// display) turned into the date-pattern letters of Unicode TR 35.
std::string phpToCocoaDateFormat(std::string_view phpFormat);

}  // namespace noxa
