#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/widgets/NoxaControlColorSet.h"

namespace console {

// A pop-up item's data value: a number or a text; items may have none.
using PopUpItemData = std::variant<int64_t, std::string>;

struct PopUpItem {
    std::string title;
    std::optional<PopUpItemData> data;
};

// The items and selection of a pop-up button. The selection may lie
// outside the list; the title is then empty.
class PopUpItemList {
public:
    // The index that a data value no item has selects.
    static constexpr int64_t kNotFound = INT64_MAX;

    const std::vector<PopUpItem>& items() const { return items_; }
    void addItemWithTitle(std::string title, std::optional<PopUpItemData> data = std::nullopt);
    // Replaces the items; the selection is kept and applied again.
    void setItems(std::vector<PopUpItem> items) { items_ = std::move(items); }

    int64_t selectedItemIndex() const { return selectedItemIndex_; }
    void setSelectedItemIndex(int64_t index) { selectedItemIndex_ = index; }
    // Selects the first item whose data equals `value`, else `kNotFound`.
    void selectItemWithData(const PopUpItemData& value);

    // The selected item's title, empty when the selection is outside.
    std::string selectedTitle() const;
    // The data of the item at `index`; none outside the list or for an
    // item without data.
    std::optional<PopUpItemData> itemData(int64_t index) const;

private:
    std::vector<PopUpItem> items_;
    int64_t selectedItemIndex_ = -1;
};

// The menu list's geometry: rows of 36 points, at most 10 visible.
inline constexpr double kPopUpRowHeight = 36;
inline constexpr int kPopUpVisibleRows = 10;
// The rows above the selected one when the list has to scroll.
inline constexpr int kPopUpRowsAboveSelection = 5;
// A row's width: its title's width in the system font times this.
inline constexpr double kPopUpTitleWidthFactor = 1.3;

// The rows that show: `first` and `count`. A list longer than the visible
// rows shows the selected one as the sixth, as far as the list allows, or
// its first rows when nothing is selected.
struct VisibleRows {
    int first = 0;
    int count = 0;
    bool scrolls = false;
    bool operator==(const VisibleRows&) const = default;
};
VisibleRows visibleRange(int count, int64_t selected);
// The list area's height for `count` rows.
double popUpListHeight(int count);

// The colour sets of the pop-up look, bordered or borderless, and of the
// menu's rows.
ControlColorTable popUpStyleButtonColors(bool borderless);
ControlColorTable popUpButtonItemColors();

}  // namespace console
