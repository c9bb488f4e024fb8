/*
 * Pure geometry for the flat combo box and segmented control. It returns frames and drawing flags
 * for the painting code and reads no widget state.
 */
#include "viewer/widgets/FlatControlsGeometry.h"

#include "noxautils/ui/BezierPath.h"

namespace viewer {

using noxa::ui::BezierPath;
using noxa::ui::Rect;

Rect comboTextFrame(const Rect& frame, double fontHeight, double leftPadding) {
    // Example: a frame 24 high with a 14-point font height gives y = 5; the text keeps the frame's
    // full width from leftPadding.
    return Rect{leftPadding, (frame.height - fontHeight) * 0.5, frame.width, fontHeight};
}

Rect comboIconBoxFrame(double controlWidth, const Rect& box) {
    Rect moved = box;
    // Only x changes; the box keeps its own y, width and height.
    moved.x = controlWidth - box.width;
    return moved;
}

SegmentLook segmentLook(int index, int count, int selected, const Rect& frame) {
    SegmentLook look;
    // A single segment (count 1) takes this branch and gets only left corners rounded.
    if (index == 0) {
        look.roundedCorners = BezierPath::kTopLeft | BezierPath::kBottomLeft;
    } else if (index == count - 1) {
        look.roundedCorners = BezierPath::kTopRight | BezierPath::kBottomRight;
    }
    look.isSelected = selected >= 0 && index == selected;
    look.dividerTop = frame.y + 1;
    look.dividerBottom = frame.y + frame.height - 1;
    // The divider sits on the shared edge: the left edge for the segment right of the selected
    // one, the right edge for the one left of it.
    if (selected >= 0 && index == selected + 1) {
        look.dividerX = frame.x;
    } else if (selected >= 0 && index == selected - 1) {
        look.dividerX = frame.x + frame.width;
    }
    return look;
}

}  // namespace viewer
