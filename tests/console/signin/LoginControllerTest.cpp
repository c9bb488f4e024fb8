// The classic login controller over a recorded window, recorded sheets and
// a recorded console opener: the password and single sign-on paths, the
// login answer's branches, the web form's commands, logout, the language,
// password recovery answers and the quit question. The recorded window stays
// apart from the presenters' fake views: it keeps each alert's handler.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/LoginController.h"
#include "console/signin/SignInTestBase.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"

namespace {

using console::LoginController;
using console::LoginValidation;
using console::NoxaLoginAccountOption;
using console::NoxaPreLoginResults;

// Looks a text up by key through NoxaLanguage, so the expectations follow the current language
// rather than fixed wording.
std::string controllerText(const std::string& key) { return console::NoxaLanguage::get(key); }

// Records each address the controller loads and holds a hidden flag that starts true; the window
// hands this view out through whatsNewWebView, so tests read window.webView.loaded.
class ClassicRecordingWebView final : public console::CustomWebFormView {
public:
    void loadUrl(const std::string& url) override { loaded.push_back(url); }
    bool isHidden() const override { return hidden; }
    void setHidden(bool value) override { hidden = value; }
    std::vector<std::string> loaded;
    bool hidden = true;
};

// The window and its sheets, recording what the controller asks; alerts
// keep their handlers so that a test answers them.
class ClassicRecordingWindow final : public console::LoginWindowView {
public:
    // One entry per showAlert or showBackEndMessage call; backEndMessage marks the latter, whose
    // type and title the window fills in itself.
    struct Alert {
        int type;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        AlertHandler handler;
        bool backEndMessage = false;
    };
    // The controller translates on windowDidLoad, and again on a valid language change, which is
    // what this counter lets tests see.
    void translate() override { ++translations; }
    void clearPasswordField() override { ++passwordCleared; }
    void changeLoginFormStatus(bool enabled) override { formEnabled.push_back(enabled); }
    void changeLoginProgressStatus(bool inProgress) override { progress.push_back(inProgress); }
    void showWhatsNew() override { whatsNewShown = true; }
    void hideWhatsNew() override { whatsNewShown = false; }
    void showLoginBox() override { loginBoxShown = true; }
    void hideLoginBox() override { loginBoxShown = false; }
    void showForgotPasswordButton() override { forgotButtonShown = true; }
    void hideForgotPasswordButton() override { forgotButtonShown = false; }
    void fillWithUserName(const std::string& name) override { filledName = name; }
    void showForgotPasswordDialog() override { ++recoveryDialogs; }
    // Records the code and reports it handled; refusal codes that come here raise no alert of
    // their own, as EachRefusalEndsInOneAlertAndAnEnabledForm checks.
    bool handleLoginResult(const std::string& code) override {
        standardErrors.push_back(code);
        return true;
    }
    console::CustomWebFormView* whatsNewWebView() override { return &webView; }
    void showWindow() override { shown = true; }
    // Clears shown as well as counting, so tests can tell whether the login window is open after
    // sign-in or logout.
    void closeWindow() override {
        shown = false;
        ++closes;
    }
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, AlertHandler handler) override {
        alerts.push_back({type, title, message, buttons, std::move(handler)});
    }
    void showBackEndMessage(const std::string& message, const std::vector<std::string>& buttons,
                            AlertHandler handler) override {
        // Back-end messages join the same list as ordinary alerts, as warnings titled with the
        // "error_" text; tests tell them apart only by backEndMessage.
        alerts.push_back(
            {LoginController::kAlertWarning, controllerText("error_"), message, buttons, std::move(handler), true});
    }
    void showTwoFactorSheet() override { ++twoFactorSheets; }
    void showTwoFactorRevokeSheet() override { ++revokeSheets; }
    void showAccountSelector(const std::vector<NoxaLoginAccountOption>& options) override {
        selectors.push_back(options);
    }
    // Presses a button on the most recent alert by calling its stored handler with the response.
    // An alert without a handler is skipped, and with no alerts the ASSERT returns from this
    // helper only.
    void answer(int response) {
        ASSERT_FALSE(alerts.empty());
        if (alerts.back().handler) alerts.back().handler(response);
    }

