/*
 * Builds the shared body of the login forms and routes their buttons and keys to the subclass's
 * confirm, cancel and vault handlers. loadView lays out the title, the explanation, the subclass's
 * fields from addFields (which must include addPasswordField) and the Cancel and OK row.
 * connectButtons and applyButtonSettings use the buttons those steps create, so they must run
 * after loadView.
 */
#include "viewer/app/dialogs/SecureLoginForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/app/dialogs/SecureLoginLayout.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/PasswordTextDelegate.h"

namespace viewer {

SecureLoginForm::SecureLoginForm(QWidget* parent) : NoxaViewController(parent) {}

void SecureLoginForm::loadView() {
    auto* layout = new QVBoxLayout(this);
    titleLbl_ = new QLabel(this);
    informativeLbl_ = new QLabel(this);
    informativeLbl_->setWordWrap(true);
    layout->addWidget(titleLbl_);
    layout->addWidget(informativeLbl_);
    // The vault button exists only once the subclass's addFields has called addPasswordField.
    addFields(*layout);
    layout->addLayout(secure_login::okCancelRow(this, OKBtn_, CancelBtn_));
    layout->addStretch(1);
}

void SecureLoginForm::addPasswordField(QVBoxLayout& layout) {
    passwordTextField_ = new PasswordTextDelegate(this);
    layout.addLayout(secure_login::passwordRow(this, passwordTextField_, passwordManagerButton_));
}

void SecureLoginForm::connectButtons() {
    connect(OKBtn_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(CancelBtn_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(passwordManagerButton_, &QPushButton::clicked, this, [this] { openPasswordManager(); });
}

void SecureLoginForm::applyButtonSettings() {
    OKBtn_->applyTextBasedSettings();
    CancelBtn_->applyTextBasedSettings();
    passwordManagerButton_->applyImageBasedSettings();
}

void SecureLoginForm::setPasswordManagerEnabled(bool enabled) {
    // Loading first makes sure the vault button exists before it is hidden or shown.
    loadViewIfNeeded();
    passwordManagerButton_->setHidden(!enabled);
}

bool SecureLoginForm::passwordManagerEnabled() const {
    // False before the view is loaded, while the button does not exist.
    return passwordManagerButton_ && !passwordManagerButton_->isHidden();
}

std::string SecureLoginForm::GetPassword() const {
    return passwordTextField_ ? passwordTextField_->valueString().toStdString() : std::string();
}

void SecureLoginForm::clearPassword() {
    if (passwordTextField_) passwordTextField_->clearText();
}

void SecureLoginForm::keyReleaseEvent(QKeyEvent* event) {
    // Both the main Return key and the keypad Enter confirm and are not passed on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    NoxaViewController::keyReleaseEvent(event);
}

}  // namespace viewer
