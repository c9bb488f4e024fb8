/*
 * Draws the bar's small white images and keeps the top bar's buttons in step with their menu item
 * models. yelmMainMenuImage paints three shapes itself and asks the icon theme for any other name,
 * centring the icon in a 20 by 20 image. YelmMainMenuButton takes its tooltip, enabled and hidden
 * state from its model whenever updateState runs; setModel and setConnected call it only on a real
 * change, and overflow hides the button on top of the model's own hiding. The tab subclass
 * replaces updateState with title, accessory arrow and an allowed flag from the session, and
 * paints title and arrow itself once an arrow is set.
 */
#include "viewer/sessionmenuui/YelmMainMenuButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/IconSource.h"

namespace viewer {

namespace log = noxa::log;

namespace {
// Theme icons sit in the 20-point square with a little air around them.
constexpr double kThemeIconSide = 16;
}  // namespace

QImage yelmMainMenuImage(const QString& name) {
    // Premultiplied ARGB filled transparent, so everything outside the drawn shape stays
    // see-through when the image is composited or tinted later.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (name == "btn-dropdown") {
        QPainterPath arrow;
        // A downward triangle from (5,8) to (15,8) with its tip at (10,13), centred across the
        // 20-point square.
        arrow.moveTo(5, 8);
        arrow.lineTo(15, 8);
        arrow.lineTo(10, 13);
        arrow.closeSubpath();
        painter.drawPath(arrow);
    } else if (name == "btn-recording") {
        // The recording dot keeps its own red fill instead of the white brush.
        painter.setBrush(QColor(0xe0, 0x30, 0x30));
        painter.drawEllipse(QPointF(10, 10), 6, 6);
    } else if (name == "btn-recording-not") {
        // Not recording: a white ring 2 points wide around the same circle of radius 6, with no
        // fill.
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(10, 10), 6, 6);
    } else {
        // The desktop's icon theme draws every other tool.
        const QImage icon = noxa::ui::iconImage(name.toStdString(), kThemeIconSide, Qt::white);
        // A null theme image leaves the result fully transparent; only a warning is logged.
        if (icon.isNull()) {
            log::warning("yelmMainMenuImage - no icon for {}", name.toStdString());
        } else {
            // With a side of 16 the inset is (20 - 16) / 2 = 2, so the icon sits 2 points in from
            // every edge.
            const double inset = (20 - kThemeIconSide) / 2.0;
            painter.drawImage(QRectF(inset, inset, kThemeIconSide, kThemeIconSide), icon);
        }
    }
    return image;
}

YelmMainMenuButton::YelmMainMenuButton(LanguageLookup lookup, QWidget* parent)
    : NoxaButton(parent), lookup_(std::move(lookup)) {}

void YelmMainMenuButton::setModel(std::shared_ptr<YelmMenuItemModel> model) {
    if (model == model_) return;
    model_ = std::move(model);
    updateState();
}

void YelmMainMenuButton::setConnected(bool connected) {
    if (connected == connected_) return;
    connected_ = connected;
    // The model gets the flag before updateState, so the hint and enabled state read from it are
    // already current.
    if (model_) model_->setConnected(connected);
    updateState();
}

void YelmMainMenuButton::updateState() {
    // Until a model is set nothing is shown; setConnected still stores the flag meanwhile.
    if (!model_) return;
    setToolTip(QString::fromStdString(YelmMenuItemModel::localizedHintForModel(*model_, lookup_)));
    setEnabled(model_->isEnabled());
    setHidden(model_->isHidden() || overflowed_);
}

void YelmMainMenuButton::setOverflowed(bool overflowed) {
    if (overflowed == overflowed_) return;
    overflowed_ = overflowed;
    // Same hiding rule as updateState, recomputed without touching tooltip or enabled state; with
    // no model only overflow decides.
    setHidden(overflowed_ || (model_ && model_->isHidden()));
}

YelmMainMenuTabButton::YelmMainMenuTabButton(LanguageLookup lookup, const QString& identifier, QWidget* parent)
    : YelmMainMenuButton(std::move(lookup), parent), identifier_(identifier) {
    setObjectName(identifier);
    setFlat(true);
}

void YelmMainMenuTabButton::setAccessoryImage(const QImage& image) {
    accessoryImage_ = image;
    updateState();
}

void YelmMainMenuTabButton::updateState() {
    if (!model()) return;
    // Until setAllowed is called the model's enabled state decides; afterwards the allowed flag
    // replaces it, and a disconnected tab is disabled either way. The base updateState is not
    // called, so the model never hides a tab and no tooltip is set.
    setEnabled(allowed_.value_or(model()->isEnabled()) && isConnected());
    setTitle(QString::fromStdString(YelmMenuItemModel::localizedTitleForModel(*model(), lookup())),
             kButtonStateNormal);
    if (!accessoryImage_.isNull()) {
        setImage(accessoryImage_, kButtonStateNormal);
        applyImageBasedSettings();
    }
    applyBarButtonSettings();
}

void YelmMainMenuTabButton::setAllowed(bool allowed) {
    allowed_ = allowed;
    updateState();
}

void YelmMainMenuTabButton::mouseReleaseEvent(QMouseEvent* event) {
    // Kept before the base class reports the click, so that the click's
    // handler knows which part of the tab was hit.
    lastClickPosition_ = event->position();
    YelmMainMenuButton::mouseReleaseEvent(event);
}

void YelmMainMenuTabButton::paintEvent(QPaintEvent* event) {
    if (accessoryImage_.isNull()) {
        YelmMainMenuButton::paintEvent(event);
        return;
    }
    // Title at its margin, the arrow `imageMargin` to its right.
    QPainter painter(this);
    // The background is filled only for states that define a colour.
    if (const auto background = backgroundColorForState(buttonState())) painter.fillRect(rect(), *background);
    painter.setPen(colorForState(buttonState()));
    painter.setFont(font());
    const QRectF titleRect(titleMargin, 0, titleWidth, height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, titleForState(buttonState()));
    // Falls back to the accessory image when the current state has no image of its own.
    const QImage arrow = imageForState(buttonState()).isNull() ? accessoryImage_ : imageForState(buttonState());
    const double x = titleMargin + titleWidth + imageMargin;
    // The arrow is at most as tall as the button and keeps its aspect ratio; max(1, ...) avoids
    // dividing by zero. Example: a 20 by 20 arrow in a 30-high tab gives side 20, width 20, top 5.
    const double side = std::min<double>(arrow.height(), height());
    painter.drawImage(QRectF(x, (height() - side) / 2, side * arrow.width() / std::max(1, arrow.height()), side),
                      arrow);
}

}  // namespace viewer
