/*
 * Tests the single sign-on presenter against a fake view that records every call and answers
 * alerts at once, and a sign-on object that sends nothing but counts its cancels. Each test drives
 * the presenter through loginAction, or hands it account options as the sign-on would. It then
 * answers the recorded login request with a LoginValidation and drains the headless main queue so
 * queued work runs. The fixture collects what the presenter reports through its three blocks:
 * signed-in user data, log-outs and closes. Device tokens are read back from the settings to check
 * that they are kept per account name.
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
#include "console/signin/NoxaSSOLoginPresenter.h"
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
using console::NoxaSSOLoginPresenter;
using console::WebFormCommand;

// The view as the presenter drives it; alerts answer at once with the
// button the test chose.
class FakeSignInView final : public console::NoxaSSOLoginView {
public:
    // One recorded alert, kept without its completion because showAlert runs that completion
    // straight away.
    struct Alert {
        int type;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };
    void changeLoginProgressStatus(bool inProgress) override { progress.push_back(inProgress); }
    // Records the alert, then answers synchronously with alertAnswer, so the presenter reacts to
    // the chosen button inside this call; alertAnswer has to be set before the alert is raised.
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int)> completion) override {
        alerts.push_back({type, title, message, buttons});
        if (completion) completion(alertAnswer);
    }
    // Keeps the latest success and cancel callbacks so a test can pick an option or cancel after
    // the chooser opened; each new chooser replaces the earlier callbacks.
    void showAccountChooser(const std::vector<NoxaLoginAccountOption>& options, Chosen success,
                            std::function<void()> cancel) override {
        chooserOptions.push_back(options);
        onChosen = std::move(success);
        onChooserCancel = std::move(cancel);
    }
    // Records the address and keeps only the latest handler, which the test calls with commands to
    // play the form.
    void showWebForm(const std::string& url, std::function<void(WebFormCommand)> handler) override {
        webForms.push_back(url);
        webFormHandler = std::move(handler);
    }
    void hideWebForm() override { ++webFormsHidden; }
    void showForgotPassword() override { ++forgotPassword; }

    // One entry per progress change, in call order, so tests can check both the sequence and the
    // last state.
    std::vector<bool> progress;
    std::vector<Alert> alerts;
    // Button index given to every alert completion; 0 picks the first button.
    int alertAnswer = 0;
    std::vector<std::vector<NoxaLoginAccountOption>> chooserOptions;
    Chosen onChosen;
    std::function<void()> onChooserCancel;
    std::vector<std::string> webForms;
    std::function<void(WebFormCommand)> webFormHandler;
    int webFormsHidden = 0;
    int forgotPassword = 0;
};

// The sign-on object with nothing on the wire: it records cancels.
class QuietSsoLogin final : public console::NoxaSsoLoginBase {
public:
    using NoxaSsoLoginBase::NoxaSsoLoginBase;
    int cancels = 0;
    // Counts the cancel and still runs the base cancel, so the attempt really ends and
    // isInProgress turns false.
    void cancelLogin() override {
        ++cancels;
        NoxaSsoLoginBase::cancelLogin();
    }
};

NoxaLoginAccountOption account(const std::string& email, const std::string& token, const std::string& region) {
    return {email, std::nullopt, "Label " + token, token, region, "Region " + region};
}

class SignInPresenterTest : public signin_test::SignInTestBase {
protected:
    SignInPresenterTest() : SignInTestBase("signin-presenter-") {
        NoxaSSOLoginPresenter::Services services;
        services.settings = &settings;
        // The presenter calls this factory for each sign-on it makes, passing only a weak pointer
        // to its delegate; the fixture keeps the newest one in sso so tests can feed it answers.
        services.makeSsoLogin = [this](std::weak_ptr<console::NoxaSsoLoginDelegate> delegate) {
            sso = std::make_shared<QuietSsoLogin>(std::move(delegate));
            return sso;
        };
        // Login requests are not sent; they land in logins for the test to answer.
        services.startLogin = recordingLoginStarter();
        presenter = std::make_shared<NoxaSSOLoginPresenter>(view, services);
        // The blocks record, in this order, each signed-in user data, each log-out and each close.
        presenter->setBlocks({[this](std::shared_ptr<console::UserData> data) { signedIn.push_back(data); },
                              [this] { ++loggedOut; }, [this] { ++closed; }});
    }
    // The presenter is released first and the queue drained after, so work it left on the queue
    // still runs before the base class uninstalls the queue.
    ~SignInPresenterTest() override {
        presenter.reset();
        main->drain();
    }

    // Offers the options as the sign-on would, then lets the stored token
    // arrive.
    void offer(const std::vector<NoxaLoginAccountOption>& options) {
        // Calls the delegate method directly with the sso made by an earlier loginAction, so offer
        // needs at least one loginAction beforehand.
        presenter->ssoLoginHandleLoginAccountOptions(*sso, options);
        // Draining lets the stored device token be looked up and the login request start.
        main->drain();
    }
    void answer(const LoginValidation& result) {
        ASSERT_FALSE(logins.empty());
        // Completes the most recent login request; the ASSERT above only returns from this helper,
        // not from the test.
        logins.back().completion(result);
        main->drain();
    }
    std::optional<std::string> storedToken(const std::string& user) {
        std::optional<std::string> token;
        // The lookup answers through a callback that may run later on the main queue, so the queue
        // is drained before the value is read.
        settings.deviceTokenForUserName(user, [&](std::optional<std::string> value) { token = std::move(value); });
        main->drain();
        return token;
    }
    // A validation with only its code set; tests then fill in theUserData or errorData as a case
    // needs.
    static LoginValidation result(const std::string& code) {
        LoginValidation validation;
        validation.code = code;
        return validation;
    }

    FakeSignInView view;
    std::shared_ptr<QuietSsoLogin> sso;
    std::shared_ptr<NoxaSSOLoginPresenter> presenter;
    std::vector<std::shared_ptr<console::UserData>> signedIn;
    int loggedOut = 0;
    int closed = 0;
};

// A second loginAction while the attempt holds its token cancels instead of starting again:
// progress goes true then false, and no alert is shown.
TEST_F(SignInPresenterTest, LoginButtonStartsAndCancelsTheSignOn) {
    presenter->loginAction();
    ASSERT_TRUE(sso);
    EXPECT_EQ(view.progress, std::vector<bool>{true});
    // Make the attempt hold a token, as after the address answer.
    sso->responseReceived(R"({"retcode":"0x00000001","token":"t","url":"https://signin.example.com/"})",
                          "getSsoLoginUrl");
    ASSERT_TRUE(sso->isInProgress());
    presenter->loginAction();
    EXPECT_EQ(view.progress, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sso->isInProgress());
    EXPECT_TRUE(view.alerts.empty());
}

// One option skips the chooser and logs in without force. An empty list still opens the chooser,
// whose cancel ends progress and cancels the sign-on. Two options open it, and picking the second
// logs in with its token and sets its region.
TEST_F(SignInPresenterTest, OneOptionSignsInAtOnceOthersOpenTheChooser) {
    presenter->loginAction();
    offer({account("one@x.com", "lt-1", "eu")});
    EXPECT_TRUE(view.chooserOptions.empty());
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].username, "one@x.com");
    EXPECT_EQ(logins[0].loginToken, "lt-1");
    EXPECT_FALSE(logins[0].force);

    // An empty list is not treated as a single option: the chooser opens with nothing in it.
    offer({});
    ASSERT_EQ(view.chooserOptions.size(), 1u);
    EXPECT_TRUE(view.chooserOptions[0].empty());
    view.onChooserCancel();
    EXPECT_EQ(view.progress.back(), false);
    EXPECT_GE(sso->cancels, 1);

    const std::vector<NoxaLoginAccountOption> two{account("a@x.com", "lt-a", "eu"), account("b@x.com", "lt-b", "us")};
    offer(two);
    ASSERT_EQ(view.chooserOptions.size(), 2u);
    EXPECT_EQ(view.chooserOptions[1], two);
    view.onChosen(two[1]);
    main->drain();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].loginToken, "lt-b");
    // The chosen option's region becomes the shared endpoint region; the base class clears it when
    // the test ends.
    EXPECT_EQ(noxa::NoxaEndpointsManager::sharedInstance().region(), std::optional<std::string>("us"));
}

// A success without a web form signs in at once and releases the login; with a form, sign-in waits
// until the form sends Continue.
TEST_F(SignInPresenterTest, SuccessSignsInOrShowsTheWebFormFirst) {
    presenter->loginAction();
    offer({account("a@x.com", "lt-a", "eu")});
    LoginValidation plain = result("0x00000001");
    answer(plain);
    ASSERT_EQ(signedIn.size(), 1u);
    EXPECT_EQ(signedIn[0], plain.theUserData);
    EXPECT_FALSE(presenter->holdsLogin());

    offer({account("a@x.com", "lt-a", "eu")});
    LoginValidation withForm = result("0x00000001");
    withForm.customWebForm = "https://forms.example.com/welcome";
    answer(withForm);
    EXPECT_EQ(signedIn.size(), 1u);
    ASSERT_EQ(view.webForms, std::vector<std::string>{"https://forms.example.com/welcome"});
    // Back, CloseInOwner and CloseOwnWindow together give one log-out and two closes, and Continue
    // then signs in with the form's user data; four hides are counted over the four commands.
    view.webFormHandler(WebFormCommand::Back);
    view.webFormHandler(WebFormCommand::CloseInOwner);
    view.webFormHandler(WebFormCommand::CloseOwnWindow);
    EXPECT_EQ(loggedOut, 1);
    EXPECT_EQ(closed, 2);
    view.webFormHandler(WebFormCommand::Continue);
    ASSERT_EQ(signedIn.size(), 2u);
    EXPECT_EQ(signedIn[1], withForm.theUserData);
    EXPECT_EQ(view.webFormsHidden, 4);
}

// Code 0x8FFFFFFE with an error address raises a yes/no warning alert of type 2 showing the
// service text. Yes (button 0) repeats the login with force for the same account and token, and
// the presenter keeps holding it. No leaves the single login and releases it.
TEST_F(SignInPresenterTest, ForceLoginQuestion) {
    for (const int pressed : {0, 1}) {
        SCOPED_TRACE(pressed == 0 ? "yes" : "no");
        // Both rounds share one fixture, so logins and alerts are cleared first; logins[1] is then
        // the forced retry.
        logins.clear();
        view.alerts.clear();
        view.alertAnswer = pressed;
        presenter->loginAction();
        offer({account("a@x.com", "lt-a", "eu")});
        LoginValidation refused = result("0x8FFFFFFE");
        refused.errorData.emplace();
        refused.errorData->errorMsg = "You are signed in elsewhere.";
        refused.errorData->errorYesURL = "https://x.example.com/?forcelogin=1";
        answer(refused);
        ASSERT_EQ(view.alerts.size(), 1u);
        EXPECT_EQ(view.alerts[0].type, 2);
        EXPECT_EQ(view.alerts[0].title, text("internet_warning"));
        EXPECT_EQ(view.alerts[0].message, "You are signed in elsewhere.");
        EXPECT_EQ(view.alerts[0].buttons, (std::vector<std::string>{text("yes"), text("no")}));
        if (pressed == 0) {
            ASSERT_EQ(logins.size(), 2u);
            EXPECT_TRUE(logins[1].force);
            EXPECT_EQ(logins[1].username, "a@x.com");
            EXPECT_EQ(logins[1].loginToken, "lt-a");
            EXPECT_TRUE(presenter->holdsLogin());
        } else {
            EXPECT_EQ(logins.size(), 1u);
            EXPECT_FALSE(presenter->holdsLogin());
        }
    }
}

// Each refusal code gives at most one error alert of type 3 with a single OK button, and progress
// ends false. 0x8FFFFFFE shows non-empty service text, or the incorrect-login text when it is
// empty. 0xFFFFFFFF, 0xFFFFFFFE and 0x80000077 put the code into the message, and 0x8FFFFFFC shows
// nothing.
TEST_F(SignInPresenterTest, RefusalsShowOneErrorAlert) {
    struct Case {
        std::string code;
        std::optional<std::string> errorMsg;
        std::optional<std::string> message;  // none: no alert
    };
    const std::string incorrect = text("mivo_console_text_login_form_error_incorrect_login");
    const std::vector<Case> cases{
        {"0x8FFFFFFE", "Account locked.", "Account locked."},
        {"0x8FFFFFFE", "", incorrect},
        {"0x80000001", std::nullopt, incorrect},
        {"0x80000002", std::nullopt, incorrect},
        {"0x80000008", std::nullopt, incorrect},
        {"0x80000005", std::nullopt, text("mivo_console_text_login_form_error_tech_not_active")},
        {"0x80000004", std::nullopt,
         "It was not possible to log you in at this time.\nIf the problem persists please contact us."},
        {"0xFFFFFFFF", std::nullopt, "Signing in failed (code 0xFFFFFFFF). Please try again."},
        {"0xFFFFFFFE", std::nullopt, "Signing in failed (code 0xFFFFFFFE). Please try again."},
        {"0x80000077", std::nullopt, "Signing in failed (code 0x80000077). Please try again."},
        {"0x8FFFFFFC", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        view.alerts.clear();
        // Each case starts a fresh attempt on the same fixture, so only alerts are cleared; logins
        // keeps growing and answer completes the latest one.
        presenter->loginAction();
        offer({account("a@x.com", "lt-a", "eu")});
        LoginValidation refused = result(c.code);
        if (c.errorMsg) {
            refused.errorData.emplace();
            refused.errorData->errorMsg = *c.errorMsg;
        }
        answer(refused);
        if (!c.message) {
            EXPECT_TRUE(view.alerts.empty());
            continue;
        }
        ASSERT_EQ(view.alerts.size(), 1u);
        EXPECT_EQ(view.alerts[0].type, 3);
        EXPECT_EQ(view.alerts[0].title, text("error_"));
        EXPECT_EQ(view.alerts[0].message, *c.message);
        EXPECT_EQ(view.alerts[0].buttons, std::vector<std::string>{text("ok")});
        EXPECT_EQ(view.progress.back(), false);
    }
}

// A sign-on that ends with text shows that text; one that ends without text shows the generic
// login error.
TEST_F(SignInPresenterTest, SignOnEndingShowsItsTextOrTheGenericOne) {
    presenter->loginAction();
    presenter->ssoLoginCanceledWithError(*sso, std::string("Token expired"));
    presenter->ssoLoginCanceledWithError(*sso, std::nullopt);
    ASSERT_EQ(view.alerts.size(), 2u);
    EXPECT_EQ(view.alerts[0].message, "Token expired");
    EXPECT_EQ(view.alerts[1].message, text("mivo_console_text_login_form_error_generic_login_error"));
}

// Device tokens are stored under the user name from each answer, success or refusal, and a later
// attempt for the same user sends the stored token. An account with none stored sends none, and
// storing one account's token leaves the other's in place.
TEST_F(SignInPresenterTest, DeviceTokensFollowEachAttemptsOwnAccount) {
    // Seeds the keychain's device_token entry with an empty JSON object before any attempt.
    keychain->setValue("device_token", "{}");
    presenter->loginAction();
    offer({account("a@x.com", "lt-a", "eu")});
    // A refusal that brings a device token still stores it.
    LoginValidation refused = result("0x80000001");
    refused.theUserData->deviceToken = "dt-a";
    answer(refused);
    EXPECT_EQ(storedToken("a@x.com"), std::optional<std::string>("dt-a"));

    // A second attempt with another account signs in under that account's
    // name and keeps its token under it.
    offer({account("b@x.com", "lt-b", "us")});
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].username, "b@x.com");
    EXPECT_EQ(logins[1].deviceToken, std::nullopt);
    LoginValidation success = result("0x00000001");
    success.theUserData->deviceToken = "dt-b";
    answer(success);
    EXPECT_EQ(storedToken("b@x.com"), std::optional<std::string>("dt-b"));
    EXPECT_EQ(storedToken("a@x.com"), std::optional<std::string>("dt-a"));

    // The first account's next attempt sends its stored token.
    offer({account("a@x.com", "lt-a2", "eu")});
    ASSERT_EQ(logins.size(), 3u);
    EXPECT_EQ(logins[2].deviceToken, std::optional<std::string>("dt-a"));
}

// The recovery button opens the forgot-password sheet once.
TEST_F(SignInPresenterTest, RecoveryButtonOpensTheSheet) {
    presenter->resetPasswordAction();
    EXPECT_EQ(view.forgotPassword, 1);
}

}  // namespace
