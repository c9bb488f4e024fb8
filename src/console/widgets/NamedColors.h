#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/widgets/NoxaControlColorSet.h"
#include "noxautils/ui/Color.h"

namespace console {

enum class Appearance { light, dark };

// The appearance a palette asks for: dark when its window colour's
// lightness (0 to 1) is below one half.
Appearance appearanceForWindowLightness(double lightness);

// The kit's colour catalogue: every colour name of its controls with a
// light and a dark value (0xRRGGBB, or 0xAARRGGBB for a translucent one).
// The values are this program's own palette.
struct NamedColorEntry {
    std::string_view name;
    uint32_t light;
    uint32_t dark;
};

// The colour of a name in an appearance; none for a name the catalogue
// does not hold, which leaves that role of a control absent.
std::optional<noxa::ui::Color> colorNamed(std::string_view name, Appearance appearance);

// A kit colour resolved: its fixed value, or its name looked up.
std::optional<noxa::ui::Color> resolve(const KitColor& color, Appearance appearance);

// The whole catalogue, in name order.
std::span<const NamedColorEntry> namedColorCatalogue();

}  // namespace console
