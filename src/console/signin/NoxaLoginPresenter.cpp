/*
 * Drives the password sign-in window and its two-factor step. NoxaLoginPresenter checks the typed
 * address and password, reads the stored device token, then starts a pre-login. Depending on the
 * result, it opens the two-factor view, moves to account selection, or shows an alert; a chosen
 * account then starts the full login through the AccountLoginPresenter base. Noxa2FAPresenter
 * sends the same credentials with a six-character code and hands the resulting account options
 * back through onSuccess. In both, preLogin_ holds the running request and ignores clicks until it
 * is released on the main queue after the answer is handled. Callbacks hold weak references, so a
 * destroyed presenter ignores late answers.
 */
#include "console/signin/NoxaLoginPresenter.h"

#include <algorithm>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInCallFailure.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

constexpr int kPasswordAlertError = 3;
constexpr size_t kTwoFactorCodeLength = 6;

std::string languageText(const std::string& key) { return NoxaLanguage::get(key); }

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). "123456" counts 6, and a
// two-byte "é" counts 1.
size_t characterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

// The request object is returned type-erased. The presenters keep it in preLogin_ and only test
// whether it is set.
std::shared_ptr<void> startConsolePreLogin(const std::string& username, const std::string& password,
                                           const std::optional<std::string>& deviceToken,
                                           const std::optional<std::string>& twoFACode,
                                           NoxaPreLogin::Callback callback) {
    auto preLogin = NoxaPreLogin::create();
    preLogin->preLoginUser(username, password, deviceToken, twoFACode, std::move(callback));
    return preLogin;
}

// The first preferred code wins when it is listed, else "en", else none; only the first preferred
// entry is tried. With codes {de,en,fr}, preferred {fr,de} gives 2 and preferred {es} gives 1.
std::optional<size_t> preselectedLanguageIndex(const std::vector<std::string>& codes,
                                               const std::vector<std::string>& preferred) {
    if (!preferred.empty()) {
        if (const auto found = std::find(codes.begin(), codes.end(), preferred.front()); found != codes.end()) {
            return static_cast<size_t>(found - codes.begin());
        }
    }
    if (const auto english = std::find(codes.begin(), codes.end(), "en"); english != codes.end()) {
        return static_cast<size_t>(english - codes.begin());
    }
    return std::nullopt;
}

std::optional<std::string> emailRule(const std::string& text) {
    if (noxa::isValidEmail(text)) return std::nullopt;
    return languageText("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_A_VALID_EMAIL");
}

std::optional<std::string> passwordRule(const std::string& text) {
    // Any non-empty password passes.
    if (!text.empty()) return std::nullopt;
    return languageText("please_enter_your_password_");
}

std::optional<std::string> twoFactorCodeRule(const std::string& text) {
    // Exactly six characters pass; "12345" or "1234567" get the message.
    if (characterCount(text) == kTwoFactorCodeLength) return std::nullopt;
    return std::string("Please, enter 6 digits");
}

// MARK: - The password sign-in

NoxaLoginPresenter::NoxaLoginPresenter(NoxaLoginView& view, Services services)
    : AccountLoginPresenter(view, std::move(services.startLogin), services.settings),
      view_(view),
      startPreLogin_(services.startPreLogin ? std::move(services.startPreLogin)
                                            : PreLoginStarter(startConsolePreLogin)) {}

// The saved username fills the field and ticks remember-me when it is non-empty. Automatic sign-in
// also needs the setting on and disableAutologin false. It then loads the saved password and calls
// loginAction, which still checks both fields.
void NoxaLoginPresenter::viewDidLoad(bool disableAutologin) {
    auto weak = weakSelf<NoxaLoginPresenter>();
    settings().username([weak, disableAutologin](std::optional<std::string> saved) {
        auto self = weak.lock();
        if (!self) return;
        const std::string name = saved.value_or("");
        self->view_.setRememberMe(!name.empty());
        self->view_.setFieldText(NoxaLoginView::Field::email, name);
        if (disableAutologin || !self->settings().signInAutomatically()) return;
        self->view_.setRememberMe(true);
        self->settings().password([weak](std::optional<std::string> password) {
            auto self = weak.lock();
            if (!self) return;
            self->view_.setFieldText(NoxaLoginView::Field::password, password.value_or(""));
            noxa::log::info("Signing in automatically");
            self->loginAction();
        });
    });
}

