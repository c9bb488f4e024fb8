/*
 * Builds the reconnection overlay: a spinner widget and a controller widget that lays out the
 * state image, the spinner, a wrapped text line and two buttons in a centred column. The spinner
 * paints its ring into a pixmap once, in its constructor, and turns it with a looping animation
 * that it makes on its first show and restarts on later shows when it is not running. `setReason`
 * fills the widgets from a `ReconnectOverlay` and `updateTimingLabel` swaps in countdown text. The
 * button clicks reach the delegate through a weak pointer.
 */
#include "viewer/app/sessionwindow/NoxaReconnectViewController.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "viewer/widgets/NoxaButton.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace viewer {

namespace {

constexpr int kSpinnerSize = 32;
// The length of one loop of the animation, so one full turn takes 1000 ms.
constexpr int kTurnMilliseconds = 1000;

using noxa::ui::toQString;
using noxa::ui::NoxaFontsResourcesLoader;

}  // namespace

NoxaReconnectSpinner::NoxaReconnectSpinner(QWidget* parent) : NoxaImageView(parent) {
    setFixedSize(kSpinnerSize, kSpinnerSize);
    // The picture is an open ring; the view turns it around its centre.
    QPixmap ring(kSpinnerSize, kSpinnerSize);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's colour is read from the palette once, here, when the pixmap is painted; the pen
    // is 3 px wide.
    QPen pen(palette().color(QPalette::WindowText), 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // For 32 px the radius is 16 - 3 = 13, so the arc's box runs from 3 to 29 and the 3 px pen
    // stays inside the pixmap.
    const double radius = kSpinnerSize / 2.0 - 3;
    // Qt counts arc angles in sixteenths of a degree: 270 * 16 = 4320 draws three quarters of a
    // circle from three o'clock, leaving a 90 degree gap.
    painter.drawArc(QRectF(kSpinnerSize / 2.0 - radius, kSpinnerSize / 2.0 - radius, 2 * radius, 2 * radius), 0,
                    270 * 16);
    // The painter is ended before the pixmap is handed to the view, so the drawing is finished.
    painter.end();
    setPixmap(ring);
}

bool NoxaReconnectSpinner::isTurning() const {
    // False before the first show, because the animation is only made then.
    return rotation_ != nullptr && rotation_->state() == QAbstractAnimation::Running;
}

void NoxaReconnectSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startRotationAnimation();
}

void NoxaReconnectSpinner::startRotationAnimation() {
    // One animation, started once the spinner is on screen: hiding it is
    // what stops it from being seen.
    if (isTurning()) return;
    // Made lazily and parented to the spinner, so Qt deletes it with the widget.
    if (rotation_ == nullptr) {
        rotation_ = new QVariantAnimation(this);
        rotation_->setStartValue(0.0);
        rotation_->setEndValue(-360.0);
        rotation_->setDuration(kTurnMilliseconds);
        // A loop count of -1 repeats until stopped.
        rotation_->setLoopCount(-1);
        connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // The value runs from 0 down to -360 in each loop, so `angle_` is never positive.
            angle_ = value.toDouble();
            // The animation counts down from 0 to -360: turned on screen,
            // that is clockwise.
            setLayerTransform(QTransform().rotate(-angle_));
        });
    }
    rotation_->start();
}

NoxaReconnectViewController::NoxaReconnectViewController(std::weak_ptr<ViewerController> delegate, QWidget* parent)
    : NoxaViewController(parent),
      delegate_(std::move(delegate)),
      connectionImageView_(new QLabel(this)),
      iconImageView_(new NoxaReconnectSpinner(this)),
      informativeTextField_(new QLabel(this)),
      closeSessionButton_(new NoxaButton(this)),
      cancelButton_(new NoxaButton(this)) {
    setObjectName("NoxaReconnectViewController");
    connectionImageView_->setAlignment(Qt::AlignCenter);
    informativeTextField_->setAlignment(Qt::AlignCenter);
    informativeTextField_->setWordWrap(true);
    // The spinner stays hidden until a reason asks for it.
    iconImageView_->hide();
    cancelButton_->hide();
    for (NoxaButton* button : {closeSessionButton_, cancelButton_}) button->applyTextBasedSettings();
    // The lambdas capture `this`; the buttons are children of this widget, so they go with it.
    closeSessionButton_->addTarget([this] { didClickCloseButton(); });
    cancelButton_->addTarget([this] { didClickCancelButton(); });

    // Stretches on both sides centre the buttons; the vertical stretches below centre the whole
    // column.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeSessionButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(connectionImageView_);
    // The spinner has a fixed size, so it is centred rather than stretched to the width.
    layout->addWidget(iconImageView_, 0, Qt::AlignHCenter);
    layout->addWidget(informativeTextField_);
    layout->addLayout(buttons);
    layout->addStretch();
}

void NoxaReconnectViewController::setReason(const ViewerController::ReconnectOverlay& overlay) {
    informativeTextField_->setText(toQString(overlay.text));
    // Only set fields change anything: with no image name, both the earlier picture and the
    // earlier name stay.
    if (overlay.imageName) {
        connectionImageName_ = *overlay.imageName;
        // The picture is read from `images/<name>.png` under the resources folder. When that file
        // cannot be read, the pixmap is null and the label shows nothing, while the name is still
        // kept.
        const auto file = NoxaFontsResourcesLoader::resourcesFolder() / "images" / (connectionImageName_ + ".png");
        connectionImageView_->setPixmap(QPixmap(QString::fromStdString(file.string())));
    }
    // With no value, the spinner keeps its current visibility.
    if (overlay.spinnerVisible) iconImageView_->setVisible(*overlay.spinnerVisible);
    closeSessionButton_->setTitle(toQString(overlay.buttonTitle));
    // No reason offers the second button.
    cancelButton_->hide();
}

void NoxaReconnectViewController::updateTimingLabel(const std::string& text) {
    // Overwrites the reason's text; the next `setReason` overwrites it again.
    informativeTextField_->setText(toQString(text));
}

void NoxaReconnectViewController::didClickCloseButton() {
    // When the delegate is gone the click does nothing.
    if (const auto delegate = delegate_.lock()) delegate->reconnectViewControllerDidSelectClose();
}

void NoxaReconnectViewController::didClickCancelButton() {
    if (const auto delegate = delegate_.lock()) delegate->reconnectViewControllerDidSelectCancel();
}

}  // namespace viewer
