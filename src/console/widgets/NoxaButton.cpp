/*
 * Sizes and paints the kit push button. Its style flags pick a colour table through
 * noxaButtonColors, and both sizeHint and paintEvent lay out an optional icon and the title in the
 * title font. The secondary and borderless setters rebuild the table only when the style reports a
 * change; the tint setter just repaints.
 */
#include "console/widgets/NoxaButton.h"

#include <QPainter>

#include "noxautils/uiqt/UiExtensions.h"

namespace console {

namespace {

// The content's own margins, before the kit's extra width.
constexpr int kButtonHorizontalMargin = 6;
constexpr int kButtonMinimumHeight = 24;
constexpr int kButtonIconGap = 4;

}  // namespace

NoxaButton::NoxaButton(QWidget* parent) : NoxaBaseButton(parent) {
    setCornerRadius(kButtonCornerRadius);
    rebuildColors();
}

NoxaButton::NoxaButton(const QString& title, QWidget* parent) : NoxaButton(parent) { setText(title); }

void NoxaButton::setIsSecondary(bool secondary) {
    if (style_.setIsSecondary(secondary)) rebuildColors();
}

void NoxaButton::setIsBorderless(bool borderless) {
    if (style_.setIsBorderless(borderless)) rebuildColors();
}

void NoxaButton::setIsTintImage(bool tint) {
    isTintImage_ = tint;
    update();
}

void NoxaButton::rebuildColors() { setColors(noxaButtonColors(style_)); }

QSize NoxaButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    // A 50-point title without an icon gives 50 + 12 = 62, and kButtonExtraWidth is added on
    // return.
    int width = metrics.horizontalAdvance(text()) + 2 * kButtonHorizontalMargin;
    if (!icon().isNull()) width += iconSize().width() + (text().isEmpty() ? 0 : kButtonIconGap);
    // The height is the largest of 24, the text height plus 8 and the icon height plus 8.
    const int height = std::max({kButtonMinimumHeight, metrics.height() + 8, iconSize().height() + 8});
    return {width + static_cast<int>(kButtonExtraWidth), height};
}

void NoxaButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
    const QColor color = titleColor();
    const QFontMetrics metrics(titleFont());
    QImage image;
    if (!icon().isNull()) {
        // Rendered at the device pixel ratio so tinting works on full-resolution pixels.
        image = icon().pixmap(iconSize(), devicePixelRatioF()).toImage();
        if (isTintImage_) image = noxa::ui::imageTintedWithColor(image, color);
    }
    const int textWidth = metrics.horizontalAdvance(text());
    const int imageWidth = image.isNull() ? 0 : iconSize().width();
    const int gap = (imageWidth > 0 && !text().isEmpty()) ? kButtonIconGap : 0;
    // Icon, gap and title are centred as one block. In a 100-wide button, a 16-wide icon, a 4 gap
    // and a 40-wide title give x = 20.
    int x = (width() - textWidth - imageWidth - gap) / 2;
    if (!image.isNull()) {
        painter.drawImage(QRect(QPoint(x, (height() - iconSize().height()) / 2), iconSize()), image);
        x += imageWidth + gap;
    }
    painter.setFont(titleFont());
    painter.setPen(color);
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The dotted focus ring sits 2.5 points inside the frame, in the title colour.
    if (hasFocus()) {
        painter.setPen(QPen(color, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
    }
}

}  // namespace console
