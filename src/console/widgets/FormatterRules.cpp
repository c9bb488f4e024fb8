/*
 * Decides whether a length-limited field takes a proposed text, counting UTF-8 characters rather
 * than bytes. For a text it takes, it also reports whether the field is full, which sets the
 * button the field enables.
 */
#include "console/widgets/FormatterRules.h"

#include <cctype>

namespace console {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Character counts, so that a text of multi-byte letters counts as the
// user sees it.
size_t characterCount(std::string_view utf8) {
    size_t count = 0;
    for (const char c : utf8) {
        // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é1" is three bytes but
        // two characters.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

constexpr FormatterVerdict kRefused{false, true, std::nullopt};

}  // namespace

bool readsAsOneInteger(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t digitsStart = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at > digitsStart && at == text.size();
}

FormatterVerdict numberFormatterVerdict(std::string_view proposed, int maxDigits) {
    // An empty text is taken and disables the button.
    if (proposed.empty()) return {true, false, false};
    const size_t count = characterCount(proposed);
    if (maxDigits < 0 || count > static_cast<size_t>(maxDigits)) return kRefused;
    if (!readsAsOneInteger(proposed)) return kRefused;
    // With maxDigits 3, "12" gives a disabled button, "-12" and "123" an enabled one, and "1234"
    // is refused; the sign and any blanks count toward the length.
    return {true, false, count == static_cast<size_t>(maxDigits)};
}

FormatterVerdict textFormatterVerdict(std::string_view proposed, int maxDigits) {
    if (proposed.empty()) return {true, false, false};
    const size_t count = characterCount(proposed);
    if (maxDigits < 0 || count > static_cast<size_t>(maxDigits)) return kRefused;
    // Only the space is refused; tabs and other blanks pass.
    if (proposed.find(' ') != std::string_view::npos) return kRefused;
    return {true, false, count == static_cast<size_t>(maxDigits)};
}

}  // namespace console
