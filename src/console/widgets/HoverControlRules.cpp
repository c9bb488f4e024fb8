/*
 * Helpers for hover and click looks: image names rewritten by suffix, colour names chosen by
 * enable and pointer state, a title offset, and segment corners and separators.
 */
#include "console/widgets/HoverControlRules.h"

#include <algorithm>

namespace console {

int groupIndexBefore(std::u32string_view path, std::size_t wordStart) {
    const auto prefix = path.substr(0, std::min(wordStart, path.size()));
    // Counts the backslashes before wordStart: in a\b\c, a start of 4 gives 2.
    return static_cast<int>(std::count(prefix.begin(), prefix.end(), U'\\'));
}

bool isGroupWord(std::u32string_view word) {
    return !word.empty() && word.find(U'\\') == std::u32string_view::npos;
}

namespace {
std::string hoverReplaced(std::string_view current, std::string_view from, std::string_view to) {
    std::string name(current);
    // Only the first match is replaced; a name without it comes back unchanged.
    if (const auto at = name.find(from); at != std::string::npos) name.replace(at, from.size(), to);
    return name;
}
}  // namespace

// Both "save_hover" and "save" give "save_clicked".
std::string clickedImageName(std::string_view current) { return hoverReplaced(current, "_hover", "") + "_clicked"; }

std::string releasedImageName(std::string_view current) { return hoverReplaced(current, "_clicked", "_hover"); }

OverWhiteColors overWhiteButtonColors(bool enabled, bool mouseInside) {
    // A disabled button ignores the pointer; an enabled one swaps the two values between inside
    // and outside.
    if (!enabled) return {"0079a7", "b7b7b7"};
    return mouseInside ? OverWhiteColors{"0079a7", "ffffff"} : OverWhiteColors{"ffffff", "0079a7"};
}

const char* legacyHoverTitleColor(bool mouseInside) { return mouseInside ? "707070" : "444444"; }

const char* legacyHighlightCellColor(bool highlighted) { return highlighted ? "E0E0E0" : "0079a7"; }

double legacyCellTitleTop(double boundsY, double boundsHeight, double titleY, double titleHeight) {
    // With bounds y 0 and height 20 and a title at y 3 with height 10, the title's top goes to 20
    // - 13 - 2 = 5.
    return boundsY + boundsHeight - (titleY - boundsY + titleHeight) - 2;
}

std::string disabledSameImageName(std::string_view current) { return hoverReplaced(current, "_hover", ""); }

int segmentCornerMask(int index, int count) {
    // Index 0 is tested first, so a single segment gets 5.
    if (index == 0) return 5;
    if (index == count - 1) return 10;
    return 0;
}

SegmentSeparator segmentSeparator(int index, int selected) {
    // With selected 2, segment 3 gets Left and segment 1 gets Right; the selected segment itself
    // gets None.
    if (index == selected + 1) return SegmentSeparator::Left;
    if (selected == index + 1) return SegmentSeparator::Right;
    return SegmentSeparator::None;
}

}  // namespace console