void NoxaLoginPresenter::loginAction() {
    // A sign-in is already on its way.
    if (preLogin_) return;
    const std::string address = view_.fieldText(NoxaLoginView::Field::email);
    // The address is checked before the password, so each click shows at most one field error.
    if (const auto message = emailRule(address)) {
        view_.showFieldError(NoxaLoginView::Field::email, *message);
        return;
    }
    const std::string password = view_.fieldText(NoxaLoginView::Field::password);
    if (const auto message = passwordRule(password)) {
        view_.showFieldError(NoxaLoginView::Field::password, *message);
        return;
    }
    loginUsingEmail(address, password);
}

void NoxaLoginPresenter::loginUsingEmail(const std::string& address, const std::string& password) {
    // Held from here on, so that clicks while the device token is read are
    // ignored as well.
    auto held = std::make_shared<bool>(true);
    preLogin_ = held;
    username_ = address;
    password_ = password;
    // The attempt number and the held marker together let the token callback drop itself if a
    // newer attempt started or the marker was replaced in the meantime.
    const uint64_t attempt = ++attempt_;
    auto weak = weakSelf<NoxaLoginPresenter>();
    settings().deviceTokenForUserName(address, [weak, attempt, held](std::optional<std::string> token) {
        auto self = weak.lock();
        if (!self || self->attempt_ != attempt || self->preLogin_ != held) return;
        self->deviceToken_ = std::move(token);
        // The placeholder marker is replaced by the real request, which is sent without a
        // two-factor code.
        self->preLogin_ = self->startPreLogin_(
            self->username_, self->password_, self->deviceToken_, std::nullopt,
            [weak](const NoxaPreLoginResults& results) {
                if (auto self = weak.lock()) self->preLoginFinished(results);
            });
    });
}

void NoxaLoginPresenter::preLoginFinished(const NoxaPreLoginResults& results) {
    // Released on the next turn, after this answer's handling.
    auto weak = weakSelf<NoxaLoginPresenter>();
    // The finished request is captured and cleared on a later main-queue turn, and only if it is
    // still current. Clicks during this answer's handling therefore stay ignored, and a newer
    // request is never cleared.
    platform::MainQueue::shared().async([weak, finished = preLogin_] {
        auto self = weak.lock();
        if (self && self->preLogin_ == finished) self->preLogin_.reset();
    });
    // The two-factor case is checked before the result code. A call failure is told apart from a
    // refused sign-in, which shows the back end's message or the generic one.
    if (results.is2FARequired) {
        noxa::log::info("2FA Required");
        view_.showTwoFactor(username_, password_, deviceToken_,
                            [weak](const std::vector<NoxaLoginAccountOption>& options) {
                                if (auto self = weak.lock()) self->accountSelection(options);
                            });
    } else if (results.code == kLoginSucceeded) {
        accountSelection(results.loginAccountOptions);
    } else if (results.callFailure) {
        showServerUnreachableAlert(signInCallFailureMessage(*results.callFailure));
    } else {
        showLoginErrorAlert(results.errorData ? std::optional(results.errorData->errorMsg) : std::nullopt);
    }
}

void NoxaLoginPresenter::showAccountSelection(const std::vector<NoxaLoginAccountOption>& options) {
    view_.showAccountChooser(options, loginWithChosen());
}

void NoxaLoginPresenter::loginUsingAccount(const NoxaLoginAccountOption& option) {
    selectRegion(option);
    loginToken_ = option.loginToken;
    // The typed address signs in, not the option's.
    startLogin(false);
}

