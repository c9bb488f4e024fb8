/*
 * Drives the classic login window through its sign-in paths. A password sign-in goes from
 * `doLogin` through a device-token read to the pre-login, possibly resent with a two-factor code,
 * and ends in account options; single sign-on reaches the same options through the sign-on object.
 * A chosen option sets the region and login token, reads the device token, then starts the login
 * request. Its answer stores any new device token, then hands over to the console opener, shows a
 * web form, or shows an error, possibly offering a forced login. Deferred callbacks hold only a
 * weak pointer, and device-token reads also check an attempt counter, so a destroyed controller or
 * a superseded attempt starts nothing.
 */
#include "console/signin/LoginController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "console/backend/ComServerAnswer.h"
#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/maintenance/LoginUpdateController.h"
#include "console/signin/LoginHousekeeping.h"
#include "console/signin/SignInBrowser.h"
#include "console/signin/SignInCallFailure.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/language/LanguageBundle.h"
#include "noxautils/log/Log.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace console {

namespace {

std::string classicText(const std::string& key) { return NoxaLanguage::get(key); }

// An empty string counts as blank, since `all_of` over no characters is true; the cast to unsigned
// char keeps `isspace` defined for bytes above 127.
bool isBlankText(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Keeps the part before the first dash, or the whole code when there is none: "pt-BR" gives "pt"
// and "en" stays "en", because `find` returns npos and `substr(0, npos)` takes everything.
std::string cutAtDash(const std::string& code) { return code.substr(0, code.find('-')); }

constexpr const char* kForgotPasswordTitle = "MIVO_CONSOLE_TEXT_LOGIN_FORM_LBL_FORGOT_PASSWD";

}  // namespace

// MARK: - The language box's rules

namespace LanguageChoice {

std::vector<std::string> displayNames() {
    std::vector<std::string> names;
    const auto& table = NoxaLanguage::getAvailableLocalizations();
    // Walks the ordered code list and keeps only codes that have a display name in the table, so
    // the box follows the list order.
    for (const auto& code : NoxaLanguage::getAvailableLocalizationsArray()) {
        if (const auto found = table.find(code); found != table.end()) names.push_back(found->second);
    }
    return names;
}

std::string preferredDisplayName(const std::vector<std::string>& preferred) {
    const auto& table = NoxaLanguage::getAvailableLocalizations();
    if (!preferred.empty()) {
        // Only the first preferred language is tried; e.g. "de-AT" looks up "de", and an empty
        // list or a missing base code falls back to "English".
        if (const auto found = table.find(cutAtDash(preferred.front())); found != table.end()) return found->second;
    }
    return "English";
}

// Returns the first code in list order whose display name matches, cut at its dash; an unknown
// name gives nullopt, which the caller treats as no change.
std::optional<std::string> codeForDisplayName(const std::string& displayName) {
    for (const auto& code : NoxaLanguage::getAvailableLocalizationsArray()) {
        const auto& table = NoxaLanguage::getAvailableLocalizations();
        if (const auto found = table.find(code); found != table.end() && found->second == displayName) {
            return cutAtDash(code);
        }
    }
    return std::nullopt;
}

}  // namespace LanguageChoice

// MARK: - Creation and set-up

LoginController::LoginController(LoginWindowView& window, Services services)
    : window_(window), services_(std::move(services)) {
    // Each service the caller left empty gets the console's own implementation, so any subset can
    // be replaced.
    if (!services_.startLogin) services_.startLogin = startConsoleLoginRequest;
    if (!services_.startPreLogin) services_.startPreLogin = startConsolePreLogin;
    if (!services_.makeSsoLogin) {
        services_.makeSsoLogin = [](std::weak_ptr<NoxaSsoLoginDelegate> delegate) {
            return std::static_pointer_cast<NoxaSsoLoginBase>(NoxaSsoLogin::create(std::move(delegate)));
        };
    }
    if (services_.logFolder.empty()) services_.logFolder = LoginHousekeeping::logFolder();
    if (services_.programFolder.empty()) services_.programFolder = noxa::LanguageBundle::runningProgram().parent_path();
    macConsoleVersion_ = noxa::Bundle::appVersion();
}

// The window may be gone already: it detaches the form itself.
LoginController::~LoginController() = default;

ConfigIniManager& LoginController::settings() {
    // A null pointer means the shared instance; a pointer that is given must outlive the
    // controller, since only the raw pointer is kept.
    return services_.settings ? *services_.settings : ConfigIniManager::shared();
}

platform::UserDefaults& LoginController::defaults() {
    return services_.defaults ? *services_.defaults : platform::UserDefaults::standard();
}

// Housekeeping runs on the defaults before the two update values are read from them. The last
// steps clear the quit flag and the console window and re-enable the form, so a reloaded window
// starts signed out.
void LoginController::windowDidLoad() {
    translate();
    LoginHousekeeping::cleanLogFolder(services_.logFolder, platform::Clock::shared()->wallNow());
    LoginHousekeeping::removeObsoleteDefaults(defaults());
    LoginHousekeeping::removeUpdateLeftovers(defaults(), services_.programFolder);
    updateSkipVersion_ = defaults().string("updateSkipVersion");
    updateDontRemindMeUntilDate_ = defaults().string("updateDontRemindMeUntilDate");
    if (!services_.updates) {
        noxa::log::info("LoginController - No self-update in this build; the update check does not run");
    } else if (services_.updates->shouldCheckForUpdates()) {
        services_.updates->checkForUpdates();
    }
    isExitExpected_ = false;
    // While true, closing the window asks the quit question instead of closing (see
    // `windowShouldClose`).
    requiresShowAlert_ = true;
    consoleController_.reset();
    window_.changeLoginFormStatus(true);
    window_.clearPasswordField();
}

void LoginController::translate() {
    // Every text is looked up without throwing; the window and the update
    // sheets take the new language from here.
    window_.translate();
}

void LoginController::didPromptChangeLanguageWithValue(const std::string& displayName) {
    const auto code = LanguageChoice::codeForDisplayName(displayName);
    if (!code) return;
    NoxaLanguage::setLanguage(*code);
    translate();
}

// MARK: - Single sign-on

void LoginController::doSsoLogin() {
    // Cleared so that `handleAccountOptionSelection` signs in under the chosen account's own name.
    passwordSignIn_ = false;
    // The sign-on object is made once and reused; pressing again while it is in progress cancels
    // instead of starting a second sign-on.
    if (!ssoLogin_) ssoLogin_ = services_.makeSsoLogin(weak_from_this());
    if (ssoLogin_->isInProgress()) {
        changeLoginProgressStatus(false);
        ssoLogin_->cancelLogin();
    } else {
        changeLoginProgressStatus(true);
        ssoLogin_->doSsoLogin();
    }
}

void LoginController::ssoLoginHandleLoginAccountOptions(NoxaSsoLoginBase& /*sso*/,
                                                        const std::vector<NoxaLoginAccountOption>& options) {
    processLoginOptions(options);
}

void LoginController::ssoLoginCanceledWithError(NoxaSsoLoginBase& /*sso*/, const std::optional<std::string>& error) {
    changeLoginProgressStatus(false);
    // A cancel without error text only stops the progress display; only one with a message shows a
    // warning.
    if (error) window_.showAlert(kAlertWarning, classicText("error_"), *error, {classicText("ok")}, nullptr);
}

void LoginController::processLoginOptions(const std::vector<NoxaLoginAccountOption>& options) {
    // A single option is taken without asking; zero or several options go to the selector sheet.
    if (options.size() == 1) {
        handleAccountOptionSelection(options.front());
        return;
    }
    window_.showAccountSelector(options);
}

void LoginController::handleAccountOptionSelection(const NoxaLoginAccountOption& option) {
    // An empty region is passed as nullopt rather than as an empty string.
    noxa::NoxaEndpointsManager::sharedInstance().setRegion(option.region.empty() ? std::nullopt
                                                                                 : std::optional(option.region));
    loginToken_ = option.loginToken;
    // A sign-on account signs in under its own name each time; the
    // password path keeps the name that was typed.
    if (!passwordSignIn_ || username_.empty()) username_ = option.username;
    // Each device-token read takes a new attempt number, and its callback continues only while
    // `attempt_` still equals it; e.g. with read 3 in flight, a retry makes `attempt_` 4, so read
    // 3 returns and stops.
    const uint64_t attempt = ++attempt_;
    std::weak_ptr<LoginController> weak = weak_from_this();
    settings().deviceTokenForUserName(option.username, [weak, attempt](std::optional<std::string> token) {
        auto self = weak.lock();
        if (!self || self->attempt_ != attempt) return;
        self->deviceToken_ = std::move(token);
        self->startLogin(false);
    });
}

void LoginController::startLogin(bool forceLogin) {
    std::weak_ptr<LoginController> weak = weak_from_this();
    // The returned handle is held in `login_` until its answer arrives; the callback holds only a
    // weak pointer, so a controller gone by then ignores the answer.
    login_ =
        services_.startLogin(username_, loginToken_, deviceToken_, forceLogin, [weak](const LoginValidation& result) {
            if (auto self = weak.lock()) self->handleLoginCallbackCalled(result);
        });
}

// MARK: - Password sign-in

void LoginController::doLogin(const std::string& username, const std::string& password) {
    // The form is disabled before validation, and blank input re-enables it.
    changeLoginFormStatus(false);
    noxa::log::info("LoginController::doLogin - Called...");
    if (isBlankText(username) || isBlankText(password)) {
        window_.showAlert(kAlertError, classicText("invalid_login"), classicText("invalid_login_details"),
                          {classicText("ok")}, nullptr);
        changeLoginFormStatus(true);
        return;
    }
    noxa::log::info("LoginController::doLogin - Calling WS...");
    passwordSignIn_ = true;
    username_ = username;
    // Kept for the two-factor resend, which sends the same password again, and for the user data
    // handed over after login.
    password_ = password;
    const uint64_t attempt = ++attempt_;
    std::weak_ptr<LoginController> weak = weak_from_this();
    settings().deviceTokenForUserName(username, [weak, attempt](std::optional<std::string> token) {
        auto self = weak.lock();
        if (!self || self->attempt_ != attempt) return;
        self->deviceToken_ = std::move(token);
        // The first pre-login carries no two-factor code; `handleTwoFactorPreLogin` sends it again
        // with one.
        self->startPreLogin(std::nullopt);
    });
}

void LoginController::startPreLogin(const std::optional<std::string>& twoFACode) {
    std::weak_ptr<LoginController> weak = weak_from_this();
    preLogin_ = services_.startPreLogin(username_, password_, deviceToken_, twoFACode,
                                        [weak](const NoxaPreLoginResults& results) {
                                            if (auto self = weak.lock()) self->handlePreLoginCallback(results);
                                        });
}

void LoginController::doAutoLogin() {
    noxa::log::info("LoginController::doAutoLogin - Called...");
    changeLoginFormStatus(false);
    std::weak_ptr<LoginController> weak = weak_from_this();
    // The name and the password are read one after the other, and each callback checks the
    // controller still exists. Both must be non-empty to sign in; otherwise the form is only
    // re-enabled.
    settings().username([weak](std::optional<std::string> name) {
        auto self = weak.lock();
        if (!self) return;
        self->settings().password([weak, name](std::optional<std::string> password) {
            auto self = weak.lock();
            if (!self) return;
            if (name && !name->empty() && password && !password->empty()) {
                self->window_.fillWithUserName(*name);
                self->doLogin(*name, *password);
            } else {
                self->changeLoginFormStatus(true);
            }
        });
    });
}

void LoginController::handlePreLoginCallback(const NoxaPreLoginResults& results) {
    // The answer may belong to the held pre-login: it goes at the end.
    const auto finished = std::move(preLogin_);
    // A two-factor demand leaves the form disabled and keeps the revoke URL, possibly none, for
    // `handleTwoFactorRevokeRequest`.
    if (results.is2FARequired) {
        revoke2FAAuthURL_ = results.twoFARevokeURL;
        window_.showTwoFactorSheet();
        return;
    }
    // A successful pre-login continues with its account options, just as single sign-on does.
    if (results.code == kLoginSucceeded) {
        noxa::log::info("LoginController - Logged in successfully...");
        window_.hideForgotPasswordButton();
        // The classic window offers no choice to remember the password:
        // nothing is saved.
        processLoginOptions(results.loginAccountOptions);
        return;
    }
    changeLoginFormStatus(true);
    window_.showForgotPasswordButton();
    if (results.callFailure) {
        // Nothing was checked: the password stays.
        showError(signInCallFailureMessage(*results.callFailure));
        return;
    }
    // A descriptor's non-empty message is shown; a missing descriptor or empty message gives the
    // generic incorrect-login text, and the password field is cleared in both cases.
    const std::string message = results.errorData ? results.errorData->errorMsg : std::string();
    if (!message.empty()) {
        noxa::log::error("LoginController - Failed: {}", message);
        showError(message);
    } else {
        showError(classicText("mivo_console_text_login_form_error_incorrect_login"));
    }
    window_.clearPasswordField();
}

void LoginController::handleTwoFactorPreLogin(const std::string& code) {
    // An empty code sends nothing.
    if (code.empty()) return;
    startPreLogin(code);
}

void LoginController::handleTwoFactorRevokeRequest() {
    if (revoke2FAAuthURL_) {
        noxa::log::info("LoginController - Opening browser...");
        openInBrowser(*revoke2FAAuthURL_);
    } else {
        noxa::log::info("LoginController - Showing popup....");
        window_.showTwoFactorRevokeSheet();
    }
}

void LoginController::handleTwoFactorRevoke(const std::string& /*code*/) {
    // No back-end request takes a cancellation code: it is accepted and
    // dropped.
    noxa::log::info("LoginController - Two-factor cancellation code accepted");
}

// MARK: - The login answer

void LoginController::showError(const std::string& message) {
    window_.showAlert(kAlertError, classicText("error_"), message, {classicText("ok")}, nullptr);
}

void LoginController::handleLoginCallbackCalled(const LoginValidation& result) {
    noxa::log::info("LoginController::handleLoginCallbackCalled - Called...");
    // The answer belongs to the held login: it goes at the end.
    const auto finished = std::move(login_);
    const auto& userData = result.theUserData;
    // The new device token is stored for `username_` whatever the code, so a refused answer still
    // updates it.
    if (userData && userData->deviceToken) settings().storeDeviceToken(userData->deviceToken, username_);
    if (result.code == kLoginSucceeded && userData) {
        noxa::log::info("LoginController - Logged in successfully...");
        window_.hideForgotPasswordButton();
        // The name and password reach the user data only on success; the password goes in as the
        // raw bytes of `password_`, which the sign-on path never sets.
        userData->Username = username_;
        userData->password.assign(noxa::ByteView(reinterpret_cast<const uint8_t*>(password_.data()), password_.size()));
        // The console window is made once per signed-in session, while `prepareWithUserData` runs
        // on every success.
        if (!consoleController_ && services_.console) {
            consoleController_ = services_.console->initWithUserData(userData, *this);
        }
        if (services_.console) services_.console->prepareWithUserData(userData);
        if (result.customWebForm && !result.customWebForm->empty()) {
            showWebForm(*result.customWebForm);
        } else {
            showSignedIn();
        }
        return;
    }
    changeLoginFormStatus(true);
    // The recovery button appears only when the answer carried a change-password page.
    if (userData && !userData->changePasswdURL.empty()) window_.showForgotPasswordButton();
    if (result.callFailure) {
        showError(signInCallFailureMessage(*result.callFailure));
        return;
    }
    // Codes other than the refusal, including a missing retcode read as the no-answer code, go to
    // the window's standard handling of the code.
    if (result.code != kLoginRefused) {
        window_.handleLoginResult(result.code);
        return;
    }
    if (!result.errorData) {
        noxa::log::error("LoginController - Error failed unknown...");
        showError("");
        window_.clearPasswordField();
        return;
    }
    const std::string& message = result.errorData->errorMsg;
    if (message.empty()) {
        showError(classicText("mivo_console_text_login_form_error_incorrect_login"));
        window_.clearPasswordField();
        return;
    }
    noxa::log::error("LoginController - Failed: {}", message);
    // Only a refusal whose yes-link mentions forcelogin offers the choice; its first button
    // resends with `forceLogin` true and the same tokens, and any other button does nothing.
    if (result.errorData->errorYesURL.find("forcelogin") == std::string::npos) {
        showError(message);
        window_.clearPasswordField();
        return;
    }
    std::weak_ptr<LoginController> weak = weak_from_this();
    window_.showAlert(kAlertWarning, classicText("error_"), message, {classicText("yes"), classicText("no")},
                      [weak](int response) {
                          auto self = weak.lock();
                          if (!self || response != kFirstButton) return;
                          noxa::log::info("LoginController - Doing force login...");
                          self->startLogin(true);
                      });
}

void LoginController::showSignedIn() {
    noxa::log::info("LoginController - Showing console view...");
    if (consoleController_) consoleController_->showWindow();
    window_.closeWindow();
    if (services_.console) services_.console->showMainWindow();
}

void LoginController::showWebForm(const std::string& url) {
    // The old controller is detached before it is destroyed, so the window never points at a freed
    // controller; the new one is attached once it exists.
    window_.attachWebForm(nullptr);
    webViewController_.reset();
    webViewController_ = std::make_unique<CustomWKWebViewController>(url, window_.whatsNewWebView(), false);
    window_.attachWebForm(webViewController_.get());
    std::weak_ptr<LoginController> weak = weak_from_this();
    webViewController_->setHandleLoadCompleted([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->window_.hideLoginBox();
        self->window_.showWhatsNew();
    });
    // A command may close the window that runs the page: it runs once the
    // page has finished deciding the link.
    webViewController_->setHandleCommandFromURL([weak](WebFormCommand command) {
        platform::MainQueue::shared().async([weak, command] {
            auto self = weak.lock();
            if (!self) return;
            // Value 1 closes the login window and shows the console window; 2 logs out; 3 logs
            // out, turns off the quit question and closes the window; any other value is ignored.
            switch (static_cast<int>(command)) {
                case 1:
                    self->window_.closeWindow();
                    noxa::log::info("LoginController - Showing console view...");
                    if (self->consoleController_) self->consoleController_->showWindow();
                    break;
                case 2:
                    self->logout();
                    break;
                case 3:
                    self->logout();
                    self->requiresShowAlert_ = false;
                    self->window_.closeWindow();
                    break;
                default:
                    break;
            }
        });
    });
    // Loading starts only after both handlers are set, so the page's first events reach them.
    webViewController_->load();
}

// MARK: - Logout and return

void LoginController::logout() {
    // The console window calls `onSuccessfulLogout` after logging out; without a console window
    // nothing happens.
    if (consoleController_) consoleController_->doLogout();
}

void LoginController::onSuccessfulLogout() {
    noxa::log::info("LoginController::onSuccessfulLogout - Called...");
    // The console window is closed and dropped, then the login window gets its signed-out look
    // back with the form enabled; `cancelLogin` takes this path too.
    if (consoleController_) {
        consoleController_->closeWindow();
        consoleController_.reset();
    }
    window_.showWindow();
    window_.hideWhatsNew();
    window_.showLoginBox();
    window_.clearPasswordField();
    changeLoginFormStatus(true);
}

void LoginController::windowDidBecomeMain() {
    // When the login window becomes main again and no web form is held, the reference to the
    // console window is dropped.
    if (consoleController_ && !webViewController_) consoleController_.reset();
}

// MARK: - Password recovery

void LoginController::forgotPassword(const std::string& address) {
    // The address is personal data: it stays out of the log.
    noxa::log::info("LoginController::forgotPassword - Sending the recovery request");
    // The recovery client is made once and reused; its answers are recognised by this pointer in
    // the delegate methods.
    if (!forgotPasswordCommServer_) forgotPasswordCommServer_ = VuComServerComm::create(weak_from_this());
    forgotPasswordCommServer_->addParam("email", address);
    forgotPasswordCommServer_->addParam("console_type", "mac");
    forgotPasswordCommServer_->addParam("console_version", macConsoleVersion_);
    forgotPasswordCommServer_->addParam("lang", NoxaLanguage::getCurrentLanguage());
    // A URL given in the services takes precedence over the endpoints' recovery page.
    const std::string url = services_.forgotPasswordURL.empty()
                                ? noxa::NoxaEndpointsManager::sharedInstance().stForgotPasswordURL()
                                : services_.forgotPasswordURL;
    forgotPasswordCommServer_->callComServerURL(url);
}

void LoginController::retryForgotPassword() {
    std::weak_ptr<LoginController> weak = weak_from_this();
    window_.showAlert(kAlertError, classicText(kForgotPasswordTitle),
                      classicText("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_A_VALID_EMAIL"),
                      {classicText("retry"), classicText("cancel")}, [weak](int response) {
                          auto self = weak.lock();
                          if (self && response == kFirstButton) self->window_.showForgotPasswordDialog();
                      });
}

void LoginController::showRecoveryError() {
    window_.showAlert(kAlertError, classicText(kForgotPasswordTitle),
                      classicText("MIVO_CONSOLE_TEXT_FORGOT_PASSWD_GENERIC_ERROR"), {classicText("ok")}, nullptr);
}

void LoginController::processForgotPasswordResponse(const std::string& answer) {
    // An empty answer, or any retcode other than success or refusal, gives the generic recovery
    // error.
    if (answer.empty()) {
        noxa::log::error("LoginController - Empty response");
        showRecoveryError();
        return;
    }
    const std::string retcode = responseWithVariableValue(answer, "retcode");
    if (retcode == kSuccessRetcode) {
        noxa::log::info("LoginController - Success");
        window_.showAlert(kAlertInformation, classicText(kForgotPasswordTitle),
                          classicText("MIVO_CONSOLE_TEXT_FORGOT_PASSWD_SENT_SUCCESSFULLY"), {classicText("ok")},
                          nullptr);
        return;
    }
    if (retcode != kLoginRefused) {
        noxa::log::error("LoginController - Invalid response");
        showRecoveryError();
        return;
    }
    const std::string message = responseWithVariableValue(answer, "errormsg");
    const std::string type = responseWithVariableValue(answer, "errortype");
    // Addresses go to the browser only when they are web addresses.
    const auto openUnlessEmpty = [](const std::string& url) {
        if (!url.empty()) openInBrowser(url);
    };
    // Type 2 offers yes and no, each opening its own URL when non-empty; any other type, including
    // a missing one that `atoi` reads as 0, offers OK with the ok URL.
    if (std::atoi(type.c_str()) == 2) {
        noxa::log::info("LoginController - Error 2");
        const std::string yesURL = responseWithVariableValue(answer, "erroryesurl");
        const std::string noURL = responseWithVariableValue(answer, "errornourl");
        window_.showBackEndMessage(message, {classicText("yes"), classicText("no")},
                                   [=](int response) { openUnlessEmpty(response == kFirstButton ? yesURL : noURL); });
        return;
    }
    noxa::log::info("LoginController - Error 1");
    const std::string okURL = responseWithVariableValue(answer, "errorokurl");
    window_.showBackEndMessage(message, {classicText("ok")}, [=](int response) {
        if (response == kFirstButton) openUnlessEmpty(okURL);
    });
}

void LoginController::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    // Only the recovery client is handled here; login and pre-login report through their own
    // callbacks.
    if (&call == forgotPasswordCommServer_.get()) processForgotPasswordResponse(response);
}

