#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "console/widgets/ButtonCellGeometry.h"
#include "noxautils/ui/Geometry.h"

namespace console {

enum class TabOrientation { horizontal = 0, vertical = 1 };

// The tab bar's selection: the tabs in order with their tags, which of them
// are default buttons (only those are found by tag, marked selected and
// counted for the selected tag), the owner's veto on clicks and its notice
// of every selection, the reselection of the selected tab included.
class TabSelectionModel {
public:
    using CanSelect = std::function<bool(int64_t tag)>;
    using Selected = std::function<void(int64_t tag)>;

    void setCanSelect(CanSelect canSelect) { canSelect_ = std::move(canSelect); }
    void setSelected(Selected selected) { selected_ = std::move(selected); }

    // Appends a tab; answers its position. It is not selected.
    size_t addTab(int64_t tag, bool isDefaultButton);
    void removeAll();
    size_t tabsCount() const { return tabs_.size(); }

    // A click on the tab at `position`: selects it unless the owner
    // refuses its tag. Answers whether it was selected.
    bool click(size_t position);
    // Selects the first default tab with `tag`, without asking the owner;
    // false (and no notice) when there is none.
    bool selectTabWithTag(int64_t tag);
    // Selects the tab at `position` and tells the owner.
    void selectTab(size_t position);

    // The first default tab with `tag`.
    std::optional<size_t> positionOfTag(int64_t tag) const;
    // Where the selection bar stands (any kind of tab); none before a
    // selection.
    std::optional<size_t> barPosition() const { return barPosition_; }
    // Whether the tab at `position` is a default tab and the selected one.
    bool isSelected(size_t position) const;
    // The selected default tab's tag, -1 when none is.
    int64_t selectedTabTag() const;

private:
    struct Tab {
        int64_t tag;
        bool isDefault;
    };
    std::vector<Tab> tabs_;
    std::optional<size_t> barPosition_;
    CanSelect canSelect_;
    Selected selected_;
};

// The tab buttons' measures.
inline constexpr double kTabButtonsMargin = 8;
inline constexpr double kTabImageSize = 48;
inline constexpr double kTabContentSpacing = 14;
inline constexpr double kTabIntrinsicExtra = 28;
inline constexpr double kTabCornerRadius = 8;
inline constexpr double kTabVerticalButtonHeight = 32;
inline constexpr double kTabSelectionBarThickness = 4;

// A button's fixed extent in a bar; none along an axis leaves that side to
// the button's own (intrinsic) size.
struct TabButtonExtent {
    std::optional<double> width;
    std::optional<double> height;
    bool operator==(const TabButtonExtent&) const = default;
};
// `tabWidth` runs along the bar, `tabHeight` across it (0: automatic);
// `stack` is the button stack's size and `inset` its margin on each side.
TabButtonExtent tabButtonExtent(TabOrientation orientation, double tabWidth, double tabHeight, const Size& stack,
                                double inset);

// The selection bar beside (vertical) or under (horizontal) the selected
// button, in the coordinates of the view that holds the buttons.
noxa::ui::Rect selectionBarFrame(TabOrientation orientation, const noxa::ui::Rect& button,
                                 const noxa::ui::Rect& document);

}  // namespace console