    int translations = 0;
    int passwordCleared = 0;
    std::vector<bool> formEnabled;
    std::vector<bool> progress;
    bool whatsNewShown = false;
    // Starts true, like shown below, to match a window that opens with its login box visible.
    bool loginBoxShown = true;
    bool forgotButtonShown = false;
    std::string filledName;
    int recoveryDialogs = 0;
    std::vector<std::string> standardErrors;
    ClassicRecordingWebView webView;
    bool shown = true;
    int closes = 0;
    std::vector<Alert> alerts;
    int twoFactorSheets = 0;
    int revokeSheets = 0;
    std::vector<std::vector<NoxaLoginAccountOption>> selectors;
};

// Counts the calls the controller makes on the classic console window; showExitPopup answers
// false, which QuitWhileSignedInAsksTheConsoleWindow sees passed back.
class ClassicRecordingConsole final : public console::ClassicConsoleWindow {
public:
    void showWindow() override { ++shows; }
    void closeWindow() override { ++closes; }
    void doLogout() override { ++logouts; }
    bool showExitPopup() override {
        ++exitQuestions;
        return false;
    }
    int shows = 0;
    int closes = 0;
    int logouts = 0;
    int exitQuestions = 0;
};

// Records the user data the controller opens and prepares. Each initWithUserData call makes a
// fresh recording console, kept in lastWindow; the controller reference is unused.
class ClassicRecordingOpener final : public console::ClassicConsoleOpener {
public:
    std::shared_ptr<console::ClassicConsoleWindow> initWithUserData(std::shared_ptr<console::UserData> userData,
                                                                    LoginController& /*login*/) override {
        created.push_back(userData);
        lastWindow = std::make_shared<ClassicRecordingConsole>();
        return lastWindow;
    }
    void prepareWithUserData(std::shared_ptr<console::UserData> userData) override { prepared.push_back(userData); }
    void showMainWindow() override { ++mainWindows; }

    std::vector<std::shared_ptr<console::UserData>> created;
    std::vector<std::shared_ptr<console::UserData>> prepared;
    std::shared_ptr<ClassicRecordingConsole> lastWindow;
    int mainWindows = 0;
};

// Adds nothing to NoxaSsoLoginBase; tests drive the base's own behaviour through responseReceived
// and isInProgress.
class ClassicQuietSso final : public console::NoxaSsoLoginBase {
public:
    using NoxaSsoLoginBase::NoxaSsoLoginBase;
};

// The arguments of one pre-login request and its callback; preLoginAnswers later calls that
// callback to deliver a result to the controller.
struct ClassicStartedPreLogin {
    std::string username;
    std::string password;
    std::optional<std::string> code;
    console::NoxaPreLogin::Callback callback;
};

NoxaLoginAccountOption classicAccount(const std::string& email, const std::string& token, const std::string& region) {
    return {email, std::nullopt, "Label " + token, token, region, "Region " + region};
}

// A result with only its code set; tests then fill more fields through theUserData before
// delivering it.
LoginValidation classicLoginResult(const std::string& code) {
    LoginValidation result;
    result.code = code;
    return result;
}

// Builds the controller over recording services and calls windowDidLoad, so every test starts from
// a loaded, ready form.
class LoginControllerTest : public signin_test::SignInTestBase {
protected:
    LoginControllerTest() : SignInTestBase("classic-login-") {
        LoginController::Services services;
        services.settings = &settings;
        services.defaults = &defaults;
        services.console = opener;
        // Counts terminations rather than ending the process; the quit test checks that the count
        // rises only after the main queue drains.
        services.terminate = [this] { ++terminations; };
        services.logFolder = folder / "logs";
        services.programFolder = folder;
        // Keeps each newly made sign-on object in sso, so tests can feed it responses and check
        // isInProgress.
        services.makeSsoLogin = [this](std::weak_ptr<console::NoxaSsoLoginDelegate> delegate) {
            sso = std::make_shared<ClassicQuietSso>(std::move(delegate));
            return sso;
        };
        services.startLogin = recordingLoginStarter();
        // Records every pre-login and hands back a shared int as its handle; the device token
        // argument is ignored.
        services.startPreLogin = [this](const std::string& username, const std::string& password,
                                        const std::optional<std::string>& /*deviceToken*/,
                                        const std::optional<std::string>& code,
                                        console::NoxaPreLogin::Callback callback) {
            preLogins.push_back({username, password, code, std::move(callback)});
            return std::make_shared<int>(0);
        };
        // The logs folder must exist before the controller is built, since services.logFolder
        // points at it.
        std::filesystem::create_directories(folder / "logs");
        controller = std::make_shared<LoginController>(window, services);
        controller->windowDidLoad();
    }
    // The controller is released first, then the main queue is drained so no queued task is left
    // when the folder is removed.
    ~LoginControllerTest() override {
        controller.reset();
        main->drain();
        std::filesystem::remove_all(folder);
    }

