#include "viewer/widgets/ElidingLabel.h"

#include <QFontMetrics>

namespace viewer {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text) {
    fullText_ = text;
    elide();
    updateGeometry();
}

int ElidingLabel::sideRoom() const {
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

QSize ElidingLabel::sizeHint() const {
    // One pixel more than the advance: the last glyph may reach past it.
    return {fontMetrics().horizontalAdvance(fullText_) + 1 + sideRoom(), QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(kEllipsis) + 1 + sideRoom(), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::elide() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, room);
    // Even the ellipsis alone does not fit: it is shown all the same, as
    // the mark of a cut text.
    setText(shown.isEmpty() && !fullText_.isEmpty() ? kEllipsis : shown);
}

}  // namespace viewer
