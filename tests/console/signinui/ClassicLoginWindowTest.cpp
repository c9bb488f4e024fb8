// The classic login window with its controller, offscreen, against the
// simulated sign-in service and technician web service over loopback
// HTTPS: the button signs in through single sign-on and hands over to a
// recorded classic console window and application controller; the
// recovery dialog posts its address; the window's sheets, language box and
// standard errors. Pictures go to the gallery folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/maintenance/UpdateRules.h"
#include "console/signin/UserData.h"
#include "console/devicesui/MyComputersController.h"
#include "console/requestsui/GeneratePIN.h"
#include "console/signinui/ClassicConsolePanes.h"
#include "console/signinui/ClassicConsoleWindowOpener.h"
#include "console/signinui/LanguageComboBox.h"
#include "console/signinui/LoginWindow.h"
#include "console/signinui/NoxaSelectLoginAccountController.h"
#include "console/signinui/SignInWebFormView.h"
#include "console/signinui/TwoFactorController.h"
#include "console/widgets/LimitedNSTextField.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/techws/FakeSignOnService.h"
#include "fixtures/techws/FakeTechWebService.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/QtApplication.h"

namespace {

using namespace std::chrono_literals;
using console::LoginController;

// Host names that the fixture's HTTP client routes to the loopback test server, whose certificate
// authority also signs them.
constexpr const char* kClassicSignInHost = "signin.st.example.com";
constexpr const char* kClassicAccountHost = "account.st.example.com";
constexpr const char* kClassicComserverHost = "comserver.example.com";

// Creates the picture folder, taken from the build-time macro, on each call so that `grab().save`
// has somewhere to write.
QString classicGallery() {
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    return folder;
}

// Looks up a localized string by key, so the tests compare against whatever text the current
// language table holds.
QString classicLanguage(const char* key) { return QString::fromStdString(console::NoxaLanguage::get(key)); }

// A console window double that only counts `showWindow` calls.
class ClassicRecordedConsole final : public console::ClassicConsoleWindow {
public:
    void showWindow() override { ++shows; }
    void closeWindow() override {}
    void doLogout() override {}
    bool showExitPopup() override { return false; }
    int shows = 0;
};

// Stands in for the classic console window and the application controller.
class ClassicRecordedOpener final : public console::ClassicConsoleOpener {
public:
    // Records the user data and makes a fresh recorded window. Each call replaces `window`, so
    // tests that sign in once read the window from that sign-in.
    std::shared_ptr<console::ClassicConsoleWindow> initWithUserData(std::shared_ptr<console::UserData> userData,
                                                                    LoginController& /*login*/) override {
        created.push_back(userData);
        window = std::make_shared<ClassicRecordedConsole>();
        return window;
    }
    void prepareWithUserData(std::shared_ptr<console::UserData> userData) override { prepared.push_back(userData); }
    void showMainWindow() override { ++mainWindows; }
    std::vector<std::shared_ptr<console::UserData>> created;
    std::vector<std::shared_ptr<console::UserData>> prepared;
    std::shared_ptr<ClassicRecordedConsole> window;
    int mainWindows = 0;
};

// Builds a complete login window over fakes. Globals are installed in the constructor and removed
// in the destructor, so they never leak between tests.
class ClassicLoginWindowTest : public testing::Test {
protected:
    // Order matters here: the Qt application, the shared clock and the main queue exist before any
    // network or UI object. The HTTP client maps every sign-in, account, comserver and regional
    // techws host to the loopback server. The configuration trusts the test authority's CA file.
    // The technician account is added before the sign-on service starts serving, and the
    // controller is built only after all of this, then shown.
    ClassicLoginWindowTest() {
        farlink::test::qtApplication();
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kClassicSignInHost, 443), server.connectTo(kClassicAccountHost, 443),
             server.connectTo(kClassicComserverHost, 443), server.connectTo("techws.eu.example.com", 443),
             server.connectTo("techws.us.example.com", 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
        techws.addAccount(technician);
        signOn.serveOn(server, techws);
        std::filesystem::create_directories(folder / "logs");
        login = std::make_unique<console::ClassicLoginWindowController>(services());
        login->showWindow();
    }
    // Each call also stores "Italiano" as the saved language. Any controller built from these
    // services therefore starts with that choice, which the language-box test relies on.
    LoginController::Services services() {
        LoginController::Services services;
        services.settings = &settings;
        services.defaults = &defaults;
        services.console = opener;
        services.logFolder = folder / "logs";
        services.programFolder = folder;
        // Counts termination requests instead of quitting, so the quit test can observe them.
        services.terminate = [this] { ++terminations; };
        defaults.set(LoginController::kLanguageKey, "Italiano");
        return services;
    }
    // The controller is destroyed first so that nothing uses the client or queue after they go.
    // Queued work and deferred deletes are then flushed before the clock and queue are
    // uninstalled. The configuration and endpoint region are reset, and the temp folder and the
    // defaults file beside it are removed.
    ~ClassicLoginWindowTest() override {
        login.reset();
        platform::HttpClient::install(nullptr);
        main->drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
        std::filesystem::remove_all(folder);
        std::filesystem::remove(defaults.file());
    }

