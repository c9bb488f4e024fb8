#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/signin/AccountLoginPresenter.h"
#include "console/signin/Login.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "console/signin/NoxaPreLogin.h"

namespace console {

struct UserData;

// Starts one pre-login and returns what must be held while it runs.
using PreLoginStarter = std::function<std::shared_ptr<void>(
    const std::string& username, const std::string& password, const std::optional<std::string>& deviceToken,
    const std::optional<std::string>& twoFACode, NoxaPreLogin::Callback callback)>;

// The console's own pre-login over the sign-in service.
std::shared_ptr<void> startConsolePreLogin(const std::string& username, const std::string& password,
                                           const std::optional<std::string>& deviceToken,
                                           const std::optional<std::string>& twoFACode,
                                           NoxaPreLogin::Callback callback);

// The index of the language to preselect: the code equal to the first
// preferred language, else "en" (none when `codes` lacks it too).
std::optional<size_t> preselectedLanguageIndex(const std::vector<std::string>& codes,
                                               const std::vector<std::string>& preferred);

// The field rules of the password sign-in: the message a failing text
// shows, none when it passes.
std::optional<std::string> emailRule(const std::string& text);
std::optional<std::string> passwordRule(const std::string& text);
// Exactly six characters (not bytes); letters pass too.
std::optional<std::string> twoFactorCodeRule(const std::string& text);

// What the password sign-in view shows when its presenter asks.
class NoxaLoginView : public SignInAlertView {
public:
    enum class Field { email, password };
    using Chosen = std::function<void(const NoxaLoginAccountOption&)>;
    using OptionsChosen = std::function<void(const std::vector<NoxaLoginAccountOption>&)>;

    virtual ~NoxaLoginView() = default;
    virtual std::string fieldText(Field field) const = 0;
    virtual void setFieldText(Field field, const std::string& text) = 0;
    // Puts the field into its error state with the message beside it.
    virtual void showFieldError(Field field, const std::string& message) = 0;
    virtual bool rememberMe() const = 0;
    virtual void setRememberMe(bool on) = 0;
    // The two-factor sheet for the running sign-in.
    virtual void showTwoFactor(const std::string& username, const std::string& password,
                               const std::optional<std::string>& deviceToken, OptionsChosen onSuccess) = 0;
    virtual void showAccountChooser(const std::vector<NoxaLoginAccountOption>& options, Chosen onSuccess) = 0;
    virtual void showForgotPassword() = 0;
};

// The decisions of the password sign-in view: the field rules, the
// pre-login (one at a time), the two-factor sheet, the account choice, the
// login with the chosen account's token, force login, the error alerts,
// the saved credentials, automatic sign-in and each user's device token.
//
// The password is saved only while "remember me" is on, and a saved one is
// removed when it is off; the user name is always saved.
//
// Threads: main thread only; answers and stored values arrive on the main
// queue.
class NoxaLoginPresenter : public AccountLoginPresenter {
public:
    struct Services {
        // Defaults: the console's `NoxaPreLogin` and `Login`.
        PreLoginStarter startPreLogin;
        LoginStarter startLogin;
        // None: `ConfigIniManager::shared()`.
        ConfigIniManager* settings = nullptr;
    };

    NoxaLoginPresenter(NoxaLoginView& view, Services services);

    void setOnLogin(std::function<void(std::shared_ptr<UserData>)> block) { onLogin_ = std::move(block); }

    // Fills the e-mail field and the check box from the saved values, and
    // signs in with the saved password when automatic sign-in is on and
    // not disabled.
    void viewDidLoad(bool disableAutologin);

    void loginAction();
    void resetPasswordAction() { view_.showForgotPassword(); }

    void loginUsingAccount(const NoxaLoginAccountOption& option) override;
    void showLoginErrorAlert(const std::optional<std::string>& text);
    // The server could not be reached (`message` says why): the password
    // was never checked and stays in its field.
    void showServerUnreachableAlert(const std::string& message);

    bool holdsPreLogin() const { return preLogin_ != nullptr; }

protected:
    void showAccountSelection(const std::vector<NoxaLoginAccountOption>& options) override;
    void loginAnswered(const LoginValidation& result, const LoginAnswerAction& action) override;

private:
    void loginUsingEmail(const std::string& address, const std::string& password);
    void preLoginFinished(const NoxaPreLoginResults& results);
    void showErrorAlert(const std::string& message);

    NoxaLoginView& view_;
    PreLoginStarter startPreLogin_;
    std::function<void(std::shared_ptr<UserData>)> onLogin_;
    std::shared_ptr<void> preLogin_;
    std::string password_;
};

// What the two-factor sheet shows when its presenter asks.
class Noxa2FAView {
public:
    virtual ~Noxa2FAView() = default;
    virtual std::string codeText() const = 0;
    virtual void showCodeError(const std::string& message) = 0;
    virtual void dismiss() = 0;
};

// The decisions of the two-factor sheet: the code rule, one pre-login with
// the code at a time, the hand-over of the accounts and the close.
//
// Threads: main thread only.
class Noxa2FAPresenter : public std::enable_shared_from_this<Noxa2FAPresenter> {
public:
    struct Inputs {
        std::string username;
        std::string password;
        std::optional<std::string> deviceToken;
        NoxaLoginView::OptionsChosen onSuccess;
    };

    // No starter: the console's `NoxaPreLogin`.
    Noxa2FAPresenter(Noxa2FAView& view, Inputs inputs, PreLoginStarter startPreLogin = {});

    void loginAction();
    void cancelAction() { view_.dismiss(); }
    // Kept without effect: there is nothing to reset.
    void resetCodeAction() {}

    bool holdsPreLogin() const { return preLogin_ != nullptr; }

private:
    void preLoginFinished(const NoxaPreLoginResults& results);

    Noxa2FAView& view_;
    Inputs inputs_;
    PreLoginStarter startPreLogin_;
    std::shared_ptr<void> preLogin_;
};

}  // namespace console
