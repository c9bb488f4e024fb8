#include "console/signin/NoxaSSOLoginPresenter.h"

#include <map>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/NoxaLoginPresenter.h"
#include "console/signin/SignInCallFailure.h"
#include "console/signin/SignInBrowser.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

constexpr int kAlertWarning = 2;
constexpr int kAlertError = 3;

std::string text(const std::string& key) { return NoxaLanguage::get(key); }

// The texts of the refusal codes, by language key, or literal.
struct StandardError {
    const char* key;
    const char* literal;
};
const std::map<std::string, StandardError>& standardErrors() {
    static const std::map<std::string, StandardError> table{
        {"0x80000001", {"mivo_console_text_login_form_error_incorrect_login", nullptr}},
        {"0x80000002", {"mivo_console_text_login_form_error_incorrect_login", nullptr}},
        {"0x80000008", {"mivo_console_text_login_form_error_incorrect_login", nullptr}},
        {"0x80000005", {"mivo_console_text_login_form_error_tech_not_active", nullptr}},
        {"0x80000004",
         {nullptr, "It was not possible to log you in at this time.\nIf the problem persists please contact us."}},
    };
    return table;
}

}  // namespace

NoxaSSOLoginPresenter::NoxaSSOLoginPresenter(NoxaSSOLoginView& view) : NoxaSSOLoginPresenter(view, Services{}) {}

NoxaSSOLoginPresenter::NoxaSSOLoginPresenter(NoxaSSOLoginView& view, Services services)
    : view_(view), services_(std::move(services)) {
    if (!services_.makeSsoLogin) {
        services_.makeSsoLogin = [](std::weak_ptr<NoxaSsoLoginDelegate> delegate) {
            return std::static_pointer_cast<NoxaSsoLoginBase>(NoxaSsoLogin::create(std::move(delegate)));
        };
    }
    if (!services_.startLogin) services_.startLogin = startConsoleLoginRequest;
}

ConfigIniManager& NoxaSSOLoginPresenter::settings() {
    return services_.settings ? *services_.settings : ConfigIniManager::shared();
}

void NoxaSSOLoginPresenter::loginAction() {
    if (!ssoLogin_) ssoLogin_ = services_.makeSsoLogin(weak_from_this());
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

void NoxaSSOLoginPresenter::accountSelection(const std::vector<NoxaLoginAccountOption>& options) {
    if (options.size() == 1) {
        noxa::log::info("Only one account option available.");
        loginUsingAccount(options.front());
        return;
    }
    noxa::log::info("Login account selection required");
    showAccountSelection(options);
}

void NoxaSSOLoginPresenter::showAccountSelection(const std::vector<NoxaLoginAccountOption>& options) {
    std::weak_ptr<NoxaSSOLoginPresenter> weak = weak_from_this();
    view_.showAccountChooser(
        options,
        [weak](const NoxaLoginAccountOption& option) {
            if (auto self = weak.lock()) self->loginUsingAccount(option);
        },
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->view_.changeLoginProgressStatus(false);
            if (self->ssoLogin_) self->ssoLogin_->cancelLogin();
        });
}

void NoxaSSOLoginPresenter::loginUsingAccount(const NoxaLoginAccountOption& option) {
    noxa::NoxaEndpointsManager::sharedInstance().setRegion(option.region.empty() ? std::nullopt
                                                                                 : std::optional(option.region));
    // Each attempt signs in as its own account, so that one account's token
    // never travels, or is kept, under another's name.
    username_ = option.username;
    loginToken_ = option.loginToken;
    const uint64_t attempt = ++attempt_;
    std::weak_ptr<NoxaSSOLoginPresenter> weak = weak_from_this();
    settings().deviceTokenForUserName(option.username, [weak, attempt](std::optional<std::string> token) {
        auto self = weak.lock();
        if (!self || self->attempt_ != attempt) return;
        self->deviceToken_ = std::move(token);
        self->startLogin(false);
    });
}

