/*
 * Records paths as a list of move, line, curve and close elements. The rounded-rectangle factory
 * chains these helpers, and newCGPath hands out a copy that is closed.
 */
#include "noxautils/ui/BezierPath.h"

#include <algorithm>

namespace noxa::ui {

BezierPath BezierPath::bezierPathWithRoundedRect(const Rect& rect, uint32_t corners, double radiusX,
                                                 double radiusY) {
    const double x = rect.x;
    const double y = rect.y;
    const double w = rect.width;
    const double h = rect.height;
    // Only the low eight bits count: corners 0x105 gives mask 5, which rounds the top-left (1) and
    // bottom-left (4) corners.
    const uint32_t mask = corners & 0xFF;
    BezierPath path;
    // The path starts radiusX along the top edge, then runs down the left side, along the bottom
    // and up the right side. A square corner adds lines through the true corner point, so the
    // outline stays continuous either way.
    path.moveToPoint({x + radiusX, y});
    path.addCornerPathWithMediumPoint({x, y}, {x, y + radiusY}, (mask & kTopLeft) != 0);
    path.addLineToPoint({x, y + h - radiusY});
    path.addCornerPathWithMediumPoint({x, y + h}, {x + radiusX, y + h}, (mask & kBottomLeft) != 0);
    path.addLineToPoint({x + w - radiusX, y + h});
    path.addCornerPathWithMediumPoint({x + w, y + h}, {x + w, y + h - radiusY}, (mask & kBottomRight) != 0);
    path.addLineToPoint({x + w, y + radiusY});
    path.addCornerPathWithMediumPoint({x + w, y}, {x + w - radiusX, y}, (mask & kTopRight) != 0);
    path.closePath();
    return path;
}

void BezierPath::moveToPoint(Point point) { elements_.push_back({Kind::Move, {point}}); }

void BezierPath::addLineToPoint(Point point) { elements_.push_back({Kind::Line, {point}}); }

void BezierPath::curveToPoint(Point end, Point control1, Point control2) {
    elements_.push_back({Kind::Curve, {control1, control2, end}});
}

void BezierPath::closePath() { elements_.push_back({Kind::Close, {}}); }

void BezierPath::addCornerPathWithMediumPoint(Point corner, Point end, bool curved) {
    if (curved) {
        // With both control points on the corner, the curve bends towards it without passing
        // through it.
        curveToPoint(end, corner, corner);
        return;
    }
    addLineToPoint(corner);
    addLineToPoint(end);
}

BezierPath BezierPath::newCGPath() const {
    BezierPath copy = *this;
    // A close element anywhere counts, so a path whose only close ends an earlier subpath is
    // returned unchanged. An empty path also stays empty.
    const bool hasClose =
        std::any_of(elements_.begin(), elements_.end(), [](const Element& e) { return e.kind == Kind::Close; });
    if (!elements_.empty() && !hasClose) copy.closePath();
    return copy;
}

}  // namespace noxa::ui
