/*
 * Paints the popover surface: a rounded rectangle of radius kPopoverRadius, filled with the
 * background colour and stroked with the border colour. Both colours are named appearance colours,
 * with the palette's Base and Mid roles as fallbacks.
 */
#include "console/widgets/NoxaPopoverView.h"

#include <QPainter>
#include <QPainterPath>

#include "console/widgets/KitAppearance.h"

namespace console {

namespace {

constexpr double kPopoverRadius = 3;

}  // namespace

NoxaPopoverView::NoxaPopoverView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

QColor NoxaPopoverView::backgroundColor() const {
    return namedColor("background_main", appearanceOf(*this), palette().color(QPalette::Base));
}

QColor NoxaPopoverView::borderColor() const {
    return namedColor("popup_button_items_border", appearanceOf(*this), palette().color(QPalette::Mid));
}

void NoxaPopoverView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    const double half = kBorderWidth / 2.0;
    // The path is inset by half the pen width, 0.5 for a 1-pixel pen, so the stroke centred on it
    // stays inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kPopoverRadius, kPopoverRadius);
    painter.fillPath(path, backgroundColor());
    painter.setPen(QPen(borderColor(), kBorderWidth));
    painter.drawPath(path);
}

}  // namespace console
