/*
 * Turns a fixed numeric date pattern into a list of fields and writes or reads dates through that
 * list in GMT or local time. The constructor splits the pattern into runs of equal characters:
 * runs of a field letter become numeric fields whose width is the run length, and neighbouring
 * runs of other characters merge into one literal field. `format` breaks the whole second down
 * into calendar fields and writes each field zero-padded. `parse` walks the same list, reading
 * exactly `width` digits per field, then checks the ranges and converts back through timegm or
 * mktime.
 */
#include "noxautils/dates/DateFormatter.h"

#include <ctime>

#include <fmt/format.h>

#include "noxautils/dates/Dates.h"
#include "platform/Clock.h"

namespace noxa {

namespace {

// The only letters that start a field; any other character in the pattern is copied as literal
// text.
constexpr std::string_view kFieldLetters = "yMdHmsS";

using namespace std::chrono;

// Broken-down calendar time of a second in the zone.
std::optional<std::tm> brokenDown(sys_seconds second, DateFormatter::Zone zone) {
    const std::time_t time = second.time_since_epoch().count();
    std::tm fields{};
    // A null result (a second the calendar structure cannot hold) gives nullopt, and `format` then
    // answers an empty string.
    const bool ok = zone == DateFormatter::Zone::GMT ? gmtime_r(&time, &fields) != nullptr
                                                     : localtime_r(&time, &fields) != nullptr;
    if (!ok) return std::nullopt;
    return fields;
}

}  // namespace

// Example: "yyyy-MM-dd HH" gives y/4, "-", M/2, "-", d/2, " ", H/2.
DateFormatter::DateFormatter(std::string_view pattern, Zone zone) : zone_(zone) {
    for (size_t at = 0; at < pattern.size();) {
        const char letter = pattern[at];
        size_t run = 1;
        while (at + run < pattern.size() && pattern[at + run] == letter) ++run;
        if (kFieldLetters.find(letter) != std::string_view::npos) {
            // Adjacent runs of different field letters, as in "yyyyMM", stay separate fields.
            fields_.push_back({letter, run, {}});
        } else if (!fields_.empty() && fields_.back().letter == 0) {
            fields_.back().literal.append(run, letter);
        } else {
            fields_.push_back({0, 0, std::string(run, letter)});
        }
        at += run;
    }
}

std::string DateFormatter::format(WallTime date) const {
    // Floor rather than truncation keeps the fraction non-negative before 1970: 0.5 s before the
    // epoch gives second -1 plus 500000000 ns.
    const auto second = floor<seconds>(date);
    const auto fields = brokenDown(second, zone_);
    if (!fields) return {};
    const auto nanos = duration_cast<nanoseconds>(date - second).count();
    std::string text;
    for (const auto& field : fields_) {
        long value = 0;
        switch (field.letter) {
            case 0: text += field.literal; continue;
            // "yy" keeps the last two digits (2024 gives 24); any other width writes the full
            // year.
            case 'y': value = field.width == 2 ? (fields->tm_year + 1900) % 100 : fields->tm_year + 1900; break;
            case 'M': value = fields->tm_mon + 1; break;
            case 'd': value = fields->tm_mday; break;
            case 'H': value = fields->tm_hour; break;
            case 'm': value = fields->tm_min; break;
            case 's': value = fields->tm_sec; break;
            case 'S': {
                // The first `width` digits of the nine-digit fraction.
                std::string fraction = fmt::format("{:09d}", nanos);
                // Example: 123456789 ns with "SSS" gives "123"; a run longer than nine is padded
                // with zeros.
                fraction.resize(field.width, '0');
                text += fraction;
                continue;
            }
        }
        // The width is a minimum, so a value with more digits than the run is written whole, never
        // cut.
        text += fmt::format("{:0{}d}", value, field.width);
    }
    return text;
}

std::optional<WallTime> DateFormatter::parse(std::string_view text) const {
    std::tm fields{};
    // Patterns without a day parse to day 1, and missing year, month or time fields stay at the
    // zeroed defaults; tm_isdst of -1 lets mktime choose the offset itself.
    fields.tm_mday = 1;
    fields.tm_isdst = -1;
    nanoseconds fraction{0};
    size_t at = 0;
    for (const auto& field : fields_) {
        if (field.letter == 0) {
            // substr stops at the end of the text, so a text cut short inside a literal fails the
            // comparison.
            if (text.substr(at, field.literal.size()) != field.literal) return std::nullopt;
            at += field.literal.size();
            continue;
        }
        // No sign or shorter number is accepted: "2024-5-01" fails "yyyy-MM-dd" at the month.
        if (at + field.width > text.size()) return std::nullopt;
        long value = 0;
        for (size_t i = 0; i < field.width; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        at += field.width;
        switch (field.letter) {
            // Two-digit years fall in 2000 to 2099: "99" reads as 2099.
            case 'y': fields.tm_year = static_cast<int>((field.width == 2 ? 2000 + value : value) - 1900); break;
            case 'M': fields.tm_mon = static_cast<int>(value - 1); break;
            case 'd': fields.tm_mday = static_cast<int>(value); break;
            case 'H': fields.tm_hour = static_cast<int>(value); break;
            case 'm': fields.tm_min = static_cast<int>(value); break;
            case 's': fields.tm_sec = static_cast<int>(value); break;
            case 'S':
                // Scales the digits to nanoseconds: "SSS" reading "123" gives 123000000.
                for (size_t i = field.width; i < 9; ++i) value *= 10;
                fraction = nanoseconds(value);
                break;
        }
    }
    // Trailing text makes the whole text invalid.
    if (at != text.size()) return std::nullopt;
    // Field ranges are checked here, because mktime and timegm would carry
    // a 13th month or a 61st minute over into the next unit.
    const year_month_day day{year(fields.tm_year + 1900), month(static_cast<unsigned>(fields.tm_mon + 1)),
                             std::chrono::day(static_cast<unsigned>(fields.tm_mday))};
    // year_month_day::ok rejects month 0 or 13 and days past the month's end, such as 2023-02-29;
    // a second of 60 is rejected too.
    if (!day.ok() || fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 59) return std::nullopt;
    fields.tm_wday = -1;  // set by a successful conversion; -1 is also a valid time
    const std::time_t time = zone_ == Zone::GMT ? timegm(&fields) : mktime(&fields);
    if (fields.tm_wday == -1) return std::nullopt;
    // Rejects converted times outside the range a WallTime can hold.
    const auto date = wallTimeFromSeconds(time);
    if (!date) return std::nullopt;
    return *date + duration_cast<WallTime::duration>(fraction);
}

const DateFormatter& DateFormatter::localTimeDateFormatter() {
    // A function-local static, built once on the first call.
    static const DateFormatter formatter("yyyyMMddHHmmss", Zone::GMT);
    return formatter;
}

const DateFormatter& DateFormatter::localTimeDateFormatterExtended() {
    static const DateFormatter formatter("yyyyMMddHHmmssSSS", Zone::GMT);
    return formatter;
}

const DateFormatter& DateFormatter::humanReadableGMTFormatter() {
    static const DateFormatter formatter("yyyy-MM-dd HH:mm:ss", Zone::GMT);
    return formatter;
}

const DateFormatter& DateFormatter::jsonFormatter() {
    static const DateFormatter formatter("yyyy-MM-dd HH:mm:ss", Zone::GMT);
    return formatter;
}

const DateFormatter& DateFormatter::humanReadablePosixFormatter() {
    static const DateFormatter formatter("yyyy-MM-dd HH:mm:ss", Zone::Local);
    return formatter;
}

const DateFormatter& DateFormatter::humanReadableFormatter() {
    static const DateFormatter formatter("yyyy-MM-dd HH:mm:ss", Zone::Local);
    return formatter;
}

std::string DateFormatter::nowLocalTimeString() {
    return localTimeDateFormatter().format(platform::Clock::shared()->wallNow());
}

std::string DateFormatter::nowLocalTimeStringExtended() {
    return localTimeDateFormatterExtended().format(platform::Clock::shared()->wallNow());
}

std::string DateFormatter::nowHumanReadableTimeString() {
    return humanReadableFormatter().format(platform::Clock::shared()->wallNow());
}

}  // namespace noxa
