#pragma once

#include <string>
#include <string_view>

namespace noxa::unicode {

// Character classes of the Unicode database, for code points of any script.

// A decimal digit (general category Nd): "0" to "9", and also Arabic-Indic,
// Devanagari and the other scripts' digits.
bool isDecimalDigit(char32_t codePoint);
// A blank that is not a line end: tab and the space separators (Zs).
bool isBlank(char32_t codePoint);
// A letter, mark or number (categories L, M and N).
bool isAlphanumeric(char32_t codePoint);

// The text with every code point mapped to its simple lower-case form
// ("É" to "é", Cyrillic and Greek capitals too); bytes that do not
// form UTF-8 are dropped.
std::string toLower(std::string_view utf8);

}  // namespace noxa::unicode
