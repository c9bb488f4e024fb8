#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace noxa {

using WallTime = std::chrono::system_clock::time_point;

// Writes and reads dates in one fixed numeric pattern and one time zone:
// the forms the products exchange (GMT stamps for back-end headers and file
// names, local times for logs, lists and stored records). Digits are always
// ASCII and the calendar Gregorian, whatever the user's locale.
//
// Pattern letters, each run written with at least as many digits as the run
// is long: y year ("yy" the last two digits), M month, d day, H hour 0-23,
// m minute, s second, S fraction of the second (as many digits as the run,
// truncated). Every other character stands for itself.
//
// Thread safety: immutable after construction; use from any thread.
class DateFormatter {
public:
    enum class Zone { GMT, Local };

    DateFormatter(std::string_view pattern, Zone zone);

    std::string format(WallTime date) const;
    // The date of a text written in the pattern, every field with exactly
    // its run's number of digits; nullopt for any other text or an
    // impossible date.
    std::optional<WallTime> parse(std::string_view text) const;

    // The shared formatters. Despite their names the two "local time"
    // formatters write GMT: the back end reads them as such.
    static const DateFormatter& localTimeDateFormatter();          // "yyyyMMddHHmmss", GMT
    static const DateFormatter& localTimeDateFormatterExtended();  // "yyyyMMddHHmmssSSS", GMT
    static const DateFormatter& humanReadableGMTFormatter();       // "yyyy-MM-dd HH:mm:ss", GMT
    static const DateFormatter& jsonFormatter();                   // "yyyy-MM-dd HH:mm:ss", GMT
    static const DateFormatter& humanReadablePosixFormatter();     // "yyyy-MM-dd HH:mm:ss", local
    static const DateFormatter& humanReadableFormatter();          // "yyyy-MM-dd HH:mm:ss", local

    // The current time (the process's clock) through the shared formatters.
    static std::string nowLocalTimeString();
    static std::string nowLocalTimeStringExtended();
    static std::string nowHumanReadableTimeString();

private:
    struct Field {
        char letter;  // 0 for literal text
        size_t width;
        std::string literal;
    };
    std::vector<Field> fields_;
    Zone zone_;
};

}  // namespace noxa