void NoxaSSOLoginPresenter::startLogin(bool forceLogin) {
    std::weak_ptr<NoxaSSOLoginPresenter> weak = weak_from_this();
    login_ = services_.startLogin(username_, loginToken_, deviceToken_, forceLogin,
                                  [weak](const LoginValidation& result) {
                                      if (auto self = weak.lock()) self->loginCallback(result);
                                  });
}

void NoxaSSOLoginPresenter::loginCallback(const LoginValidation& result) {
    bool release = true;
    if (result.theUserData && result.theUserData->deviceToken) {
        settings().storeDeviceToken(result.theUserData->deviceToken, username_);
    }
    const auto action = actionForLoginAnswer(result);
    if (action.kind == LoginAnswerAction::Kind::SignedIn) {
        if (result.customWebForm) {
            noxa::log::info("Showing web form");
            std::weak_ptr<NoxaSSOLoginPresenter> weak = weak_from_this();
            auto userData = result.theUserData;
            view_.showWebForm(*result.customWebForm, [weak, userData](WebFormCommand command) {
                auto self = weak.lock();
                if (!self) return;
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
    } else if (action.kind == LoginAnswerAction::Kind::AskForceLogin) {
        // The request stays held until the question is answered.
        release = false;
        std::weak_ptr<NoxaSSOLoginPresenter> weak = weak_from_this();
        view_.showAlert(kAlertWarning, text("internet_warning"), action.message, {text("yes"), text("no")},
                        [weak](int index) {
                            auto self = weak.lock();
                            if (!self) return;
                            if (index == 0) {
                                noxa::log::info("Doing force login...");
                                self->startLogin(true);
                            } else {
                                self->login_.reset();
                            }
                        });
    } else if (action.kind == LoginAnswerAction::Kind::ShowError ||
               action.kind == LoginAnswerAction::Kind::ServerUnreachable) {
        showLoginError(action.message);
    }
    if (release) login_.reset();
}

std::optional<std::string> NoxaSSOLoginPresenter::standardErrorMessage(const std::string& code) {
    if (code == kLoginRefused || code == "0x8FFFFFFC" || code == kLoginSucceeded) return std::nullopt;
    if (const auto found = standardErrors().find(code); found != standardErrors().end()) {
        return found->second.literal ? std::string(found->second.literal) : text(found->second.key);
    }
    return substitute(text("mivo_console_text_login_form_error_login_error"), "#ERROR_CODE#", code);
}

NoxaSSOLoginPresenter::LoginAnswerAction NoxaSSOLoginPresenter::actionForLoginAnswer(
    const LoginValidation& result) {
    using Kind = LoginAnswerAction::Kind;
    if (result.callFailure) {
        const std::string message = signInCallFailureMessage(*result.callFailure);
        noxa::log::error("Login request got no answer: {}", message);
        return {Kind::ServerUnreachable, message};
    }
    if (result.code == kLoginSucceeded) {
        noxa::log::info("Logged in successfully");
        return {Kind::SignedIn, {}};
    }
    if (result.code == kLoginRefused) {
        const std::string message = result.errorData ? result.errorData->errorMsg : std::string();
        const std::string yesURL = result.errorData ? result.errorData->errorYesURL : std::string();
        if (message.empty()) {
            noxa::log::error("Failed with unknown error.");
            return {Kind::ShowError, text("mivo_console_text_login_form_error_incorrect_login")};
        }
        noxa::log::error("Failed: {}", message);
        if (yesURL.find("forcelogin") != std::string::npos) return {Kind::AskForceLogin, message};
        return {Kind::ShowError, message};
    }
    const auto message = standardErrorMessage(result.code);
    if (!message) {
        noxa::log::info("Code is: {}", result.code);
        return {Kind::Nothing, {}};
    }
    noxa::log::info("Showing standard error for code: {}", result.code);
    return {Kind::ShowError, *message};
}

void NoxaSSOLoginPresenter::showLoginError(const std::optional<std::string>& message) {
    view_.changeLoginProgressStatus(false);
    noxa::log::error("Error during SSO Login: {}", message.value_or(""));
    view_.showAlert(kAlertError, text("error_"),
                    message ? *message : text("mivo_console_text_login_form_error_generic_login_error"),
                    {text("ok")}, nullptr);
}

}  // namespace console
