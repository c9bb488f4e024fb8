/*
 * Turns hexadecimal text into opaque colours and supplies two fixed brand colours. The text is
 * read digit by digit into a 24-bit value, which is then split into red, green and blue.
 */
#include "console/widgets/VuColor.h"

#include <cstdint>

namespace console {

namespace {

// Gives the digit's value from 0 to 15, or -1 for any other character; a -1 ends the parse.
int hexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

}  // namespace

noxa::ui::Color VuColor::colorWithHexColorString(std::optional<std::string_view> text) {
    if (!text) return {0, 0, 0, 1};
    std::string_view digits = *text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') && hexDigit(digits[2]) >= 0) {
        digits.remove_prefix(2);
    }
    uint32_t value = 0;
    for (const char character : digits) {
        const int digit = hexDigit(character);
        if (digit < 0) break;
        // Only the low 24 bits are read, so a long text cannot overflow.
        value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFFFFFFu;
    }
    // Worked cases: "0x1A2B3C" gives red 26/255, green 43/255 and blue 60/255. "1234567" keeps
    // 0x234567. "0xZ" keeps its prefix, reads only the leading '0', and so gives black.
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};
}

noxa::ui::Color VuColor::brandColor() { return noxa::ui::colorWithHex(0xC046FF); }

noxa::ui::Color VuColor::brandHoverColor() { return noxa::ui::colorWithHex(0xB40AE2); }

}  // namespace console
