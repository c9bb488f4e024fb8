#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

QColor qColor(const noxa::ui::Color& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

// The colour of a number of bars: grey, red, orange, yellow, green.
QColor barsColor(int32_t bars) {
    switch (bars) {
        case 1:
            return qColor(NoxaColor::connectionIndicatorRedColor());
        case 2:
            return qColor(NoxaColor::connectionIndicatorOrangeColor());
        case 3:
            return qColor(NoxaColor::connectionIndicatorYellowColor());
        case 4:
            return qColor(NoxaColor::connectionIndicatorGreenColor());
        default:
            return qColor(NoxaColor::connectionIndicatorGreyColor());
    }
}

}  // namespace

NoxaConnectionIndicatorView::NoxaConnectionIndicatorView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void NoxaConnectionIndicatorView::setConnectionValue(int32_t value) {
    value = std::clamp(value, 0, 4);
    if (value == value_) return;
    value_ = value;
    update();
}

void NoxaConnectionIndicatorView::setIsP2PConnection(bool p2p) {
    if (p2p == p2p_) return;
    p2p_ = p2p;
    update();
}

void NoxaConnectionIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor lit = barsColor(value_);
    const QColor unlit = barsColor(0);
    const double barWidth = 3;
    const double gap = 2;
    const double bottom = height() - 4;
    for (int i = 0; i < 4; ++i) {
        const double barHeight = 4 + 3 * i;
        const QRectF bar(4 + i * (barWidth + gap), bottom - barHeight, barWidth, barHeight);
        painter.fillRect(bar, i < value_ ? lit : unlit);
    }
    if (value_ == 0) {
        // The no-connection mark: a cross over the bars.
        painter.setPen(QPen(qColor(NoxaColor::connectionIndicatorRedColor()), 1.5));
        painter.drawLine(QPointF(4, 4), QPointF(21, bottom));
        painter.drawLine(QPointF(21, 4), QPointF(4, bottom));
    } else if (p2p_) {
        painter.setBrush(lit);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(width() - 4, 5), 2.5, 2.5);
    }
    if (hovered_) {
        painter.setPen(QPen(unlit, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

void NoxaConnectionIndicatorView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && delegate_) {
        delegate_->connectionIndicatorViewDidDetectClick(*this);
    }
}

void NoxaConnectionIndicatorView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (delegate_ && !delegate_->connectionIndicatorViewHoveringEnabled(*this)) return;
    hovered_ = true;
    update();
}

void NoxaConnectionIndicatorView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!hovered_) return;
    hovered_ = false;
    update();
}

}  // namespace viewer