    // Alternates draining the fake main queue with 10 ms slices of Qt events until `done` holds.
    // It gives up after 20 s of real time and returns false, so `ASSERT_TRUE` fails instead of the
    // test hanging.
    bool pumpUntil(const std::function<bool()>& done) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > 20000) return false;
            main->drain();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Moves fake time forward and then drains the queue, so timers that have just come due run at
    // once.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    console::LoginWindow& window() { return login->window(); }
    // After the button: the browser opens, the sign-on polls its two
    // answers and the account sheet shows.
    void signOnUntilTheAccountSheet() {
        ASSERT_TRUE(pumpUntil([&] { return !browser.opened().empty(); }));
        advance(5s);
        const auto& sso = login->controller()->ssoLogin();
        ASSERT_TRUE(pumpUntil([&] { return sso->isWaitTimerArmed() && server.requests().size() >= 2; }));
        advance(2s);
        ASSERT_TRUE(pumpUntil([&] { return window().selectLoginAccountController()->isVisible(); }));
    }
    // The sheet's row `row`, then OK.
    void chooseAccount(int row) {
        auto* sheet = window().selectLoginAccountController();
        sheet->accountsOV()->selectionModel()->select(sheet->accountsOV()->model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect);
        sheet->okBtn()->click();
    }
    // The open alert whose informative text is `text`, if any.
    QMessageBox* alertSaying(const QString& text) {
        for (auto* box : window().findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->informativeText() == text) return box;
        }
        return nullptr;
    }

    // Members are initialized in declaration order. The clock comes before the queue that takes
    // it, the authority before the server, the server before techws, and the technician before
    // signOn.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    fixtures::TestCertificateAuthority authority{{kClassicSignInHost, kClassicAccountHost, kClassicComserverHost,
                                                  "techws.eu.example.com", "techws.us.example.com", "127.0.0.1"}};
    fixtures::HttpsTestServer server{authority};
    fixtures::FakeTechWebService techws{server};
    // Made before the sign-on service, which offers it as its first account.
    fixtures::TechAccount technician = [] {
        fixtures::TechAccount account;
        account.userName = "dana@example.com";
        account.loginToken = "dana-login-token";
        account.loginKey = "dana-login-key";
        account.newDeviceToken = "dana-device-token";
        account.sessionElements = "<techname>Dana</techname><techid>7</techid>";
        return account;
    }();
    fixtures::FakeSignOnService signOn{"127.0.0.1:" + std::to_string(server.port()), technician};
    // The process id in the name keeps concurrent test processes from sharing a folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("classic-login-window-" + std::to_string(::getpid()));
    // The defaults file sits beside the folder, not inside it, which is why the destructor removes
    // it separately.
    platform::UserDefaults defaults{folder.string() + ".json", 0};
    console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    std::shared_ptr<ClassicRecordedOpener> opener = std::make_shared<ClassicRecordedOpener>();
    platform::RecordingURLOpener browser;
    int terminations = 0;
    std::unique_ptr<console::ClassicLoginWindowController> login;
};

