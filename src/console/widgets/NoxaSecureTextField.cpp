/*
 * Adds a show/hide icon button to the shared field base and keeps the text margins clear of it.
 * setTextVisible switches the echo mode and the button's icon. layoutAccessories places the button
 * at accessoryRect and recomputes the margins, and palette changes recolour the icon.
 */
#include "console/widgets/NoxaSecureTextField.h"

#include <QEvent>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/TextFieldGeometry.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace console {

NoxaSecureTextField::NoxaSecureTextField(QWidget* parent) : NoxaFieldBase(parent) {
    setEchoMode(QLineEdit::Password);
    auto* button = new noxa::ui::NoxaIconButton(this);
    // With NoFocus, a click on the button never takes the focus from the text.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setIconColor(namedColor("secure_text_field_accessory", appearance()));
    button->setFontSize(kShowHideIconSize);
    button->setIconName("show");
    connect(button, &QAbstractButton::clicked, this, [this] { toggleVisibility(); });
    displayTextButton_ = button;
    // Geometry and margins are set once here; after that, layoutAccessories keeps them current.
    layoutAccessories();
    updateMargins();
}

void NoxaSecureTextField::setTextVisible(bool visible) {
    if (visible == textVisible_) return;
    textVisible_ = visible;
    // Switching ends editing, so the field leaves its focused state.
    if (hasFocus()) clearFocus();
    // The echo mode alone decides whether copying and cutting are possible.
    setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    if (displayTextButton_) displayTextButton_->setIconName(visible ? "hide" : "show");
    updateMargins();
}

void NoxaSecureTextField::updateMargins() {
    // The right margin reserves the button's width, and nothing is reserved without a button.
    const double buttonSide = displayTextButton_ ? accessoryRect().width() : 0;
    const auto margins = secureFieldMargins(buttonSide);
    setTextMargins(qRound(margins.left), qRound(margins.top), qRound(margins.right), qRound(margins.bottom));
}

void NoxaSecureTextField::errorDisplayChanged(bool on) {
    // The button is hidden while the error display is on and shown again when it goes off.
    if (displayTextButton_) displayTextButton_->setVisible(!on);
}

void NoxaSecureTextField::layoutAccessories() {
    if (displayTextButton_) displayTextButton_->setGeometry(accessoryRect());
    // The button is placed before the base lays out its own accessories, and the margins are
    // recomputed last.
    NoxaFieldBase::layoutAccessories();
    updateMargins();
}

void NoxaSecureTextField::changeEvent(QEvent* event) {
    NoxaFieldBase::changeEvent(event);
    // Both palette events recolour the icon, because its named colour depends on the appearance.
    if (displayTextButton_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        displayTextButton_->setIconColor(namedColor("secure_text_field_accessory", appearance()));
    }
}

}  // namespace console