    // Delivers the result to the latest pre-login's callback, then drains the main queue so work
    // the controller posts runs before the test checks it.
    void preLoginAnswers(const NoxaPreLoginResults& results) {
        ASSERT_FALSE(preLogins.empty());
        preLogins.back().callback(results);
        main->drain();
    }
    void loginAnswers(const LoginValidation& result) {
        ASSERT_FALSE(logins.empty());
        logins.back().completion(result);
        main->drain();
    }
    // Signs in with a password up to the login request of one account.
    void passwordSignInToLogin() {
        // Runs doLogin, then answers the pre-login with success and one account option under a
        // different email. The controller then starts exactly one login with token lt-1. Callers
        // that sign in again clear logins first, or the size assert fails.
        controller->doLogin("dana@example.com", "s3cret");
        main->drain();
        NoxaPreLoginResults results;
        results.code = "0x00000001";
        results.loginAccountOptions = {classicAccount("other@example.com", "lt-1", "eu")};
        preLoginAnswers(results);
        ASSERT_EQ(logins.size(), 1u);
    }
    // Reads one saved setting through the given ConfigIniManager member; draining lets the
    // completion run, and the result stays nullopt when nothing is stored.
    std::optional<std::string> saved(
        void (console::ConfigIniManager::*read)(console::ConfigIniManager::TextCompletion)) {
        std::optional<std::string> value;
        (settings.*read)([&](std::optional<std::string> found) { value = std::move(found); });
        main->drain();
        return value;
    }

    // The process id keeps concurrent test runs from sharing a folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("classic-login-" + std::to_string(::getpid()));
    ClassicRecordingWindow window;
    std::shared_ptr<ClassicRecordingOpener> opener = std::make_shared<ClassicRecordingOpener>();
    std::shared_ptr<ClassicQuietSso> sso;
    std::vector<ClassicStartedPreLogin> preLogins;
    int terminations = 0;
    std::shared_ptr<LoginController> controller;
    platform::RecordingURLOpener browser;
};

// windowDidLoad translates once, enables the form once, clears the password once and starts with
// the quit question required and no console.
TEST_F(LoginControllerTest, WindowLoadLeavesTheFormReady) {
    EXPECT_EQ(window.translations, 1);
    EXPECT_EQ(window.formEnabled, std::vector<bool>{true});
    EXPECT_EQ(window.passwordCleared, 1);
    EXPECT_TRUE(controller->requiresShowAlert());
    EXPECT_FALSE(controller->isExitExpected());
    EXPECT_EQ(controller->consoleController(), nullptr);
}

// Each blank or whitespace-only name or password raises one error alert and briefly disables the
// form (false, then true), and no pre-login is ever sent.
TEST_F(LoginControllerTest, BlankFieldsAskForValidDetailsAndSendNothing) {
    for (const auto& [name, password] :
         std::vector<std::pair<std::string, std::string>>{{"", "pw"}, {"dana@example.com", "   "}, {" \t", "pw"}}) {
        window.alerts.clear();
        window.formEnabled.clear();
        controller->doLogin(name, password);
        main->drain();
        ASSERT_EQ(window.alerts.size(), 1u) << name;
        EXPECT_EQ(window.alerts[0].type, LoginController::kAlertError);
        EXPECT_EQ(window.alerts[0].title, controllerText("invalid_login"));
        EXPECT_EQ(window.alerts[0].message, controllerText("invalid_login_details"));
        EXPECT_EQ(window.formEnabled, (std::vector<bool>{false, true}));
    }
    EXPECT_TRUE(preLogins.empty());
}

