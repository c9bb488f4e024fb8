/*
 * Builds the per-state colour tables of push and action buttons and the image name tables of check
 * boxes and radio buttons. buttonLook then turns one table entry, picked by the current
 * NoxaControlState and check state, into a ButtonLook. Every table follows the state order of
 * kButtonStates, and actionButtonColors depends on this because it indexes both arrays alike.
 */
#include "console/widgets/ButtonLooks.h"

#include <array>

namespace console {

namespace {

struct StateSuffix {
    NoxaControlState state;
    const char* suffix;
};

// Each colour name is a base name plus one of these suffixes; the normal state adds nothing, so
// "button_text" serves normal and "button_text_hover" serves hover.
constexpr std::array<StateSuffix, 4> kButtonStates{{
    {NoxaControlState::normal, ""},
    {NoxaControlState::disabled, "_disabled"},
    {NoxaControlState::hover, "_hover"},
    {NoxaControlState::active, "_active"},
}};

std::optional<KitColor> named(const std::string& name) { return KitColor::named(name); }

}  // namespace

bool NoxaButtonStyle::setIsSecondary(bool secondary) {
    if (secondary == isSecondary_) return false;
    isSecondary_ = secondary;
    // Only turning secondary on clears borderless; turning it off leaves borderless as it was, so
    // both flags can be off but never both on.
    if (secondary) isBorderless_ = false;
    return true;
}

bool NoxaButtonStyle::setIsBorderless(bool borderless) {
    if (borderless == isBorderless_) return false;
    isBorderless_ = borderless;
    if (borderless) isSecondary_ = false;
    return true;
}

ControlColorTable noxaButtonColors(const NoxaButtonStyle& style) {
    ControlColorTable table;
    for (const auto& [state, suffix] : kButtonStates) {
        const std::string tail = suffix;
        NoxaControlColorSet set;
        // Secondary is tested first, so it wins over borderless. Only the secondary look fills
        // borderColor, which buttonLook turns into a one-point border.
        if (style.isSecondary()) {
            set.backgroundColor = named("secondary_button_background" + tail);
            set.textColor = named("secondary_button_text" + tail);
            set.borderColor = named("secondary_button_border" + tail);
        } else if (style.isBorderless()) {
            set.backgroundColor = KitColor::clear();
            set.textColor = named("borderless_button_text" + tail);
        } else {
            set.backgroundColor = named("button_background" + tail);
            set.textColor = named("button_text" + tail);
        }
        table.emplace(state, std::move(set));
    }
    return table;
}

int noxaButtonRebuiltBorderWidth(const NoxaButtonStyle& style) { return style.isSecondary() ? 1 : 0; }

ControlColorTable actionButtonColors() {
    // The disabled image colour's name lacks its final "d" in the catalogue.
    constexpr std::array<std::array<const char*, 2>, 4> kNames{{
        {"action_button_text", "action_button_image"},
        {"action_button_text_disabled", "action_button_image_disable"},
        {"action_button_text_hover", "action_button_image_hover"},
        {"action_button_text_active", "action_button_image_active"},
    }};
    ControlColorTable table;
    // Each row of kNames must match kButtonStates at the same index, so row 1 holds the disabled
    // names.
    for (size_t index = 0; index < kButtonStates.size(); ++index) {
        NoxaControlColorSet set;
        set.backgroundColor = KitColor::clear();
        set.textColor = named(kNames[index][0]);
        set.imageColor = named(kNames[index][1]);
        table.emplace(kButtonStates[index].state, std::move(set));
    }
    return table;
}

ImageNameTable checkBoxImageNames() {
    return {{CheckState::off, "checkbox"},
            {CheckState::mixed, "checkbox_partial"},
            {CheckState::on, "checkbox_checked"}};
}

ImageNameTable radioButtonImageNames() { return {{CheckState::off, "radio_off"}, {CheckState::on, "radio_on"}}; }

std::optional<ButtonLook> buttonLook(const ControlColorTable& colors, NoxaControlState state, bool underlinedOnHover,
                                     const ImageNameTable& imageNames, CheckState checkState) {
    const auto found = colors.find(state);
    if (found == colors.end()) return std::nullopt;
    const NoxaControlColorSet& set = found->second;
    ButtonLook look;
    look.background = set.backgroundColor;
    look.text = set.textColor;
    // Underlining needs all three: a text colour in the set, the caller's flag and the hover
    // state.
    look.underlined = set.textColor && underlinedOnHover && state == NoxaControlState::hover;
    look.border = set.borderColor;
    look.borderWidth = set.borderColor ? 1 : 0;
    // The icon needs both a name for the check state and an image colour. Push button sets have no
    // image colour, and radioButtonImageNames has no mixed entry, so a mixed radio button shows no
    // icon.
    if (const auto name = imageNames.find(checkState); name != imageNames.end() && set.imageColor) {
        look.iconName = name->second;
        look.iconColor = set.imageColor;
    }
    return look;
}

}  // namespace console
