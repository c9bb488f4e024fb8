/*
 * Builds the two-factor code sheet and creates a `Noxa2FAPresenter` with the sheet itself as its
 * view. The reset, cancel and login buttons, and Return in the code field, call the matching
 * actions. `codeText` and `showCodeError` are how the presenter reads the code field and shows a
 * message under it. The field checks what is typed with `twoFactorCodeRule`.
 */
#include "console/signinui/Noxa2FAViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaTextField.h"

namespace console {

namespace {

constexpr QSize kCodeSheetSize(400, 230);
constexpr int kCodeErrorRoom = 18;

QString twoFactorText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

}  // namespace

Noxa2FAViewController::Noxa2FAViewController(Noxa2FAPresenter::Inputs inputs, PreLoginStarter startPreLogin,
                                             QWidget* parent)
    : NoxaViewController(parent) {
    // The presenter is made before any widget exists, so it must not read the code field while it
    // is being constructed; `codeText` would dereference a null field.
    presenter_ = std::make_shared<Noxa2FAPresenter>(*this, std::move(inputs), std::move(startPreLogin));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    titleLabel_ = new NoxaLabel(twoFactorText("two_factor_title"), this);
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    authCodeLabel_ = new NoxaLabel(twoFactorText("two_factor_enter_code"), this);
    authCodeLabel_->setWordWrap(true);
    authCodeTextField_ = new NoxaTextField(this);
    // Each validation runs `twoFactorCodeRule` on the field's current text.
    authCodeTextField_->setValidateBlock([](const std::string& text) { return twoFactorCodeRule(text); });
    resetCodeButton_ = new NoxaButton(twoFactorText("two_factor_reset_code"), this);
    resetCodeButton_->setIsBorderless(true);
    cancelButton_ = new NoxaButton(twoFactorText("cancel"), this);
    cancelButton_->setIsSecondary(true);
    loginButton_ = new NoxaButton(twoFactorText("login_now"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(resetCodeButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(loginButton_);
    layout->addWidget(titleLabel_);
    layout->addWidget(authCodeLabel_);
    layout->addWidget(authCodeTextField_);
    // Room for the rule's message, which slides in below the field.
    layout->addSpacing(kCodeErrorRoom);
    layout->addLayout(buttons);
    connect(resetCodeButton_, &QAbstractButton::clicked, this, [this] { resetCodeAction(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    connect(loginButton_, &QAbstractButton::clicked, this, [this] { loginAction(); });
    // Return in the field sends the code, as the login button does.
    connect(authCodeTextField_, &QLineEdit::returnPressed, this, [this] { loginAction(); });
    setDefaultControl(authCodeTextField_);
    // Opens at 400 × 230, above the 380 px minimum width set earlier.
    resize(kCodeSheetSize);
}

// Converts the field's text to a `std::string` for the presenter.
std::string Noxa2FAViewController::codeText() const { return authCodeTextField_->text().toStdString(); }

void Noxa2FAViewController::showCodeError(const std::string& message) {
    authCodeTextField_->showErrorMessage(QString::fromStdString(message));
}

}  // namespace console