// A pre-login that needs a second factor opens the code sheet, and revoke2FAAuthURL stays empty
// until an answer carries a cancellation page.
TEST_F(LoginControllerTest, TwoFactorCodeRepeatsThePreLoginAndItsWayOut) {
    controller->doLogin("dana@example.com", "s3cret");
    main->drain();
    ASSERT_EQ(preLogins.size(), 1u);
    EXPECT_FALSE(preLogins[0].code);
    NoxaPreLoginResults needsCode;
    needsCode.is2FARequired = true;
    preLoginAnswers(needsCode);
    EXPECT_EQ(window.twoFactorSheets, 1);
    EXPECT_EQ(controller->revoke2FAAuthURL(), std::nullopt);

    // An empty code is ignored; a non-empty one repeats the pre-login with the same name and
    // password plus the code.
    controller->handleTwoFactorPreLogin("");
    EXPECT_EQ(preLogins.size(), 1u);
    controller->handleTwoFactorPreLogin("123456");
    ASSERT_EQ(preLogins.size(), 2u);
    EXPECT_EQ(preLogins[1].username, "dana@example.com");
    EXPECT_EQ(preLogins[1].password, "s3cret");
    EXPECT_EQ(preLogins[1].code, std::optional<std::string>("123456"));

    // Without a cancellation page the code sheet is offered; with one the
    // browser opens it.
    controller->handleTwoFactorRevokeRequest();
    // With no cancellation page yet, the revoke request shows its sheet.
    EXPECT_EQ(window.revokeSheets, 1);
    // The second answer carries a cancellation page, so the next revoke request opens it in the
    // browser instead.
    needsCode.twoFARevokeURL = "https://account.example.com/2fa/cancel";
    preLoginAnswers(needsCode);
    controller->handleTwoFactorRevokeRequest();
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://account.example.com/2fa/cancel"});
    // Sending a revoke code here starts neither a pre-login nor a login.
    controller->handleTwoFactorRevoke("ABCDEF");
    EXPECT_EQ(preLogins.size(), 2u);
    EXPECT_TRUE(logins.empty());
}

// The login uses the typed name, not the account's email, with the account's token. Neither name
// nor password is saved.
TEST_F(LoginControllerTest, PasswordSignInKeepsTheTypedNameAndSavesNoPassword) {
    passwordSignInToLogin();
    EXPECT_EQ(logins[0].username, "dana@example.com");
    EXPECT_EQ(logins[0].loginToken, "lt-1");
    EXPECT_FALSE(window.forgotButtonShown);
    EXPECT_EQ(saved(&console::ConfigIniManager::password), std::nullopt);
    EXPECT_EQ(saved(&console::ConfigIniManager::username), std::nullopt);

    // So the automatic sign-in finds nothing and leaves the form enabled.
    window.formEnabled.clear();
    // With nothing saved, automatic sign-in only toggles the form off and on and sends no
    // pre-login.
    controller->doAutoLogin();
    main->drain();
    EXPECT_EQ(window.formEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(preLogins.size(), 1u);
}

TEST_F(LoginControllerTest, RefusedPreLoginShowsItsMessageAndEmptiesThePassword) {
    // Runs once with a message and once with an empty one, which falls back to the localized
    // incorrect-login text.
    for (const std::string message : {"Wrong password", ""}) {
        window.alerts.clear();
        const int cleared = window.passwordCleared;
        controller->doLogin("dana@example.com", "bad");
        main->drain();
        NoxaPreLoginResults refused;
        refused.code = "0x8FFFFFFE";
        refused.errorData = console::VuCustomError{};
        refused.errorData->errorMsg = message;
        preLoginAnswers(refused);
        ASSERT_EQ(window.alerts.size(), 1u);
        EXPECT_EQ(window.alerts[0].title, controllerText("error_"));
        EXPECT_EQ(window.alerts[0].message,
                  message.empty() ? controllerText("mivo_console_text_login_form_error_incorrect_login") : message);
        // Each refusal shows the forgot-password button, clears the password exactly once and
        // re-enables the form.
        EXPECT_TRUE(window.forgotButtonShown);
        EXPECT_EQ(window.passwordCleared, cleared + 1);
        EXPECT_EQ(window.formEnabled.back(), true);
    }
    EXPECT_TRUE(logins.empty());
}

TEST_F(LoginControllerTest, AServerThatCannotBeReachedIsToldAsSuchAndThePasswordStays) {
    const int cleared = window.passwordCleared;
    controller->doLogin("dana@example.com", "s3cret");
    main->drain();
    NoxaPreLoginResults noAnswer;
    // The test expects this transport domain and code to be told as an untrusted certificate, and
    // the password field keeps its text.
    noAnswer.callFailure = console::ComServerError{console::ComServerError::kTransportErrorDomain, -1202,
                                                   "SSL certificate problem: unable to get local issuer certificate"};
    preLoginAnswers(noAnswer);
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].message, "The server could not be reached: its certificate is not trusted.");
    EXPECT_EQ(window.passwordCleared, cleared);
    EXPECT_EQ(window.formEnabled.back(), true);

    window.alerts.clear();
    passwordSignInToLogin();
    LoginValidation failed;
    // An HTTP failure of the login request names its status in the alert, bypasses
    // handleLoginResult and keeps the password.
    failed.callFailure = console::ComServerError{"", 503, "Request failed with code 503"};
    loginAnswers(failed);
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].message,
              "The server could not sign you in just now (HTTP status 503). Please try again later.");
    EXPECT_TRUE(window.standardErrors.empty());
    EXPECT_EQ(window.passwordCleared, cleared);
}

