#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Group paths name groups separated by "\". The group a hovered word opens
// is the number of separators before it; a stretch holding a separator is
// not a group name and is not underlined.
int groupIndexBefore(std::u32string_view path, std::size_t wordStart);
bool isGroupWord(std::u32string_view word);

// The image a pressed image button shows: "_hover" dropped, "_clicked"
// added; released, "_clicked" becomes "_hover" again.
std::string clickedImageName(std::string_view current);
std::string releasedImageName(std::string_view current);

// The white button's colours as hexadecimal texts (background, title).
struct OverWhiteColors {
    const char* background;
    const char* title;
};
OverWhiteColors overWhiteButtonColors(bool enabled, bool mouseInside);

// The legacy black-title hover button's title under and away from the
// pointer, and the legacy cell's background while highlighted and after.
const char* legacyHoverTitleColor(bool mouseInside);
const char* legacyHighlightCellColor(bool highlighted);

// The legacy cells' title top: the distance the standard layout leaves at
// the near edge is kept from the far edge instead, shifted by 2 points.
double legacyCellTitleTop(double boundsY, double boundsHeight, double titleY, double titleHeight);
// The image a disabled look-alike button shows: its name without "_hover".
std::string disabledSameImageName(std::string_view current);

// The flat segmented control: which corners of a segment are rounded (bits
// 1 and 4 at its left, 2 and 8 at its right) and on which side a line hides
// the border that touches the selected segment.
int segmentCornerMask(int index, int count);
enum class SegmentSeparator { None, Left, Right };
SegmentSeparator segmentSeparator(int index, int selected);

}  // namespace console
