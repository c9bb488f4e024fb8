/*
 * Draws a fixed-width tab button with an image on the left and, beside it, a title over a smaller
 * subtitle. The title, image and selection state come from the base class. The subtitle and border
 * colour are set here. Each setter stores its value and calls updateSubviews, which refreshes the
 * labels, text colour and image and then schedules a repaint. paintEvent fills the background and
 * draws the border, thicker when selected.
 */
#include "console/devicesui/NoxaViewerTabButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace console {

NoxaViewerTabButton::NoxaViewerTabButton(QWidget* parent)
    : NoxaTabButtonBase(parent), imageView_(new QLabel(this)), titleView_(new QLabel(this)),
      subtitleView_(new QLabel(this)) {
    setFixedWidth(kWidth);
    // The height leaves 16 pixels beyond the image side, room for the grid's 4-pixel top and
    // bottom margins.
    setMinimumHeight(kImageSide + 16);
    imageView_->setFixedSize(kImageSide, kImageSide);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 0, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    // The image spans both rows. The title sits at the bottom of row 0 and the subtitle at the top
    // of row 1, so the pair meets at the middle.
    grid->addWidget(imageView_, 0, 0, 2, 1, Qt::AlignVCenter);
    grid->addWidget(titleView_, 0, 1, Qt::AlignBottom);
    grid->addWidget(subtitleView_, 1, 1, Qt::AlignTop);
    // Column 1 stretches, so the text takes all width left after the image.
    grid->setColumnStretch(1, 1);
    QFont small = subtitleView_->font();
    // The subtitle is 85% of the label's font size, e.g. 12 pt becomes 10.2 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    subtitleView_->setFont(small);
    updateSubviews();
}

void NoxaViewerTabButton::setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    updateSubviews();
}

void NoxaViewerTabButton::setBorderColor(const QColor& color) {
    borderColor_ = color;
    updateSubviews();
}

void NoxaViewerTabButton::updateSubviews() {
    titleView_->setText(title());
    subtitleView_->setText(subtitle_);
    // Without a title the subtitle is hidden too.
    const bool hasTitle = !title().isEmpty();
    titleView_->setVisible(hasTitle);
    subtitleView_->setVisible(hasTitle);
    // The bar gives its buttons a clear selection colour; the text then
    // keeps the window's.
    QColor text = selected() ? selectedColor() : normalColor();
    // An invalid or fully transparent colour falls back to the window text colour.
    if (!text.isValid() || text.alpha() == 0) text = palette().windowText().color();
    {
        // HexArgb keeps the alpha channel in the style sheet colour.
        const QString style = QStringLiteral("color: %1;").arg(text.name(QColor::HexArgb));
        titleView_->setStyleSheet(style);
        subtitleView_->setStyleSheet(style);
    }
    // A null image hides the image view. Otherwise the image is scaled to fit a square kImageSide
    // on each side, keeping its aspect ratio.
    imageView_->setVisible(!image().isNull());
    if (!image().isNull()) {
        imageView_->setPixmap(QPixmap::fromImage(image().scaled(kImageSide, kImageSide, Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation)));
    }
    update();
}

void NoxaViewerTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid fill colour leaves the background unpainted.
    const QColor fill = selected() ? selectedBackgroundColor() : backgroundColor();
    if (fill.isValid()) painter.fillRect(rect(), fill);
    const int width = selected() ? 2 : 1;
    // An unset border colour falls back to the palette's mid colour.
    painter.setPen(QPen(borderColor_.isValid() ? borderColor_ : palette().mid().color(), width));
    painter.setBrush(Qt::NoBrush);
    // The pen stroke is centred on the rectangle's edge, so the rectangle is inset by half the pen
    // width to keep the border inside the widget; a 2-pixel pen insets it by 1 on each side.
    painter.drawRect(QRectF(rect()).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
}

}  // namespace console
