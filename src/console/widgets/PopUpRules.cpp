/*
 * Keeps a pop-up button's items and selected index, works out which rows of its menu list show and
 * how tall the list is, and builds the colour tables of its two looks and its rows. The selection
 * is a plain signed index that selectItemWithData and setSelectedItemIndex write, and that
 * selectedTitle and itemData check against the list on every read. An index left outside the list
 * after the items change therefore gives an empty title or no data. visibleRange and
 * popUpListHeight share the ten-row limit, so the list's height matches the rows it shows.
 */
#include "console/widgets/PopUpRules.h"

#include <algorithm>

namespace console {

// Items keep the order they were added in, and duplicate titles or data are allowed;
// selectItemWithData then picks the earliest match.
void PopUpItemList::addItemWithTitle(std::string title, std::optional<PopUpItemData> data) {
    items_.push_back({std::move(title), std::move(data)});
}

void PopUpItemList::selectItemWithData(const PopUpItemData& value) {
    for (size_t index = 0; index < items_.size(); ++index) {
        // An item without data never equals a value, and a number never equals a text, because the
        // variants hold different alternatives.
        if (items_[index].data == value) {
            selectedItemIndex_ = static_cast<int64_t>(index);
            return;
        }
    }
    // kNotFound lies past the end of any list, so selectedTitle then gives an empty title.
    selectedItemIndex_ = kNotFound;
}

std::string PopUpItemList::selectedTitle() const {
    // The index is signed, so both bounds are checked: the initial -1 and kNotFound both fall
    // outside.
    if (selectedItemIndex_ < 0 || selectedItemIndex_ >= static_cast<int64_t>(items_.size())) return {};
    return items_[static_cast<size_t>(selectedItemIndex_)].title;
}

std::optional<PopUpItemData> PopUpItemList::itemData(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(items_.size())) return std::nullopt;
    return items_[static_cast<size_t>(index)].data;
}

// Worked example with 25 rows: selected 12 gives first = clamp(7, 0, 15) = 7, rows 7 to 16, and
// the selection is the sixth row; selected 22 gives clamp(17, 0, 15) = 15, rows 15 to 24; -1 or an
// index past the list keeps first at 0.
VisibleRows visibleRange(int count, int64_t selected) {
    if (count <= 0) return {};
    const int shown = std::min(count, kPopUpVisibleRows);
    // A list that fits in ten rows shows whole and never scrolls, whatever the selection.
    if (count <= kPopUpVisibleRows) return {0, shown, false};
    int first = 0;
    if (selected >= 0 && selected < count) {
        first = std::clamp(static_cast<int>(selected) - kPopUpRowsAboveSelection, 0, count - shown);
    }
    return {first, shown, true};
}

// Negative counts give zero height; 3 rows give 108 points, and 40 rows are held to 10 rows, 360
// points.
double popUpListHeight(int count) { return std::clamp(count, 0, kPopUpVisibleRows) * kPopUpRowHeight; }

// The bordered look has sets for normal, disabled and active only; the borderless one is
// transparent in background and border and adds a hover set whose border takes the bordered
// button's border colour.
ControlColorTable popUpStyleButtonColors(bool borderless) {
    const auto named = [](const char* name) { return KitColor::named(name); };
    if (!borderless) {
        return {
            {NoxaControlState::normal,
             {named("popup_button_background"), named("popup_button_title"), named("popup_button_border"), {}}},
            {NoxaControlState::disabled,
             {named("popup_button_background_disabled"), named("popup_button_title_disabled"),
              named("popup_button_border_disabled"), {}}},
            {NoxaControlState::active,
             {named("popup_button_background_active"), named("popup_button_title_active"),
              named("popup_button_border_active"), {}}},
        };
    }
    return {
        {NoxaControlState::normal, {KitColor::clear(), named("action_button_text"), KitColor::clear(), {}}},
        {NoxaControlState::disabled, {KitColor::clear(), named("action_button_text_disabled"), KitColor::clear(), {}}},
        {NoxaControlState::hover, {KitColor::clear(), named("action_button_text_hover"), named("popup_button_border"), {}}},
        {NoxaControlState::active, {KitColor::clear(), named("action_button_text_active"), KitColor::clear(), {}}},
    };
}

// Each row set fills only background and title; the last two members are left default.
ControlColorTable popUpButtonItemColors() {
    const auto named = [](const char* name) { return KitColor::named(name); };
    return {
        {NoxaControlState::normal, {named("popup_button_background"), named("popup_button_item_title"), {}, {}}},
        {NoxaControlState::disabled,
         {named("popup_button_item_background_disabled"), named("popup_button_item_title_disabled"), {}, {}}},
        {NoxaControlState::hover,
         {named("popup_button_item_background_hover"), named("popup_button_item_title_hover"), {}, {}}},
        {NoxaControlState::active,
         {named("popup_button_item_background_active"), named("popup_button_item_title_active"), {}, {}}},
    };
}

}  // namespace console
