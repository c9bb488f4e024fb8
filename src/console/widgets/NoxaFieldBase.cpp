/*
 * Draws and drives the kit's line edit. A FieldStateMachine holds the state (normal, focused,
 * disabled, error), and each event that may change it (user edits, focus in and out, validation,
 * an explicit message) ends in stateChanged when the machine reports a change, which rebuilds the
 * error display and then recolours the field. The error display has two parts: a warning icon in
 * the accessory square at the right end, and a message label that slides down out of a container
 * made in the parent widget just under the field. The colour table taken at construction gives
 * text, background, border and icon colours per state, resolved against the current appearance on
 * each paint and palette change.
 */
#include "console/widgets/NoxaFieldBase.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/TextFieldGeometry.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace console {

namespace {

constexpr double kFieldCornerRadius = 3;
constexpr int kSlideMilliseconds = 200;

}  // namespace

// The frame is dropped because paintEvent draws its own rounded border. textEdited fires only for
// the user's edits, not for setText, so text set by code skips textDidChange and the delegate.
NoxaFieldBase::NoxaFieldBase(QWidget* parent) : QLineEdit(parent), colors_(textFieldColors()) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::textEdited, this, [this] { textDidChange(); });
    // editingFinished also comes on Return, when the focus stays here; the deferred editingEnded
    // tells the two apart by which widget then holds the focus.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Decided on the next turn, once the focus has settled.
        QTimer::singleShot(0, this, [this] { editingEnded(); });
    });
    // Runs once here so the palette for the initial state is in place before the first paint.
    applyLook();
}

// Only the container still showing is held here; one already sliding away was cleared from
// errorContainer_ and is deleted by its own animation's finished handler.
NoxaFieldBase::~NoxaFieldBase() {
    // The message box lives in the parent; it goes with the field.
    delete errorContainer_.data();
}

Appearance NoxaFieldBase::appearance() const { return appearanceOf(*this); }

// The machine answers whether anything changed; only then is the display rebuilt.
void NoxaFieldBase::setCurrentState(NoxaControlState state) {
    if (machine_.setCurrentState(state)) stateChanged();
}

