/*
 * Keeps the tab bar's tabs in order and where its selection bar stands, and works out tab button
 * extents and the bar's frame. Clicks go through the owner's canSelect callback first, while
 * selectTabWithTag finds a tab by tag among default tabs only; both end in selectTab, which moves
 * the bar and calls the selected callback. The bar can stand on a non-default tab, which
 * isSelected and selectedTabTag then do not count.
 */
#include "console/widgets/TabSelectionModel.h"

namespace console {

size_t TabSelectionModel::addTab(int64_t tag, bool isDefaultButton) {
    tabs_.push_back({tag, isDefaultButton});
    return tabs_.size() - 1;
}

void TabSelectionModel::removeAll() {
    tabs_.clear();
    // Clearing the bar with the tabs keeps it from pointing at a tab added later at the same
    // position.
    barPosition_.reset();
}

bool TabSelectionModel::click(size_t position) {
    if (position >= tabs_.size()) return false;
    // Without a canSelect callback every click inside the list is accepted.
    if (canSelect_ && !canSelect_(tabs_[position].tag)) return false;
    selectTab(position);
    return true;
}

bool TabSelectionModel::selectTabWithTag(int64_t tag) {
    const auto position = positionOfTag(tag);
    if (!position) return false;
    selectTab(*position);
    return true;
}

void TabSelectionModel::selectTab(size_t position) {
    if (position >= tabs_.size()) return;
    barPosition_ = position;
    // The callback runs even when the bar already stood here, so reselecting notifies the owner
    // again.
    if (selected_) selected_(tabs_[position].tag);
}

std::optional<size_t> TabSelectionModel::positionOfTag(int64_t tag) const {
    for (size_t position = 0; position < tabs_.size(); ++position) {
        // Non-default tabs are skipped, so a tag held only by them is not found.
        if (tabs_[position].isDefault && tabs_[position].tag == tag) return position;
    }
    return std::nullopt;
}

bool TabSelectionModel::isSelected(size_t position) const {
    // Comparing an empty optional with a position is false, so nothing is selected before the
    // first selection.
    return barPosition_ == position && position < tabs_.size() && tabs_[position].isDefault;
}

int64_t TabSelectionModel::selectedTabTag() const {
    if (barPosition_ && isSelected(*barPosition_)) return tabs_[*barPosition_].tag;
    return -1;
}

// Example for a vertical bar with stack width 200, inset 8 and both sizes 0: width 200 - 16 = 184
// and height 32; horizontally with tabWidth 0 the width is left to the button itself.
TabButtonExtent tabButtonExtent(TabOrientation orientation, double tabWidth, double tabHeight, const Size& stack,
                                double inset) {
    if (orientation == TabOrientation::vertical) {
        return {tabHeight > 0 ? tabHeight : stack.width - 2 * inset,
                tabWidth > 0 ? tabWidth : kTabVerticalButtonHeight};
    }
    return {tabWidth > 0 ? std::optional<double>(tabWidth) : std::nullopt,
            tabHeight > 0 ? tabHeight : stack.height - 2 * inset};
}

noxa::ui::Rect selectionBarFrame(TabOrientation orientation, const noxa::ui::Rect& button,
                                 const noxa::ui::Rect& document) {
    if (orientation == TabOrientation::vertical) {
        return {document.x, button.y, kTabSelectionBarThickness, button.height};
    }
    // Horizontally the bar covers the button's width along the view's bottom 4 points; vertically
    // it runs down the view's left edge beside the button.
    return {button.x, document.maxY() - kTabSelectionBarThickness, button.width, kTabSelectionBarThickness};
}

}  // namespace console
