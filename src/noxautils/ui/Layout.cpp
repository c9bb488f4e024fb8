#include "noxautils/ui/Layout.h"

namespace noxa::ui {

namespace {

// A window whose left edge is closer than this to the screen's left edge
// has no room on its left; the other window goes to its right.
constexpr double kLeftRoomLimit = 200;
// Room a cell's text keeps beside it before it is drawn smaller.
constexpr double kCellTextMargin = 10;

}  // namespace

Rect alignCenter(const Rect& parentFrame, const Rect& childFrame) {
    return {parentFrame.minX() + parentFrame.width / 2 - childFrame.width / 2,
            parentFrame.minY() + parentFrame.height / 2 - childFrame.height / 2, childFrame.width,
            childFrame.height};
}

Rect alignNextTo(const Rect& otherFrame, const Rect& ownFrame, double screenWidth) {
    Rect placed{0, otherFrame.minY(), ownFrame.width, ownFrame.height};
    if (otherFrame.minX() < kLeftRoomLimit) {
        placed.x = otherFrame.maxX();
        if (placed.x + ownFrame.width > screenWidth) placed.x = screenWidth - ownFrame.width;
    } else {
        placed.x = otherFrame.minX() - ownFrame.width;
        if (placed.x < 0) placed.x = 0;
    }
    return placed;
}

CellTextLayout layoutCellText(const Rect& frame, const Rect& textBounds) {
    const double textHeight = textBounds.height;
    const Rect centred{frame.x, frame.y + (frame.height - textHeight + textBounds.y) / 2, frame.width, textHeight};
    if (frame.width >= textBounds.width + kCellTextMargin) return {centred, 1};
    const double scale = frame.width / (textBounds.width + kCellTextMargin);
    return {{frame.x / scale, centred.y / scale + (textHeight / scale - textHeight) / 2, frame.width / scale,
             textHeight},
            scale};
}

}  // namespace noxa::ui
