/*
 * Builds a small sheet with a bold title, a prompt, an e-mail field and cancel and reset buttons.
 * Reset runs resetPasswordAction, which checks the field against the e-mail rule, passes the
 * address to NoxaResetPasswordHelper and dismisses the sheet. Cancel only dismisses. The e-mail
 * field is the sheet's default control.
 */
#include "console/signinui/NoxaForgotPasswordViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/signin/NoxaResetPasswordHelper.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaTextField.h"
#include "noxautils/strings/TextUtils.h"

namespace console {

namespace {

// Looks the key up in the console's current language table and converts the UTF-8 result to a
// QString.
QString forgotText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

}  // namespace

NoxaForgotPasswordViewController::NoxaForgotPasswordViewController(QWidget* parent) : NoxaViewController(parent) {
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    titleLabel_ = new NoxaLabel(forgotText("forgot_password_title"), this);
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    enterEmailLabel_ = new NoxaLabel(forgotText("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_EMAIL_ADDRESS"), this);
    enterEmailLabel_->setWordWrap(true);
    emailTextField_ = new NoxaTextField(this);
    // No message means the address is accepted; a returned string is the localized message the
    // field shows as its error.
    emailTextField_->setValidateBlock([](const std::string& text) -> std::optional<std::string> {
        if (noxa::isValidEmail(text)) return std::nullopt;
        return NoxaLanguage::get("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_A_VALID_EMAIL");
    });
    cancelButton_ = new NoxaButton(forgotText("cancel"), this);
    cancelButton_->setIsSecondary(true);
    resetPasswordButton_ = new NoxaButton(forgotText("reset_password"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(resetPasswordButton_);
    layout->addWidget(titleLabel_);
    layout->addWidget(enterEmailLabel_);
    layout->addWidget(emailTextField_);
    layout->addLayout(buttons);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    connect(resetPasswordButton_, &QAbstractButton::clicked, this, [this] { resetPasswordAction(); });
    setDefaultControl(emailTextField_);
}

void NoxaForgotPasswordViewController::resetPasswordAction() {
    // An invalid address ends the action here, so the sheet stays open and the helper is never
    // called.
    if (!emailTextField_->validate()) return;
    NoxaResetPasswordHelper::resetPasswordForEmail(emailTextField_->text().toStdString());
    // The sheet closes right after the hand-off; nothing here waits for or checks what the helper
    // did.
    dismissFromParentVC();
}

void NoxaForgotPasswordViewController::cancelAction() { dismissFromParentVC(); }

}  // namespace console
