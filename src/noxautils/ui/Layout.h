#pragma once

#include "noxautils/ui/Geometry.h"

namespace noxa::ui {

// Where a child window goes to be centred on its parent: same size, the
// centre of the parent's frame.
Rect alignCenter(const Rect& parentFrame, const Rect& childFrame);

// Where a window goes beside another, top edges aligned: to the right of a
// window that starts less than 200 points from the left edge of the screen
// (moved back so that it ends within `screenWidth`), otherwise to its left
// (never at a negative x).
Rect alignNextTo(const Rect& otherFrame, const Rect& ownFrame, double screenWidth);

// How a text is drawn in a table cell: centred vertically in `frame` and,
// when it does not fit with 10 points to spare, drawn with the painter
// scaled by `scale` (below 1) into `rect`, which is then in scaled
// coordinates. `textBounds` is the text's measured bounding rectangle.
struct CellTextLayout {
    Rect rect;
    double scale = 1;
};
CellTextLayout layoutCellText(const Rect& frame, const Rect& textBounds);

}  // namespace noxa::ui
