/*
 * Each palette getter builds a new colour from a fixed hex value on every call. The three
 * preset-look builders turn those getters into per-state tables of title colours, background
 * colours or image tints for the standard button. Only the text-based look turns on the background
 * layer and sets a font size.
 */
#include "viewer/widgets/NoxaColor.h"

#include "viewer/widgets/ButtonStates.h"

namespace viewer {

using noxa::ui::Color;
using noxa::ui::colorWithHex;

Color NoxaColor::applicationSpinnerDefaultColor() { return colorWithHex(0x0079AA); }
Color NoxaColor::applicationTabDefaultColor() { return colorWithHex(0x2B3A4A); }
Color NoxaColor::applicationTabActiveColor() { return colorWithHex(0x3E5266); }
Color NoxaColor::applicationTabIconDisabledColor() { return colorWithHex(0x8A96A3); }
Color NoxaColor::applicationTabIconHoveredColor() { return colorWithHex(0x9FD3EE); }
Color NoxaColor::applicationTextualButtonDefaultColor() { return colorWithHex(0x0A86BF); }
Color NoxaColor::applicationTextualButtonClickedColor() { return colorWithHex(0x005A80); }
Color NoxaColor::applicationTextualButtonHoveredColor() { return colorWithHex(0x2A9FD6); }
// Reuses the tab icon's disabled colour, so changing that getter also changes disabled textual
// buttons.
Color NoxaColor::applicationTextualButtonDisabledColor() { return applicationTabIconDisabledColor(); }
Color NoxaColor::applicationTextDefaultColor() { return colorWithHex(0x1F2933); }
Color NoxaColor::applicationIconDefaultColor() { return colorWithHex(0x52606D); }
Color NoxaColor::applicationIconHoveredColor() { return colorWithHex(0x1C7FB0); }
Color NoxaColor::applicationIconClickedColor() { return colorWithHex(0x0B4F6C); }
Color NoxaColor::applicationIconDisabledColor() { return colorWithHex(0xB8C2CC); }
Color NoxaColor::connectionIndicatorGreyColor() { return colorWithHex(0x6F6F6F); }
Color NoxaColor::connectionIndicatorRedColor() { return colorWithHex(0xDB2E17); }
Color NoxaColor::connectionIndicatorOrangeColor() { return colorWithHex(0xF69C31); }
Color NoxaColor::connectionIndicatorYellowColor() { return colorWithHex(0xFCC32E); }
Color NoxaColor::connectionIndicatorGreenColor() { return colorWithHex(0x18A655); }

// Titles are white in all four states, so only the background shows the state. Each of the four
// states gets its own background entry.
ButtonPresetLook textBasedLook() {
    const Color white = colorWithHex(0xFFFFFF);
    ButtonPresetLook look;
    look.titleColors = {{kButtonStateNormal, white},
                        {kButtonStateDisabled, white},
                        {kButtonStateHovered, white},
                        {kButtonStateSelected, white}};
    look.backgroundColors = {{kButtonStateNormal, NoxaColor::applicationTextualButtonDefaultColor()},
                             {kButtonStateHovered, NoxaColor::applicationTextualButtonHoveredColor()},
                             {kButtonStateSelected, NoxaColor::applicationTextualButtonClickedColor()},
                             {kButtonStateDisabled, NoxaColor::applicationTextualButtonDisabledColor()}};
    // Turns on the rounded background layer, without which the per-state background colours here
    // would have no layer to paint on.
    look.backgroundLayer = true;
    // The only preset that sets a font size. The other two leave it at 0, meaning they set none.
    look.fontSize = kTabFontSize;
    return look;
}

// Titles change colour on hover and when disabled. Only the normal and selected states get a
// background entry here, and the background layer stays off.
ButtonPresetLook barButtonLook() {
    const Color white = colorWithHex(0xFFFFFF);
    ButtonPresetLook look;
    look.titleColors = {{kButtonStateNormal, white},
                        {kButtonStateSelected, white},
                        {kButtonStateHovered, NoxaColor::applicationTabIconHoveredColor()},
                        {kButtonStateDisabled, NoxaColor::applicationTabIconDisabledColor()}};
    look.backgroundColors = {{kButtonStateNormal, NoxaColor::applicationTabDefaultColor()},
                             {kButtonStateSelected, NoxaColor::applicationTabActiveColor()}};
    return look;
}

// Sets neither title nor background colours. Each state only tints the button's current image.
ButtonPresetLook imageBasedLook() {
    ButtonPresetLook look;
    look.imageTints = {{kButtonStateNormal, NoxaColor::applicationIconDefaultColor()},
                       {kButtonStateHovered, NoxaColor::applicationIconHoveredColor()},
                       {kButtonStateSelected, NoxaColor::applicationIconClickedColor()},
                       {kButtonStateDisabled, NoxaColor::applicationIconDisabledColor()}};
    return look;
}

}  // namespace viewer