TEST_F(LoginControllerTest, SignOnButtonStartsAndCancelsAndEachAccountSignsInUnderItsName) {
    controller->didPromptSsoLogin();
    ASSERT_TRUE(sso);
    // Feeding the URL response marks the sign-on in progress; pressing the button again cancels
    // it, so progress records true then false.
    sso->responseReceived(R"({"retcode":"0x00000001","token":"t","url":"https://signin.example.com/"})",
                          "getSsoLoginUrl");
    ASSERT_TRUE(sso->isInProgress());
    controller->didPromptSsoLogin();
    EXPECT_EQ(window.progress, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sso->isInProgress());

    // A failed sign-on shows its text, when it has one.
    controller->ssoLoginCanceledWithError(*sso, std::string("The page expired"));
    // An error without text shows nothing, so only the first cancellation leaves an alert.
    controller->ssoLoginCanceledWithError(*sso, std::nullopt);
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].type, LoginController::kAlertWarning);
    EXPECT_EQ(window.alerts[0].message, "The page expired");

    // A single account option signs in at once under that option's email, and the endpoints region
    // follows the latest option, here us.
    controller->didPromptSsoLogin();
    controller->ssoLoginHandleLoginAccountOptions(*sso, {classicAccount("a@example.com", "lt-a", "eu")});
    main->drain();
    controller->ssoLoginHandleLoginAccountOptions(*sso, {classicAccount("b@example.com", "lt-b", "us")});
    main->drain();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].username, "a@example.com");
    EXPECT_EQ(logins[1].username, "b@example.com");
    EXPECT_EQ(noxa::NoxaEndpointsManager::sharedInstance().region(), std::optional<std::string>("us"));

    // Two options, and none, open the chooser.
    controller->processLoginOptions(
        {classicAccount("a@example.com", "lt-a", "eu"), classicAccount("b@example.com", "lt-b", "us")});
    // Two options, and an empty list, both open the account chooser instead of signing in, so the
    // login count stays at two.
    controller->processLoginOptions({});
    ASSERT_EQ(window.selectors.size(), 2u);
    EXPECT_EQ(window.selectors[0].size(), 2u);
    EXPECT_TRUE(window.selectors[1].empty());
    EXPECT_EQ(logins.size(), 2u);
}

TEST_F(LoginControllerTest, SuccessOpensTheClassicConsoleAndTheMainWindow) {
    passwordSignInToLogin();
    // The device token on the answer is saved under the typed name, which the settings lookup
    // below reads back.
    auto success = classicLoginResult("0x00000001");
    success.theUserData->deviceToken = "new-device-token";
    loginAnswers(success);
    ASSERT_EQ(opener->created.size(), 1u);
    ASSERT_EQ(opener->prepared.size(), 1u);
    // One UserData object goes to both initWithUserData and prepareWithUserData, carrying the
    // typed name and the password bytes.
    EXPECT_EQ(opener->created[0], success.theUserData);
    EXPECT_EQ(opener->prepared[0], success.theUserData);
    EXPECT_EQ(opener->created[0]->Username, "dana@example.com");
    EXPECT_EQ(std::string(opener->created[0]->password.begin(), opener->created[0]->password.end()), "s3cret");
    EXPECT_EQ(opener->lastWindow->shows, 1);
    EXPECT_EQ(opener->mainWindows, 1);
    // Success opens the console and the main window and closes the login window.
    EXPECT_FALSE(window.shown);
    std::optional<std::string> token;
    // deviceTokenForUserName answers through the main queue, so the drain must run before token is
    // checked.
    settings.deviceTokenForUserName("dana@example.com", [&](std::optional<std::string> t) { token = t; });
    main->drain();
    EXPECT_EQ(token, std::optional<std::string>("new-device-token"));

    // Logging out brings the login window back, ready.
    controller->logout();
    // logout only asks the console to log out; onSuccessfulLogout then closes it and clears the
    // controller's reference. It also brings the login window back with the login box shown,
    // what's-new hidden and the form enabled.
    EXPECT_EQ(opener->lastWindow->logouts, 1);
    auto console = opener->lastWindow;
    controller->onSuccessfulLogout();
    EXPECT_EQ(console->closes, 1);
    EXPECT_EQ(controller->consoleController(), nullptr);
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(window.loginBoxShown);
    EXPECT_FALSE(window.whatsNewShown);
    EXPECT_EQ(window.formEnabled.back(), true);
}

