// The sign-in window offscreen: idle, waiting for the browser, and the
// account chooser over it; pictures go to the gallery folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>

#include <filesystem>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signinui/NoxaForgotPasswordViewController.h"
#include "console/signinui/NoxaLoginWindowController.h"
#include "console/signinui/NoxaSSOLoginViewController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaTextField.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"

namespace {

using console::NoxaLoginAccountOption;

// Creates the gallery folder on every call, so screenshots can be saved on a first run; mkpath
// also succeeds when the folder already exists.
QString galleryFolder() {
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    return folder;
}

// Looks strings up by key, so expectations follow the current language rather than fixed English
// text.
QString language(const char* key) { return QString::fromStdString(console::NoxaLanguage::get(key)); }

// Sign-on without a wire: a started attempt waits until told otherwise.
class WaitingSsoLogin final : public console::NoxaSsoLoginBase {
public:
    using NoxaSsoLoginBase::NoxaSsoLoginBase;
    // Set by any request the sign-on sends and cleared by cancelLogin; tests read it to see
    // whether an attempt is open.
    bool waiting = false;
    bool isInProgress() const override { return waiting; }
    void cancelLogin() override { waiting = false; }

protected:
    // Every request the sign-on would send just marks the attempt as waiting; nothing goes on the
    // network, and no answer arrives unless a test hands one to the presenter.
    void sendRequestWithTag(const std::string&, const std::string&, const Fields&, const Fields&) override {
        waiting = true;
    }
};

class SignInWindowTest : public testing::Test {
protected:
    SignInWindowTest() {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        console::NoxaSSOLoginPresenter::Services services;
        services.settings = &settings;
        // Each sign-on object the presenter makes is kept in `sso`, so tests can feed it answers
        // and read `waiting`; a later call replaces the earlier object.
        services.makeSsoLogin = [this](std::weak_ptr<console::NoxaSsoLoginDelegate> delegate) {
            sso = std::make_shared<WaitingSsoLogin>(std::move(delegate));
            return sso;
        };
        services.startLogin = [this](const std::string& username, const std::string&,
                                     const std::optional<std::string>&, bool, console::Login::Callback) {
            loginsFor.push_back(username);
            return std::make_shared<int>(0);
        };
        window = std::make_unique<console::NoxaLoginWindowController>("Farlink Console", services);
        window->showWindow(false);
    }
    // The window is destroyed and its queued work drained before the queue is uninstalled, then
    // the per-process defaults file is deleted.
    ~SignInWindowTest() override {
        window.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        std::filesystem::remove(defaults.file());
    }
    // Dereferences the content view with no null check; every test here relies on the window
    // having made an SSO content view.
    console::NoxaSSOLoginViewController& view() { return *window->contentViewController(); }
    // The sign-on started and answered with two accounts: the chooser.
    console::NoxaSelectRegionViewController* chooserOfTwoAccounts() {
        // The click opens an attempt first, so the presenter has a sign-on in progress when the
        // two options arrive as if from the service.
        view().loginButton()->click();
        view().presenter()->ssoLoginHandleLoginAccountOptions(
            *sso, {{"a@x.com", std::nullopt, "Acme Support", "lt-a", "eu", "Europe"},
                   {"b@x.com", std::nullopt, "Beta Desk", "lt-b", "us", "United States"}});
        // The chooser is read straight after the options are handed in, with no queue drain in
        // between.
        return view().accountChooser();
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    platform::UserDefaults defaults{std::filesystem::temp_directory_path() /
                                        ("signin-window-" + std::to_string(::getpid()) + ".json"),
                                    0};
    console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    std::shared_ptr<WaitingSsoLogin> sso;
    std::vector<std::string> loginsFor;
    std::unique_ptr<console::NoxaLoginWindowController> window;
};

TEST_F(SignInWindowTest, IdleThenWaitingForTheBrowserThenIdleAgain) {
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("Farlink Console"));
    EXPECT_EQ(view().loginButton()->text(), language("login_now"));
    EXPECT_FALSE(view().infoField()->isVisible());
    EXPECT_TRUE(view().resetPasswordButton()->isVisible());
    EXPECT_TRUE(window->window()->grab().save(galleryFolder() + "/signin-idle.png"));

    // The first click starts the attempt: the button turns into cancel, the info line appears with
    // the web-login hint, and the reset-password button hides.
    view().loginButton()->click();
    EXPECT_EQ(view().loginButton()->text(), language("cancel"));
    EXPECT_TRUE(view().infoField()->isVisible());
    EXPECT_EQ(view().infoField()->text(), language("complete_login_on_web"));
    EXPECT_FALSE(view().resetPasswordButton()->isVisible());
    EXPECT_TRUE(window->window()->grab().save(galleryFolder() + "/signin-waiting.png"));

    // The second click cancels: the button reads login again and the stub's `waiting` is back to
    // false.
    view().loginButton()->click();
    EXPECT_EQ(view().loginButton()->text(), language("login_now"));
    EXPECT_FALSE(sso->waiting);
}

TEST_F(SignInWindowTest, ChooserListsTheAccountsAndSignsInWithTheChosenOne) {
    console::NoxaSelectRegionViewController* chooser = chooserOfTwoAccounts();
    ASSERT_NE(chooser, nullptr);
    ASSERT_NE(chooser->sheet(), nullptr);
    QAbstractItemModel* rows = chooser->outlineView()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // Each row reads the option's name followed by its region name in parentheses, e.g. "Beta Desk
    // (United States)" for the second option.
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Acme Support (Europe)"));
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("Beta Desk (United States)"));
    // The label mentions the number of options, here 2.
    EXPECT_TRUE(chooser->selectAccountLabel()->text().contains(QStringLiteral("2")));
    // OK is disabled with nothing selected, enabled by selecting a row, and disabled again once
    // the selection is cleared.
    EXPECT_FALSE(chooser->okButton()->isEnabled());

