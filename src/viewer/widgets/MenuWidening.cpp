/*
 * Widens a menu to fit its longest entry title, then lays its subviews out for that width.
 */
#include "viewer/widgets/MenuWidening.h"

namespace viewer {

double widenedMenuWidth(double currentWidth, const std::vector<MenuSubview>& subviews) {
    double needed = 0;
    for (const auto& subview : subviews) {
        if (!subview.isMenuEntry) continue;
        const double width = subview.titleWidth + kMenuEntryPadding;
        // Example: at width 100, titles of 60 and 80 need 90 and 110; only 110 reaches 100, so the
        // result is 110.
        if (width >= currentWidth && width > needed) needed = width;
    }
    return needed > currentWidth ? needed : currentWidth;
}

void widenMenuSubviews(double width, std::vector<MenuSubview>& subviews) {
    for (auto& subview : subviews) {
        // Marks are recognised only as buttons of exactly 13 by 13; they keep their size.
        if (subview.isButton && subview.frame.width == kMenuMarkSize && subview.frame.height == kMenuMarkSize) {
            subview.frame.x = width - kMenuMarkInset;
        } else {
            subview.frame.width = width;
        }
    }
}

}  // namespace viewer