// The fragment after '#' in the form's navigation picks the outcome. continue shows the console;
// back logs out and reopens the login window. close logs out, leaves the login window closed and
// turns off the quit question.
TEST_F(LoginControllerTest, WebFormCommandsContinueGoBackOrClose) {
    struct Case {
        const char* fragment;
        int consoleShows;
        int logouts;
        bool loginWindowShown;
        bool requiresShowAlert;
    };
    for (const Case& c :
         {Case{"continue", 1, 0, false, true}, Case{"back", 0, 1, true, true}, Case{"close", 0, 1, false, false}}) {
        SCOPED_TRACE(c.fragment);
        // Each round resets the state the previous one changed: logout, the quit question, and the
        // login list that passwordSignInToLogin counts.
        controller->onSuccessfulLogout();
        controller->setRequiresShowAlert(true);
        logins.clear();
        passwordSignInToLogin();
        auto success = classicLoginResult("0x00000001");
        // With a custom form, success creates the console but shows neither it nor the main
        // window, and loads the form into the window's web view.
        success.customWebForm = "https://account.example.com/welcome";
        loginAnswers(success);
        EXPECT_EQ(opener->mainWindows, 0);
        EXPECT_EQ(opener->lastWindow->shows, 0);
        ASSERT_NE(controller->webViewController(), nullptr);
        EXPECT_EQ(window.webView.loaded, std::vector<std::string>{"https://account.example.com/welcome"});
        window.webView.loaded.clear();

        // webViewController hands out a const pointer; the cast lets the test drive the form's
        // load and navigation events.
        auto* form = const_cast<console::CustomWKWebViewController*>(controller->webViewController());
        // Once the form loads, the login box is hidden and the what's-new area with the form is
        // shown.
        form->didFinish(200);
        EXPECT_FALSE(window.loginBoxShown);
        EXPECT_TRUE(window.whatsNewShown);
        form->decideNavigation(true, std::string("https://account.example.com/welcome#") + c.fragment);
        main->drain();
        EXPECT_EQ(opener->lastWindow->shows, c.consoleShows);
        EXPECT_EQ(opener->lastWindow->logouts, c.logouts);
        EXPECT_EQ(window.shown, c.loginWindowShown);
        EXPECT_EQ(controller->requiresShowAlert(), c.requiresShowAlert);
        // continue and close leave the login window closed, so the next round starts with it open
        // again.
        window.shown = true;
    }
}

TEST_F(LoginControllerTest, ForceLoginYesRepeatsTheLoginByForce) {
    passwordSignInToLogin();
    auto refused = classicLoginResult("0x8FFFFFFE");
    refused.errorData = console::VuCustomError{};
    refused.errorData->errorMsg = "You are signed in elsewhere.";
    refused.errorData->errorYesURL = "https://x.example.com/?forcelogin=1";
    const int cleared = window.passwordCleared;
    loginAnswers(refused);
    // The descriptor's yes address turns the refusal into a yes/no warning, and the password is
    // kept for the repeat.
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].type, LoginController::kAlertWarning);
    EXPECT_EQ(window.alerts[0].buttons, (std::vector<std::string>{controllerText("yes"), controllerText("no")}));
    EXPECT_EQ(window.passwordCleared, cleared);
    // No sends nothing; Yes repeats the login by force with the same name and token.
    window.answer(LoginController::kFirstButton + 1);
    EXPECT_EQ(logins.size(), 1u);
    window.answer(LoginController::kFirstButton);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_TRUE(logins[1].force);
    EXPECT_EQ(logins[1].username, "dana@example.com");
    EXPECT_EQ(logins[1].loginToken, "lt-1");
    loginAnswers(classicLoginResult("0x00000001"));
    EXPECT_EQ(opener->mainWindows, 1);
}

