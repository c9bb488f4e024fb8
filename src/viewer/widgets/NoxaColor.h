#pragma once

#include <cstdint>
#include <vector>

#include "noxautils/ui/Color.h"

namespace viewer {

// The viewer's palette. The application colours are ours to choose (the
// text, tab, icon and textual-button groups are kept apart); the
// connection indicator's are fixed.
struct NoxaColor {
    static noxa::ui::Color applicationSpinnerDefaultColor();
    static noxa::ui::Color applicationTabDefaultColor();
    static noxa::ui::Color applicationTabActiveColor();
    static noxa::ui::Color applicationTabIconDisabledColor();
    static noxa::ui::Color applicationTabIconHoveredColor();
    static noxa::ui::Color applicationTextualButtonDefaultColor();
    static noxa::ui::Color applicationTextualButtonClickedColor();
    static noxa::ui::Color applicationTextualButtonHoveredColor();
    static noxa::ui::Color applicationTextualButtonDisabledColor();
    static noxa::ui::Color applicationTextDefaultColor();
    static noxa::ui::Color applicationIconDefaultColor();
    static noxa::ui::Color applicationIconHoveredColor();
    static noxa::ui::Color applicationIconClickedColor();
    static noxa::ui::Color applicationIconDisabledColor();
    static noxa::ui::Color connectionIndicatorGreyColor();
    static noxa::ui::Color connectionIndicatorRedColor();
    static noxa::ui::Color connectionIndicatorOrangeColor();
    static noxa::ui::Color connectionIndicatorYellowColor();
    static noxa::ui::Color connectionIndicatorGreenColor();
};

// Point size of tab and button titles.
inline constexpr double kTabFontSize = 13.0;

// One colour of a preset look, for a state mask.
struct StateColor {
    uint64_t mask = 0;
    noxa::ui::Color color;
};

// The three preset looks of the standard button, as per-state tables in
// the order they are set.
struct ButtonPresetLook {
    std::vector<StateColor> titleColors;
    std::vector<StateColor> backgroundColors;
    // The button's current image, tinted, for each state.
    std::vector<StateColor> imageTints;
    bool backgroundLayer = false;
    // The title font's point size, when the look sets one.
    double fontSize = 0;
};

ButtonPresetLook textBasedLook();
ButtonPresetLook barButtonLook();
ButtonPresetLook imageBasedLook();

}  // namespace viewer
