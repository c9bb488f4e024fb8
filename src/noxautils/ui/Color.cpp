/*
 * Converts between packed integer colour codes and colours with components from 0 to 1.
 */
#include "noxautils/ui/Color.h"

#include <cmath>

#include <fmt/format.h>

namespace noxa::ui {

namespace {

constexpr uint32_t kOpaqueCodeLimit = 0xFFFFFF;

double component(uint32_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }

// A component outside 0 to 1 is not clamped; its rounded value is masked instead: 1.2 gives 306,
// which becomes 50.
uint32_t byteOf(double component) { return static_cast<uint32_t>(std::lround(component * 255.0)) & 0xFF; }

}  // namespace

Color colorWithHex(uint32_t value) {
    // 0x80FF0000 gives red 1 and alpha 128/255, about 0.502. 0x00FF0000 is not above the limit, so
    // it is opaque red.
    return Color{component(value, 16), component(value, 8), component(value, 0),
                 value > kOpaqueCodeLimit ? component(value, 24) : 1.0};
}

uint32_t hex(const Color& color) {
    return byteOf(color.alpha) << 24 | byteOf(color.red) << 16 | byteOf(color.green) << 8 | byteOf(color.blue);
}

std::string hexString(const Color& color) { return fmt::format("0x{:08x}", hex(color)); }

}  // namespace noxa::ui
