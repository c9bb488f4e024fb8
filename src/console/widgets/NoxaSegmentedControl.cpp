/*
 * Draws a row of segments from left to right, each as wide as its entry in widths_. roundedRect
 * builds each outline with only the corners chosen by segmentCornerMask rounded. segmentSeparator
 * picks which edge next to the selection gets a line in the background colour.
 */
#include "console/widgets/NoxaSegmentedControl.h"

#include <QPainter>

#include <algorithm>

#include "console/widgets/HoverControlRules.h"

namespace console {

NoxaSegmentedControl::NoxaSegmentedControl(QWidget* parent) : QWidget(parent) {}

void NoxaSegmentedControl::setSegments(const QStringList& labels, const std::vector<int>& widths) {
    labels_ = labels;
    widths_ = widths;
    // Widths are padded with 0 or cut to the label count, so paintEvent can index a width for
    // every label.
    widths_.resize(static_cast<std::size_t>(labels_.size()), 0);
    update();
}

void NoxaSegmentedControl::setSelectedSegment(int index) {
    selected_ = index;
    update();
}

QPainterPath NoxaSegmentedControl::roundedRect(const QRectF& rect, int mask, double radius) {
    // The radius is capped at half of each side. For example, a 30 by 16 rectangle with radius 10
    // uses 8.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    const double d = 2 * r;
    QPainterPath path;
    const bool topLeft = mask & 1, topRight = mask & 2, bottomLeft = mask & 4, bottomRight = mask & 8;
    // The outline runs clockwise from the top edge, and a square corner is a plain line to the
    // corner point.
    path.moveTo(rect.left() + (topLeft ? r : 0), rect.top());
    if (topRight) {
        path.lineTo(rect.right() - r, rect.top());
        // Each arc lies in a d-sized square and sweeps -90 degrees, here from the top (90) to the
        // right (0).
        path.arcTo(rect.right() - d, rect.top(), d, d, 90, -90);
    } else {
        path.lineTo(rect.right(), rect.top());
    }
    if (bottomRight) {
        path.lineTo(rect.right(), rect.bottom() - r);
        path.arcTo(rect.right() - d, rect.bottom() - d, d, d, 0, -90);
    } else {
        path.lineTo(rect.right(), rect.bottom());
    }
    if (bottomLeft) {
        path.lineTo(rect.left() + r, rect.bottom());
        path.arcTo(rect.left(), rect.bottom() - d, d, d, 270, -90);
    } else {
        path.lineTo(rect.left(), rect.bottom());
    }
    if (topLeft) {
        path.lineTo(rect.left(), rect.top() + r);
        path.arcTo(rect.left(), rect.top(), d, d, 180, -90);
    }
    // When the top-left corner is square, closing the subpath draws the left edge back to the
    // start.
    path.closeSubpath();
    return path;
}

void NoxaSegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    for (int i = 0; i < segmentCount(); ++i) {
        const double width = widths_[static_cast<std::size_t>(i)];
        drawSegment(painter, i, QRectF(x, 0, width, height()));
        x += width;
    }
}

void NoxaSegmentedControl::drawSegment(QPainter& painter, int index, const QRectF& frame) const {
    // A segment of width 0 or less draws nothing, not even its label.
    if (frame.width() <= 0) return;
    const QPainterPath path = roundedRect(frame, segmentCornerMask(index, segmentCount()), 10);
    if (index == selected_) {
        painter.fillPath(path, selectionColor);
    } else {
        painter.fillPath(path, backgroundColor);
        painter.strokePath(path, QPen(borderColor, 1));
    }
    // The separator line runs 1 pixel in from the top and bottom, in the background colour.
    painter.setPen(QPen(backgroundColor, 1));
    switch (segmentSeparator(index, selected_)) {
        case SegmentSeparator::Left:
            painter.drawLine(QPointF(frame.left(), frame.top() + 1), QPointF(frame.left(), frame.bottom() - 1));
            break;
        case SegmentSeparator::Right:
            painter.drawLine(QPointF(frame.right(), frame.top() + 1), QPointF(frame.right(), frame.bottom() - 1));
            break;
        case SegmentSeparator::None:
            break;
    }
    // The selected label is white on the selection colour, and the other labels use the selection
    // colour.
    painter.setPen(index == selected_ ? QColor(Qt::white) : selectionColor);
    painter.drawText(frame, Qt::AlignCenter, labels_.value(index));
}

}  // namespace console
