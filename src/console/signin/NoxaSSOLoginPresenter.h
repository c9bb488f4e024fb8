#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/signin/AccountLoginPresenter.h"
#include "console/signin/CustomWKWebViewController.h"
#include "console/signin/Login.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "console/signin/NoxaSsoLogin.h"

namespace console {

struct UserData;

// What the sign-in view shows when its presenter asks.
class NoxaSSOLoginView : public SignInAlertView {
public:
    using Chosen = std::function<void(const NoxaLoginAccountOption&)>;
    virtual ~NoxaSSOLoginView() = default;
    // The button reads "cancel" with the hint shown, or "login_now".
    virtual void changeLoginProgressStatus(bool inProgress) = 0;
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
class NoxaSSOLoginPresenter : public AccountLoginPresenter, public NoxaSsoLoginDelegate {
public:
    using LoginStarter = console::LoginStarter;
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

    void loginUsingAccount(const NoxaLoginAccountOption& option) override;
    void showLoginError(const std::optional<std::string>& text);

    const std::shared_ptr<NoxaSsoLoginBase>& ssoLogin() const { return ssoLogin_; }
    const std::string& username() const { return username_; }

protected:
    void showAccountSelection(const std::vector<NoxaLoginAccountOption>& options) override;
    void loginAnswered(const LoginValidation& result, const LoginAnswerAction& action) override;

private:
    NoxaSSOLoginView& view_;
    SsoFactory makeSsoLogin_;
    Blocks blocks_;
    std::shared_ptr<NoxaSsoLoginBase> ssoLogin_;
};

}  // namespace console
