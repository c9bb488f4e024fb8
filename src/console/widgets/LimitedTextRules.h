#pragma once

#include <string>

namespace console {

// The kinds of the length-limited field.
enum class LimitedTextType : int { Digits = 0, AnyText = 1 };

// The field's text corrected after an edit. Digits: only the last character
// is tested; a non-digit is removed, and a digit beyond the limit cuts the
// text to the limit. Any text: cut to the limit. Other kinds: unchanged.
// Characters are code points, so a cut never splits one.
std::u32string limitedFieldText(std::u32string text, int type, int maxLength);

}  // namespace console
