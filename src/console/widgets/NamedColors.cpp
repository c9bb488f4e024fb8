/*
 * Holds the kit's colour catalogue as a constant array sorted by name and answers lookups by
 * binary search, picking the light or dark value by appearance. A compile-time check rejects any
 * edit that breaks the order, because the lookup depends on it. resolve sits on top: a kit colour
 * with a fixed value uses that value as it is, any other is looked up by its name, and an unknown
 * name comes back as nullopt.
 */
#include "console/widgets/NamedColors.h"

#include <algorithm>
#include <array>

namespace console {

namespace {

// The brand's violet leads; greys carry text and borders; red marks errors.
// Kept sorted by name for the lookup.
constexpr std::array kCatalogue = std::to_array<NamedColorEntry>({
    {"action_button_image", 0x6B7280, 0xA1A8B3},
    {"action_button_image_active", 0x8A1FC0, 0xD49BFF},
    {"action_button_image_disable", 0xC5CAD3, 0x4B5160},
    {"action_button_image_hover", 0xA02FE0, 0xC77BFF},
    {"action_button_text", 0x1F2430, 0xE6E8EC},
    {"action_button_text_active", 0x1F2430, 0xFFFFFF},
    {"action_button_text_disabled", 0xA3A9B4, 0x6B7180},
    {"action_button_text_hover", 0x111827, 0xFFFFFF},
    {"alert_background", 0xF5F8FB, 0x23262E},
    {"alert_error", 0xD93A3A, 0xFF6B6B},
    {"alert_info", 0x3A7BD9, 0x6EA8FF},
    {"alert_ok", 0x2E9E5B, 0x5CCB8A},
    {"alert_warning", 0xE0A019, 0xFFC24D},
    {"allowed_time_color", 0xD7F0DF, 0x2C4A37},
    {"background_main", 0xFFFFFF, 0x1C1E24},
    {"blocked_time_color", 0xE2504C, 0xC23B37},
    {"borderless_button_text", 0xA02FE0, 0xC77BFF},
    {"borderless_button_text_active", 0x6E14A0, 0xE2B8FF},
    {"borderless_button_text_disabled", 0xB9BEC7, 0x5A606D},
    {"borderless_button_text_hover", 0x8A1FC0, 0xD49BFF},
    {"button_background", 0xA02FE0, 0x9B3BD6},
    {"button_background_active", 0x7417A8, 0x7A22B0},
    {"button_background_disabled", 0xE3D2F0, 0x3A2F45},
    {"button_background_hover", 0x8A1FC0, 0xB055EA},
    {"button_text", 0xFFFFFF, 0xFFFFFF},
    {"button_text_active", 0xFFFFFF, 0xFFFFFF},
    {"button_text_disabled", 0xFFFFFF, 0x857A90},
    {"button_text_hover", 0xFFFFFF, 0xFFFFFF},
    {"datepicker_accessory", 0x6B7280, 0xA1A8B3},
    {"datepicker_accessory_disabled", 0xC5CAD3, 0x4B5160},
    {"datepicker_background", 0xFFFFFF, 0x262932},
    {"datepicker_background_disabled", 0xF3F4F6, 0x1F2128},
    {"datepicker_background_hover", 0xF7F0FC, 0x2E2838},
    {"datepicker_border", 0xD1D5DB, 0x3E4350},
    {"datepicker_border_disabled", 0xE5E7EB, 0x30333C},
    {"datepicker_border_hover", 0xA02FE0, 0xC77BFF},
    {"datepicker_controller_background", 0xFFFFFF, 0x23262E},
    {"datepicker_controller_text", 0x1F2430, 0xE6E8EC},
    {"datepicker_controller_text_disabled", 0xB9BEC7, 0x5A606D},
    {"datepicker_controller_text_selected", 0xA02FE0, 0xC77BFF},
    {"datepicker_controller_text_today", 0xA02FE0, 0xC77BFF},
    {"datepicker_text", 0x1F2430, 0xE6E8EC},
    {"datepicker_text_dimmed", 0x9CA3AF, 0x6B7180},
    {"datepicker_text_disabled", 0xA3A9B4, 0x6B7180},
    {"datepicker_text_hover", 0x111827, 0xFFFFFF},
    {"label_color", 0x1F2430, 0xE6E8EC},
    {"outline_view_background", 0xFFFFFF, 0x1C1E24},
    {"outline_view_disclosure", 0x6B7280, 0xA1A8B3},
    {"popup_button_accessory", 0x6B7280, 0xA1A8B3},
    {"popup_button_background", 0xFFFFFF, 0x262932},
    {"popup_button_background_active", 0xF7F0FC, 0x2E2838},
    {"popup_button_background_disabled", 0xF3F4F6, 0x1F2128},
    {"popup_button_border", 0xD1D5DB, 0x3E4350},
    {"popup_button_border_active", 0xA02FE0, 0xC77BFF},
    {"popup_button_border_disabled", 0xE5E7EB, 0x30333C},
    {"popup_button_item_background_active", 0xEBDCF7, 0x3D2D4D},
    {"popup_button_item_background_disabled", 0xFFFFFF, 0x1C1E24},
    {"popup_button_item_background_hover", 0xF7F0FC, 0x2E2838},
    {"popup_button_item_selected", 0xA02FE0, 0xC77BFF},
    {"popup_button_item_title", 0x1F2430, 0xE6E8EC},
    {"popup_button_item_title_active", 0x111827, 0xFFFFFF},
    {"popup_button_item_title_disabled", 0xB9BEC7, 0x5A606D},
    {"popup_button_item_title_hover", 0x111827, 0xFFFFFF},
    {"popup_button_items_border", 0xD1D5DB, 0x3E4350},
    {"popup_button_title", 0x1F2430, 0xE6E8EC},
    {"popup_button_title_active", 0x111827, 0xFFFFFF},
    {"popup_button_title_disabled", 0xA3A9B4, 0x6B7180},
    {"secondary_button_background", 0xFFFFFF, 0x1C1E24},
    {"secondary_button_background_active", 0xEBDCF7, 0x3D2D4D},
    {"secondary_button_background_disabled", 0xFFFFFF, 0x1C1E24},
    {"secondary_button_background_hover", 0xF7F0FC, 0x2E2838},
    {"secondary_button_border", 0xA02FE0, 0xB055EA},
    {"secondary_button_border_active", 0x7417A8, 0xD49BFF},
    {"secondary_button_border_disabled", 0xE3D2F0, 0x3A2F45},
    {"secondary_button_border_hover", 0x8A1FC0, 0xC77BFF},
    {"secondary_button_text", 0xA02FE0, 0xC77BFF},
    {"secondary_button_text_active", 0x7417A8, 0xE2B8FF},
    {"secondary_button_text_disabled", 0xD0B6E6, 0x5E4E6E},
    {"secondary_button_text_hover", 0x8A1FC0, 0xD49BFF},
    {"secure_text_field_accessory", 0x6B7280, 0xA1A8B3},
    {"table_cell_text", 0x333333, 0xD5D8DE},
    {"table_cell_title_text", 0x1F2430, 0xE6E8EC},
    {"table_header_text", 0x1F2430, 0xE6E8EC},
    {"table_row_selected", 0xE8F2F8, 0x2E3A48},
    {"table_row_separator", 0xE5E7EB, 0x30333C},
    {"table_view_background", 0xFFFFFF, 0x1C1E24},
    {"text_field_accessory", 0x9CA3AF, 0x7D8494},
    {"text_field_background", 0xFFFFFF, 0x262932},
    {"text_field_background_active", 0xFFFFFF, 0x262932},
    {"text_field_background_disabled", 0xF3F4F6, 0x1F2128},
    {"text_field_background_error", 0xFFF5F5, 0x3A2426},
    {"text_field_border", 0xD1D5DB, 0x3E4350},
    {"text_field_border_active", 0xA02FE0, 0xC77BFF},
    {"text_field_border_disabled", 0xE5E7EB, 0x30333C},
    {"text_field_border_error", 0xD93A3A, 0xFF6B6B},
    {"text_field_image_error", 0xD93A3A, 0xFF6B6B},
    {"text_field_placeholder", 0x9CA3AF, 0x6B7180},
    {"text_field_title", 0x1F2430, 0xE6E8EC},
    {"text_field_title_active", 0x111827, 0xFFFFFF},
    {"text_field_title_disabled", 0xA3A9B4, 0x6B7180},
    {"text_field_title_error", 0x1F2430, 0xE6E8EC},
});

// Evaluated at compile time by the static_assert below; it compares neighbours in string_view's
// character order, the same order the lower_bound in colorNamed relies on.
constexpr bool sortedByName() {
    for (size_t index = 1; index < kCatalogue.size(); ++index) {
        // The comparison is strictly less-than, so two equal names fail just as a swapped pair
        // does. A name that is a prefix of the next one, as "action_button_image" is of
        // "action_button_image_active", sorts first.
        if (!(kCatalogue[index - 1].name < kCatalogue[index].name)) return false;
    }
    return true;
}
// A new entry must go in character order: "_" sorts before the lower-case letters, so every
// "popup_button_item_" name comes before "popup_button_items_border".
static_assert(sortedByName(), "the colour catalogue must stay sorted by name, without repeats");

}  // namespace

Appearance appearanceForWindowLightness(double lightness) {
    // Exactly one half counts as light; 0.49 is dark.
    return lightness < 0.5 ? Appearance::dark : Appearance::light;
}

// Names match exactly and case-sensitively.
std::optional<noxa::ui::Color> colorNamed(std::string_view name, Appearance appearance) {
    // lower_bound returns the first entry not less than the name; the comparator takes the entry
    // first and the key second, which is the order lower_bound calls it in.
    const auto found =
        std::lower_bound(kCatalogue.begin(), kCatalogue.end(), name,
                         [](const NamedColorEntry& entry, std::string_view key) { return entry.name < key; });
    // The entry found may only be the next name in order: looking up "alert" lands on
    // "alert_background", which differs, so the result is none.
    if (found == kCatalogue.end() || found->name != name) return std::nullopt;
    // Only the chosen variant's value is converted; the other is ignored.
    return noxa::ui::colorWithHex(appearance == Appearance::dark ? found->dark : found->light);
}

std::optional<noxa::ui::Color> resolve(const KitColor& color, Appearance appearance) {
    // A fixed value wins in both appearances, and its name is never looked up.
    if (color.fixed) return color.fixed;
    return colorNamed(color.name, appearance);
}

// The span views the static array, so it stays valid for the whole run.
std::span<const NamedColorEntry> namedColorCatalogue() { return kCatalogue; }

}  // namespace console
