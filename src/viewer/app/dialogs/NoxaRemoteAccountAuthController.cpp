// Its delegate stays apart from the master-password form's: the session window answers each form by its own calls.

#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "viewer/app/config/LanguageText.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/PasswordTextDelegate.h"

namespace viewer {

namespace {

// The limited field's free-text type.
constexpr int32_t kPlainText = 0;

}  // namespace

NoxaRemoteAccountAuthController::NoxaRemoteAccountAuthController(QWidget* parent) : SecureLoginForm(parent) {
    setObjectName("NoxaRemoteAccountAuthController");
}

// Tab order can be set only once loadView has created both fields through addFields.
void NoxaRemoteAccountAuthController::loadView() {
    SecureLoginForm::loadView();
    setTabOrder(usernameTextField_, passwordTextField_);
}

void NoxaRemoteAccountAuthController::addFields(QVBoxLayout& layout) {
    usernameLbl_ = new QLabel(this);
    usernameTextField_ = new LimitedNSTextField(this);
    passwdLbl_ = new QLabel(this);
    layout.addWidget(usernameLbl_);
    layout.addWidget(usernameTextField_);
    layout.addWidget(passwdLbl_);
    addPasswordField(layout);
}

void NoxaRemoteAccountAuthController::onViewDidLoad() {
    SecureLoginForm::onViewDidLoad();
    connectButtons();
    applyButtonSettings();
    // Caps the user name at kUsernameMaxLength (60) characters of free text, with no delegate for
    // its edits.
    usernameTextField_->setTextFieldSettingsWithMaxLength(kUsernameMaxLength, false, kPlainText, nullptr);
    // Unlike the master-password form, the password field gets no delegate, so its edits are not
    // reported back to this form.
    passwordTextField_->initialize(true);
}

void NoxaRemoteAccountAuthController::applyLocalization() {
    // The title and button captions are upper-cased; the field labels keep the table's case.
    titleLbl_->setText(languageText("secure_login").toUpper());
    informativeLbl_->setText(languageText("please_enter_the_username_and_password_of_the_remo"));
    usernameLbl_->setText(languageText("username"));
    passwdLbl_->setText(languageText("password"));
    OKBtn_->setText(languageText("ok").toUpper());
    CancelBtn_->setText(languageText("cancel").toUpper());
}

std::string NoxaRemoteAccountAuthController::GetUsername() const {
    // Before the view is built there is no field, and the user name is "".
    return usernameTextField_ ? usernameTextField_->text().toStdString() : std::string();
}

void NoxaRemoteAccountAuthController::focusUsernameField() {
    // Builds the view first so that the user name field exists to take the focus.
    loadViewIfNeeded();
    usernameTextField_->setFocus();
}

void NoxaRemoteAccountAuthController::confirm() {
    // Each action reaches the delegate only when one is set; without it OK, Cancel and the vault
    // button do nothing.
    if (delegate_) delegate_->remoteAccountAuthControllerDidConfirm(*this);
}

void NoxaRemoteAccountAuthController::cancel() {
    if (delegate_) delegate_->remoteAccountAuthControllerDidCancel(*this);
}

void NoxaRemoteAccountAuthController::openPasswordManager() {
    if (delegate_) delegate_->remoteAccountAuthControllerDidOpenPasswordManager(*this);
}

}  // namespace viewer
