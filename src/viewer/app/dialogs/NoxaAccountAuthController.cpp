/*
 * Fills in the SecureLoginForm hooks for the master-password form and its two-factor variant.
 * addFields adds a label and the password field, onViewDidLoad wires the field and buttons,
 * applyLocalization sets the texts, and each button action is forwarded to the delegate when one
 * is set. The two-factor form reuses all of it, caps the field at kCodeLength characters, hides
 * the vault button and ties OK to the code's length.
 */
#include "viewer/app/dialogs/NoxaAccountAuthController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "viewer/app/config/LanguageText.h"
#include "viewer/app/dialogs/SecureLoginRules.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

// Titles and button captions show the looked-up text upper-cased.
QString upper(const std::string& key) { return languageText(key).toUpper(); }

}  // namespace

NoxaAccountAuthController::NoxaAccountAuthController(QWidget* parent) : SecureLoginForm(parent) {
    setObjectName("NoxaAccountAuthController");
}

void NoxaAccountAuthController::addFields(QVBoxLayout& layout) {
    passwordLbl_ = new QLabel(this);
    layout.addWidget(passwordLbl_);
    addPasswordField(layout);
}

void NoxaAccountAuthController::onViewDidLoad() {
    SecureLoginForm::onViewDidLoad();
    // The field is handed this form as its PasswordTextDelegateProtocol, which is how edits reach
    // didTextChanged and, in the two-factor form, updateButtonState.
    passwordTextField_->initialize(true, this);
    connectButtons();
}

void NoxaAccountAuthController::applyTheme() { applyButtonSettings(); }

void NoxaAccountAuthController::applyLocalization() {
    titleLbl_->setText(upper("secure_login"));
    informativeLbl_->setText(languageText("please_enter_the_masterpassword"));
    passwordLbl_->setText(languageText("master_password"));
    OKBtn_->setText(upper("ok"));
    CancelBtn_->setText(upper("cancel"));
}

void NoxaAccountAuthController::focusPasswordField() {
    // The field exists only once the view is built, so building it first makes the call valid
    // before the form has been shown.
    loadViewIfNeeded();
    passwordTextField_->setFocus();
}

void NoxaAccountAuthController::didTextChanged(QLineEdit&) {}

void NoxaAccountAuthController::openPasswordManager() {
    if (delegate_) delegate_->accountAuthControllerDidCallPasswordManager(*this);
}

void NoxaAccountAuthController::confirm() {
    if (delegate_) delegate_->accountAuthControllerDidConfirm(*this);
}

void NoxaAccountAuthController::cancel() {
    if (delegate_) delegate_->accountAuthControllerDidCancel(*this);
}

void NoxaAccountAuthController::openLockwell() {
    if (delegate_) delegate_->accountAuthControllerDidOpenLockwell(*this);
}

NoxaTFAAuthController::NoxaTFAAuthController(QWidget* parent) : NoxaAccountAuthController(parent) {
    setObjectName("NoxaTFAAuthController");
}

void NoxaTFAAuthController::onViewDidLoad() {
    NoxaAccountAuthController::onViewDidLoad();
    passwordTextField_->setMaxLength(kCodeLength);
    // Run once here so OK's state matches the still empty field from the start.
    updateButtonState();
}

void NoxaTFAAuthController::applyLocalization() {
    titleLbl_->setText(upper("TWO_FACTOR_AUTH_FORM_TITLE"));
    informativeLbl_->setText(languageText("TWO_FACTOR_AUTH_FORM_TOP_MESSAGE"));
    passwordLbl_->setText(languageText("TWO_FACTOR_AUTH_FORM_LBL_SECURITY_CODE"));
    OKBtn_->setText(upper("ok"));
    CancelBtn_->setText(upper("cancel"));
    passwordManagerButton_->setHidden(true);
    updateButtonState();
}

void NoxaTFAAuthController::didTextChanged(QLineEdit&) { updateButtonState(); }

void NoxaTFAAuthController::updateButtonState() {
    // Returns while either widget is not built yet. Example: with the cap of 6, five typed
    // characters ask tfaOkEnabled(5, 6) and six ask tfaOkEnabled(6, 6); OK is disabled whenever it
    // answers false.
    if (!OKBtn_ || !passwordTextField_) return;
    const auto length = static_cast<size_t>(passwordTextField_->valueString().size());
    OKBtn_->setDisabled(
        !SecureLoginRules::tfaOkEnabled(length, static_cast<size_t>(passwordTextField_->maxLength())));
}

}  // namespace viewer
