#pragma once

namespace noxa::ui {

// Plain geometry in points, shared by the drawing and placement helpers.
// Screen and view coordinates grow downwards (y = 0 is the top edge), as
// the toolkit's do.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace noxa::ui
