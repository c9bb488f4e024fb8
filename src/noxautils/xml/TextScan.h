#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace noxa {

// ASCII lower case; other bytes are kept, so positions in the result match
// positions in the original.
inline std::string asciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The integer that starts `text` after leading white space: an optional sign
// ("-" only for signed types), then decimal digits, read up to the first
// other character. A value beyond the type's range saturates at its bound.
// Nothing when no digit starts the number.
template <typename T>
std::optional<T> scanInteger(std::string_view text) {
    static_assert(std::is_integral_v<T>);
    size_t i = text.find_first_not_of(" \t\n\r\v\f");
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || (std::is_signed_v<T> && text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    // The magnitude that still fits: one more than the maximum for a
    // negative signed value.
    using U = std::make_unsigned_t<T>;
    const U limit = negative ? U(U(std::numeric_limits<T>::max()) + 1) : U(std::numeric_limits<T>::max());
    U magnitude = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const U digit = U(text[i] - '0');
        if (saturated || magnitude > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        magnitude = U(magnitude * 10 + digit);
    }
    if (saturated) magnitude = limit;
    if (!negative) return T(magnitude);
    return magnitude == limit ? std::numeric_limits<T>::min() : T(-T(magnitude));
}

}  // namespace noxa