void LoginController::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& /*error*/) {
    if (&call != forgotPasswordCommServer_.get()) return;
    noxa::log::error("LoginController - Failed to request forgot passowrd!");
    showRecoveryError();
}

// MARK: - The quit question

bool LoginController::windowShouldClose() {
    // Returning false keeps the window open while the quit question is asked.
    if (!requiresShowAlert_) return true;
    showCloseAlert();
    return false;
}

void LoginController::showCloseAlert() {
    std::weak_ptr<LoginController> weak = weak_from_this();
    window_.showAlert(kAlertInformation, classicText("quit"), classicText("quit_details"),
                      {classicText("yes"), classicText("no")}, [weak](int response) {
                          auto self = weak.lock();
                          if (!self || response != kFirstButton) return;
                          // The flag is set first so `showExitPopup` then lets the quit through;
                          // termination is posted to the next turn of the main queue, after this
                          // handler returns, and without a terminate service only the flag
                          // changes.
                          self->isExitExpected_ = true;
                          if (self->services_.terminate) {
                              platform::MainQueue::shared().async(self->services_.terminate);
                          }
                      });
}

bool LoginController::showExitPopup() {
    // After a confirmed quit the answer is true. Otherwise a signed-in user gets the console
    // window's own question and everyone else gets the login's; either way the answer is false.
    if (isExitExpected_) return true;
    if (consoleController_) {
        consoleController_->showExitPopup();
    } else {
        showCloseAlert();
    }
    return false;
}

}  // namespace console
