#pragma once

#include <optional>
#include <span>

#include "console/widgets/ButtonCellGeometry.h"
#include "noxautils/ui/Geometry.h"

namespace console {

// Where a popover goes. The rules are written with y growing upwards (a
// window's top-left corner is its highest point, its bottom edge at y - h);
// `fitTopLeftOnScreens` carries them over to Qt's downward screens.

// The presented window's top-left corner: the point, or the point less the
// window's width when its right edge is to sit at the point.
noxa::ui::Point popoverTopLeft(const noxa::ui::Point& point, double windowWidth, bool alignRightEdge);

// Keeps a window of `size` with top-left `point` inside the visible frame
// (y upwards): moved left when it passes the right edge, up when it passes
// the bottom. The left and top edges are not corrected.
noxa::ui::Point fitToVisibleFrame(const noxa::ui::Point& point, const Size& size, const noxa::ui::Rect& frame);

// The same on screens whose coordinates grow downwards: the first screen
// whose frame holds the point (else the first screen) lends its visible
// frame. With no screen the point stays as it is.
struct ScreenFrames {
    noxa::ui::Rect frame;
    noxa::ui::Rect available;
};
noxa::ui::Point fitTopLeftOnScreens(const noxa::ui::Point& topLeft, const Size& size,
                                    std::span<const ScreenFrames> screens);

}  // namespace console
