#include "viewer/app/dialogs/NoxaAccountAuthController.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/app/config/LanguageText.h"
#include "viewer/app/dialogs/SecureLoginLayout.h"
#include "viewer/app/dialogs/SecureLoginRules.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

QString upper(const std::string& key) { return languageText(key).toUpper(); }

}  // namespace

NoxaAccountAuthController::NoxaAccountAuthController(QWidget* parent) : NoxaViewController(parent) {
    setObjectName("NoxaAccountAuthController");
}

void NoxaAccountAuthController::loadView() {
    auto* layout = new QVBoxLayout(this);
    titleLbl_ = new QLabel(this);
    informativeLbl_ = new QLabel(this);
    informativeLbl_->setWordWrap(true);
    passwordLbl_ = new QLabel(this);
    passwordTextField_ = new PasswordTextDelegate(this);
    auto* field = secure_login::passwordRow(this, passwordTextField_, passwordManagerButton_);
    auto* buttons = secure_login::okCancelRow(this, OKBtn_, CancelBtn_);
    layout->addWidget(titleLbl_);
    layout->addWidget(informativeLbl_);
    layout->addWidget(passwordLbl_);
    layout->addLayout(field);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

void NoxaAccountAuthController::onViewDidLoad() {
    NoxaViewController::onViewDidLoad();
    passwordTextField_->initialize(true, this);
    connect(OKBtn_, &QPushButton::clicked, this, [this] { didClickOkButton(); });
    connect(CancelBtn_, &QPushButton::clicked, this, [this] { didClickCancelButton(); });
    connect(passwordManagerButton_, &QPushButton::clicked, this, [this] { openPasswordManager(); });
}

void NoxaAccountAuthController::applyTheme() {
    OKBtn_->applyTextBasedSettings();
    CancelBtn_->applyTextBasedSettings();
    passwordManagerButton_->applyImageBasedSettings();
}

void NoxaAccountAuthController::applyLocalization() {
    titleLbl_->setText(upper("secure_login"));
    informativeLbl_->setText(languageText("please_enter_the_masterpassword"));
    passwordLbl_->setText(languageText("master_password"));
    OKBtn_->setText(upper("ok"));
    CancelBtn_->setText(upper("cancel"));
}

void NoxaAccountAuthController::setPasswordManagerEnabled(bool enabled) {
    loadViewIfNeeded();
    passwordManagerButton_->setHidden(!enabled);
}

bool NoxaAccountAuthController::passwordManagerEnabled() const {
    return passwordManagerButton_ && !passwordManagerButton_->isHidden();
}

std::string NoxaAccountAuthController::GetPassword() const {
    return passwordTextField_ ? passwordTextField_->valueString().toStdString() : std::string();
}

void NoxaAccountAuthController::clearPassword() {
    if (passwordTextField_) passwordTextField_->clearText();
}

void NoxaAccountAuthController::focusPasswordField() {
    loadViewIfNeeded();
    passwordTextField_->setFocus();
}

void NoxaAccountAuthController::didTextChanged(QLineEdit&) {}

void NoxaAccountAuthController::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        didClickOkButton();
        return;
    }
    NoxaViewController::keyReleaseEvent(event);
}

void NoxaAccountAuthController::openPasswordManager() {
    if (delegate_) delegate_->accountAuthControllerDidCallPasswordManager(*this);
}

void NoxaAccountAuthController::didClickOkButton() {
    if (delegate_) delegate_->accountAuthControllerDidConfirm(*this);
}

void NoxaAccountAuthController::didClickCancelButton() {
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
    if (!OKBtn_ || !passwordTextField_) return;
    const auto length = static_cast<size_t>(passwordTextField_->valueString().size());
    OKBtn_->setDisabled(
        !SecureLoginRules::tfaOkEnabled(length, static_cast<size_t>(passwordTextField_->maxLength())));
}

}  // namespace viewer
