#pragma once

#include <cstdint>
#include <optional>

#include "noxautils/ui/Geometry.h"

namespace viewer {

// The combo box's text frame: the font's height, vertically centred, from
// an absolute left padding.
noxa::ui::Rect comboTextFrame(const noxa::ui::Rect& frame, double fontHeight, double leftPadding);
// The icon box that covers the combo box's own arrow: square, as high as
// the control, at its right end.
noxa::ui::Rect comboIconBoxFrame(double controlWidth, const noxa::ui::Rect& box);
inline constexpr double kComboIconFontSize = 16;
inline constexpr uint32_t kComboIconColor = 0x0079AA;

// How one segment of the flat segmented control is drawn.
struct SegmentLook {
    // Corner bits of the outline (BezierPath's), radius kSegmentCornerRadius.
    uint32_t roundedCorners = 0;
    bool isSelected = false;
    // The line between this segment and the selected one, painted over in
    // the background colour; x of that line, when there is one.
    std::optional<double> dividerX;
    double dividerTop = 0;
    double dividerBottom = 0;
};
inline constexpr double kSegmentCornerRadius = 10;

// Segment `index` of `count` in `frame`; `selected` is the selected
// segment's index, negative for none.
SegmentLook segmentLook(int index, int count, int selected, const noxa::ui::Rect& frame);

}  // namespace viewer
