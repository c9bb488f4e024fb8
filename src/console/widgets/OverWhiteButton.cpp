/*
 * Provides two hover-styled push buttons coloured through style sheets. OverWhiteButton rebuilds
 * its whole sheet from overWhiteButtonColors on entering, leaving, an enabled change or a new
 * title. MouseHoverBlackText swaps only its title colour from legacyHoverTitleColor. It keeps its
 * last colour while disabled, or when hovered while checked.
 */
#include "console/widgets/OverWhiteButton.h"

#include <QEvent>

#include "console/widgets/HoverControlRules.h"
#include "noxautils/strings/TextUtils.h"

namespace console {

namespace {
// The table colours are given without the leading "#", which is added here.
QColor hoverHex(const char* hex) { return QColor(QStringLiteral("#") + QString::fromLatin1(hex)); }

void hoverApply(QWidget& button, const QColor& background, const QColor& title) {
    // The whole sheet is replaced each time, so the border and padding are restated with the
    // colours.
    button.setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 4px 10px; }")
                             .arg(background.name(), title.name()));
}
}  // namespace

OverWhiteButton::OverWhiteButton(const QString& title, QWidget* parent) : QPushButton(title, parent) { Draw(); }

void OverWhiteButton::setMouseInside(bool inside) {
    inside_ = inside;
    Draw();
}

void OverWhiteButton::Draw() {
    const auto colors = overWhiteButtonColors(isEnabled(), inside_);
    hoverApply(*this, hoverHex(colors.background), hoverHex(colors.title));
}

void OverWhiteButton::setTranslation(const QString& text) {
    // A title with no content is ignored and the old one stays.
    if (!noxa::hasContent(text.toStdString())) return;
    setText(text);
    Draw();
}

void OverWhiteButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setMouseInside(true);
}

void OverWhiteButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setMouseInside(false);
}

void OverWhiteButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // The colours depend on isEnabled, so enabling or disabling redraws the button.
    if (event->type() == QEvent::EnabledChange) Draw();
}

MouseHoverBlackText::MouseHoverBlackText(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    // Sets the starting colour for a pointer outside the button.
    setMouseInside(false);
}

void MouseHoverBlackText::setMouseInside(bool inside) {
    // While disabled, or when hovered while checked, the current colour is left as it is.
    if (!isEnabled() || (inside && isChecked())) return;
    setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                      .arg(hoverHex(legacyHoverTitleColor(inside)).name()));
}

void MouseHoverBlackText::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setMouseInside(true);
}

void MouseHoverBlackText::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setMouseInside(false);
}

}  // namespace console
