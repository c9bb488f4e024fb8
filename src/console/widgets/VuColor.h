#pragma once

#include <optional>
#include <string_view>

#include "noxautils/ui/Color.h"

namespace console {

// Colours that the console's screens name by hexadecimal text, and the
// two fixed brand colours of its hover buttons.
struct VuColor {
    // The text read as one hexadecimal number (an optional "0x" prefix,
    // up to the first character that is no hex digit); red, green and blue
    // from bits 16-23, 8-15 and 0-7, higher bits ignored, opaque. Absent
    // text, or text that does not start with a hex digit, gives black.
    static noxa::ui::Color colorWithHexColorString(std::optional<std::string_view> text);

    static noxa::ui::Color brandColor();       // 0xC046FF
    static noxa::ui::Color brandHoverColor();  // 0xB40AE2
};

}  // namespace console
