#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/lockwell/NoxaLockwellLoginModelBase.h"
#include "viewer/lockwell/NoxaLockwellLoginModel.h"
#include "viewer/widgets/PasswordTextDelegate.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace viewer {

// The session window, told how the password-manager sign-in ended.
class LockwellLoginViewProtocol {
public:
    virtual ~LockwellLoginViewProtocol() = default;
    // A sign-in or renewal succeeded; the window closes right after.
    virtual void didLockwellLoginSuccessfully() = 0;
    virtual void didRefreshTokenFailed() = 0;
};

// The password-manager sign-in window of a session: a login panel (account
// e-mail, password, passphrase, data centre; password sign-in or single
// sign-on) and a second-factor panel. It also runs the silent renewal of
// stored tokens. One model per attempt; a model that is still working when
// the window closes still reports here.
//
// Threads: main thread only.
class LockwellLoginViewController final : public QObject,
                                          public noxa::NoxaLockwellAuthDelegate,
                                          public PasswordTextDelegateProtocol,
                                          public std::enable_shared_from_this<LockwellLoginViewController> {
public:
    struct Services {
        // A language key's text.
        std::function<std::string(const std::string&)> language;
        // What each attempt's model is made with.
        NoxaLockwellLoginModel::Services model;
        // The staging single sign-on is switched on.
        bool stagingSSO = false;
        // The service's administration page, and how a web address opens.
        std::string adminPage;
        std::function<void(const std::string&)> openUrl;
    };

    // (initWithMainWindow)
    LockwellLoginViewController(QWidget* mainWindow, std::weak_ptr<LockwellLoginViewProtocol> delegate,
                                std::string techUsername, std::string appClientName, Services services);
    ~LockwellLoginViewController() override;

    // Shows the login form over the session window (or `window`).
    void doLogin(bool ssoPermitted, QWidget* window = nullptr);
    // Renews the stored access token without a window.
    void refreshToken();
    void close();

    // Model outcomes.
    void ssoLoginCanceled() override;
    void didLockwellLoginSucceeded() override;
    void didLockwellLoginRequireTwoFA(const std::optional<std::string>& method) override;
    void didLockwellFailed(bool first, bool second) override;
    void didLockwell2FAAuthFailed() override;
    void ssoLoginFailed() override;
    void refreshTokenFailed() override;

    void didTextChanged(QLineEdit& sender) override;

    // User actions (also reached by tests).
    void btLockwellLoginClick();
    void btLockwellLoginSSO();
    void btTwoFASubmitClick();
    void btPushNotificationClick();
    void lockwellAdminClick();
    // Return: submit on the second-factor panel, else sign in.
    void returnPressed();

    QWidget* window() const { return window_; }
    const std::shared_ptr<NoxaLockwellLoginModel>& ssoLoginModel() const { return ssoLoginModel_; }
    const std::string& accountEndPoint() const { return accountEndPoint_; }
    bool loginPanelShown() const;

    // The window's parts, for tests.
    QLineEdit* usernameField() const { return tfLockwellUsername_; }
    PasswordTextDelegate* passwordField() const { return tfLockwellPasswd_; }
    PasswordTextDelegate* passphraseField() const { return tfLockwellPassphrase_; }
    QComboBox* datacenterBox() const { return cbLockwellDatacenter_; }
    QLabel* loginErrorLabel() const { return lblLockwellLoginError_; }
    QPushButton* loginButton() const { return btLockwellLogin_; }
    QPushButton* ssoButton() const { return btLockwellLoginSSO_; }
    LimitedNSTextField* codeField() const { return tfLockwellTwoFACode_; }
    QLabel* twoFactorInfoLabel() const { return lblLockwellTwoFAInfoText_; }
    QLabel* twoFactorErrorLabel() const { return lblLockwellTwoFAError_; }
    QPushButton* submitButton() const { return btLockwellTwoFASubmit_; }
    QPushButton* pushButton() const { return btLockwellPushNotification_; }
    QLabel* pushSentLabel() const { return lblLockwellTwoFAPushNotificationSent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    QWidget* makeLoginPanel();
    QWidget* makeTwoFactorPanel();
    void formLoadTranslations();
    void showFormFromWindow(QWidget* window);
    void setLoginButtonState(bool enabled);
    void loadEndpointFromDatacenter();
    void prepareSsoLoginModel();
    void showTwoFactorPanel();
    void updateSubmitButton();
    void showError(const std::string& text);
    std::string text(const std::string& key) const;

    QPointer<QWidget> mainWindow_;
    std::weak_ptr<LockwellLoginViewProtocol> delegate_;
    std::string techUsername_;
    std::string appClientName_;
    Services services_;
    std::string accountEndPoint_;
    std::string twoFactorMethod_;
    std::shared_ptr<NoxaLockwellLoginModel> ssoLoginModel_;

    QPointer<QWidget> window_;
    QStackedWidget* panels_ = nullptr;
    QWidget* loginPanel_ = nullptr;
    QWidget* twoFAPanel_ = nullptr;
    QLabel* lblLockwellUsername_ = nullptr;
    QLineEdit* tfLockwellUsername_ = nullptr;
    QLabel* lblLockwellPasswd_ = nullptr;
    PasswordTextDelegate* tfLockwellPasswd_ = nullptr;
    QLabel* lblLockwellPassphrase_ = nullptr;
    PasswordTextDelegate* tfLockwellPassphrase_ = nullptr;
    QLabel* lblLockwellDatacenter_ = nullptr;
    QComboBox* cbLockwellDatacenter_ = nullptr;
    QLabel* lblLockwellLoginError_ = nullptr;
    QPushButton* btLockwellLogin_ = nullptr;
    QPushButton* btLockwellLoginSSO_ = nullptr;
    QPushButton* btLockwellLoginClose_ = nullptr;
    QToolButton* btShowPassword_ = nullptr;
    QToolButton* btShowPassphrase_ = nullptr;
    QPushButton* lockwellAdminBtn_ = nullptr;
    QLabel* lblLockwellTwoFATitle_ = nullptr;
    QLabel* lblLockwellTwoFAInfoText_ = nullptr;
    LimitedNSTextField* tfLockwellTwoFACode_ = nullptr;
    QLabel* lblLockwellTwoFAError_ = nullptr;
    QPushButton* btLockwellTwoFASubmit_ = nullptr;
    QPushButton* btLockwellTwoFAClose_ = nullptr;
    QPushButton* btLockwellPushNotification_ = nullptr;
    QLabel* lblLockwellTwoFAPushNotificationSent_ = nullptr;
};

}  // namespace viewer
