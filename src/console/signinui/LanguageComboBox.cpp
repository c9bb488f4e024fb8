/*
 * A combo box that lists the names `LanguageChoice` supplies and preselects one from the system's
 * preferred languages. It tracks in `expanded_` whether its popup is open: a click opens the
 * popup, and `hidePopup` clears the flag however the popup closes.
 */
#include "console/signinui/LanguageComboBox.h"

#include <QMouseEvent>

#include "console/common/NoxaLanguage.h"
#include "console/signin/LoginController.h"

namespace console {

LanguageComboBox::LanguageComboBox(QWidget* parent) : QComboBox(parent) {}

void LanguageComboBox::fillCbLanguage() {
    // Clears first, so filling again does not duplicate entries.
    clear();
    for (const auto& name : LanguageChoice::displayNames()) addItem(QString::fromStdString(name));
}

void LanguageComboBox::preselectPreferredLanguage() {
    preselectPreferredLanguage(NoxaLanguage::getPreferredLanguages());
}

void LanguageComboBox::preselectPreferredLanguage(const std::vector<std::string>& preferred) {
    setCurrentText(QString::fromStdString(LanguageChoice::preferredDisplayName(preferred)));
}

void LanguageComboBox::setExpanded(bool expanded) {
    // Asking for the state it already has does nothing, so `showPopup` is not called twice.
    if (expanded == expanded_) return;
    if (expanded) {
        expanded_ = true;
        showPopup();
    } else {
        QComboBox::hidePopup();
        expanded_ = false;
    }
}

void LanguageComboBox::mousePressEvent(QMouseEvent* event) {
    // The click opens the list and goes no further.
    setExpanded(true);
    // The event is accepted and `QComboBox`'s own press handling is skipped.
    event->accept();
}

void LanguageComboBox::hidePopup() {
    QComboBox::hidePopup();
    expanded_ = false;
}

}  // namespace console
