/*
 * Draws the toggle button: the base draws the frame, the title sits at the left and the state's
 * arrow at the right. The size hint reserves three margins plus the arrow beside the text. For
 * example, 60 pixels of text give 18 + 60 + 14 = 92 pixels of width, and the height is at least 24
 * or the font height plus 8.
 */
#include "console/widgets/NoxaToggleButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "console/widgets/NoxaToggleButtonLooks.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

constexpr int kToggleMargin = 6;

}  // namespace

NoxaToggleButton::NoxaToggleButton(const QString& title, QWidget* parent) : NoxaBaseButton(parent) {
    setText(title);
    // Being checkable makes each click flip on and off, which picks the arrow image.
    setCheckable(true);
    setSupportHoverState(true);
    setImageNames(toggleButtonImageNames());
    setColors(toggleButtonColors());
}

QSize NoxaToggleButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    return {kToggleMargin * 3 + metrics.horizontalAdvance(text()) + int(kToggleArrowSide),
            std::max(24, metrics.height() + 8)};
}

void NoxaToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
    // The right inset is 12 + 14 = 26 pixels, so the text never runs under the arrow.
    const QRect titleArea = rect().adjusted(kToggleMargin, 0, -(2 * kToggleMargin + int(kToggleArrowSide)), 0);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft, text());
    const ButtonLook& look = currentLook();
    // The arrow is drawn only when the look names an image and its colour resolves.
    if (look.iconName) {
        if (const auto color = lookColor(look.iconColor)) {
            // The arrow sits 6 pixels from the right edge and is centred vertically.
            const QRectF arrow(width() - kToggleMargin - kToggleArrowSide, (height() - kToggleArrowSide) / 2,
                               kToggleArrowSide, kToggleArrowSide);
            noxa::ui::paintIcon(painter, arrow, *look.iconName, kToggleArrowSide, *color);
        }
    }
}

}  // namespace console
