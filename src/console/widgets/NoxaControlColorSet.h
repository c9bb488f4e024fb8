#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "noxautils/ui/Color.h"

namespace console {

// The states of every kit control. A button uses 0 to 3; the text fields
// use 0, 1, 3 (focused) and 4 (error).
enum class NoxaControlState : int64_t {
    normal = 0,
    disabled = 1,
    hover = 2,
    active = 3,
    error = 4,
};

// One colour of a kit control: a name of the light/dark colour catalogue,
// resolved for the appearance when it is drawn, or a fixed colour.
struct KitColor {
    std::string name;
    std::optional<noxa::ui::Color> fixed;

    static KitColor named(std::string name) { return {std::move(name), std::nullopt}; }
    static KitColor fixedColor(noxa::ui::Color color) { return {{}, color}; }
    static KitColor clear() { return fixedColor({0, 0, 0, 0}); }
    bool operator==(const KitColor&) const = default;
};

// The four colours of one state of one control; any may be absent.
struct NoxaControlColorSet {
    std::optional<KitColor> backgroundColor;
    std::optional<KitColor> textColor;
    std::optional<KitColor> borderColor;
    std::optional<KitColor> imageColor;
    bool operator==(const NoxaControlColorSet&) const = default;
};

// A control's colour set per state; a state may have none.
using ControlColorTable = std::map<NoxaControlState, NoxaControlColorSet>;

}  // namespace console
