#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace noxa::utf8 {

// The code points of a UTF-8 text; nullopt when it is not well-formed
// (overlong forms, surrogates, code points above U+10FFFF, cut sequences).
std::optional<std::u32string> decode(std::string_view text);
// The same, skipping every byte that does not start a well-formed sequence.
std::u32string decodeDroppingInvalid(std::string_view text);

void append(std::string& out, char32_t codePoint);
std::string encode(std::u32string_view codePoints);

}  // namespace noxa::utf8
