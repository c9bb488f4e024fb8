#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/app/config/LanguageText.h"
#include "viewer/app/dialogs/SecureLoginLayout.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/PasswordTextDelegate.h"

namespace viewer {

namespace {

// The limited field's free-text type.
constexpr int32_t kPlainText = 0;

}  // namespace

NoxaRemoteAccountAuthController::NoxaRemoteAccountAuthController(QWidget* parent) : NoxaViewController(parent) {
    setObjectName("NoxaRemoteAccountAuthController");
}

void NoxaRemoteAccountAuthController::loadView() {
    auto* layout = new QVBoxLayout(this);
    titleLbl_ = new QLabel(this);
    informativeLbl_ = new QLabel(this);
    informativeLbl_->setWordWrap(true);
    usernameLbl_ = new QLabel(this);
    usernameTextField_ = new LimitedNSTextField(this);
    passwdLbl_ = new QLabel(this);
    passwdTextField_ = new PasswordTextDelegate(this);
    auto* password = secure_login::passwordRow(this, passwdTextField_, passwordManagerButton_);
    auto* buttons = secure_login::okCancelRow(this, OKBtn_, CancelBtn_);
    layout->addWidget(titleLbl_);
    layout->addWidget(informativeLbl_);
    layout->addWidget(usernameLbl_);
    layout->addWidget(usernameTextField_);
    layout->addWidget(passwdLbl_);
    layout->addLayout(password);
    layout->addLayout(buttons);
    layout->addStretch(1);
    setTabOrder(usernameTextField_, passwdTextField_);
}

void NoxaRemoteAccountAuthController::onViewDidLoad() {
    NoxaViewController::onViewDidLoad();
    connect(OKBtn_, &QPushButton::clicked, this, [this] { didSelectOkButton(); });
    connect(CancelBtn_, &QPushButton::clicked, this, [this] { didSelectCancelButton(); });
    connect(passwordManagerButton_, &QPushButton::clicked, this, [this] { openPasswordManager(); });
    OKBtn_->applyTextBasedSettings();
    CancelBtn_->applyTextBasedSettings();
    passwordManagerButton_->applyImageBasedSettings();
    usernameTextField_->setTextFieldSettingsWithMaxLength(kUsernameMaxLength, false, kPlainText, nullptr);
    passwdTextField_->initialize(true);
}

void NoxaRemoteAccountAuthController::applyLocalization() {
    titleLbl_->setText(languageText("secure_login").toUpper());
    informativeLbl_->setText(languageText("please_enter_the_username_and_password_of_the_remo"));
    usernameLbl_->setText(languageText("username"));
    passwdLbl_->setText(languageText("password"));
    OKBtn_->setText(languageText("ok").toUpper());
    CancelBtn_->setText(languageText("cancel").toUpper());
}

void NoxaRemoteAccountAuthController::setPasswordManagerEnabled(bool enabled) {
    loadViewIfNeeded();
    passwordManagerButton_->setHidden(!enabled);
}

bool NoxaRemoteAccountAuthController::passwordManagerEnabled() const {
    return passwordManagerButton_ && !passwordManagerButton_->isHidden();
}

std::string NoxaRemoteAccountAuthController::GetUsername() const {
    return usernameTextField_ ? usernameTextField_->text().toStdString() : std::string();
}

std::string NoxaRemoteAccountAuthController::GetPassword() const {
    return passwdTextField_ ? passwdTextField_->valueString().toStdString() : std::string();
}

void NoxaRemoteAccountAuthController::clearPassword() {
    if (passwdTextField_) passwdTextField_->clearText();
}

void NoxaRemoteAccountAuthController::focusUsernameField() {
    loadViewIfNeeded();
    usernameTextField_->setFocus();
}

void NoxaRemoteAccountAuthController::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        didSelectOkButton();
        return;
    }
    NoxaViewController::keyReleaseEvent(event);
}

void NoxaRemoteAccountAuthController::didSelectOkButton() {
    if (delegate_) delegate_->remoteAccountAuthControllerDidConfirm(*this);
}

void NoxaRemoteAccountAuthController::didSelectCancelButton() {
    if (delegate_) delegate_->remoteAccountAuthControllerDidCancel(*this);
}

void NoxaRemoteAccountAuthController::openPasswordManager() {
    if (delegate_) delegate_->remoteAccountAuthControllerDidOpenPasswordManager(*this);
}

}  // namespace viewer
