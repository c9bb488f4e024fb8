#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace viewer {

// The leading decimal number of a text, or 0 when it does not start with one
// or the number does not fit.
inline int32_t integerOf(const std::string& text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

}  // namespace viewer
