#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace console {

class LoginController;

// The classic login window's two-factor sheet: asks for the security code
// after the pre-login asked for one, and offers a way out for a technician
// who cannot reach the code. Closing it, by any button, returns the login
// window to its ready state.
//
// Threads: main thread only.
class TwoFactorController : public QDialog {
public:
    TwoFactorController(QWidget* mainWindow, std::weak_ptr<LoginController> loginController);

    void show();
    void close();
    void translate();
    void loginClick();
    void cancelClick();
    void revokeClick();
    void controlTextDidChange();

    QLabel* windowTitleField() const { return windowTitle_; }
    QLineEdit* twoFactorCodeTf() const { return twoFactorCodeTf_; }
    QPushButton* loginBtn() const { return loginBtn_; }
    QPushButton* cancelBtn() const { return cancelBtn_; }
    QPushButton* revokeTwoFactorBtn() const { return revokeTwoFactorBtn_; }

private:
    QLabel* windowTitle_ = nullptr;
    QLabel* windowInformativeText_ = nullptr;
    QLabel* securityCodeLabel_ = nullptr;
    QPushButton* revokeTwoFactorBtn_ = nullptr;
    QPushButton* loginBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QLineEdit* twoFactorCodeTf_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    std::weak_ptr<LoginController> loginController_;
};

// The sheet that takes a code for switching two-factor sign-in off.
//
// Threads: main thread only.
class TwoFactorRevokeController : public QDialog {
public:
    TwoFactorRevokeController(QWidget* mainWindow, std::weak_ptr<LoginController> loginController);

    void show();
    void close();
    void translate();
    void okClick();
    void cancelClick();
    void controlTextDidChange();

    QLineEdit* revokeCodeTf() const { return revokeCodeTf_; }
    QPushButton* okBtn() const { return okBtn_; }
    QPushButton* cancelBtn() const { return cancelBtn_; }

private:
    QLabel* windowTitle_ = nullptr;
    QLabel* windowInformativeText_ = nullptr;
    QLabel* recoveryCodeLbl_ = nullptr;
    QLineEdit* revokeCodeTf_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    std::weak_ptr<LoginController> loginController_;
};

}  // namespace console
