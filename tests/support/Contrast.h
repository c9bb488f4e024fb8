#pragma once

// How well one colour reads on another, as readability guides measure it.

#include <algorithm>
#include <array>
#include <cmath>

namespace farlink::test {

// Red, green and blue of an sRGB colour, each from 0 to 1.
using Rgb = std::array<double, 3>;

// The contrast ratio of two colours, from 1 (the same) to 21 (black on
// white); text reads at 4.5 and above.
inline double contrastRatio(const Rgb& a, const Rgb& b) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const Rgb& c) {
        return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

}  // namespace farlink::test
