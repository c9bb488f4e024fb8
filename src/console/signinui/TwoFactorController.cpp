/*
 * Builds the two window-modal two-factor sheets on one shared layout and forwards their input to
 * the login controller, which is held weakly so that an action after it is gone just closes the
 * sheet. The code sheet sends the security code on, and every way of closing it goes through
 * reject, whose signal makes the controller cancel the login. The cancellation sheet sends its
 * code for switching two-factor off and closes through QDialog::close, with no such signal
 * handler. Both keep their confirm button disabled while their field is empty.
 */
#include "console/signinui/TwoFactorController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/signin/LoginController.h"

namespace console {

namespace {

QString twoFactorText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

// Widgets buildSheet made; all belong to the sheet once added, and the button row is left empty
// for each sheet to fill.
struct SheetParts {
    QLabel* title;
    QLabel* informative;
    QLabel* caption;
    QLineEdit* code;
    QHBoxLayout* buttons;
};

// The common look of both sheets: title, explanation, the code field with
// its caption, and a row of buttons.
SheetParts buildSheet(QDialog& sheet) {
    // Window-modal blocks input to the main window only, not the whole program.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setMinimumWidth(420);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(10);
    // The button row is made without a parent; addLayout below makes the vertical layout its
    // owner.
    SheetParts parts{new QLabel(&sheet), new QLabel(&sheet), new QLabel(&sheet), new QLineEdit(&sheet),
                     new QHBoxLayout};
    QFont titleFont = parts.title->font();
    titleFont.setBold(true);
    // 1.2 times the default size: a 10 pt label font becomes 12 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    parts.title->setFont(titleFont);
    parts.informative->setWordWrap(true);
    layout->addWidget(parts.title);
    layout->addWidget(parts.informative);
    layout->addSpacing(6);
    layout->addWidget(parts.caption);
    layout->addWidget(parts.code);
    layout->addSpacing(6);
    layout->addLayout(parts.buttons);
    return parts;
}

}  // namespace

// MARK: - The code sheet

TwoFactorController::TwoFactorController(QWidget* mainWindow, std::weak_ptr<LoginController> loginController)
    : QDialog(mainWindow), mainWindow_(mainWindow), loginController_(std::move(loginController)) {
    const SheetParts parts = buildSheet(*this);
    windowTitle_ = parts.title;
    windowInformativeText_ = parts.informative;
    securityCodeLabel_ = parts.caption;
    twoFactorCodeTf_ = parts.code;
    revokeTwoFactorBtn_ = new QPushButton(this);
    revokeTwoFactorBtn_->setFlat(true);
    cancelBtn_ = new QPushButton(this);
    loginBtn_ = new QPushButton(this);
    loginBtn_->setDefault(true);
    // Left to right: the flat revoke link, a stretch, then cancel and login.
    parts.buttons->addWidget(revokeTwoFactorBtn_);
    parts.buttons->addStretch(1);
    parts.buttons->addWidget(cancelBtn_);
    parts.buttons->addWidget(loginBtn_);
    connect(twoFactorCodeTf_, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(loginBtn_, &QPushButton::clicked, this, [this] { loginClick(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelClick(); });
    connect(revokeTwoFactorBtn_, &QPushButton::clicked, this, [this] { revokeClick(); });
    // Escape closes the sheet the same way as its cancel button.
    connect(this, &QDialog::rejected, this, [this] {
        // With the controller gone, rejection only closes the sheet.
        if (auto controller = loginController_.lock()) controller->cancelLogin();
    });
}

void TwoFactorController::show() {
    if (!mainWindow_) return;
    twoFactorCodeTf_->clear();
    // open shows the sheet window-modally and returns at once, unlike exec.
    open();
    // Disabled after opening because the field is empty; clear emits textChanged only when there
    // was text to remove.
    loginBtn_->setEnabled(false);
    // Texts are set on every show, so each one reads the language table anew.
    translate();
}

void TwoFactorController::translate() {
    windowTitle_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_AUTH_FORM_TITLE"));
    windowInformativeText_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_AUTH_FORM_TOP_MESSAGE"));
    securityCodeLabel_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_AUTH_FORM_LBL_SECURITY_CODE"));
    loginBtn_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_AUTH_FORM_BT_LOGIN"));
    cancelBtn_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_AUTH_FORM_BT_CANCEL"));
    revokeTwoFactorBtn_->setText(
        twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_AUTH_FORM_LBL_CANT_ACCESS_MY_SECURITY_CODE"));
    // The sheet takes the width of the new texts.
    layout()->activate();
    adjustSize();
}

void TwoFactorController::close() {
    // The rejected signal tells the login controller to reset its window.
    reject();
}

void TwoFactorController::loginClick() {
    if (auto controller = loginController_.lock()) {
        controller->handleTwoFactorPreLogin(twoFactorCodeTf_->text().toStdString());
    }
    // Closing after forwarding still emits rejected, so cancelLogin follows
    // handleTwoFactorPreLogin.
    close();
}

void TwoFactorController::cancelClick() { close(); }

void TwoFactorController::revokeClick() {
    // Closing first means cancelLogin runs before handleTwoFactorRevokeRequest.
    close();
    if (auto controller = loginController_.lock()) controller->handleTwoFactorRevokeRequest();
}

// Any non-empty text enables login, a single space included.
void TwoFactorController::controlTextDidChange() { loginBtn_->setEnabled(!twoFactorCodeTf_->text().isEmpty()); }

// MARK: - The cancellation sheet

TwoFactorRevokeController::TwoFactorRevokeController(QWidget* mainWindow,
                                                     std::weak_ptr<LoginController> loginController)
    : QDialog(mainWindow), mainWindow_(mainWindow), loginController_(std::move(loginController)) {
    const SheetParts parts = buildSheet(*this);
    windowTitle_ = parts.title;
    windowInformativeText_ = parts.informative;
    recoveryCodeLbl_ = parts.caption;
    revokeCodeTf_ = parts.code;
    cancelBtn_ = new QPushButton(this);
    okBtn_ = new QPushButton(this);
    okBtn_->setDefault(true);
    parts.buttons->addStretch(1);
    parts.buttons->addWidget(cancelBtn_);
    parts.buttons->addWidget(okBtn_);
    connect(revokeCodeTf_, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(okBtn_, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelClick(); });
    // Unlike the code sheet, texts are set once here and show does not refresh them.
    translate();
}

void TwoFactorRevokeController::show() {
    if (!mainWindow_) return;
    revokeCodeTf_->clear();
    open();
    okBtn_->setEnabled(false);
}

void TwoFactorRevokeController::translate() {
    windowTitle_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_CANCELLATION_FORM_TITLE"));
    windowInformativeText_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_CANCELLATION_FORM_TOP_MESSAGE"));
    recoveryCodeLbl_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_CANCELLATION_FORM_LBL_CANCELLATION_CODE"));
    okBtn_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_CANCELLATION_FORM_BT_DISABLE_TWO_FACTOR"));
    cancelBtn_->setText(twoFactorText("MIVO_CONSOLE_TEXT_TWO_FACTOR_CANCELLATION_FORM_BT_CANCEL"));
    layout()->activate();
    adjustSize();
}

void TwoFactorRevokeController::close() {
    // Without a main window the sheet stays as it is.
    if (mainWindow_) QDialog::close();
}

void TwoFactorRevokeController::okClick() {
    if (auto controller = loginController_.lock())
        controller->handleTwoFactorRevoke(revokeCodeTf_->text().toStdString());
    close();
}

void TwoFactorRevokeController::cancelClick() { close(); }

void TwoFactorRevokeController::controlTextDidChange() { okBtn_->setEnabled(!revokeCodeTf_->text().isEmpty()); }

}  // namespace console
