#pragma once

#include <string>
#include <string_view>

namespace noxa {

// A text as a JSON string literal, quotes included, for JSON assembled by
// hand. Bytes that are not UTF-8 become U+FFFD, so the result is valid JSON
// whatever the text holds.
std::string jsonQuoted(std::string_view text);

}  // namespace noxa
