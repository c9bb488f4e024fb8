#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <functional>

#include "noxautils/ui/BezierPath.h"
#include "noxautils/ui/Color.h"

class QPainter;
class QRectF;
class QWidget;

// The toolkit side of the shared user-interface helpers: conversions to Qt
// types and the operations that need a widget or a painter. Main thread
// only, like all widget work.
namespace noxa::ui {

QColor toQColor(const Color& color);
// Any Qt colour, converted to RGB first.
Color fromQColor(const QColor& color);

// The path as a painter path (closed at the end when it has no close).
QPainterPath toPainterPath(const BezierPath& path);

// Draws a one-line text in a table cell with the painter's font: centred
// vertically, and scaled down when it is wider than the frame less 10
// points. `horizontal` places it within the frame's width.
void drawText(QPainter& painter, const QString& text, const QRectF& frame, Qt::Alignment horizontal = Qt::AlignLeft);

// A copy of the image painted over with the colour where the image is not
// transparent; every pixel keeps its transparency.
QImage imageTintedWithColor(const QImage& image, const QColor& color);

// Moves `child` so that its frame is centred on `parent`'s. False, and
// nothing moved, when either is missing.
bool alignCenterParentWindow(const QWidget* parent, QWidget* child);

// Places `window` beside `other` on the primary screen (see
// `alignNextTo`); nothing when `other` is missing.
void alignNextToWindow(QWidget& window, const QWidget* other);

// Puts every text of the widgets below `root` through `translate`, so that
// windows can be written with language keys: button and group titles,
// label and field texts and placeholders that are not empty, and every
// column title of a table (also an empty one). Image labels and widgets
// carrying the property "Noxa_ignoreBatchTranslation" are skipped with
// everything below them.
void translateSubviews(QWidget& root, const std::function<QString(const QString&)>& translate);

}  // namespace noxa::ui
