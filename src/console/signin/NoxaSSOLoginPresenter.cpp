/*
 * Drives the single-sign-on view. `loginAction` starts or cancels a sign-on object that the
 * factory creates on first use. The sign-on's delegate callbacks route account options into the
 * base's account selection and errors into `showLoginError`. A chosen account first fetches its
 * stored device token and then starts the login request. `loginAnswered` sends the answer to the
 * web form, to `onLogin` or to an error alert.
 */
#include "console/signin/NoxaSSOLoginPresenter.h"

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// The alert kind passed to `showAlert` for every error alert here.
constexpr int kAlertError = 3;

// Shorthand for a localised text.
std::string text(const std::string& key) { return NoxaLanguage::get(key); }

}  // namespace

NoxaSSOLoginPresenter::NoxaSSOLoginPresenter(NoxaSSOLoginView& view) : NoxaSSOLoginPresenter(view, Services{}) {}

NoxaSSOLoginPresenter::NoxaSSOLoginPresenter(NoxaSSOLoginView& view, Services services)
    : AccountLoginPresenter(view, std::move(services.startLogin), services.settings),
      view_(view),
      makeSsoLogin_(std::move(services.makeSsoLogin)) {
    // The default factory builds the console's `NoxaSsoLogin` and casts it up, because the factory
    // returns the base type.
    if (!makeSsoLogin_) {
        makeSsoLogin_ = [](std::weak_ptr<NoxaSsoLoginDelegate> delegate) {
            return std::static_pointer_cast<NoxaSsoLoginBase>(NoxaSsoLogin::create(std::move(delegate)));
        };
    }
}

void NoxaSSOLoginPresenter::loginAction() {
    // The sign-on is created on the first press, with a weak pointer to this presenter as its
    // delegate.
    if (!ssoLogin_) ssoLogin_ = makeSsoLogin_(weakSelf<NoxaSSOLoginPresenter>());
    // The same button cancels a running attempt. The view's state is switched before the call, so
    // the button changes at once.
    if (ssoLogin_->isInProgress()) {
        view_.changeLoginProgressStatus(false);
        ssoLogin_->cancelLogin();
    } else {
        view_.changeLoginProgressStatus(true);
        ssoLogin_->doSsoLogin();
    }
}

void NoxaSSOLoginPresenter::resetPasswordAction() { view_.showForgotPassword(); }

void NoxaSSOLoginPresenter::ssoLoginHandleLoginAccountOptions(NoxaSsoLoginBase& /*sso*/,
                                                              const std::vector<NoxaLoginAccountOption>& options) {
    accountSelection(options);
}

void NoxaSSOLoginPresenter::ssoLoginCanceledWithError(NoxaSsoLoginBase& /*sso*/,
                                                      const std::optional<std::string>& error) {
    showLoginError(error);
}

void NoxaSSOLoginPresenter::showAccountSelection(const std::vector<NoxaLoginAccountOption>& options) {
    auto weak = weakSelf<NoxaSSOLoginPresenter>();
    // Closing the chooser without a choice resets the button and ends the sign-on; the weak
    // capture ignores a presenter that is already gone.
    view_.showAccountChooser(options, loginWithChosen(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->view_.changeLoginProgressStatus(false);
        if (self->ssoLogin_) self->ssoLogin_->cancelLogin();
    });
}

void NoxaSSOLoginPresenter::loginUsingAccount(const NoxaLoginAccountOption& option) {
    selectRegion(option);
    // Each attempt signs in as its own account, so that one account's token
    // never travels, or is kept, under another's name.
    username_ = option.username;
    loginToken_ = option.loginToken;
    // Each choice gets a new attempt number, so a stored-token answer from an earlier choice is
    // dropped. For example, choosing A (attempt 1) and then B (attempt 2) means A's late token
    // sees `attempt_` 2, not 1, and returns.
    const uint64_t attempt = ++attempt_;
    auto weak = weakSelf<NoxaSSOLoginPresenter>();
    settings().deviceTokenForUserName(option.username, [weak, attempt](std::optional<std::string> token) {
        auto self = weak.lock();
        if (!self || self->attempt_ != attempt) return;
        self->deviceToken_ = std::move(token);
        self->startLogin(false);
    });
}

void NoxaSSOLoginPresenter::loginAnswered(const LoginValidation& result, const LoginAnswerAction& action) {
    if (action.kind == LoginAnswerAction::Kind::SignedIn) {
        if (result.customWebForm) {
            noxa::log::info("Showing web form");
            auto weak = weakSelf<NoxaSSOLoginPresenter>();
            auto userData = result.theUserData;
            // User data is captured by value, so the handler still has it when a command arrives
            // later.
            view_.showWebForm(*result.customWebForm, [weak, userData](WebFormCommand command) {
                auto self = weak.lock();
                if (!self) return;
                // The form is hidden before any command's block runs.
                self->view_.hideWebForm();
                switch (command) {
                    case WebFormCommand::Continue:
                        if (self->blocks_.onLogin) self->blocks_.onLogin(userData);
                        break;
                    case WebFormCommand::Back:
                        if (self->blocks_.doLogout) self->blocks_.doLogout();
                        break;
                    case WebFormCommand::CloseInOwner:
                    case WebFormCommand::CloseOwnWindow:
                        if (self->blocks_.doClose) self->blocks_.doClose();
                        break;
                }
            });
        } else if (blocks_.onLogin) {
            blocks_.onLogin(result.theUserData);
        }
    } else if (action.kind == LoginAnswerAction::Kind::ShowError ||
               action.kind == LoginAnswerAction::Kind::ServerUnreachable) {
        showLoginError(action.message);
    }
}

void NoxaSSOLoginPresenter::showLoginError(const std::optional<std::string>& message) {
    // The button is reset before the alert. With no message, the log line is empty and the alert
    // shows the generic sign-in text.
    view_.changeLoginProgressStatus(false);
    noxa::log::error("Error during SSO Login: {}", message.value_or(""));
    view_.showAlert(kAlertError, text("error_"),
                    message ? *message : text("mivo_console_text_login_form_error_generic_login_error"),
                    {text("ok")}, nullptr);
}

}  // namespace console
