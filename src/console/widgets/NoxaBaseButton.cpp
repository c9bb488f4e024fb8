/*
 * Drives a kit button's look from its state machine. Input events and setters feed
 * ControlStateMachine, and whenever it reports true, stateChanged syncs Qt's mouse and focus
 * attributes and calls applyLook. applyLook re-reads the appearance, asks buttonLook for the look
 * of the shown state, underline setting, image names and check value, then requests relayout and
 * repaint. The paint helpers only read the stored look_. Palette, enabled and check-state changes
 * also rerun applyLook so the look follows them.
 */
#include "console/widgets/NoxaBaseButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "console/widgets/KitAppearance.h"

namespace console {

NoxaBaseButton::NoxaBaseButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::TabFocus);
    // Read here so lookColor resolves names even before the first applyLook.
    appearance_ = appearanceOf(*this);
}

void NoxaBaseButton::setCurrentState(NoxaControlState state) {
    // stateChanged, and with it the relayout, runs only when the machine reports true.
    if (machine_.setCurrentState(state)) stateChanged();
}

void NoxaBaseButton::setControlEnabled(bool enabled) {
    if (machine_.setEnabled(enabled)) stateChanged();
}

void NoxaBaseButton::setUnderlinedOnHover(bool underlined) {
    if (underlined == underlinedOnHover_) return;
    underlinedOnHover_ = underlined;
    applyLook();
}

void NoxaBaseButton::setColors(ControlColorTable colors) {
    colors_ = std::move(colors);
    applyLook();
}

void NoxaBaseButton::setImageNames(ImageNameTable names) {
    imageNames_ = std::move(names);
    applyLook();
}

std::optional<QColor> NoxaBaseButton::lookColor(const std::optional<KitColor>& color) const {
    return kitColor(color, appearance_);
}

void NoxaBaseButton::stateChanged() {
    const bool enabled = machine_.isEnabled();
    // Disabled in our own state only: no focus, and clicks pass through.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    // Changing the focus policy does not take focus from a widget that already has it, so focus is
    // cleared explicitly.
    if (!enabled && hasFocus()) clearFocus();
    applyLook();
}

void NoxaBaseButton::applyLook() {
    // Read again on every pass so a switch between light and dark palettes resolves catalogue
    // names anew.
    appearance_ = appearanceOf(*this);
    if (auto look = buttonLook(colors_, shownState(), underlinedOnHover_, imageNames_, checkValue())) {
        look_ = std::move(*look);
    }
    updateGeometry();
    update();
}

NoxaControlState NoxaBaseButton::shownState() const {
    return isEnabled() ? machine_.currentState() : NoxaControlState::disabled;
}

void NoxaBaseButton::paintFrame(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts a 1-point antialiased border on whole pixels instead of smearing
    // it across two.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    if (const auto background = lookColor(look_.background)) painter.fillPath(path, *background);
    const auto border = lookColor(look_.border);
    // A border is drawn only with a positive width and a colour that resolves.
    if (look_.borderWidth > 0 && border) {
        painter.setPen(QPen(*border, look_.borderWidth));
        painter.drawPath(path);
    }
}

QColor NoxaBaseButton::titleColor() const {
    return lookColor(look_.text).value_or(palette().color(QPalette::ButtonText));
}

QFont NoxaBaseButton::titleFont() const {
    QFont titleFont = font();
    titleFont.setUnderline(look_.underlined);
    return titleFont;
}

void NoxaBaseButton::enterEvent(QEnterEvent* event) {
    if (machine_.pointerEntered()) stateChanged();
    QAbstractButton::enterEvent(event);
}

void NoxaBaseButton::leaveEvent(QEvent* event) {
    if (machine_.pointerLeft()) stateChanged();
    QAbstractButton::leaveEvent(event);
}

void NoxaBaseButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && machine_.mouseDown()) stateChanged();
    QAbstractButton::mousePressEvent(event);
}

void NoxaBaseButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    // The click's action may close the window that holds the button.
    QPointer<NoxaBaseButton> alive(this);
    QAbstractButton::mouseReleaseEvent(event);
    // The alive check comes first so a button deleted by its own click is never touched. Only the
    // left button ends click tracking, matching the press.
    if (alive && left && machine_.clickTrackingEnded()) stateChanged();
}

void NoxaBaseButton::changeEvent(QEvent* event) {
    // The base runs first; on EnabledChange, isEnabled already holds the new value when shownState
    // reads it inside applyLook.
    QAbstractButton::changeEvent(event);
    // Qt's enabled flag changes with the button's own call or its parent's.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::EnabledChange) {
        applyLook();
    }
}

void NoxaBaseButton::checkStateSet() {
    // The base runs first so checkValue sees the new checked flag when the look is rebuilt.
    QAbstractButton::checkStateSet();
    applyLook();
}

void NoxaBaseButton::nextCheckState() {
    QAbstractButton::nextCheckState();
    applyLook();
}

}  // namespace console
