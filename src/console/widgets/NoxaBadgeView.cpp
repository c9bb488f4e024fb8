/*
 * Paints a count badge: a rounded shape filling the widget, with the text that badgeText derives
 * from the stored value centred on it. Each setter stores its value and schedules a repaint. Only
 * the font setter also calls updateGeometry, because sizeHint depends on nothing but the font's
 * point size.
 */
#include "console/widgets/NoxaBadgeView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "console/widgets/BadgeRules.h"

namespace console {

NoxaBadgeView::NoxaBadgeView(QWidget* parent)
    : QWidget(parent), font_(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)) {}

void NoxaBadgeView::setIntValue(int64_t value) {
    intValue_ = value;
    update();
}

void NoxaBadgeView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void NoxaBadgeView::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void NoxaBadgeView::setBadgeFont(const QFont& font) {
    font_ = font;
    updateGeometry();
    update();
}

QSize NoxaBadgeView::sizeHint() const {
    // The hint is square. The side comes from badgeIntrinsicSide of the point size and is rounded
    // up, so a side of 15.2 gives 16 rather than 15.
    const int side = static_cast<int>(std::ceil(badgeIntrinsicSide(font_.pointSizeF())));
    return {side, side};
}

void NoxaBadgeView::paintEvent(QPaintEvent*) {
    const auto text = badgeText(intValue_);
    // With no text nothing is painted at all, background included.
    if (!text) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds(rect());
    // Radii capped at half the shorter side: a circle or a capsule.
    const double radius = std::min(bounds.width(), bounds.height()) / 2;
    QPainterPath shape;
    // For 16 x 16 the radius is 8 and the shape is a circle. For 24 x 16 it is also 8, which gives
    // straight top and bottom edges.
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, backgroundColor_);
    painter.setFont(font_);
    painter.setPen(textColor_);
    painter.drawText(bounds, Qt::AlignCenter, QString::fromStdString(*text));
}

}  // namespace console
