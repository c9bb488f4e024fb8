/*
 * Makes the request list's small icons. requestIcon tries the theme's workstation image for
 * "domain_16" only. Any other name, or a theme that has no such image, falls back to drawn(),
 * which paints the shape on a transparent 32×32 pixmap. Shapes are drawn at twice the 16-unit
 * logical size, so they stay sharp on high-density screens.
 */
#include "console/requestsui/RequestsUiIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

QPixmap drawn(const std::string& name, const QColor& color) {
    // Scaling by 2 lets every shape use 16×16 coordinates on the 32×32 pixmap.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    QPen pen(color, 1.4);
    painter.setPen(pen);
    if (name == "flag_16" || name == "flagged_16") {
        const bool on = name == "flagged_16";
        // The flagged state is always this red whatever `color` is, and only that state fills the
        // flag's cloth.
        const QColor flagColor = on ? QColor(0xe5, 0x48, 0x4d) : color;
        painter.setPen(QPen(flagColor, 1.4));
        painter.drawLine(QPointF(4, 2), QPointF(4, 14));
        QPainterPath cloth;
        cloth.moveTo(4, 2.5);
        cloth.lineTo(13, 2.5);
        cloth.lineTo(10.5, 5.5);
        cloth.lineTo(13, 8.5);
        cloth.lineTo(4, 8.5);
        cloth.closeSubpath();
        if (on) painter.fillPath(cloth, flagColor);
        painter.drawPath(cloth);
    } else if (name == "status_paused_16") {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRect(QRectF(4, 3, 3, 10));
        painter.drawRect(QRectF(9, 3, 3, 10));
    } else if (name == "reveal_options_16") {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        for (double x : {3.0, 8.0, 13.0}) painter.drawEllipse(QPointF(x, 8), 1.4, 1.4);
    } else if (name == "sort_ascending_20" || name == "sort_descending_20") {
        QPainterPath arrow;
        if (name == "sort_ascending_20") {
            arrow.moveTo(3, 11);
            arrow.lineTo(8, 5);
            arrow.lineTo(13, 11);
        } else {
            arrow.moveTo(3, 5);
            arrow.lineTo(8, 11);
            arrow.lineTo(13, 5);
        }
        painter.drawPath(arrow);
    } else {
        // "domain_16": a screen on its stand.
        painter.drawRoundedRect(QRectF(2, 3, 12, 8), 1, 1);
        painter.drawLine(QPointF(8, 11), QPointF(8, 13.5));
        painter.drawLine(QPointF(5, 13.5), QPointF(11, 13.5));
    }
    return pixmap;
}

}  // namespace

QIcon requestIcon(const std::string& name, const QColor& color) {
    // The theme has no flag of its own; the flag stays drawn everywhere.
    if (name == "domain_16") {
        // A null image means the theme can't give one, and the drawn screen is used instead.
        const QImage image = noxa::ui::iconImage("workstation_20", 16, color);
        if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
    }
    return QIcon(drawn(name, color));
}

}  // namespace console
