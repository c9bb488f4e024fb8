#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace noxa {

// Name and rate checks of the viewer's windows.
class Util {
public:
    // False for the empty text and for a name holding any of [ \ / : * ? " < > | ].
    static bool FileNameIsValid(std::string_view name);
    // Begins with "http://" or "https://" (case-sensitive).
    static bool URL_is_valid(std::string_view text);
    // Nothing but Unicode decimal digits; the empty text is numeric.
    static bool isNumeric(std::string_view text);
    // A rate of bytes per second: "5 B/s", "4882.81 kB/s", "1.00 gB/s";
    // there is no megabyte step, and 10^12 and more give the empty text.
    static std::string convertBytesToHumanReadable(int64_t bytesPerSecond);
};

}  // namespace noxa
