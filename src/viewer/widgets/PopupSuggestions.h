#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/ui/Geometry.h"

namespace viewer {

// One suggestion of the popup text field: what goes into the field and
// what the list shows.
struct NoxaPopupTextItem {
    std::optional<std::string> value;
    std::optional<std::string> info;

    static NoxaPopupTextItem itemWithValue(std::optional<std::string> value, std::optional<std::string> info) {
        return {std::move(value), std::move(info)};
    }
    // `info` when set, else `value`.
    std::optional<std::string> description() const { return info ? info : value; }
};

// The list's rules, apart from the window that shows it.
struct PopupSuggestions {
    static constexpr double kMaxListHeight = 150;

    // The item at `index`, or none outside the list.
    static const NoxaPopupTextItem* valueForIndex(const std::vector<NoxaPopupTextItem>& items, int64_t index);
    // The drop-down button: a square as high as the field at its right end.
    static noxa::ui::Rect buttonFrame(double fieldWidth, double fieldHeight) {
        return {fieldWidth - fieldHeight, 1, fieldHeight, fieldHeight};
    }
    // The text keeps clear of the button by its height plus 2.
    static double textWidth(double width, double boundsHeight) { return width - (boundsHeight + 2); }
    // The list window's height for a table that needs `tableHeight`.
    static double listHeight(double tableHeight) { return tableHeight < kMaxListHeight ? tableHeight : kMaxListHeight; }

    // Where a mouse press happened while the list is open.
    enum class PressPlace { InList, InFieldWindow, Elsewhere };
    // Whether that press closes the list.
    static bool pressHidesList(PressPlace place, bool insideField) {
        if (place == PressPlace::InList) return false;
        if (place == PressPlace::InFieldWindow) return !insideField;
        return true;
    }
};

}  // namespace viewer