TEST_F(LoginControllerTest, EachRefusalEndsInOneAlertAndAnEnabledForm) {
    struct Case {
        const char* code;
        std::optional<std::string> message;  // none: no descriptor
        std::string alertText;               // empty with `standard`
        bool standard;
        bool passwordEmptied;
    };
    // 0x8FFFFFFE shows the descriptor's message, the fallback text when that message is empty, or
    // an empty alert with no descriptor, and clears the password each time. 0x80000005 and
    // 0x80000004 go to handleLoginResult with no alert and keep the password.
    const std::vector<Case> cases{
        {"0x8FFFFFFE", std::string("Account locked"), "Account locked", false, true},
        {"0x8FFFFFFE", std::string(), controllerText("mivo_console_text_login_form_error_incorrect_login"), false,
         true},
        {"0x8FFFFFFE", std::nullopt, "", false, true},
        {"0x80000005", std::nullopt, "", true, false},
        {"0x80000004", std::nullopt, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::string(" ") + c.message.value_or("(none)"));
        logins.clear();
        window.alerts.clear();
        window.standardErrors.clear();
        passwordSignInToLogin();
        const int cleared = window.passwordCleared;
        auto refused = classicLoginResult(c.code);
        // Every refusal carries a device token, and after the loop it is found saved under the
        // typed name.
        refused.theUserData->deviceToken = "kept-anyway";
        refused.theUserData->changePasswdURL = "https://account.example.com/change";
        // Reset so each case proves the refusal shows the button again.
        window.forgotButtonShown = false;
        if (c.message) {
            refused.errorData = console::VuCustomError{};
            refused.errorData->errorMsg = *c.message;
        }
        loginAnswers(refused);
        if (c.standard) {
            EXPECT_TRUE(window.alerts.empty());
            EXPECT_EQ(window.standardErrors, std::vector<std::string>{c.code});
        } else {
            ASSERT_EQ(window.alerts.size(), 1u);
            EXPECT_EQ(window.alerts[0].title, controllerText("error_"));
            EXPECT_EQ(window.alerts[0].message, c.alertText);
        }
        EXPECT_EQ(window.passwordCleared, cleared + (c.passwordEmptied ? 1 : 0));
        EXPECT_EQ(window.formEnabled.back(), true);
        EXPECT_TRUE(window.forgotButtonShown);
        EXPECT_TRUE(opener->created.empty());
    }
    std::optional<std::string> token;
    settings.deviceTokenForUserName("dana@example.com", [&](std::optional<std::string> t) { token = t; });
    main->drain();
    EXPECT_EQ(token, std::optional<std::string>("kept-anyway"));
}

TEST_F(LoginControllerTest, RecoveryAnswersShowTheirOutcome) {
    struct Case {
        const char* name;
        std::string answer;
        int press;
        std::string alertText;
        bool backEnd;
        std::vector<std::string> opened;
    };
    // A type 2 descriptor with a yes address and an empty no address, used with both buttons.
    const std::string twoAddresses =
        "<retcode>0x8FFFFFFE</retcode><errormsg>Unknown address</errormsg>"
        "<errortype>2</errortype><erroryesurl>https://account.example.com/signup"
        "</erroryesurl><errornourl></errornourl>";
    const std::vector<Case> cases{
        {"success",
         "<retcode>0x00000001</retcode>",
         LoginController::kFirstButton,
         controllerText("MIVO_CONSOLE_TEXT_FORGOT_PASSWD_SENT_SUCCESSFULLY"),
         false,
         {}},
        {"type 2, no", twoAddresses, LoginController::kFirstButton + 1, "Unknown address", true, {}},
        {"type 2, yes",
         twoAddresses,
         LoginController::kFirstButton,
         "Unknown address",
         true,
         {"https://account.example.com/signup"}},
        {"ok address",
         "<retcode>0x8FFFFFFE</retcode><errormsg>Wait</errormsg><errorokurl>https://help.example.com/"
         "</errorokurl>",
         LoginController::kFirstButton,
         "Wait",
         true,
         {"https://help.example.com/"}},
        {"ok address not on the web",
         "<retcode>0x8FFFFFFE</retcode><errormsg>Wait</errormsg>"
         "<errorokurl>file:///etc/passwd</errorokurl>",
         LoginController::kFirstButton,
         "Wait",
         true,
         {}},
        {"other code",
         "<retcode>0x80000003</retcode>",
         LoginController::kFirstButton,
         controllerText("MIVO_CONSOLE_TEXT_FORGOT_PASSWD_GENERIC_ERROR"),
         false,
         {}},
        {"empty",
         "",
         LoginController::kFirstButton,
         controllerText("MIVO_CONSOLE_TEXT_FORGOT_PASSWD_GENERIC_ERROR"),
         false,
         {}},
    };
    // A fresh recording opener per case, so only addresses opened while answering this case are
    // compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingURLOpener opened;
        window.alerts.clear();
        controller->processForgotPasswordResponse(c.answer);
        ASSERT_EQ(window.alerts.size(), 1u);
        EXPECT_EQ(window.alerts[0].message, c.alertText);
        EXPECT_EQ(window.alerts[0].backEndMessage, c.backEnd);
        // The title is checked only for ordinary alerts, since back-end messages always carry the
        // "error_" title.
        if (!c.backEnd) {
            EXPECT_EQ(window.alerts[0].title, controllerText("MIVO_CONSOLE_TEXT_LOGIN_FORM_LBL_FORGOT_PASSWD"));
        }
        // Pressing the button opens the yes or ok address where the case expects one; No opens
        // nothing, and the file: ok address is not opened.
        window.answer(c.press);
        EXPECT_EQ(opened.opened(), c.opened);
    }
}