    chooser->outlineView()->selectionModel()->select(rows->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(chooser->okButton()->isEnabled());
    chooser->outlineView()->selectionModel()->clearSelection();
    EXPECT_FALSE(chooser->okButton()->isEnabled());
    chooser->outlineView()->selectionModel()->select(rows->index(1, 0), QItemSelectionModel::ClearAndSelect);

    chooser->okButton()->click();
    main->drain();
    EXPECT_EQ(loginsFor, std::vector<std::string>{"b@x.com"});
}

TEST_F(SignInWindowTest, TheChooserOpensWithNothingChosenAndReturnTakesTheSelectedRow) {
    console::NoxaSelectRegionViewController* chooser = chooserOfTwoAccounts();
    ASSERT_NE(chooser, nullptr);
    ASSERT_NE(chooser->sheet(), nullptr);
    // The sheet in front with the list focused, as the technician meets it.
    QApplication::setActiveWindow(chooser->sheet());
    QApplication::processEvents();
    QListView* list = chooser->outlineView();
    ASSERT_EQ(QApplication::focusWidget(), list);
    console::NoxaButton* ok = chooser->okButton();
    // What the sheet shows: OK in its disabled colours, and the row the
    // keyboard stands on drawn as any other unchosen row.
    const auto okFill = [&] { return ok->grab().toImage().pixelColor(4, ok->height() / 2).name(); };
    const auto kitFill = [&](console::NoxaControlState state) {
        return ok->lookColor(ok->colors().at(state).backgroundColor)->name();
    };
    // Grabs a strip 2 px wide down a row's left edge, one pixel short of the row's height; equal
    // strips for two rows mean neither is drawn differently.
    const auto rowEdge = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        return list->viewport()->grab().toImage().copy(rect.x(), rect.y(), 2, rect.height() - 1);
    };
    EXPECT_EQ(okFill(), kitFill(console::NoxaControlState::disabled));
    // Row 0 holds keyboard focus but is not chosen, so its edge must match row 1's.
    EXPECT_TRUE(rowEdge(0) == rowEdge(1)) << "the first row is outlined";
    EXPECT_TRUE(chooser->grab().save(galleryFolder() + "/signin-chooser-opened.png"));

    const auto pressReturn = [] {
        farlink::test::typeCharacter(*QApplication::focusWidget(), QLatin1Char('\r'));
        QApplication::processEvents();
    };
    // Return with nothing chosen starts no login and leaves the same chooser open.
    pressReturn();
    main->drain();
    EXPECT_TRUE(loginsFor.empty());
    EXPECT_EQ(view().accountChooser(), chooser);

    // A click on the second row selects it, which turns OK to its normal colours and marks that
    // row; Return then signs in with it.
    farlink::test::clickAt(*list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(okFill(), kitFill(console::NoxaControlState::normal));
    EXPECT_FALSE(rowEdge(1) == rowEdge(0)) << "the chosen row is not marked";
    EXPECT_TRUE(chooser->grab().save(galleryFolder() + "/signin-chooser.png"));
    pressReturn();
    main->drain();
    EXPECT_EQ(loginsFor, std::vector<std::string>{"b@x.com"});
}

TEST_F(SignInWindowTest, CancellingTheChooserEndsTheSignOn) {
    view().loginButton()->click();
    // An empty option list still opens a chooser, just with no rows.
    view().presenter()->ssoLoginHandleLoginAccountOptions(*sso, {});
    console::NoxaSelectRegionViewController* chooser = view().accountChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->outlineView()->model()->rowCount(), 0);
    // Cancel ends the attempt: the stub is no longer waiting, the button reads login again, and
    // nobody is signed in.
    chooser->cancelButton()->click();
    EXPECT_FALSE(sso->waiting);
    EXPECT_EQ(view().loginButton()->text(), language("login_now"));
    EXPECT_TRUE(loginsFor.empty());
}

TEST_F(SignInWindowTest, RecoverySheetOpensThePageOnlyForAnEmailAddress) {
    // The test reads opened() below to see which URLs the sheet asked the browser to open.
    platform::RecordingURLOpener browser;
    console::NoxaForgotPasswordViewController sheet;
    sheet.presentFromParentVC(window->window());
    ASSERT_NE(sheet.sheet(), nullptr);
    sheet.emailTextField()->setText(QStringLiteral("not-an-address"));
    // An entry without "@" is rejected: no URL is opened, the sheet stays up, and the field shows
    // the valid-email message.
    sheet.resetPasswordAction();
    EXPECT_TRUE(browser.opened().empty());
    EXPECT_NE(sheet.sheet(), nullptr);
    EXPECT_EQ(sheet.emailTextField()->errorLabel()->text(),
              language("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_A_VALID_EMAIL"));

    sheet.emailTextField()->setText(QStringLiteral("a+b@x.com"));
    // A valid address opens exactly one URL with the email percent-encoded, "+" as %2B and "@" as
    // %40, and the sheet closes.
    sheet.resetPasswordAction();
    ASSERT_EQ(browser.opened().size(), 1u);
    EXPECT_TRUE(browser.opened()[0].ends_with("/sso/recover_password.php?email=a%2Bb%40x.com")) << browser.opened()[0];
    EXPECT_EQ(sheet.sheet(), nullptr);
}

}  // namespace
