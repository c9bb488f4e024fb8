/*
 * Tests the password sign-in presenter and the two-factor presenter against recording fakes, with
 * no network involved. PasswordView stores what the presenter writes and shows, and it keeps the
 * callbacks the presenter hands over so a test can answer them later. The fixture's startPreLogin
 * service, and the startLogin service from the base class, record each call in preLogins and
 * logins. A test types into the view, calls click(), and then answers the newest recorded call
 * through answerPreLogin or answerLogin. Each helper drains the main queue, so any work the
 * presenter posted has run before the checks.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/NoxaLoginPresenter.h"
#include "console/signin/SignInBrowser.h"
#include "console/signin/SignInTestBase.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

using console::LoginValidation;
using console::NoxaLoginAccountOption;
using console::NoxaLoginPresenter;
using console::NoxaLoginView;
using console::NoxaPreLoginResults;
using Field = console::NoxaLoginView::Field;

// The password view as the presenter drives it; alerts answer at once.
class PasswordView final : public NoxaLoginView {
public:
    // One record per showAlert call; the button titles are not kept.
    struct Alert {
        int type;
        std::string title;
        std::string message;
    };
    // Any field other than Field::email maps to password, so when the presenter empties the
    // password field, view.password is what changes.
    std::string fieldText(Field field) const override { return field == Field::email ? email : password; }
    void setFieldText(Field field, const std::string& text) override {
        (field == Field::email ? email : password) = text;
    }
    void showFieldError(Field field, const std::string& message) override { fieldErrors.push_back({field, message}); }
    bool rememberMe() const override { return remember; }
    void setRememberMe(bool on) override { remember = on; }
    // The completion runs at once with alertAnswer, which is 0 unless a test sets it, so any
    // follow-up to an alert happens inside the presenter call that raised it.
    void showAlert(int type, const std::string& title, const std::string& message, const std::vector<std::string>&,
                   std::function<void(int)> completion) override {
        alerts.push_back({type, title, message});
        if (completion) completion(alertAnswer);
    }
    // Records "username/password" for each request and keeps onSuccess in onCode, so a test can
    // later hand over the accounts a code sheet would return.
    void showTwoFactor(const std::string& username, const std::string& pw, const std::optional<std::string>&,
                       OptionsChosen onSuccess) override {
        twoFactorFor.push_back(username + "/" + pw);
        onCode = std::move(onSuccess);
    }
    // Keeps every option list shown and only the latest callback; a test picks an account by
    // calling onChosen.
    void showAccountChooser(const std::vector<NoxaLoginAccountOption>& options, Chosen onSuccess) override {
        chooserOptions.push_back(options);
        onChosen = std::move(onSuccess);
    }
    void showForgotPassword() override {}

    std::string email;
    std::string password;
    bool remember = false;
    std::vector<std::pair<Field, std::string>> fieldErrors;
    std::vector<Alert> alerts;
    int alertAnswer = 0;
    std::vector<std::string> twoFactorFor;
    OptionsChosen onCode;
    std::vector<std::vector<NoxaLoginAccountOption>> chooserOptions;
    Chosen onChosen;
};

// One captured startPreLogin call, including the callback the test uses to answer it.
struct PasswordPreLoginCall {
    std::string username;
    std::string password;
    std::optional<std::string> deviceToken;
    std::optional<std::string> code;
    console::NoxaPreLogin::Callback callback;
};

// The email is fixed and differs from the typed address, and label and region name come from the
// arguments: ("LT-1", "us") gives label "Label LT-1", region "us" and region name "Region us".
NoxaLoginAccountOption offeredAccount(const std::string& token, const std::string& region) {
    return {"option@example.com", std::nullopt, "Label " + token, token, region, "Region " + region};
}

// Only the code and options are set; is2FARequired, errorData and the other fields keep their
// defaults.
NoxaPreLoginResults preLoginResults(const std::string& code, std::vector<NoxaLoginAccountOption> options = {}) {
    NoxaPreLoginResults results;
    results.code = code;
    results.loginAccountOptions = std::move(options);
    return results;
}

class PasswordSignInTest : public signin_test::SignInTestBase {
protected:
    PasswordSignInTest() : SignInTestBase("password-presenter-") {
        NoxaLoginPresenter::Services services;
        services.settings = &settings;
        // Records the call and returns a new shared_ptr<int> as the handle the presenter receives;
        // nothing is sent until a test calls the stored callback.
        services.startPreLogin = [this](const std::string& username, const std::string& password,
                                        const std::optional<std::string>& deviceToken,
                                        const std::optional<std::string>& code, console::NoxaPreLogin::Callback cb) {
            preLogins.push_back({username, password, deviceToken, code, std::move(cb)});
            return std::make_shared<int>(0);
        };
        // Login calls are recorded by the base class into logins, and answerLogin answers them.
        services.startLogin = recordingLoginStarter();
        presenter = std::make_shared<NoxaLoginPresenter>(view, services);
        // Each UserData passed to the login callback is appended to signedIn, so its size counts
        // completed sign-ins.
        presenter->setOnLogin([this](std::shared_ptr<console::UserData> data) { signedIn.push_back(data); });
    }
    // The presenter is released first and the queue drained afterwards, so any task it posted runs
    // while view and settings still exist. Members are destroyed only after this body ends.
    ~PasswordSignInTest() override {
        presenter.reset();
        main->drain();
    }

    void type(const std::string& email, const std::string& password) {
        view.email = email;
        view.password = password;
    }
    void click() {
        presenter->loginAction();
        main->drain();
    }
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on to its
    // own checks.
    void answerPreLogin(const NoxaPreLoginResults& results) {
        ASSERT_FALSE(preLogins.empty());
        preLogins.back().callback(results);
        main->drain();
    }
    // The device token "DT-issued" is the value the tests later expect the settings to have stored
    // for the user.
    void answerLogin(const std::string& code) {
        ASSERT_FALSE(logins.empty());
        LoginValidation result;
        result.code = code;
        result.theUserData->deviceToken = "DT-issued";
        logins.back().completion(result);
        main->drain();
    }
    // Settings reads report through a completion. The helper drains the queue so the completion
    // has run, and it returns nullopt if the completion never ran.
    std::optional<std::string> stored(const std::function<void(console::ConfigIniManager::TextCompletion)>& read) {
        std::optional<std::string> value;
        read([&](std::optional<std::string> v) { value = std::move(v); });
        main->drain();
        return value;
    }
    void store(const std::string& user, const std::optional<std::string>& password, bool automatic) {
        settings.setUsername(user);
        settings.setPassword(password, true);
        settings.setSignInAutomatically(automatic);
        main->drain();
    }

    PasswordView view;
    std::vector<PasswordPreLoginCall> preLogins;
    std::shared_ptr<NoxaLoginPresenter> presenter;
    std::vector<std::shared_ptr<console::UserData>> signedIn;
};

// The first language maps to its primary code: "en-GB" yields 0 through "en", and {"pt"} yields 1.
// With no match or an empty list the result is the index of "en", which is 0 in codes but 1 in
// {"pt", "en"}.
TEST(PasswordSignInRules, LanguagePreselectionAndFieldRules) {
    const std::vector<std::string> codes{"en", "pt", "es", "fr", "de", "it"};
    EXPECT_EQ(console::preselectedLanguageIndex(codes, {"en-GB", "pt"}), 0u);
    EXPECT_EQ(console::preselectedLanguageIndex(codes, {"pt"}), 1u);
    EXPECT_EQ(console::preselectedLanguageIndex(codes, {"ja"}), 0u);
    EXPECT_EQ(console::preselectedLanguageIndex(codes, {}), 0u);
    EXPECT_EQ(console::preselectedLanguageIndex({"pt", "en"}, {"it"}), 1u);

    const std::string sixDigits = "Please, enter 6 digits";
    // The code rule asks for exactly six characters of any kind. "12345é" passes even though é
    // takes two bytes in UTF-8, so the count is in characters, not bytes.
    struct Case {
        const char* code;
        bool passes;
    };
    for (const auto& c : std::vector<Case>{{"123456", true}, {"abcdef", true}, {"12345", false}, {"1234567", false},
                                           {"", false}, {"12345é", true}, {"abc123", true}}) {
        EXPECT_EQ(console::twoFactorCodeRule(c.code), c.passes ? std::nullopt : std::optional(sixDigits)) << c.code;
    }
    // The rules return nothing when input passes; a password of one space passes, and only the
    // empty one is refused.
    EXPECT_FALSE(console::emailRule("tech@example.com"));
    EXPECT_TRUE(console::emailRule("tech@"));
    EXPECT_FALSE(console::passwordRule(" "));
    EXPECT_EQ(console::passwordRule(""), console::NoxaLanguage::get("please_enter_your_password_"));
}

// Each click reports at most one error, email first: the first click has both fields bad but
// yields only the email error, and the second yields only the password error.
TEST_F(PasswordSignInTest, RulesStopTheSignInBeforeAnythingIsSent) {
    type("not-an-address", "");
    click();
    type("tech@example.com", "");
    click();
    EXPECT_TRUE(preLogins.empty());
    ASSERT_EQ(view.fieldErrors.size(), 2u);
    EXPECT_EQ(view.fieldErrors[0],
              std::make_pair(Field::email, text("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_A_VALID_EMAIL")));
    EXPECT_EQ(view.fieldErrors[1], std::make_pair(Field::password, text("please_enter_your_password_")));
}

// The device token stored for the typed address goes with the pre-login. The second click, made
// while that call is still unanswered, sends nothing.
TEST_F(PasswordSignInTest, OneAccountSignsInAtOnceAndADoubleClickSendsOnePreLogin) {
    settings.storeDeviceToken("DT-earlier", "tech@example.com");
    main->drain();
    type("tech@example.com", "s3cret");
    view.remember = true;
    click();
    click();
    ASSERT_EQ(preLogins.size(), 1u);
    EXPECT_EQ(preLogins[0].username, "tech@example.com");
    EXPECT_EQ(preLogins[0].password, "s3cret");
    EXPECT_EQ(preLogins[0].deviceToken, "DT-earlier");
    EXPECT_FALSE(preLogins[0].code);

    // With one offered account the presenter skips the chooser, logs in at once, releases the
    // pre-login and switches the shared endpoints region to the option's region.
    answerPreLogin(preLoginResults("0x00000001", {offeredAccount("LT-1", "us")}));
    EXPECT_FALSE(presenter->holdsPreLogin());
    EXPECT_TRUE(view.chooserOptions.empty());
    ASSERT_EQ(logins.size(), 1u);
    // The typed address signs in, with the option's token, in its region.
    EXPECT_EQ(logins[0].username, "tech@example.com");
    EXPECT_EQ(logins[0].loginToken, "LT-1");
    EXPECT_EQ(logins[0].deviceToken, "DT-earlier");
    EXPECT_EQ(noxa::NoxaEndpointsManager::sharedInstance().region(), "us");
    answerLogin("0x00000001");
    ASSERT_EQ(signedIn.size(), 1u);
    EXPECT_EQ(stored([&](auto cb) { settings.deviceTokenForUserName("tech@example.com", cb); }), "DT-issued");
}

// Each pass first stores the opposite state. Remember-me on keeps the new password and sets
// automatic sign-in; off clears both. The typed username is stored either way.
TEST_F(PasswordSignInTest, RememberMeDecidesWhetherThePasswordIsKept) {
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        store("earlier@example.com", "old-password", !remember);
        type("tech@example.com", "s3cret");
        view.remember = remember;
        click();
        answerPreLogin(preLoginResults("0x00000001", {offeredAccount("LT-1", "eu")}));
        answerLogin("0x00000001");
        EXPECT_EQ(stored([&](auto cb) { settings.username(cb); }), "tech@example.com");
        EXPECT_EQ(stored([&](auto cb) { settings.password(cb); }),
                  remember ? std::optional<std::string>("s3cret") : std::nullopt);
        EXPECT_EQ(settings.signInAutomatically(), remember);
    }
}

TEST_F(PasswordSignInTest, AutomaticSignInUsesTheSavedCredentialsUnlessDisabled) {
    struct Case {
        bool automatic;
        bool disabled;
        bool signsIn;
    };
    // The cases are {automatic, disabled, signsIn}: a pre-login is sent only when saved automatic
    // sign-in is on and viewDidLoad is not told to disable it.
    for (const auto& c : std::vector<Case>{{true, false, true}, {true, true, false}, {false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.automatic << c.disabled);
        preLogins.clear();
        view = PasswordView();
        store("saved@example.com", "saved-password", c.automatic);
        // Services is filled by position as startPreLogin, startLogin and settings. A null
        // startLogin is never reached because no case answers the pre-login.
        auto fresh = std::make_shared<NoxaLoginPresenter>(
            view, NoxaLoginPresenter::Services{[this](const std::string& u, const std::string& p,
                                                      const std::optional<std::string>& d,
                                                      const std::optional<std::string>& code,
                                                      console::NoxaPreLogin::Callback cb) {
                                                   preLogins.push_back({u, p, d, code, std::move(cb)});
                                                   return std::make_shared<int>(0);
                                               },
                                               nullptr, &settings});
        fresh->viewDidLoad(c.disabled);
        main->drain();
        // Even without a pre-login, loading fills the saved address and turns remember-me on.
        EXPECT_EQ(view.email, "saved@example.com");
        EXPECT_TRUE(view.remember);
        ASSERT_EQ(preLogins.size(), c.signsIn ? 1u : 0u);
        if (c.signsIn) {
            EXPECT_EQ(preLogins[0].password, "saved-password");
        }
    }
}

// A refusal flagged as needing two factors opens the code sheet for the typed credentials instead
// of an alert. The accounts the sheet hands back go to the chooser, and picking the second logs in
// with LT-2.
TEST_F(PasswordSignInTest, TwoFactorThenTheChooserThenForceLogin) {
    type("tech@example.com", "s3cret");
    click();
    NoxaPreLoginResults twoFactor = preLoginResults("0x8FFFFFFE");
    twoFactor.is2FARequired = true;
    twoFactor.errorData.emplace();
    answerPreLogin(twoFactor);
    ASSERT_EQ(view.twoFactorFor, std::vector<std::string>{"tech@example.com/s3cret"});
    EXPECT_TRUE(view.alerts.empty());

    view.onCode({offeredAccount("LT-1", "eu"), offeredAccount("LT-2", "us")});
    ASSERT_EQ(view.chooserOptions.size(), 1u);
    EXPECT_EQ(view.chooserOptions[0].size(), 2u);
    view.onChosen(view.chooserOptions[0][1]);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].loginToken, "LT-2");

    // A login answer carrying errorYesURL makes the presenter start a second login with force set
    // during the completion call, and it holds that login until answerLogin finishes it.
    LoginValidation elsewhere;
    elsewhere.code = "0x8FFFFFFE";
    elsewhere.errorData.emplace();
    elsewhere.errorData->errorMsg = "Signed in elsewhere";
    elsewhere.errorData->errorYesURL = "https://example.com/?forcelogin=1";
    logins[0].completion(elsewhere);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_TRUE(logins[1].force);
    EXPECT_TRUE(presenter->holdsLogin());
    answerLogin("0x00000001");
    EXPECT_EQ(signedIn.size(), 1u);
}

// Each refusal ends in exactly one alert of type 3. The message is the server's text when given, a
// fixed text otherwise, or for an unknown code the error text with #ERROR_CODE# replaced by that
// code.
TEST_F(PasswordSignInTest, RefusalsShowOneAlertAndEmptyThePassword) {
    struct Case {
        const char* name;
        std::function<void()> answer;
        std::string message;
    };
    const std::vector<Case> cases{
        {"pre-login refused with a text",
         [this] {
             auto r = preLoginResults("0x8FFFFFFE");
             r.errorData.emplace();
             r.errorData->errorMsg = "Wrong password";
             answerPreLogin(r);
         },
         "Wrong password"},
        {"pre-login failed",
         [this] { answerPreLogin(preLoginResults("0xFFFFFFFF")); },
         text("mivo_console_text_login_form_error_incorrect_login")},
        {"login refused without a text",
         [this] {
             answerPreLogin(preLoginResults("0x00000001", {offeredAccount("LT-1", "eu")}));
             answerLogin("0x8FFFFFFE");
         },
         text("mivo_console_text_login_form_error_incorrect_login")},
        {"login with an unknown code",
         [this] {
             answerPreLogin(preLoginResults("0x00000001", {offeredAccount("LT-1", "eu")}));
             answerLogin("0x80000077");
         },
         console::substitute(text("mivo_console_text_login_form_error_login_error"), "#ERROR_CODE#", "0x80000077")},
    };
    // The cases share one presenter, so each new click depends on the previous refusal having
    // released its pre-login.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.alerts.clear();
        type("tech@example.com", "s3cret");
        click();
        c.answer();
        ASSERT_EQ(view.alerts.size(), 1u);
        EXPECT_EQ(view.alerts[0].type, 3);
        EXPECT_EQ(view.alerts[0].message, c.message);
        EXPECT_EQ(view.password, "");
        EXPECT_FALSE(presenter->holdsPreLogin());
    }
    EXPECT_TRUE(signedIn.empty());
}

// The two-factor sheet.
class CodeSheet final : public console::Noxa2FAView {
public:
    std::string codeText() const override { return code; }
    void showCodeError(const std::string& message) override { errors.push_back(message); }
    void dismiss() override { ++dismissed; }
    std::string code;
    std::vector<std::string> errors;
    int dismissed = 0;
};

// Too short a code shows the six-digit message and sends nothing, and a repeated click while a
// call is pending sends one call. A failed call shows the generic error, and a refusal shows its
// own text. Both leave the sheet open.
TEST_F(PasswordSignInTest, TwoFactorSheetSendsTheCodeOnceAndHandsTheAccountsOver) {
    CodeSheet sheet;
    std::vector<std::vector<NoxaLoginAccountOption>> handed;
    const auto starter = [this](const std::string& u, const std::string& p, const std::optional<std::string>& d,
                                const std::optional<std::string>& code, console::NoxaPreLogin::Callback cb) {
        preLogins.push_back({u, p, d, code, std::move(cb)});
        return std::make_shared<int>(0);
    };
    auto twoFactor = std::make_shared<console::Noxa2FAPresenter>(
        sheet,
        console::Noxa2FAPresenter::Inputs{"tech@example.com", "s3cret", "DT-1",
                                          [&](const std::vector<NoxaLoginAccountOption>& o) { handed.push_back(o); }},
        starter);
    sheet.code = "12345";
    twoFactor->loginAction();
    EXPECT_EQ(sheet.errors, std::vector<std::string>{"Please, enter 6 digits"});
    EXPECT_TRUE(preLogins.empty());

    sheet.code = "abc123";
    twoFactor->loginAction();
    twoFactor->loginAction();
    ASSERT_EQ(preLogins.size(), 1u);
    EXPECT_EQ(preLogins[0].code, "abc123");
    EXPECT_EQ(preLogins[0].deviceToken, "DT-1");

    // A failed call still tells the field; the sheet stays for another try.
    answerPreLogin(preLoginResults("0xFFFFFFFF"));
    EXPECT_EQ(sheet.errors.back(), text("mivo_console_text_login_form_error_generic_login_error"));
    EXPECT_EQ(sheet.dismissed, 0);
    twoFactor->loginAction();
    auto refused = preLoginResults("0x8FFFFFFE");
    refused.errorData.emplace();
    refused.errorData->errorMsg = "The code has expired";
    answerPreLogin(refused);
    EXPECT_EQ(sheet.errors.back(), "The code has expired");

    twoFactor->loginAction();
    ASSERT_EQ(preLogins.size(), 3u);
    // Success hands the offered accounts over in order and dismisses the sheet once.
    answerPreLogin(preLoginResults("0x00000001", {offeredAccount("LT-1", "eu"), offeredAccount("LT-2", "us")}));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0][0].loginToken, "LT-1");
    EXPECT_EQ(handed[0][1].loginToken, "LT-2");
    EXPECT_EQ(sheet.dismissed, 1);

    // Cancel sends nothing.
    twoFactor->cancelAction();
    EXPECT_EQ(preLogins.size(), 3u);
}

}  // namespace
