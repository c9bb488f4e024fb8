// The session window's secure-login forms and the administrator-rights
// form without a window: what the window is told to show, and where
// credentials picked from a password store go.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/ViewerControllerFixture.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace {

using viewer::SecureLoginRules;
using viewer::ViewerController;
using Form = SecureLoginRules::Form;

std::string nameOf(Form form) {
    switch (form) {
        case Form::MasterPassword: return "master";
        case Form::TwoFactor: return "code";
        case Form::RemoteAccount: return "remote";
    }
    return "?";
}

class FakeElevationForm final : public viewer::PrivilegesElevationForm {
public:
    void showView() override { ++shown; }
    void setUsername(const std::string& username, const std::string& password) override {
        filled.push_back(username + ":" + password);
    }
    int shown = 0;
    std::vector<std::string> filled;
};

class LoginView final : public test::app::RecordingView {
public:
    void showLoginForm(Form form, bool vaultButton) override {
        calls.push_back("form:" + nameOf(form) + (vaultButton ? "+vault" : ""));
    }
    void hideLoginForm(Form form) override { calls.push_back("hide:" + nameOf(form)); }
    std::shared_ptr<viewer::PrivilegesElevationForm> makePrivilegesElevationForm(
        const std::shared_ptr<viewer::VuConnection>&, std::function<void()> onSent,
        std::function<void()> onCancelled) override {
        calls.push_back("elevation form");
        elevation = std::make_shared<FakeElevationForm>();
        sent = std::move(onSent);
        cancelled = std::move(onCancelled);
        return elevation;
    }
    std::shared_ptr<FakeElevationForm> elevation;
    std::function<void()> sent;
    std::function<void()> cancelled;
};

class SecureLoginTest : public test::app::ViewerControllerFixture<LoginView> {};

TEST_F(SecureLoginTest, TheTwoFactorFormFollowsTheMasterPasswordFormWithoutChangingTheType) {
    controller->showMasterPasswordAuthView();
    main->drain();
    EXPECT_EQ(controller->authenticationType(), "1");
    controller->showTFACodeAuthView();
    main->drain();
    EXPECT_EQ(controller->authenticationType(), "1");
    EXPECT_EQ(controller->waitingLoginForm(), Form::TwoFactor);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"form:master+vault", "form:code"}));
    // Without a connection the answer still clears the form; a cancel is
    // ignored.
    controller->accountAuthControllerDidCancel();
    EXPECT_EQ(controller->waitingLoginForm(), Form::TwoFactor);
    controller->accountAuthControllerDidConfirm("123456");
    EXPECT_EQ(controller->waitingLoginForm(), std::nullopt);
    EXPECT_EQ(view->calls.back(), "hide:code");
}

TEST_F(SecureLoginTest, PickedCredentialsNeverGoToAnAnsweredLoginForm) {
    controller->showRemoteAccountAuthView();
    main->drain();
    EXPECT_EQ(controller->authenticationType(), "2");
    controller->handleRequestAdminPrivilegesRequest();
    ASSERT_NE(view->elevation, nullptr);
    EXPECT_EQ(view->elevation->shown, 1);

    // While the login waits, picked credentials answer it.
    controller->didGetCredentialsForLogin("user", "pw");
    EXPECT_EQ(controller->waitingLoginForm(), std::nullopt);
    EXPECT_TRUE(view->elevation->filled.empty());
    EXPECT_EQ(view->calls.back(), "hide:remote");

    // Once it was answered, the open administrator-rights form takes them.
    controller->didGetCredentialsForLogin("admin", "s3cret");
    EXPECT_EQ(view->elevation->filled, (std::vector<std::string>{"admin:s3cret"}));

    // A second request shows the same form; sending it lets it go.
    controller->handleRequestAdminPrivilegesRequest();
    EXPECT_EQ(view->elevation->shown, 2);
    EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "elevation form"), 1);
    view->sent();
    EXPECT_EQ(controller->privilegesElevationController(), nullptr);
    // With no form open and no login waiting, credentials go nowhere.
    controller->didGetCredentialsForLogin("nobody", "x");
    EXPECT_EQ(view->elevation->filled.size(), 1u);
}

TEST_F(SecureLoginTest, CancellingTheRemoteAccountFormWithoutAConnectionClosesTheWindow) {
    controller->showRemoteAccountAuthView();
    main->drain();
    controller->remoteAccountAuthControllerDidCancel();
    main->drain();
    EXPECT_NE(std::find(view->calls.begin(), view->calls.end(), "hideWindow"), view->calls.end());
}

}  // namespace