// The window picture is saved before any click, showing the idle state.
TEST_F(ClassicLoginWindowTest, ButtonSignsInThroughSingleSignOnAndOpensTheConsole) {
    EXPECT_TRUE(window().grab().save(classicGallery() + "/classic-login.png"));
    window().btnLogin()->click();
    // After the click, the info view shows and the button turns into Cancel while the browser
    // sign-in runs.
    EXPECT_TRUE(window().viewInfo()->isVisible());
    EXPECT_EQ(window().btnLogin()->text(), classicLanguage("cancel"));
    ASSERT_TRUE(pumpUntil([&] { return !browser.opened().empty(); }));
    EXPECT_TRUE(window().grab().save(classicGallery() + "/classic-login-waiting.png"));
    advance(5s);
    const auto& sso = login->controller()->ssoLogin();
    ASSERT_TRUE(pumpUntil([&] { return sso->isWaitTimerArmed() && server.requests().size() >= 2; }));
    advance(2s);

    // Two accounts: the sheet lists them as "label (region)".
    auto* sheet = window().selectLoginAccountController();
    ASSERT_TRUE(pumpUntil([&] { return sheet->isVisible(); }));
    QAbstractItemModel* rows = sheet->accountsOV()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Developer (Europe)"));
    // OK stays disabled until a row is selected.
    EXPECT_FALSE(sheet->okBtn()->isEnabled());
    EXPECT_TRUE(sheet->grab().save(classicGallery() + "/classic-login-accounts.png"));
    sheet->accountsOV()->selectionModel()->select(rows->index(0, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(sheet->okBtn()->isEnabled());
    sheet->okBtn()->click();

    // Reaching the main window means the whole hand-over ran. The recorded opener was asked to
    // create and prepare once with the chosen account's login key and name, and its window was
    // shown once.
    ASSERT_TRUE(pumpUntil([&] { return opener->mainWindows == 1; }));
    ASSERT_EQ(opener->created.size(), 1u);
    ASSERT_EQ(opener->prepared.size(), 1u);
    EXPECT_EQ(opener->prepared[0]->LoginKey, "dana-login-key");
    EXPECT_EQ(opener->prepared[0]->Username, "dana@example.com");
    EXPECT_EQ(opener->window->shows, 1);
    EXPECT_FALSE(window().isVisible());
    // Exactly one login call reaches the technician service, for the signed-in user.
    const auto logins = techws.calls(fixtures::kLoginAction);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].params.at("username"), "dana@example.com");
}

TEST_F(ClassicLoginWindowTest, SignInOpensTheClassicConsoleWindowAndLogoutComesBack) {
    // Scripted default answers for the action codes the real console calls. The third code is the
    // one whose call is counted once after logout.
    techws.setDefault("0x00000001", fixtures::ScriptedAnswer{200, {}, fixtures::keepAliveAnswer("30000")});
    techws.setDefault("0x00000010", fixtures::ScriptedAnswer{200, {}, fixtures::requestListAnswer("60")});
    techws.setDefault("0x00000002", fixtures::ScriptedAnswer{200, {}, "<retcode>0x00000001</retcode>"});
    std::vector<std::shared_ptr<console::UserData>> prepared;
    int mainWindows = 0;
    // A real opener whose hooks supply console services rooted in the temp folder and record
    // preparation and main-window calls, replacing the recorded opener.
    auto real = std::make_shared<console::ClassicConsoleWindowOpener>(console::ClassicConsoleWindowOpener::Hooks{
        [&] {
            console::ConsoleWindowServices made;
            made.controller.settings = &settings;
            made.controller.defaults = &defaults;
            made.controller.logsFolder = folder / "logs";
            made.controller.library = folder / "library";
            made.controller.appVersion = "9.1.2";
            made.watchSleep = false;
            made.panes = std::make_shared<console::ClassicConsolePanes>(defaults, settings);
            return made;
        },
        [&](std::shared_ptr<console::UserData> data) { prepared.push_back(std::move(data)); },
        [&] { ++mainWindows; }});
    // The fixture's controller is destroyed before the replacement is built, so only one login
    // window exists.
    login.reset();
    auto made = services();
    made.console = real;
    login = std::make_unique<console::ClassicLoginWindowController>(made);
    login->showWindow();

    window().btnLogin()->click();
    signOnUntilTheAccountSheet();
    // An `ASSERT` inside the helper returns only from the helper, so the test must check for a
    // fatal failure and stop itself.
    if (HasFatalFailure()) return;
    chooseAccount(0);

    ASSERT_TRUE(pumpUntil([&] { return mainWindows == 1; }));
    console::ConsoleWindow* console = real->lastWindow();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->isVisible());
    EXPECT_FALSE(window().isVisible());
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0]->LoginKey, "dana-login-key");
    // The window stands on the real classic panes.
    // (The panes declare no meta-object of their own: a plain cast finds them.)
    const auto holds = [&](auto* none) {
        const auto children = console->findChildren<QWidget*>();
        return std::any_of(children.begin(), children.end(), [](QWidget* child) {
            return dynamic_cast<decltype(none)>(child) != nullptr;
        });
    };
    EXPECT_TRUE(holds(static_cast<console::MyComputersController*>(nullptr)));
    EXPECT_TRUE(holds(static_cast<console::GeneratePIN*>(nullptr)));
    EXPECT_TRUE(console->grab().save(classicGallery() + "/classic-login-console.png"));

    // The console window's logout brings the login window back, ready.
    login->controller()->logout();
    ASSERT_TRUE(pumpUntil([&] { return window().isVisible(); }));
    EXPECT_EQ(techws.calls("0x00000002").size(), 1u);
    EXPECT_EQ(login->controller()->consoleController(), nullptr);
    EXPECT_TRUE(window().loginBox()->isVisible());
    EXPECT_TRUE(window().btnLogin()->isEnabled());
    // Flushing queued work and deferred deletes lets the console window be destroyed, after which
    // `lastWindow()` returns null.
    main->drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(real->lastWindow(), nullptr);
}

