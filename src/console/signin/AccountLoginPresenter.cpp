/*
 * Implements the sign-in steps the presenters share: choosing an account, sending the login
 * through a replaceable starter, keeping the returned device token and turning each answer into a
 * LoginAnswerAction. The handle the starter returns is held in login_ until its answer is handled,
 * or, for a force-login question, until the user answers; a yes sends a new forced request in its
 * place. Callbacks capture only a weak pointer, so a presenter destroyed mid-request ignores late
 * answers. Refusal codes map to texts through a fixed table, and any other code gets a generic
 * message that carries the code.
 */
#include "console/signin/AccountLoginPresenter.h"

#include <map>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInBrowser.h"
#include "console/signin/SignInCallFailure.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Alert type passed to showAlert for the force-login question; 2 is the warning style.
constexpr int kForceLoginAlertWarning = 2;

std::string accountLoginText(const std::string& key) { return NoxaLanguage::get(key); }

// The texts of the refusal codes, by language key, or literal.
struct StandardError {
    const char* key;
    const char* literal;
};
// Function-local static, built once on first call.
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

// Returns the Login itself as an opaque shared_ptr, so whoever holds the result keeps the request
// alive.
std::shared_ptr<void> startConsoleLoginRequest(const std::string& username, const std::string& loginToken,
                                               const std::optional<std::string>& deviceToken, bool forceLogin,
                                               Login::Callback completion) {
    auto login = Login::create();
    login->validateUser(username, loginToken, deviceToken, forceLogin, std::move(completion));
    return login;
}

// An empty starter falls back to startConsoleLoginRequest.
AccountLoginPresenter::AccountLoginPresenter(SignInAlertView& alertView, LoginStarter startLogin,
                                             ConfigIniManager* settings)
    : alertView_(alertView),
      startLogin_(startLogin ? std::move(startLogin) : LoginStarter(startConsoleLoginRequest)), settings_(settings) {}

ConfigIniManager& AccountLoginPresenter::settings() { return settings_ ? *settings_ : ConfigIniManager::shared(); }

void AccountLoginPresenter::accountSelection(const std::vector<NoxaLoginAccountOption>& options) {
    // A single option skips the chooser; zero or several options go to showAccountSelection.
    if (options.size() == 1) {
        noxa::log::info("Only one account option available.");
        loginUsingAccount(options.front());
        return;
    }
    noxa::log::info("Login account selection required");
    showAccountSelection(options);
}

std::function<void(const NoxaLoginAccountOption&)> AccountLoginPresenter::loginWithChosen() {
    // The chooser may outlive the presenter; the weak pointer turns a late choice into a no-op.
    std::weak_ptr<AccountLoginPresenter> weak = weak_from_this();
    return [weak](const NoxaLoginAccountOption& option) {
        if (auto self = weak.lock()) self->loginUsingAccount(option);
    };
}

void AccountLoginPresenter::selectRegion(const NoxaLoginAccountOption& option) {
    // An empty region clears the region instead of setting an empty one.
    noxa::NoxaEndpointsManager::sharedInstance().setRegion(option.region.empty() ? std::nullopt
                                                                                 : std::optional(option.region));
}

void AccountLoginPresenter::startLogin(bool forceLogin) {
    std::weak_ptr<AccountLoginPresenter> weak = weak_from_this();
    // Assigning login_ releases any earlier request held there, and the weak capture makes an
    // answer that arrives after the presenter is gone do nothing.
    login_ = startLogin_(username_, loginToken_, deviceToken_, forceLogin, [weak](const LoginValidation& result) {
        if (auto self = weak.lock()) self->loginCallback(result);
    });
}

void AccountLoginPresenter::loginCallback(const LoginValidation& result) {
    if (result.theUserData && result.theUserData->deviceToken) {
        // The device token is stored for the username before the answer is read, so a refused
        // answer still keeps it.
        settings().storeDeviceToken(result.theUserData->deviceToken, username_);
    }
    const auto action = actionForLoginAnswer(result);
    if (action.kind == LoginAnswerAction::Kind::AskForceLogin) {
        // The request stays held until the question is answered.
        askForceLogin(action.message);
        return;
    }
    // loginAnswered runs while login_ is still held, so holdsLogin is true inside it.
    loginAnswered(result, action);
    login_.reset();
}

void AccountLoginPresenter::askForceLogin(const std::string& question) {
    std::weak_ptr<AccountLoginPresenter> weak = weak_from_this();
    // Button 0 is yes and button 1 is no, matching the index the completion receives.
    alertView_.showAlert(kForceLoginAlertWarning, accountLoginText("internet_warning"), question,
                         {accountLoginText("yes"), accountLoginText("no")}, [weak](int index) {
                             auto self = weak.lock();
                             if (!self) return;
                             if (index == 0) {
                                 noxa::log::info("Doing force login...");
                                 self->startLogin(true);
                             } else {
                                 // Declining releases the held request, which ends the attempt.
                                 self->login_.reset();
                             }
                         });
}

std::optional<std::string> AccountLoginPresenter::standardErrorMessage(const std::string& code) {
    // These codes show no message here: success, the refusal whose text comes from the answer
    // itself, and one more code that is answered with nothing.
    if (code == kLoginRefused || code == "0x8FFFFFFC" || code == kLoginSucceeded) return std::nullopt;
    if (const auto found = standardErrors().find(code); found != standardErrors().end()) {
        // A literal wins over a key; otherwise the key is looked up in the current language.
        return found->second.literal ? std::string(found->second.literal) : accountLoginText(found->second.key);
    }
    // Any code not in the table gets the generic login-error text with #ERROR_CODE# replaced by
    // the code.
    return substitute(accountLoginText("mivo_console_text_login_form_error_login_error"), "#ERROR_CODE#", code);
}

AccountLoginPresenter::LoginAnswerAction AccountLoginPresenter::actionForLoginAnswer(const LoginValidation& result) {
    using Kind = LoginAnswerAction::Kind;
    // A call failure is checked first: the service never answered, so there is no code to read.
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
        // A refusal without a message falls back to the incorrect-login text.
        if (message.empty()) {
            noxa::log::error("Failed with unknown error.");
            return {Kind::ShowError, accountLoginText("mivo_console_text_login_form_error_incorrect_login")};
        }
        noxa::log::error("Failed: {}", message);
        // A yes address containing forcelogin turns the refusal into a question; e.g. message M
        // with such an address yields AskForceLogin carrying M.
        if (yesURL.find("forcelogin") != std::string::npos) return {Kind::AskForceLogin, message};
        return {Kind::ShowError, message};
    }
    const auto message = standardErrorMessage(result.code);
    // Codes that standardErrorMessage leaves silent yield Nothing, so the view shows no alert.
    if (!message) {
        noxa::log::info("Code is: {}", result.code);
        return {Kind::Nothing, {}};
    }
    noxa::log::info("Showing standard error for code: {}", result.code);
    return {Kind::ShowError, *message};
}

}  // namespace console
