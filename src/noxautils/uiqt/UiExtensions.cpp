/*
 * Converts the shared model types (colours, rects, points, Bézier paths) to and from Qt types, and
 * does the jobs that need a painter or a widget. Geometry decisions are left to the layout
 * functions: Qt rects become `Rect`, `layoutCellText`, `alignCenter` or `alignNextTo` chooses the
 * place, and the result goes back to the painter or to `move` with rounded coordinates. Batch
 * translation walks the widget tree depth first and rewrites the texts of each widget it visits.
 */
#include "noxautils/uiqt/UiExtensions.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRectF>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>

#include "noxautils/ui/Layout.h"

namespace noxa::ui {

namespace {

Rect toRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

QPointF toQPoint(const Point& point) { return {point.x, point.y}; }

// Only the first matching class is treated, in the order button, group box, label, line edit. The
// placeholder is handled apart from that chain, so a line edit gets both its text and its
// placeholder translated.
void translateWidget(QWidget& widget, const std::function<QString(const QString&)>& translate) {
    auto replaceIfSet = [&](const QString& text, auto&& set) {
        // Empty texts are left alone, so `translate` is not called with an empty key here.
        if (!text.isEmpty()) set(translate(text));
    };
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        replaceIfSet(button->text(), [&](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        replaceIfSet(group->title(), [&](const QString& t) { group->setTitle(t); });
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        replaceIfSet(label->text(), [&](const QString& t) { label->setText(t); });
    } else if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        replaceIfSet(field->text(), [&](const QString& t) { field->setText(t); });
    }
    if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        replaceIfSet(field->placeholderText(), [&](const QString& t) { field->setPlaceholderText(t); });
    }
    if (auto* table = qobject_cast<QTableWidget*>(&widget)) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem* header = table->horizontalHeaderItem(column);
            // A column with no header item gets a new, empty one that the table takes over, so
            // every column title goes through `translate`, an empty one included.
            if (header == nullptr) {
                header = new QTableWidgetItem();
                table->setHorizontalHeaderItem(column, header);
            }
            header->setText(translate(header->text()));
        }
    }
}

bool skipsTranslation(const QWidget& widget) {
    // Only the property's presence counts: a widget carrying it with the value false is still
    // skipped.
    if (widget.property("Noxa_ignoreBatchTranslation").isValid()) return true;
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label != nullptr && !label->pixmap().isNull();
}

}  // namespace

QColor toQColor(const Color& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

Color fromQColor(const QColor& color) {
    // Converted to RGB first, so that colours held as HSV or CMYK still yield their red, green and
    // blue parts.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QPainterPath toPainterPath(const BezierPath& path) {
    QPainterPath painterPath;
    // The elements come from the copy `newCGPath` returns, not from `path` itself.
    const BezierPath closed = path.newCGPath();
    for (const auto& element : closed.elements()) {
        switch (element.kind) {
        case BezierPath::Kind::Move:
            painterPath.moveTo(toQPoint(element.points[0]));
            break;
        case BezierPath::Kind::Line:
            painterPath.lineTo(toQPoint(element.points[0]));
            break;
        case BezierPath::Kind::Curve:
            // `cubicTo` takes the two control points first and the end point last.
            painterPath.cubicTo(toQPoint(element.points[0]), toQPoint(element.points[1]),
                                toQPoint(element.points[2]));
            break;
        case BezierPath::Kind::Close:
            painterPath.closeSubpath();
            break;
        }
    }
    return painterPath;
}

void drawText(QPainter& painter, const QString& text, const QRectF& frame, Qt::Alignment horizontal) {
    // Aligned to the top so the measured bounds start at the frame's top, which leaves the
    // vertical placement to `layoutCellText`.
    const int flags = Qt::TextSingleLine | Qt::AlignTop | horizontal;
    // An empty rect makes the metrics return the text's natural single-line size, unclipped.
    const QRectF bounds = QFontMetricsF(painter.font()).boundingRect(QRectF(), flags, text);
    const CellTextLayout layout = layoutCellText(toRect(frame), toRect(bounds));
    // Saved and restored so the scale applies only to this one text and never reaches later
    // drawing.
    painter.save();
    if (layout.scale < 1) painter.scale(layout.scale, layout.scale);
    painter.drawText(QRectF(layout.rect.x, layout.rect.y, layout.rect.width, layout.rect.height), flags, text);
    painter.restore();
}

QImage imageTintedWithColor(const QImage& image, const QColor& color) {
    // Converted first because the painter cannot draw on every image format, indexed ones among
    // them.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceAtop paints the colour only where the image already has alpha and keeps that alpha.
    // For example, with an opaque colour, a pixel of alpha 0 stays clear and one of alpha 128
    // becomes the colour at alpha 128.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    return tinted;
}

bool alignCenterParentWindow(const QWidget* parent, QWidget* child) {
    if (parent == nullptr || child == nullptr) return false;
    // Frame geometry includes the window decoration, so the whole windows are centred on each
    // other, title bars included.
    const Rect placed = alignCenter(toRect(parent->frameGeometry()), toRect(child->frameGeometry()));
    child->move(qRound(placed.x), qRound(placed.y));
    return true;
}

void alignNextToWindow(QWidget& window, const QWidget* other) {
    if (other == nullptr) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the width passed on is 0.
    const double screenWidth = screen != nullptr ? screen->availableGeometry().width() : 0;
    const Rect placed = alignNextTo(toRect(other->frameGeometry()), toRect(window.frameGeometry()), screenWidth);
    window.move(qRound(placed.x), qRound(placed.y));
}

void translateSubviews(QWidget& root, const std::function<QString(const QString&)>& translate) {
    for (QWidget* child : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Skipping before the recursive call leaves the whole subtree of a skipped widget
        // untranslated.
        if (skipsTranslation(*child)) continue;
        translateWidget(*child, translate);
        translateSubviews(*child, translate);
    }
}

}  // namespace noxa::ui
