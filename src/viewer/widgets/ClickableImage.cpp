/*
 * Small widgets of the viewer. ClickableImage is a label that swaps named images for the enabled,
 * disabled and hovered states, runs a click action on release and can pass dropped files on.
 * OverBlueButton and NoxaColoredButton are flat buttons that paint their own background and title.
 * YelmCheckButton is a push button measured and drawn as a check box. NoxaImageView paints its
 * picture through a transform about its centre, and DropImage shows the link cursor for image
 * drags but takes no drop. ClickableImage and DropImage answer drag entry through the same helper.
 */
#include "viewer/widgets/ClickableImage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/widgets/DropSupport.h"

namespace viewer {

namespace {

// Turns a hex colour value into a QColor through the shared UI helpers.
QColor hexColor(uint32_t value) { return noxa::ui::toQColor(noxa::ui::colorWithHex(value)); }

void answerImageDrag(QDragEnterEvent* event) {
    // Only drags that imageDragOperation rates as a link are accepted, with the link action; the
    // rest are ignored, so no drop follows.
    if (imageDragOperation(dragOfferOf(*event)) == DragOperation::Link) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace

ClickableImage::ClickableImage(QWidget* parent, ImageLookup lookup)
    : QLabel(parent), lookup_(lookup ? std::move(lookup) : [](const QString& name) { return QPixmap(name); }) {
    setMouseTracking(true);
}

void ClickableImage::showImageNamed(const QString& name) {
    const std::string usable = clickableImageName(name.toStdString());
    // A name that clickableImageName rejects leaves the shown picture and shownImageName_ as they
    // were; the lookup gets the name as given.
    if (usable.empty()) return;
    shownImageName_ = name;
    setPixmap(lookup_(name));
}

void ClickableImage::SetOnDraggFilesBlock(std::function<void(const QStringList&)> block) {
    draggedFilesAction_ = std::move(block);
    // Setting an action turns drop acceptance on, and it stays on.
    setAcceptDrops(true);
}

void ClickableImage::setEnabled(bool enabled) {
    QLabel::setEnabled(enabled);
    // The base call comes first, so the enter and leave handlers see the new enabled state.
    showImageNamed(enabled ? EnableImageName_ : DisableImageName_);
}

void ClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The base handler runs first; the action fires on the release of any mouse button, but only
    // while enabled.
    if (clickAction_ && isEnabled()) clickAction_();
}

void ClickableImage::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (isEnabled()) showImageNamed(HoverImageName_);
}

void ClickableImage::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    // A disabled image stays put when the pointer leaves.
    if (isEnabled()) showImageNamed(EnableImageName_);
}

void ClickableImage::dragEnterEvent(QDragEnterEvent* event) { answerImageDrag(event); }

void ClickableImage::dropEvent(QDropEvent* event) {
    // A drop without URLs, or with no action set, is refused.
    if (!event->mimeData()->hasUrls() || !draggedFilesAction_) {
        event->ignore();
        return;
    }
    event->accept();
    draggedFilesAction_(droppedFilePaths(*event->mimeData()));
}

OverBlueButton::OverBlueButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // Sets the first background before the button is ever shown.
    Draw(false);
}

void OverBlueButton::Draw(bool hovered) {
    background_ = hexColor(overBlueBackground(isEnabled(), hovered));
    update();
}

void OverBlueButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Any enabled change resets to the unhovered colour, even with the pointer over the button.
    if (event->type() == QEvent::EnabledChange) Draw(false);
}

void OverBlueButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (isEnabled()) Draw(true);
}

void OverBlueButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (isEnabled()) Draw(false);
}

// Everything is painted here: background and a white centred title, with no frame or focus mark.
void OverBlueButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

NoxaColoredButton::NoxaColoredButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

void NoxaColoredButton::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void NoxaColoredButton::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void NoxaColoredButton::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void NoxaColoredButton::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void NoxaColoredButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on whole pixels inside the widget, so its
    // edges are not clipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    // An invalid colour means unset: no fill, no border and, for the title, black.
    if (backgroundColor_.isValid()) painter.fillPath(outline, backgroundColor_);
    if (borderColor_.isValid()) painter.strokePath(outline, QPen(borderColor_, 1));
    painter.setPen(textColor_.isValid() ? textColor_ : QColor(Qt::black));
    painter.setFont(font());
    // The title uses the whole button, centred and scaled down to fit.
    noxa::ui::drawText(painter, text(), QRectF(rect()), Qt::AlignHCenter);
}

YelmCheckButton::YelmCheckButton(QWidget* parent) : QPushButton(parent) { setCheckable(true); }

void YelmCheckButton::setChecked(bool checked) {
    checked_ = checked;
    // The flag is kept in checked_ as well as on the push button.
    QPushButton::setChecked(checked);
}

namespace {

QStyleOptionButton checkBoxOption(const YelmCheckButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.state |= button.QPushButton::isChecked() ? QStyle::State_On : QStyle::State_Off;
    // Sunken while pressed, as a check box looks under the mouse.
    if (button.isDown()) option.state |= QStyle::State_Sunken;
    return option;
}

}  // namespace

QSize YelmCheckButton::sizeHint() const {
    QStyleOptionButton option = checkBoxOption(*this);
    // As a check box measures itself: the style adds the box and the gap
    // to the title.
    const QSize contents = fontMetrics().size(Qt::TextShowMnemonic, text());
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, contents, this);
}

void YelmCheckButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // The style draws the box and title, so the button looks like the platform's check box.
    painter.drawControl(QStyle::CE_CheckBox, checkBoxOption(*this));
}

void NoxaImageView::setLayerTransform(const QTransform& transform) {
    transform_ = transform;
    update();
}

void NoxaImageView::paintEvent(QPaintEvent* event) {
    // With no transform the label paints itself as usual, alignment and text included.
    if (transform_.isIdentity()) {
        QLabel::paintEvent(event);
        return;
    }
    // The picture turns around its centre, as with a centred anchor point.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // Moving to the centre, applying the transform and moving back keeps the centre fixed; a
    // 90-degree turn spins the picture in place.
    painter.translate(centre);
    painter.setTransform(transform_, true);
    painter.translate(-centre);
    const QPixmap picture = pixmap();
    // The pixmap is stretched over the whole widget, and any label text is not drawn.
    if (!picture.isNull()) painter.drawPixmap(rect(), picture);
}

DropImage::DropImage(QWidget* parent) : QLabel(parent) { setAcceptDrops(true); }

void DropImage::dragEnterEvent(QDragEnterEvent* event) { answerImageDrag(event); }

// Drops are always refused, even after an accepted drag entry: the widget only shows the link
// cursor.
void DropImage::dropEvent(QDropEvent* event) { event->ignore(); }

}  // namespace viewer
