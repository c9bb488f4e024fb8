#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/signin/CustomWKWebViewController.h"
#include "console/signin/Login.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "console/signin/NoxaSsoLogin.h"

namespace console {

class ConfigIniManager;
struct UserData;

// What the sign-in view shows when its presenter asks.
class NoxaSSOLoginView {
public:
    using Chosen = std::function<void(const NoxaLoginAccountOption&)>;
    virtual ~NoxaSSOLoginView() = default;
    // The button reads "cancel" with the hint shown, or "login_now".
    virtual void changeLoginProgressStatus(bool inProgress) = 0;
    // A kit alert over the view's window (types as the kit's: 2 warning,
    // 3 error); the completion gets the pressed button's index.
    virtual void showAlert(int type, const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, std::function<void(int)> completion) = 0;
    // The account chooser as a sheet over the view.
    virtual void showAccountChooser(const std::vector<NoxaLoginAccountOption>& options, Chosen onSuccess,
                                    std::function<void()> onCancel) = 0;
    // Shows the back end's web form in the view; its links' commands go to
    // `handler`.
    virtual void showWebForm(const std::string& url, std::function<void(WebFormCommand)> handler) = 0;
    virtual void hideWebForm() = 0;
    virtual void showForgotPassword() = 0;
};

// The decisions of the single-sign-on sign-in view: starting and cancelling
// the browser sign-on, the account choice, the login request with the
// chosen account's token, the force-login question, the web form, the
// error texts, and each user's device token. The view is thin and toolkit
// bound; everything here runs without a window.
//
// Threads: main thread only. Login answers, sign-on answers and stored
// tokens all arrive on the main queue.
class NoxaSSOLoginPresenter : public NoxaSsoLoginDelegate,
                              public std::enable_shared_from_this<NoxaSSOLoginPresenter> {
public:
    using LoginStarter = std::function<std::shared_ptr<void>(const std::string& username, const std::string& loginToken,
                                                             const std::optional<std::string>& deviceToken,
                                                             bool forceLogin, Login::Callback completion)>;
    using SsoFactory = std::function<std::shared_ptr<NoxaSsoLoginBase>(std::weak_ptr<NoxaSsoLoginDelegate>)>;

    struct Services {
        // Defaults: the console's `NoxaSsoLogin` and `Login`.
        SsoFactory makeSsoLogin;
        LoginStarter startLogin;
        // Where device tokens are kept; none: `ConfigIniManager::shared()`.
        ConfigIniManager* settings = nullptr;
    };

    struct Blocks {
        std::function<void(std::shared_ptr<UserData>)> onLogin;
        std::function<void()> doLogout;
        std::function<void()> doClose;
    };

    explicit NoxaSSOLoginPresenter(NoxaSSOLoginView& view);
    NoxaSSOLoginPresenter(NoxaSSOLoginView& view, Services services);

    void setBlocks(Blocks blocks) { blocks_ = std::move(blocks); }

    void loginAction();
    void resetPasswordAction();

    void ssoLoginHandleLoginAccountOptions(NoxaSsoLoginBase& sso,
                                           const std::vector<NoxaLoginAccountOption>& options) override;
    void ssoLoginCanceledWithError(NoxaSsoLoginBase& sso, const std::optional<std::string>& error) override;

    void accountSelection(const std::vector<NoxaLoginAccountOption>& options);
    void loginUsingAccount(const NoxaLoginAccountOption& option);
    void loginCallback(const LoginValidation& result);
    void showLoginError(const std::optional<std::string>& text);

    // The message a refusal code shows; none for the codes that show
    // nothing here.
    static std::optional<std::string> standardErrorMessage(const std::string& code);

    // What a login answer asks of a sign-in view, whichever way the
    // account was found: go on signed in, ask whether to sign in by force
    // (the back end's question in `message`), show `message` as an error,
    // tell that the server could not be reached (`message` says why; the
    // account details were never checked), or nothing. Writes the answer's
    // log line.
    struct LoginAnswerAction {
        enum class Kind { SignedIn, AskForceLogin, ShowError, ServerUnreachable, Nothing };
        Kind kind = Kind::Nothing;
        std::string message;
    };
    static LoginAnswerAction actionForLoginAnswer(const LoginValidation& result);

    const std::shared_ptr<NoxaSsoLoginBase>& ssoLogin() const { return ssoLogin_; }
    bool holdsLogin() const { return login_ != nullptr; }
    const std::string& username() const { return username_; }

private:
    void showAccountSelection(const std::vector<NoxaLoginAccountOption>& options);
    void startLogin(bool forceLogin);
    ConfigIniManager& settings();

    NoxaSSOLoginView& view_;
    Services services_;
    Blocks blocks_;
    std::shared_ptr<NoxaSsoLoginBase> ssoLogin_;
    std::shared_ptr<void> login_;
    std::optional<std::string> deviceToken_;
    std::string username_;
    std::string loginToken_;
    // Counts the account logins begun, so a late device-token answer of an
    // earlier one starts nothing.
    uint64_t attempt_ = 0;
};

}  // namespace console
