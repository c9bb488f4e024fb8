/*
 * Places a popover window and pulls it back inside the visible part of a screen. The fitting rule
 * works with y growing upwards; fitTopLeftOnScreens picks a screen, mirrors its available frame
 * and the point across the x axis, fits there, and mirrors the result back.
 */
#include "console/widgets/PopoverPlacement.h"

namespace console {

namespace {

// Half-open on the right and bottom, so a point on a shared edge belongs to the next screen only.
bool holds(const noxa::ui::Rect& frame, const noxa::ui::Point& point) {
    return point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() && point.y < frame.maxY();
}

}  // namespace

noxa::ui::Point popoverTopLeft(const noxa::ui::Point& point, double windowWidth, bool alignRightEdge) {
    return {alignRightEdge ? point.x - windowWidth : point.x, point.y};
}

// Example: frame maxX 1000, window 300 wide at x 800 becomes x 700; frame minY 0, window 200 high
// at y 150 reaches down to -50, so y becomes 200.
noxa::ui::Point fitToVisibleFrame(const noxa::ui::Point& point, const Size& size, const noxa::ui::Rect& frame) {
    noxa::ui::Point fitted = point;
    if (fitted.x + size.width > frame.maxX()) fitted.x = frame.maxX() - size.width;
    if (fitted.y - size.height < frame.minY()) fitted.y = frame.minY() + size.height;
    return fitted;
}

noxa::ui::Point fitTopLeftOnScreens(const noxa::ui::Point& topLeft, const Size& size,
                                    std::span<const ScreenFrames> screens) {
    if (screens.empty()) return topLeft;
    const ScreenFrames* chosen = &screens.front();
    for (const auto& screen : screens) {
        if (holds(screen.frame, topLeft)) {
            chosen = &screen;
            break;
        }
    }
    // Mirroring y turns a downward frame into an upward one: the bottom
    // edge (largest y) becomes the lowest value.
    const noxa::ui::Rect& down = chosen->available;
    // Example: available y 25, height 775 becomes y -800, height 775; a downward top-left y of 700
    // with height 200 fits at -600 and comes back as 600, bottom edge at 800.
    const noxa::ui::Rect up{down.x, -down.maxY(), down.width, down.height};
    const noxa::ui::Point fitted = fitToVisibleFrame({topLeft.x, -topLeft.y}, size, up);
    return {fitted.x, -fitted.y};
}

}  // namespace console
