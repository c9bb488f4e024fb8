/*
 * Draws a small connection-strength widget from the look held in ConnectionIndicatorState: growing
 * bars, a red cross and a corner dot. Each setter and each enter or leave event passes the state
 * the delegate's current hovering answer. The widget repaints only when that state call returns
 * true. paintEvent then reads the look, and a completed left click inside the widget goes to the
 * delegate.
 */
#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

using noxa::ui::toQColor;

}  // namespace

NoxaConnectionIndicatorView::NoxaConnectionIndicatorView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

// Grey and any value outside the listed cases reach the fallback after the switch, so every input
// yields a colour.
QColor NoxaConnectionIndicatorView::colorForConnection(ConnectionIndicatorState::BarColor color) {
    using Bar = ConnectionIndicatorState::BarColor;
    switch (color) {
        case Bar::Red:
            return toQColor(NoxaColor::connectionIndicatorRedColor());
        case Bar::Orange:
            return toQColor(NoxaColor::connectionIndicatorOrangeColor());
        case Bar::Yellow:
            return toQColor(NoxaColor::connectionIndicatorYellowColor());
        case Bar::Green:
            return toQColor(NoxaColor::connectionIndicatorGreenColor());
        case Bar::Hovered:
            return toQColor(NoxaColor::applicationTabIconHoveredColor());
        case Bar::Grey:
            break;
    }
    return toQColor(NoxaColor::connectionIndicatorGreyColor());
}

// The delegate is asked afresh on every call, so its answer may change between events; with no
// delegate, hovering is off.
bool NoxaConnectionIndicatorView::hoveringEnabled() {
    return delegate_ != nullptr && delegate_->connectionIndicatorViewHoveringEnabled(*this);
}

void NoxaConnectionIndicatorView::setConnectionValue(int32_t value) {
    // The value is clamped before the unsigned cast so a negative input cannot wrap: -3 becomes 0
    // and 9 becomes 4.
    if (state_.setConnectionValue(static_cast<uint64_t>(std::clamp(value, 0, 4)), hoveringEnabled())) update();
}

void NoxaConnectionIndicatorView::setIsP2PConnection(bool p2p) {
    if (state_.setIsP2PConnection(p2p, hoveringEnabled())) update();
}

void NoxaConnectionIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& look = state_.look();
    const double barWidth = 3;
    const double gap = 2;
    const double bottom = height() - 4;
    for (size_t i = 0; i < look.bars.size(); ++i) {
        // Bar i is 4 + 3i tall and starts at x 4 + 5i. Bar 0 is 4 px tall at x 4, and bar 3 is 13
        // px tall from x 19 to 22.
        const double barHeight = 4 + 3 * double(i);
        const QRectF bar(4 + double(i) * (barWidth + gap), bottom - barHeight, barWidth, barHeight);
        painter.fillRect(bar, colorForConnection(look.bars[i]));
    }
    if (look.noConnectionImage) {
        // The no-connection mark: a cross over the bars.
        painter.setPen(QPen(toQColor(NoxaColor::connectionIndicatorRedColor()), 1.5));
        painter.drawLine(QPointF(4, 4), QPointF(21, bottom));
        painter.drawLine(QPointF(21, 4), QPointF(4, bottom));
    }
    if (look.p2pImage) {
        // The dot takes the first bar's colour, so it changes along with the bars; at the hinted
        // 28 px width it sits at x 24, y 5.
        painter.setBrush(colorForConnection(look.bars[0]));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(width() - 4, 5), 2.5, 2.5);
    }
}

void NoxaConnectionIndicatorView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Releasing outside the widget after pressing inside is not a click; the base handler runs
    // first either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && delegate_) {
        delegate_->connectionIndicatorViewDidDetectClick(*this);
    }
}

void NoxaConnectionIndicatorView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (state_.mouseEntered(hoveringEnabled())) update();
}

void NoxaConnectionIndicatorView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (state_.mouseExited(hoveringEnabled())) update();
}

}  // namespace viewer
