/*
 * Computes where a table header's sort icon and text sit in its cell, scaling the icon to fit and
 * shifting the text after it.
 */
#include "console/widgets/TableHeaderLayout.h"

#include <algorithm>
#include <cmath>

namespace console {

HeaderLayout tableHeaderLayout(const HeaderRect& frame, double iconWidth, double iconHeight, bool hasText) {
    HeaderLayout layout;
    layout.text = {frame.x + 5, frame.y, frame.width - 10, frame.height};
    // Without a usable icon size the icon stays empty and the text fills the frame less 5 points
    // each side.
    if (iconWidth <= 0 || iconHeight <= 0) return layout;
    const double byWidth = (frame.width - 10) / iconWidth;
    const double byHeight = frame.height / iconHeight;
    // Example: frame 100 x 20, icon 10 x 10: by width 9, by height 2, so the scale is 2 and the
    // icon is 20 x 20, centred at y + 0.
    const double scale = std::isnan(byWidth) ? byHeight : std::min(byWidth, byHeight);
    const double w = iconWidth * scale;
    const double h = iconHeight * scale;
    const double top = frame.y + (frame.height - h) / 2;
    if (hasText) {
        layout.icon = {frame.x + 5, top, w, h};
        // Continuing the example with text: the icon starts at x + 5 and the text at x + 30, 90 -
        // 20 = 70 wide.
        layout.text = {frame.x + 5 + w + 5, frame.y, (frame.width - 10) - w, frame.height};
    } else {
        layout.icon = {layout.text.x + (layout.text.width - w) / 2, top, w, h};
    }
    return layout;
}

}  // namespace console
