#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "console/signin/LoginController.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace console {

class LanguageComboBox;
class LimitedNSTextField;
class NoxaSelectLoginAccountController;
class SignInWebFormView;
class TwoFactorController;
class TwoFactorRevokeController;

// The classic login window: the sign-in form in a shadowed box (user name,
// password and their containers hidden, the language box, the sign-in
// button that also cancels a running browser sign-in), the progress
// display, the password-recovery dialog, the standard login errors, and
// the web view in which the back end's form after sign-in runs. It reports
// the technician's actions to its delegate, the classic login controller,
// and keeps the controller's sheets.
//
// Threads: main thread only.
class LoginWindow : public QWidget, public LoginWindowView {
public:
    explicit LoginWindow(QWidget* parent = nullptr);
    ~LoginWindow() override;

    void setWindowDelegate(std::weak_ptr<LoginController> delegate) { windowDelegate_ = std::move(delegate); }
    // Selects in the language box the name saved under "cbLanguage".
    void selectSavedLanguage(platform::UserDefaults& defaults);

    // LoginWindowView.
    void translate() override;
    void clearPasswordField() override;
    void changeLoginFormStatus(bool enabled) override;
    void changeLoginProgressStatus(bool inProgress) override;
    void showWhatsNew() override;
    void hideWhatsNew() override;
    void showLoginBox() override;
    void hideLoginBox() override;
    void showForgotPasswordButton() override;
    void hideForgotPasswordButton() override;
    void fillWithUserName(const std::string& name) override;
    void showForgotPasswordDialog() override;
    bool handleLoginResult(const std::string& code) override;
    CustomWebFormView* whatsNewWebView() override;
    void attachWebForm(CustomWKWebViewController* controller) override;
    void showWindow() override;
    void closeWindow() override;
    void showAlert(int type, const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                   AlertHandler handler) override;
    void showBackEndMessage(const std::string& text, const std::vector<std::string>& buttons,
                            AlertHandler handler) override;
    void showTwoFactorSheet() override;
    void showTwoFactorRevokeSheet() override;
    void showAccountSelector(const std::vector<NoxaLoginAccountOption>& options) override;

    // Actions.
    void loginButtonClicked() { loginPrompted(); }
    void passwordFieldResigned() { loginPrompted(); }
    void forgotPasswordClicked() { showForgotPasswordDialog(); }
    void cbLanguageSelected();
    void selectLoginText();
    void enableLoginButton();
    void disableLoginButton();

    // The controls, for the controller's tests.
    QPushButton* btnLogin() const { return btnLogin_; }
    QPushButton* forgotPasswordBtn() const { return forgotPasswordBtn_; }
    LimitedNSTextField* tfUsername() const { return tfUsername_; }
    QLineEdit* tfPassword() const { return tfPassword_; }
    LanguageComboBox* cbLanguage() const { return cbLanguage_; }
    QWidget* viewInfo() const { return viewInfo_; }
    QLabel* lblProgressLable() const { return lblProgressLable_; }
    QFrame* loginBox() const { return loginBox_; }
    QWidget* loginFormView() const { return loginFormView_; }
    SignInWebFormView* webView() const { return whatsNewWebView_; }
    TwoFactorController* twoFactorAuthenticationController();
    TwoFactorRevokeController* twoFactorRevokeController();
    NoxaSelectLoginAccountController* selectLoginAccountController();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loginPrompted();

    std::weak_ptr<LoginController> windowDelegate_;
    SignInWebFormView* whatsNewWebView_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* loginFormView_ = nullptr;
    QFrame* loginBox_ = nullptr;
    QWidget* loginContaner_ = nullptr;
    QWidget* passwordContaner_ = nullptr;
    QFrame* forgotPasswordContaner_ = nullptr;
    LimitedNSTextField* tfUsername_ = nullptr;
    QLineEdit* tfPassword_ = nullptr;
    QLabel* lblEmail_ = nullptr;
    QLabel* lblPassword_ = nullptr;
    QLabel* lblLanguage_ = nullptr;
    LanguageComboBox* cbLanguage_ = nullptr;
    QPushButton* btnLogin_ = nullptr;
    QPushButton* forgotPasswordBtn_ = nullptr;
    QLabel* topLeftLogo_ = nullptr;
    QLabel* topLogo_ = nullptr;
    QLabel* centralLogoImage_ = nullptr;
    QWidget* viewInfo_ = nullptr;
    QProgressBar* spinInProgress_ = nullptr;
    QLabel* lblProgressLable_ = nullptr;
    TwoFactorController* twoFactorAuthenticationController_ = nullptr;
    TwoFactorRevokeController* twoFactorRevokeController_ = nullptr;
    NoxaSelectLoginAccountController* selectLoginAccountController_ = nullptr;
};

// The classic login window with its controller, set up as when the window
// has loaded.
//
// Threads: main thread only.
class ClassicLoginWindowController {
public:
    // No `terminate` in `services`: the application's quit. With
    // `selfUpdate` and no `updates`, the console's self-update runs its
    // check and sheets over this window.
    explicit ClassicLoginWindowController(LoginController::Services services, bool selfUpdate = false);
    ~ClassicLoginWindowController();

    LoginWindow& window() { return *window_; }
    const std::shared_ptr<LoginController>& controller() const { return controller_; }

    void showWindow() { window_->showWindow(); }
    // The answer to the application's quit request: whether quitting goes
    // on now.
    bool applicationShouldTerminate();

private:
    std::unique_ptr<LoginWindow> window_;
    std::shared_ptr<LoginController> controller_;
};

}  // namespace console