// The retry prompt offers Retry and Cancel: Cancel leaves the dialog closed, Retry opens the
// recovery dialog once.
TEST_F(LoginControllerTest, InvalidRecoveryAddressOffersTheDialogAgain) {
    controller->didPromptRetryForgotPassword();
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].buttons, (std::vector<std::string>{controllerText("retry"), controllerText("cancel")}));
    window.answer(LoginController::kFirstButton + 1);
    EXPECT_EQ(window.recoveryDialogs, 0);
    window.answer(LoginController::kFirstButton);
    EXPECT_EQ(window.recoveryDialogs, 1);
}

// Closing the window asks the quit question and refuses to close. No keeps the program running,
// and asking again raises a second alert.
TEST_F(LoginControllerTest, ClosingAsksToQuitAndYesQuitsWithoutAskingAgain) {
    EXPECT_FALSE(controller->windowShouldClose());
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].title, controllerText("quit"));
    window.answer(LoginController::kFirstButton + 1);
    main->drain();
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(controller->showExitPopup());
    ASSERT_EQ(window.alerts.size(), 2u);
    window.answer(LoginController::kFirstButton);
    // Yes does not end the program at once: termination is queued and happens only after the
    // drain.
    EXPECT_EQ(terminations, 0);
    main->drain();
    EXPECT_EQ(terminations, 1);
    // Once quitting is expected, showExitPopup returns true without another alert.
    EXPECT_TRUE(controller->showExitPopup());
    EXPECT_EQ(window.alerts.size(), 2u);

    controller->setRequiresShowAlert(false);
    // With the quit question turned off, the window closes at once.
    EXPECT_TRUE(controller->windowShouldClose());
}

// While signed in, the quit question goes to the console window and its answer false is passed
// back, with no alert on the login window.
TEST_F(LoginControllerTest, QuitWhileSignedInAsksTheConsoleWindow) {
    passwordSignInToLogin();
    loginAnswers(classicLoginResult("0x00000001"));
    EXPECT_FALSE(controller->showExitPopup());
    EXPECT_EQ(opener->lastWindow->exitQuestions, 1);
    EXPECT_TRUE(window.alerts.empty());
}

TEST_F(LoginControllerTest, LanguageChoiceSelectsTheCodeAndTranslates) {
    const std::string before = console::NoxaLanguage::getCurrentLanguage();
    const int translations = window.translations;
    // An unknown display name changes nothing and triggers no translation; Deutsch selects de and
    // translates once.
    controller->didPromptChangeLanguageWithValue("Klingon");
    EXPECT_EQ(window.translations, translations);
    controller->didPromptChangeLanguageWithValue("Deutsch");
    EXPECT_EQ(console::NoxaLanguage::getCurrentLanguage(), "de");
    EXPECT_EQ(window.translations, translations + 1);
    // The language is process-wide, so the test restores it for later tests.
    console::NoxaLanguage::setLanguage(before);
}

TEST(LanguageChoiceTest, PreferredLanguageIsCutAtItsRegion) {
    using console::LanguageChoice::preferredDisplayName;
    // The first entry here decides: de-AT is cut to de and gives Deutsch, pt-BR gives Português,
    // and an unsupported ja or an empty list falls back to English.
    EXPECT_EQ(preferredDisplayName({"de-AT", "en"}), "Deutsch");
    EXPECT_EQ(preferredDisplayName({"ja"}), "English");
    EXPECT_EQ(preferredDisplayName({"pt-BR"}), "Português");
    EXPECT_EQ(preferredDisplayName({}), "English");
    // The display names come in this fixed order, and codeForDisplayName maps a name back to its
    // code, Français to fr.
    EXPECT_EQ(console::LanguageChoice::displayNames(),
              (std::vector<std::string>{"English", "Português", "Español", "Français", "Deutsch", "Italiano"}));
    EXPECT_EQ(console::LanguageChoice::codeForDisplayName("Français"), std::optional<std::string>("fr"));
}

}  // namespace
