/*
 * Produces the classic request windows' pictures by name as square pixmaps of a requested size.
 * classicRequestPixmap first asks the desktop theme when the name has a theme counterpart, and
 * paints the picture itself when there is none or the theme lacks that icon. Painting works on a
 * 16-unit grid scaled to the requested size, takes its colour from tint and chooses a shape
 * through a chain of name checks.
 */
#include "console/requestsui/ClassicRequestIcons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace console {

namespace {

// The theme icon standing for a picture, when one fits.
const char* themeName(const std::string& name) {
    // Only these two names have theme counterparts; every other name is always painted.
    if (name == "folder_new") return "folder";
    if (name == "person_new") return "avatar-default";
    return nullptr;
}

// Names without an entry, such as "urgent_request_grey" and "transfer_request", fall to the
// neutral grey, which is what sets them apart from their coloured twins.
QColor tint(const std::string& name) {
    if (name == "global_new") return QColor(0x2e, 0x8b, 0x57);
    if (name == "department_new") return QColor(0x1e, 0x90, 0xff);
    if (name == "tech_new") return QColor(0x8a, 0x4f, 0xc7);
    if (name == "lock_new") return QColor(0xe0, 0x8e, 0x0b);
    if (name == "urgent_request") return QColor(0xe5, 0x48, 0x4d);
    if (name == "transfer_request_blue") return QColor(0x1e, 0x90, 0xff);
    return QColor(0x9a, 0xa0, 0xa6);
}

QPixmap drawn(const std::string& name, int size) {
    QPixmap pixmap(size, size);
    // A transparent start, so everything outside the shape shows the background it is drawn on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 16 by 16 grid; for size 32 the scale is 2, so the badge
    // centre (8, 8) lands at (16, 16).
    painter.scale(size / 16.0, size / 16.0);
    const QColor color = tint(name);
    painter.setPen(QPen(color, 1.4));
    if (name == "urgent_request" || name == "urgent_request_grey") {
        painter.setBrush(color);
        // A filled circle with a white exclamation mark: a vertical stroke and a dot below it.
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.setPen(QPen(Qt::white, 1.8));
        painter.drawLine(QPointF(8, 4), QPointF(8, 9));
        painter.drawPoint(QPointF(8, 11.6));
    } else if (name == "transfer_request" || name == "transfer_request_blue") {
        // Two arrows, one pointing right along the top and one pointing left along the bottom.
        painter.drawLine(QPointF(2, 5), QPointF(13, 5));
        painter.drawLine(QPointF(10, 2), QPointF(13, 5));
        painter.drawLine(QPointF(14, 11), QPointF(3, 11));
        painter.drawLine(QPointF(6, 14), QPointF(3, 11));
    } else if (name == "folder_new") {
        QPainterPath folder;
        folder.moveTo(1.5, 4);
        folder.lineTo(6, 4);
        folder.lineTo(7.5, 5.5);
        folder.lineTo(14.5, 5.5);
        folder.lineTo(14.5, 13);
        folder.lineTo(1.5, 13);
        folder.closeSubpath();
        // The folder is filled with its own blue rather than the tint, and has no outline.
        painter.setPen(Qt::NoPen);
        painter.fillPath(folder, QColor(0x6c, 0x9e, 0xd8));
    } else {
        // A round badge in the queue's colour with a white mark.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(8, 8), 7, 7);
        painter.setPen(QPen(Qt::white, 1.4));
        painter.setBrush(Qt::NoBrush);
        if (name == "global_new") {
            painter.drawEllipse(QPointF(8, 8), 4, 4);
            painter.drawLine(QPointF(4, 8), QPointF(12, 8));
        } else if (name == "department_new") {
            painter.drawRect(QRectF(5, 5, 6, 7));
        } else if (name == "lock_new") {
            // Qt arc angles are in sixteenths of a degree, so 180 * 16 draws a half circle: the
            // shackle above the lock's body.
            painter.drawArc(QRectF(5.5, 3.5, 5, 6), 0, 180 * 16);
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(4.5, 7, 7, 5));
        } else {
            // Every other name, including "tech_new", "person_new" when the theme lacks its icon,
            // and unknown names, gets this head-and-shoulders mark.
            painter.drawEllipse(QPointF(8, 6), 2, 2);
            painter.drawArc(QRectF(4.5, 9, 7, 6), 0, 180 * 16);
        }
    }
    return pixmap;
}

}  // namespace

QPixmap classicRequestPixmap(const std::string& name, int size) {
    if (const char* theme = themeName(name)) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme));
        // A null icon means the theme has nothing under that name, so control falls through to
        // painting.
        if (!icon.isNull()) return icon.pixmap(size, size);
    }
    return drawn(name, size);
}

}  // namespace console
