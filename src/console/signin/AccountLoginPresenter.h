#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/signin/Login.h"
#include "console/signin/NoxaLoginAccountOption.h"

namespace console {

class ConfigIniManager;

// Starts one login request and returns what must be held while it runs.
using LoginStarter = std::function<std::shared_ptr<void>(const std::string& username, const std::string& loginToken,
                                                         const std::optional<std::string>& deviceToken,
                                                         bool forceLogin, Login::Callback completion)>;

// The console's own login request to the technician web service.
std::shared_ptr<void> startConsoleLoginRequest(const std::string& username, const std::string& loginToken,
                                               const std::optional<std::string>& deviceToken, bool forceLogin,
                                               Login::Callback completion);

// The alert every sign-in view shows when its presenter asks.
class SignInAlertView {
public:
    virtual ~SignInAlertView() = default;
    // A kit alert over the view's window (2 warning, 3 error); the
    // completion gets the pressed button's index.
    virtual void showAlert(int type, const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, std::function<void(int)> completion) = 0;
};

// What the sign-in presenters share once the account options are known,
// whichever way they were found: the choice among several accounts, the
// login request with the chosen account's token (held while it runs), the
// device token kept from its answer, the reading of the answer and the
// force-login question. What a signed-in or failed answer shows stays with
// each presenter.
//
// Threads: main thread only; answers and stored values arrive on the main
// queue.
class AccountLoginPresenter : public std::enable_shared_from_this<AccountLoginPresenter> {
public:
    virtual ~AccountLoginPresenter() = default;

    void accountSelection(const std::vector<NoxaLoginAccountOption>& options);
    virtual void loginUsingAccount(const NoxaLoginAccountOption& option) = 0;
    void loginCallback(const LoginValidation& result);

    bool holdsLogin() const { return login_ != nullptr; }

    // The message a refusal code shows; none for the codes that show
    // nothing here.
    static std::optional<std::string> standardErrorMessage(const std::string& code);

    // What a login answer asks of a sign-in view: go on signed in, ask
    // whether to sign in by force (the back end's question in `message`),
    // show `message` as an error, tell that the server could not be
    // reached (`message` says why; the account details were never checked),
    // or nothing. Writes the answer's log line.
    struct LoginAnswerAction {
        enum class Kind { SignedIn, AskForceLogin, ShowError, ServerUnreachable, Nothing };
        Kind kind = Kind::Nothing;
        std::string message;
    };
    static LoginAnswerAction actionForLoginAnswer(const LoginValidation& result);

protected:
    // No starter: the console's `Login`; no settings:
    // `ConfigIniManager::shared()`.
    AccountLoginPresenter(SignInAlertView& alertView, LoginStarter startLogin, ConfigIniManager* settings);

    // Shows the account chooser for `options`; the chosen one goes to
    // `loginWithChosen()`.
    virtual void showAccountSelection(const std::vector<NoxaLoginAccountOption>& options) = 0;
    // Signs in with the chosen account while this presenter lives.
    std::function<void(const NoxaLoginAccountOption&)> loginWithChosen();
    // Every answer but the force-login question, after its device token is
    // kept and before the request is released.
    virtual void loginAnswered(const LoginValidation& result, const LoginAnswerAction& action) = 0;

    // Points the back end at the option's region (none when it names none).
    static void selectRegion(const NoxaLoginAccountOption& option);
    // Sends the login of `username_` with `loginToken_` and `deviceToken_`.
    void startLogin(bool forceLogin);
    ConfigIniManager& settings();

    template <class Self>
    std::weak_ptr<Self> weakSelf() {
        return std::static_pointer_cast<Self>(weak_from_this().lock());
    }

    std::shared_ptr<void> login_;
    std::optional<std::string> deviceToken_;
    std::string username_;
    std::string loginToken_;
    // Counts the sign-ins begun, so that a late stored value of an earlier
    // one starts nothing.
    uint64_t attempt_ = 0;

private:
    void askForceLogin(const std::string& question);

    SignInAlertView& alertView_;
    LoginStarter startLogin_;
    ConfigIniManager* settings_;
};

}  // namespace console
