#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "noxautils/ui/Geometry.h"

namespace noxa::ui {

// A path of straight lines and cubic curves, kept as its list of elements so
// that it can be checked without drawing and handed to any painter.
class BezierPath {
public:
    enum class Kind { Move, Line, Curve, Close };
    struct Element {
        Kind kind;
        // Move and Line use points[0]; Curve uses both control points and
        // then the end point; Close uses none.
        std::array<Point, 3> points{};
        bool operator==(const Element&) const = default;
    };

    // Corner bits of `bezierPathWithRoundedRect`; in y-down coordinates.
    static constexpr uint32_t kTopLeft = 1;
    static constexpr uint32_t kTopRight = 2;
    static constexpr uint32_t kBottomLeft = 4;
    static constexpr uint32_t kBottomRight = 8;

    // A closed rectangle whose corners named in `corners` (low 8 bits only)
    // are rounded with the radii; the other corners are square.
    static BezierPath bezierPathWithRoundedRect(const Rect& rect, uint32_t corners, double radiusX, double radiusY);

    void moveToPoint(Point point);
    void addLineToPoint(Point point);
    void curveToPoint(Point end, Point control1, Point control2);
    void closePath();

    // Curved: one cubic curve to `end` with both control points at `corner`.
    // Square: a line to `corner`, then a line to `end`.
    void addCornerPathWithMediumPoint(Point corner, Point end, bool curved);

    // The same elements, with the last subpath closed at the end when the
    // path holds no close element at all.
    BezierPath newCGPath() const;

    const std::vector<Element>& elements() const { return elements_; }

private:
    std::vector<Element> elements_;
};

}  // namespace noxa::ui
