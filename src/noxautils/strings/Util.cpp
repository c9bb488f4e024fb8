/*
 * Small text checks and a rate formatter. isNumeric runs the text through the UTF-8 decoder and
 * then the Unicode decimal-digit test on each code point.
 */
#include "noxautils/strings/Util.h"

#include <algorithm>

#include <fmt/format.h>

#include "noxautils/strings/Unicode.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

bool Util::FileNameIsValid(std::string_view name) {
    // The set also holds '[' and ']', so "a[1]" is rejected just as "a/b" is.
    return !name.empty() && name.find_first_of("[\\/:*?\"<>|]") == std::string_view::npos;
}

bool Util::URL_is_valid(std::string_view text) { return text.starts_with("http://") || text.starts_with("https://"); }

bool Util::isNumeric(std::string_view text) {
    const auto codePoints = utf8::decode(text);
    // Text that is not well-formed UTF-8 is never numeric. The empty text decodes to no code
    // points, so it passes.
    return codePoints && std::all_of(codePoints->begin(), codePoints->end(), unicode::isDecimalDigit);
}

std::string Util::convertBytesToHumanReadable(int64_t bytesPerSecond) {
    constexpr int64_t kFirstKilobyteRate = 10;
    constexpr int64_t kFirstGigabyteRate = 1'000'000'000;
    constexpr int64_t kFirstUnshownRate = 1'000'000'000'000;
    if (bytesPerSecond < kFirstKilobyteRate) return fmt::format("{} B/s", bytesPerSecond);
    // Example: 5,000 gives 5000 / 1024, shown as "4.88 kB/s". Every rate up to 999,999,999 is
    // shown in kB/s.
    if (bytesPerSecond < kFirstGigabyteRate) return fmt::format("{:.2f} kB/s", static_cast<double>(bytesPerSecond) / 1024);
    if (bytesPerSecond < kFirstUnshownRate) {
        return fmt::format("{:.2f} gB/s", static_cast<double>(bytesPerSecond) / (1024.0 * 1024.0 * 1024.0));
    }
    return {};
}

}  // namespace noxa
