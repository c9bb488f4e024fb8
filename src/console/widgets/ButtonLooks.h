#pragma once

#include <map>
#include <optional>
#include <string>

#include "console/widgets/NoxaControlColorSet.h"

namespace console {

// The three looks of the push button. At most one of secondary and
// borderless is on; turning one on turns the other off.
class NoxaButtonStyle {
public:
    bool isSecondary() const { return isSecondary_; }
    bool isBorderless() const { return isBorderless_; }
    // Each answers whether the style changed (the colours are then rebuilt).
    bool setIsSecondary(bool secondary);
    bool setIsBorderless(bool borderless);

private:
    bool isSecondary_ = false;
    bool isBorderless_ = false;
};

// The push button's colour sets for a style (no set has an image colour).
ControlColorTable noxaButtonColors(const NoxaButtonStyle& style);
// The border width the push button starts from when its colours are rebuilt.
int noxaButtonRebuiltBorderWidth(const NoxaButtonStyle& style);

// The colour sets of the check box and the radio button.
ControlColorTable actionButtonColors();

// The on/off state of a two- or three-state button.
enum class CheckState { mixed = -1, off = 0, on = 1 };

using ImageNameTable = std::map<CheckState, std::string>;
ImageNameTable checkBoxImageNames();
ImageNameTable radioButtonImageNames();

// Side of the state icon of the check box and the radio button.
inline constexpr double kStateIconSide = 14;
// Corner radius of the push button.
inline constexpr double kButtonCornerRadius = 3;
// Width the push button adds to its natural size.
inline constexpr double kButtonExtraWidth = 30;

// What a layout pass paints for a button from its current colour set.
struct ButtonLook {
    std::optional<KitColor> background;  // none clears the background
    std::optional<KitColor> text;        // none leaves the plain title
    bool underlined = false;
    std::optional<KitColor> border;
    int borderWidth = 0;
    // The state icon and its colour, when the button shows one.
    std::optional<std::string> iconName;
    std::optional<KitColor> iconColor;
};

// The look of `state`; none when the table has no set for it, in which case
// the button keeps its previous look.
std::optional<ButtonLook> buttonLook(const ControlColorTable& colors, NoxaControlState state, bool underlinedOnHover,
                                     const ImageNameTable& imageNames, CheckState checkState);

}  // namespace console