// The second account leads to a web form titled "Welcome, Sam" instead of straight into the
// console.
TEST_F(ClassicLoginWindowTest, WebFormAfterSignInLeadsIntoTheConsoleByItsContinueLink) {
    window().btnLogin()->click();
    signOnUntilTheAccountSheet();
    if (HasFatalFailure()) return;
    chooseAccount(1);

    // The form takes the box's place; the console waits for its link.
    QWebEngineView* form = window().webView();
    // The view is fetched again on each poll because it may not exist until the form is created.
    ASSERT_TRUE(pumpUntil([&] {
        form = window().webView();
        return form != nullptr && form->isVisible() && form->page()->title() == QStringLiteral("Welcome, Sam") &&
               !window().loginBox()->isVisible();
    }));
    // The console is prepared but neither shown nor opened as a main window until the form's
    // continue element is clicked.
    ASSERT_EQ(opener->prepared.size(), 1u);
    EXPECT_EQ(opener->window->shows, 0);
    EXPECT_EQ(opener->mainWindows, 0);
    form->page()->runJavaScript(QStringLiteral("document.getElementById('continue').click();"));
    ASSERT_TRUE(pumpUntil([&] { return opener->window->shows == 1; }));
    EXPECT_FALSE(window().isVisible());
}

// Finds the dialog and field by object name. The first button submits.
TEST_F(ClassicLoginWindowTest, ForgotPasswordPostsTheAddressAndShowsTheSuccess) {
    window().forgotPasswordClicked();
    auto* dialog = window().findChild<QMessageBox*>(QStringLiteral("forgotPasswordDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("forgotPasswordField"))->setText(QStringLiteral("dana@example.com"));
    dialog->buttons().front()->click();
    const QString sent = classicLanguage("MIVO_CONSOLE_TEXT_FORGOT_PASSWD_SENT_SUCCESSFULLY");
    ASSERT_TRUE(pumpUntil([&] { return alertSaying(sent) != nullptr; }));
    const auto requests = server.requests();
    const auto post = std::find_if(requests.begin(), requests.end(), [](const fixtures::ReceivedRequest& r) {
        return r.method == "POST" && r.target == "/sso/recover_password.php";
    });
    ASSERT_NE(post, requests.end());
    // The posted body carries the percent-encoded address and the console version and language
    // fields.
    EXPECT_NE(post->body.find("email=dana%40example.com"), std::string::npos);
    EXPECT_NE(post->body.find("console_version="), std::string::npos);
    EXPECT_NE(post->body.find("lang="), std::string::npos);

    // An address without a domain offers the dialog again and sends nothing.
    alertSaying(sent)->buttons().front()->click();
    window().forgotPasswordClicked();
    dialog = window().findChild<QMessageBox*>(QStringLiteral("forgotPasswordDialog"));
    ASSERT_NE(dialog, nullptr);
    // "dana@" has no domain. It brings a validation alert and the request count stays unchanged.
    dialog->findChild<QLineEdit*>(QStringLiteral("forgotPasswordField"))->setText(QStringLiteral("dana@"));
    dialog->buttons().front()->click();
    QCoreApplication::processEvents();
    EXPECT_NE(alertSaying(classicLanguage("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_A_VALID_EMAIL")), nullptr);
    EXPECT_EQ(server.requests().size(), requests.size());
}

TEST_F(ClassicLoginWindowTest, TwoFactorSheetNeedsACodeAndItsCancelResetsTheWindow) {
    // Putting the form into its waiting state shows the progress text and turns the button into
    // Cancel, the state the two-factor sheet returns from.
    window().changeLoginFormStatus(false);
    EXPECT_TRUE(window().viewInfo()->isVisible());
    EXPECT_EQ(window().lblProgressLable()->text(), classicLanguage("complete_login_on_web"));
    EXPECT_EQ(window().btnLogin()->text(), classicLanguage("cancel"));

    window().showTwoFactorSheet();
    auto* sheet = window().twoFactorAuthenticationController();
    ASSERT_TRUE(sheet->isVisible());
    // The sheet's login button is enabled only while the code field is non-empty; clearing it
    // disables the button again.
    EXPECT_FALSE(sheet->loginBtn()->isEnabled());
    sheet->twoFactorCodeTf()->setText(QStringLiteral("1"));
    EXPECT_TRUE(sheet->loginBtn()->isEnabled());
    sheet->twoFactorCodeTf()->setText(QString());
    EXPECT_FALSE(sheet->loginBtn()->isEnabled());
    sheet->twoFactorCodeTf()->setText(QStringLiteral("123456"));
    EXPECT_TRUE(sheet->grab().save(classicGallery() + "/classic-login-two-factor.png"));
    const size_t requests = server.requests().size();
    // Cancel hides the sheet, re-enables the button, hides the info view and sends no request.
    sheet->cancelBtn()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(window().btnLogin()->isEnabled());
    EXPECT_FALSE(window().viewInfo()->isVisible());
    EXPECT_EQ(server.requests().size(), requests);

    // Shown again, it starts empty; the cancellation sheet likewise.
    window().showTwoFactorSheet();
    // Reopening the sheet clears the earlier code.
    EXPECT_TRUE(sheet->twoFactorCodeTf()->text().isEmpty());
    EXPECT_FALSE(sheet->loginBtn()->isEnabled());
    sheet->revokeTwoFactorBtn()->click();
    auto* revoke = window().twoFactorRevokeController();
    ASSERT_TRUE(revoke->isVisible());
    // The revoke sheet's OK likewise needs a code. Confirming it only hides the sheet; the request
    // count does not change.
    EXPECT_FALSE(revoke->okBtn()->isEnabled());
    revoke->revokeCodeTf()->setText(QStringLiteral("X"));
    EXPECT_TRUE(revoke->okBtn()->isEnabled());
    EXPECT_TRUE(revoke->grab().save(classicGallery() + "/classic-login-two-factor-cancel.png"));
    revoke->okBtn()->click();
    EXPECT_FALSE(revoke->isVisible());
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(ClassicLoginWindowTest, AccountSheetShownAgainSendsNothingWithoutAClick) {
    const std::vector<console::NoxaLoginAccountOption> first{
        {"a@example.com", std::nullopt, "A", "lt-a", "eu", "Europe"},
        {"b@example.com", std::nullopt, "B", "lt-b", "us", "US"}};
    // The first list is shown and row 1 is selected, then cancelled, to check that the selection
    // does not survive a second showing.
    window().showAccountSelector(first);
    auto* sheet = window().selectLoginAccountController();
    sheet->accountsOV()->selectionModel()->select(sheet->accountsOV()->model()->index(1, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    sheet->cancelBtn()->click();
    window().showAccountSelector({{"c@example.com", std::nullopt, "C", "lt-c", "eu", "Europe"},
                                  {"d@example.com", std::nullopt, "D", "lt-d", "eu", "Europe"},
                                  {"e@example.com", std::nullopt, "E", "lt-e", "eu", "Europe"}});
    // The new list replaces the old rows, and no account stays selected.
    EXPECT_EQ(sheet->accountsOV()->model()->rowCount(), 3);
    EXPECT_FALSE(sheet->selectedLoginAccount());
    // OK with nothing selected leaves the sheet open, holds no login and makes no login call.
    sheet->okClick();
    main->drain();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(login->controller()->holdsLogin());
    EXPECT_TRUE(techws.calls(fixtures::kLoginAction).empty());
}

TEST_F(ClassicLoginWindowTest, LoadingRunsTheSelfUpdateCheckUnlessPutOff) {
    // The check is offered a newer console, whose offer shows over the
    // window.
    server.addResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        // Answers only update-check requests, offering a much newer version. Any other request
        // falls through to the other responders.
        if (request.target.find("mac_osx_console_update_check.php") == std::string::npos) return std::nullopt;
        return fixtures::ScriptedAnswer{
            200, {}, "<version>999.0.0</version><webupdateurl>https://comserver.example.com/c.zip</webupdateurl>"
                     "<size>10</size>"};
    });
    // Counts update-check requests the server has received so far.
    const auto checks = [&] {
        const auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [](const fixtures::ReceivedRequest& request) {
            return request.target.find("mac_osx_console_update_check.php") != std::string::npos;
        });
    };
    login.reset();
    // A remind-later date based on the current fake wall time puts the check off. With the second
    // constructor argument true, the first controller then makes no check.
    defaults.set("updateDontRemindMeUntilDate", console::UpdateRules::remindLaterText(clock->wallNow()));
    login = std::make_unique<console::ClassicLoginWindowController>(services(), true);
    main->drain();
    EXPECT_EQ(checks(), 0);
    login.reset();
    defaults.remove("updateDontRemindMeUntilDate");
    // With the date removed, the check runs once and its offer box appears over the window.
    login = std::make_unique<console::ClassicLoginWindowController>(services(), true);
    const QString offer = classicLanguage("new_update_available");
    ASSERT_TRUE(pumpUntil([&] {
        for (auto* box : window().findChildren<QMessageBox*>()) {
            if (box->text() == offer) return true;
        }
        return false;
    }));
    EXPECT_EQ(checks(), 1);
}

TEST_F(ClassicLoginWindowTest, ClosingTheWindowAsksToQuitFirst) {
    // Closing is refused and a quit question is shown instead.
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    QMessageBox* question = alertSaying(classicLanguage("quit_details"));
    ASSERT_NE(question, nullptr);
    // The second button declines: nothing terminates and the application may not terminate yet.
    // The question is still found afterwards.
    question->buttons().at(1)->click();
    main->drain();
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(login->applicationShouldTerminate());
    question = alertSaying(classicLanguage("quit_details"));
    ASSERT_NE(question, nullptr);
    // The first button accepts, which calls the terminate hook once and allows termination.
    question->buttons().front()->click();
    main->drain();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(login->applicationShouldTerminate());
}

TEST_F(ClassicLoginWindowTest, LanguageBoxPreselectsByThePreferredLanguageAndOpensOnClick) {
    auto* box = window().cbLanguage();
    // The saved choice wins over the preferred language at load.
    EXPECT_EQ(box->currentText(), QStringLiteral("Italiano"));
    // Six languages are offered, with English first.
    EXPECT_EQ(box->count(), 6);
    EXPECT_EQ(box->itemText(0), QStringLiteral("English"));
    for (const auto& [preferred, name] :
         std::vector<std::pair<std::string, QString>>{{"de-AT", QStringLiteral("Deutsch")},
                                                      {"ja", QStringLiteral("English")},
                                                      {"pt-BR", QStringLiteral("Português")}}) {
        // A region tag picks its base language, as "de-AT" picks Deutsch. An unlisted language
        // such as "ja" falls back to English.
        box->preselectPreferredLanguage({preferred});
        EXPECT_EQ(box->currentText(), name) << preferred;
    }
    EXPECT_FALSE(box->isExpanded());
    // A left press a quarter of the way across the box opens its list, and `setExpanded(false)`
    // closes it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(box->width() / 4.0, box->height() / 2.0),
                      box->mapToGlobal(QPointF(box->width() / 4.0, box->height() / 2.0)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    EXPECT_TRUE(box->isExpanded());
    box->setExpanded(false);
    EXPECT_FALSE(box->isExpanded());
}

TEST_F(ClassicLoginWindowTest, StandardErrorsEmptyThePasswordOnlyWhereTheyShould) {
    struct Case {
        const char* code;
        bool alert;
        bool emptied;
    };
    // For each code the table gives whether an alert is expected and whether the password field is
    // emptied. Only the first two codes empty it, and the last code raises no alert.
    for (const Case& c :
         {Case{"0x80000005", true, true}, Case{"0x80000001", true, true}, Case{"0x80000004", true, false},
          Case{"0x80000099", true, false}, Case{"0x8FFFFFFE", false, false}}) {
        SCOPED_TRACE(c.code);
        window().tfPassword()->setText(QStringLiteral("typed"));
        EXPECT_EQ(window().handleLoginResult(c.code), c.alert);
        EXPECT_EQ(window().tfPassword()->text().isEmpty(), c.emptied);
    }
    // Both the button and the password field's own action start the
    // browser sign-in; the typed password goes nowhere.
    window().tfPassword()->setText(QStringLiteral("typed"));
    // The field's own action starts the same browser sign-in as the button.
    window().passwordFieldResigned();
    ASSERT_TRUE(pumpUntil([&] { return !browser.opened().empty(); }));
    // The typed password appears in no request body the server received.
    for (const auto& request : server.requests()) EXPECT_EQ(request.body.find("typed"), std::string::npos);
}

}  // namespace