// On success the typed username and password are stored. The password and automatic sign-in follow
// remember-me, so an unticked box turns automatic sign-in off. Any other kind of action does
// nothing here.
void NoxaLoginPresenter::loginAnswered(const LoginValidation& result, const LoginAnswerAction& action) {
    if (action.kind == LoginAnswerAction::Kind::SignedIn) {
        const bool remember = view_.rememberMe();
        settings().setUsername(username_);
        settings().setPassword(password_, remember);
        settings().setSignInAutomatically(remember);
        if (onLogin_) onLogin_(result.theUserData);
    } else if (action.kind == LoginAnswerAction::Kind::ShowError) {
        showLoginErrorAlert(action.message);
    } else if (action.kind == LoginAnswerAction::Kind::ServerUnreachable) {
        showServerUnreachableAlert(action.message);
    }
}

void NoxaLoginPresenter::showLoginErrorAlert(const std::optional<std::string>& text) {
    // Every refused sign-in clears the password field. An absent or empty text falls back to the
    // incorrect-login message.
    view_.setFieldText(NoxaLoginView::Field::password, "");
    noxa::log::error("Failed to login: {}", text.value_or(""));
    showErrorAlert(text && !text->empty() ? *text
                                          : languageText("mivo_console_text_login_form_error_incorrect_login"));
}

void NoxaLoginPresenter::showServerUnreachableAlert(const std::string& message) {
    noxa::log::error("Failed to login: {}", message);
    showErrorAlert(message);
}

void NoxaLoginPresenter::showErrorAlert(const std::string& message) {
    // Shows a single OK button with no completion handler.
    view_.showAlert(kPasswordAlertError, languageText("error_"), message, {languageText("ok")}, nullptr);
}

// MARK: - The two-factor code

Noxa2FAPresenter::Noxa2FAPresenter(Noxa2FAView& view, Inputs inputs, PreLoginStarter startPreLogin)
    : view_(view), inputs_(std::move(inputs)), startPreLogin_(std::move(startPreLogin)) {
    // An empty starter falls back to the real pre-login.
    if (!startPreLogin_) startPreLogin_ = startConsolePreLogin;
}

void Noxa2FAPresenter::loginAction() {
    // One code at a time: a second click could otherwise sign in twice.
    if (preLogin_) return;
    const std::string code = view_.codeText();
    if (const auto message = twoFactorCodeRule(code)) {
        view_.showCodeError(*message);
        return;
    }
    // weak_from_this is empty unless a shared_ptr owns the presenter; in that case the answer is
    // dropped when it arrives.
    std::weak_ptr<Noxa2FAPresenter> weak = weak_from_this();
    preLogin_ = startPreLogin_(inputs_.username, inputs_.password, inputs_.deviceToken, code,
                               [weak](const NoxaPreLoginResults& results) {
                                   if (auto self = weak.lock()) self->preLoginFinished(results);
                               });
}

void Noxa2FAPresenter::preLoginFinished(const NoxaPreLoginResults& results) {
    std::weak_ptr<Noxa2FAPresenter> weak = weak_from_this();
    platform::MainQueue::shared().async([weak, finished = preLogin_] {
        auto self = weak.lock();
        if (self && self->preLogin_ == finished) self->preLogin_.reset();
    });
    // On success the account options go to onSuccess before the view is dismissed.
    if (results.code == kLoginSucceeded) {
        noxa::log::info("2FA successfully...");
        if (inputs_.onSuccess) inputs_.onSuccess(results.loginAccountOptions);
        view_.dismiss();
        return;
    }
    // A call failure's message comes first, then the back end's message, else the empty text,
    // which shows the generic error.
    const std::string message = results.callFailure ? signInCallFailureMessage(*results.callFailure)
                                : results.errorData   ? results.errorData->errorMsg
                                                      : std::string();
    noxa::log::error("Failed 2FA: {}", message);
    // Without the back end's text the field still tells that it failed.
    view_.showCodeError(!message.empty() ? message
                                         : languageText("mivo_console_text_login_form_error_generic_login_error"));
}

}  // namespace console
