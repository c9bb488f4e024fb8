#pragma once

#include <cstdint>
#include <string>

namespace noxa::ui {

// An RGB colour with alpha, each component from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
};

// The colour of an integer code: 0xRRGGBB, or 0xAARRGGBB when the value
// exceeds 0xFFFFFF. A code not above 0xFFFFFF is always opaque, so
// 0x00RRGGBB and 0xRRGGBB name the same colour.
Color colorWithHex(uint32_t value);

// The 32-bit ARGB code of a colour: each component times 255, rounded to
// nearest with halves away from zero.
uint32_t hex(const Color& color);

// "0x%08x" of `hex`.
std::string hexString(const Color& color);

}  // namespace noxa::ui
