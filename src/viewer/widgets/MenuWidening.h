#pragma once

#include <vector>

#include "noxautils/ui/Geometry.h"

namespace viewer {

// One subview of a menu, as the widening rule sees it.
struct MenuSubview {
    noxa::ui::Rect frame;
    // An entry of the menu (a menu button) ...
    bool isMenuEntry = false;
    // ... and the width of its title in its font.
    double titleWidth = 0;
    // Any button: the 13-by-13 check marks and arrows move with the edge.
    bool isButton = false;
};

// Room left beside an entry's title.
inline constexpr double kMenuEntryPadding = 30;
// Check marks and arrows, and the distance of their left edge from the
// menu's right edge.
inline constexpr double kMenuMarkSize = 13;
inline constexpr double kMenuMarkInset = 15;

// The width a menu of `currentWidth` needs for its longest entry: the
// widest entry that does not fit, or `currentWidth` when all fit.
double widenedMenuWidth(double currentWidth, const std::vector<MenuSubview>& subviews);

// Lays the subviews out for a menu widened to `width`: marks move to the
// new right edge, everything else takes the full width.
void widenMenuSubviews(double width, std::vector<MenuSubview>& subviews);

}  // namespace viewer