// Focus is dropped before the machine is disabled, so focusOutEvent runs while the field still
// counts as enabled. Then clicks pass through to what lies beneath and Tab skips the field, while
// Qt's enabled flag stays on.
void NoxaFieldBase::setControlEnabled(bool enabled) {
    if (!enabled && hasFocus()) clearFocus();
    if (machine_.setEnabled(enabled)) stateChanged();
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

// The rule sees the text as UTF-8. Only a refusal calls stateChanged, which brings up the message
// and the error colours.
bool NoxaFieldBase::validate() {
    const bool valid = machine_.validate(validateBlock_, text().toStdString());
    if (!valid) stateChanged();
    return valid;
}

void NoxaFieldBase::showErrorMessage(const std::optional<QString>& message) {
    // An empty optional passes through as nullopt, which takes the message away; either way the
    // display is rebuilt.
    machine_.showErrorMessage(message ? std::optional<std::string>(message->toStdString()) : std::nullopt);
    stateChanged();
}

QRect NoxaFieldBase::accessoryRect() const {
    const auto square = console::accessoryRect(width(), height());
    // The geometry is in floating point; each value is rounded on its own, e.g. an x of 171.5
    // becomes 172.
    return QRect(qRound(square.x), qRound(square.y), qRound(square.width), qRound(square.height));
}

// The machine and the display are updated before the delegate hears of it, so the delegate sees
// the field's new state. A delegate already destroyed is skipped by the failed lock.
void NoxaFieldBase::textDidChange() {
    machine_.textChanged();
    stateChanged();
    if (const auto delegate = delegate_.lock()) delegate->controlTextDidChange(*this);
}

void NoxaFieldBase::editingEnded() {
    const QWidget* focused = QApplication::focusWidget();
    // Only focus moving to another widget counts as losing it. No focus widget (e.g. the window
    // deactivated) or focus still here (Return) leaves the state alone, but the delegate is told
    // in every case.
    if (focused && focused != this && machine_.focusLost()) stateChanged();
    if (const auto delegate = delegate_.lock()) delegate->controlTextDidEndEditing(*this);
}

void NoxaFieldBase::stateChanged() {
    // The error display is settled first, so the icon exists before the colours for the new state
    // are applied.
    updateErrorDisplay();
    applyLook();
}

// Whether a message exists decides if the label is built or removed; errorOn decides if the
// container and the icon show. A message may therefore exist while hidden. The subclass hook is
// called on every pass, changed or not.
void NoxaFieldBase::updateErrorDisplay() {
    const bool on = machine_.errorOn();
    const auto& message = machine_.errorMessage();
    if (message) {
        showErrorLabel(QString::fromStdString(*message));
    } else {
        removeErrorLabel();
    }
    if (errorContainer_) errorContainer_->setVisible(on);
    if (on && !errorIcon_) {
        auto* icon = new noxa::ui::NoxaIconView(this);
        icon->setIconName("status_critical");
        icon->setFontSize(kErrorIconSize);
        // The table's error colour for the current appearance, or red when it has none.
        icon->setIconColor(
            kitColor(colors_.at(NoxaControlState::error).imageColor, appearance()).value_or(QColor(Qt::red)));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        errorIcon_ = icon;
        // Placed before show so the icon first appears at the right end, not at the origin.
        layoutAccessories();
        icon->show();
    } else if (!on && errorIcon_) {
        // QPointer nulls itself on the deletion, so the next error builds a fresh icon.
        delete errorIcon_.data();
    }
    errorDisplayChanged(on);
}

void NoxaFieldBase::showErrorLabel(const QString& message) {
    // An existing label is reused. New text resizes the box to its natural size and does not slide
    // again; the same text does nothing.
    if (errorLabel_) {
        if (errorLabel_->text() != message) {
            errorLabel_->setText(message);
            const QSize natural = errorLabel_->sizeHint();
            const auto box = errorContainerSize(natural.width(), natural.height());
            errorContainer_->resize(qRound(box.width), qRound(box.height));
            errorLabel_->resize(errorContainer_->size());
        }
        return;
    }
    // The message needs room beside the field, in its parent.
    QWidget* superview = parentWidget();
    // Without a parent no message is shown, though the icon still is.
    if (!superview) return;
    auto* container = new QWidget(superview);
    auto* label = new QLabel(message, container);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, kitColor(colors_.at(NoxaControlState::error).imageColor, appearance())
                                           .value_or(QColor(Qt::red)));
    colours.setColor(QPalette::WindowText, palette().color(QPalette::Text));
    label->setPalette(colours);
    const QSize natural = label->sizeHint();
    const auto box = errorContainerSize(natural.width(), natural.height());
    const QSize size(qRound(box.width), qRound(box.height));
    // x() and y() are in the parent's coordinates, so the container sits flush under the field's
    // bottom edge.
    container->setGeometry(QRect(QPoint(x(), y() + height()), size));
    // The label starts one box height above the container's top and is clipped by it, then slides
    // down to (0, 0) over 200 ms; e.g. a 20-high box starts at (0, -20).
    label->setGeometry(QRect(QPoint(0, -size.height()), size));
    container->raise();
    container->show();
    label->show();
    // Parented to the label and deleted when stopped, so it never outlives the label it moves.
    auto* slide = new QPropertyAnimation(label, "pos", label);
    slide->setDuration(kSlideMilliseconds);
    slide->setStartValue(QPoint(0, -size.height()));
    slide->setEndValue(QPoint(0, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    errorContainer_ = container;
    errorLabel_ = label;
}

void NoxaFieldBase::removeErrorLabel() {
    if (!errorLabel_) return;
    QPointer<QWidget> container = errorContainer_;
    QLabel* label = errorLabel_.data();
    // Forgotten at once: a new message meanwhile builds a new label.
    errorLabel_.clear();
    errorContainer_.clear();
    // The slide starts wherever the label is now, even mid-slide-in; e.g. at (0, -8) with height
    // 20 it ends at (0, -28).
    auto* slide = new QPropertyAnimation(label, "pos", label);
    slide->setDuration(kSlideMilliseconds);
    slide->setStartValue(label->pos());
    slide->setEndValue(QPoint(0, label->pos().y() - label->height()));
    // The container is the connection's context and is also checked through its QPointer, so a
    // container already gone is not touched.
    connect(slide, &QPropertyAnimation::finished, container, [container] {
        if (container) container->deleteLater();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NoxaFieldBase::layoutAccessories() {
    if (errorIcon_) {
        // The icon follows the accessory square after each resize and is raised above the field's
        // other children.
        errorIcon_->setGeometry(accessoryRect());
        errorIcon_->raise();
    }
}

void NoxaFieldBase::applyLook() {
    // setPalette below sends a PaletteChange; the flag keeps changeEvent from treating it as a new
    // appearance.
    applyingLook_ = true;
    const auto found = colors_.find(machine_.currentState());
    if (found != colors_.end()) {
        const Appearance current = appearance();
        QPalette colours = palette();
        // Without a text colour for this appearance, the palette's current text colour stays.
        if (const auto text = kitColor(found->second.textColor, current)) colours.setColor(QPalette::Text, *text);
        // A transparent base keeps QLineEdit from painting over the rounded background drawn in
        // paintEvent.
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::PlaceholderText, namedColor("text_field_placeholder", current));
        setPalette(colours);
    }
    applyingLook_ = false;
    update();
}

void NoxaFieldBase::paintEvent(QPaintEvent* event) {
    {
        // The painter lives in an inner scope so it ends before QLineEdit::paintEvent opens its
        // own painter on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const auto found = colors_.find(machine_.currentState());
        if (found != colors_.end()) {
            const Appearance current = appearance();
            QPainterPath shape;
            // The half-pixel inset puts the 1-pixel border on pixel centres, so it is not cut off
            // at the edges.
            shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFieldCornerRadius,
                                 kFieldCornerRadius);
            if (const auto background = kitColor(found->second.backgroundColor, current)) {
                painter.fillPath(shape, *background);
            }
            if (const auto border = kitColor(found->second.borderColor, current)) {
                painter.setPen(QPen(*border, 1));
                painter.drawPath(shape);
            }
        }
    }
    QLineEdit::paintEvent(event);
}

void NoxaFieldBase::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The base handler runs first; the machine decides from canTakeFocus whether focus moves it to
    // the focused state.
    if (machine_.focusTaken(machine_.canTakeFocus())) stateChanged();
}

void NoxaFieldBase::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (machine_.focusLost()) stateChanged();
}

void NoxaFieldBase::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // Keeps the icon at the right end when the width changes.
    layoutAccessories();
}

void NoxaFieldBase::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // A real appearance change recolours the field and the icon; the field's own setPalette is
    // ignored through applyingLook_.
    if (!applyingLook_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        applyLook();
        if (errorIcon_) {
            errorIcon_->setIconColor(
                kitColor(colors_.at(NoxaControlState::error).imageColor, appearance()).value_or(QColor(Qt::red)));
        }
    }
}

}  // namespace console
