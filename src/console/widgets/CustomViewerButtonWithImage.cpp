/*
 * A push button that renames its image on press and release, and an image view that swaps to a
 * hover image and reports pointer events to a delegate.
 */
#include "console/widgets/CustomViewerButtonWithImage.h"

#include <QPainter>

#include "console/widgets/HoverControlRules.h"

namespace console {

CustomViewerButtonWithImage::CustomViewerButtonWithImage(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // Names follow the HoverControlRules helpers: "play_hover" becomes "play_clicked" on press and
    // "play_hover" again on release.
    connect(this, &QAbstractButton::pressed, this, [this] {
        setImageName(QString::fromStdString(clickedImageName(imageName_.toStdString())));
    });
    connect(this, &QAbstractButton::released, this, [this] {
        setImageName(QString::fromStdString(releasedImageName(imageName_.toStdString())));
    });
}

void CustomViewerButtonWithImage::setImageName(const QString& name) {
    imageName_ = name;
    // The name is stored even without imageForName, so later presses still rewrite it.
    if (imageForName) setIcon(imageForName(name));
}

NSIMageClickableView::NSIMageClickableView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void NSIMageClickableView::setOriginalImage(const QImage& image) {
    originalImage_ = image;
    // The shown image is reset even while the pointer is inside, until the next enter.
    shown_ = image;
    update();
}

void NSIMageClickableView::paintEvent(QPaintEvent*) {
    if (shown_.isNull()) return;
    QPainter painter(this);
    // Scales to fit while keeping the aspect ratio, then centres: a 100x50 image in a 200x200 view
    // is drawn at 200x100 with y 50.
    const QSize size = shown_.size().scaled(this->size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), shown_);
}

void NSIMageClickableView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!hoverImage_.isNull()) shown_ = hoverImage_;
    update();
    if (delegate_) delegate_->mouseEntered(*this);
}

void NSIMageClickableView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!originalImage_.isNull()) shown_ = originalImage_;
    update();
    if (delegate_) delegate_->mouseExited(*this);
}

void NSIMageClickableView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (delegate_) delegate_->NSImageClick(*this);
}

}  // namespace console
