// The console's own sign-in window driven by the application controller, as
// the program runs it, against the simulated sign-in service and technician
// web service over loopback HTTPS: after a sign-in the main window opens and
// the sign-in window, with everything it showed, is gone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickWidget>
#include <QVariant>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <filesystem>
#include <optional>

#include "console/app/NoxaConsoleAppController.h"
#include "console/appui/ConsoleLoginWindow.h"
#include "console/common/ConfigIniManager.h"
#include "console/signinui/Noxa2FAViewController.h"
#include "console/signinui/NoxaLoginViewController.h"
#include "console/signinui/NoxaSSOLoginViewController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaSecureTextField.h"
#include "console/widgets/NoxaTextField.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/techws/FakePreLoginService.h"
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
#include "support/UserInput.h"

namespace {

using namespace std::chrono_literals;

// Both hosts are routed by the HTTP client to the loopback server, and the test authority
// certifies them.
constexpr const char* kHandOverSignInHost = "signin.st.example.com";
constexpr const char* kHandOverTechURL = "https://techws.eu.example.com/techws.php";

// Records only whether the window is shown; it always refuses app paths.
struct ShownMainWindow : console::MainWindow {
    void showWindow() override { shown = true; }
    void closeWindow() override { shown = false; }
    void makeKeyWindow() override {}
    bool checkAppPathOwnershipAndProcessIfCan(const std::string&) override { return false; }
    void reloadTabs() override {}
    bool shown = false;
};

// Collects messages without showing anything and never calls back; both tests expect no messages
// at all.
struct SilentAlerts : console::AppAlerts {
    void showAlert(int, const std::string&, const std::string& message, const std::vector<std::string>&,
                   std::function<void(int)>) override {
        messages.push_back(message);
    }
    std::vector<std::string> messages;
};

class SignInHandOverTest : public testing::Test {
protected:
    SignInHandOverTest() {
        // The Qt application must exist before any widget. The fake clock and headless queue are
        // installed before the controller exists, so its timers and posted work run only when the
        // test drains or advances.
        farlink::test::qtApplication();
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // All three hosts connect to the one loopback server. The CA file set just below makes TLS
        // accept its certificates.
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kHandOverSignInHost, 443), server.connectTo("techws.eu.example.com", 443),
             server.connectTo("techws.us.example.com", 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
        technician.userName = "dana@example.com";
        technician.loginToken = "dana-login-token";
        technician.loginKey = "dana-login-key";
        technician.newDeviceToken = "dana-device-token";
        technician.sessionElements = "<techname>Dana</techname><techid>7</techid>";
        techws.addAccount(technician);
        // Every call with this code gets a keep-alive answer, so a signed-in session is not
        // disturbed.
        techws.setDefault("0x00000001", fixtures::answer(fixtures::keepAliveAnswer("30000")));
        // The sign-on endpoints share the server with the technician service, and sign-in reads
        // accounts from it.
        signOn.serveOn(server, techws);

        console::NoxaConsoleAppController::Services services;
        // Only a weak reference to each new login window is kept, so the test can reach it and
        // later see it destroyed.
        services.loginWindows = [this] {
            console::NoxaSSOLoginPresenter::Services signIn;
            signIn.settings = &settings;
            auto window = std::make_shared<console::ConsoleLoginWindow>(signIn);
            loginWindow = window;
            return window;
        };
        services.mainWindows = [this](console::NoxaConsoleAppController&) { return mainWindow; };
        services.alerts = alerts;
        services.webServiceURL = kHandOverTechURL;
        services.settings = &settings;
        // Named by process id, so concurrent test processes do not share a folder.
        services.logsFolder = std::filesystem::temp_directory_path() / ("handover-logs-" + std::to_string(::getpid()));
        controller = console::NoxaConsoleAppController::create(std::move(services));
    }
    // The controller goes first, so its windows and requests wind down while the client, queue and
    // clock are still installed. Draining, then flushing deferred deletes, lets the widgets it
    // released be destroyed before the globals are reset and the defaults file is removed.
    ~SignInHandOverTest() override {
        controller.reset();
        platform::HttpClient::install(nullptr);
        main->drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
        std::filesystem::remove(defaults.file());
    }

    // Runs the main queue and Qt's events, deferred deletes included,
    // until `done`, for at most 20 s.
    bool pumpUntil(const std::function<bool()>& done) {
        // Each round drains the main queue, handles Qt events for up to 10 ms, and runs deferred
        // deletes so released widgets actually disappear. After 20000 ms it returns false.
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > 20000) return false;
            main->drain();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }
    // Moves fake time forward and runs the work that became due; network replies still need
    // pumpUntil.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    // The certificates cover every routed host and the loopback address itself.
    fixtures::TestCertificateAuthority authority{{kHandOverSignInHost, "techws.eu.example.com",
                                                  "techws.us.example.com", "127.0.0.1"}};
    fixtures::HttpsTestServer server{authority};
    fixtures::FakeTechWebService techws{server};
    fixtures::TechAccount technician;
    fixtures::FakeSignOnService signOn{"127.0.0.1:" + std::to_string(server.port()), [this] { return technician; }()};
    // The defaults file is named per process and removed in the destructor.
    platform::UserDefaults defaults{std::filesystem::temp_directory_path() /
                                        ("handover-" + std::to_string(::getpid()) + ".json"),
                                    0};
    // Secrets stay in memory, so no platform store is touched.
    console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    platform::RecordingURLOpener browser;
    std::shared_ptr<ShownMainWindow> mainWindow = std::make_shared<ShownMainWindow>();
    std::shared_ptr<SilentAlerts> alerts = std::make_shared<SilentAlerts>();
    // Weak, so expired() can show the controller really released the window.
    std::weak_ptr<console::ConsoleLoginWindow> loginWindow;
    std::shared_ptr<console::NoxaConsoleAppController> controller;
};

TEST_F(SignInHandOverTest, TheWebFormsContinueOpensTheMainWindowAndTheSignInWindowGoes) {
    controller->showLoginWindowMinimized(false, false);
    ASSERT_TRUE(controller->hasLoginWindow());
    auto& view = *loginWindow.lock()->controller().contentViewController();
    QPointer<QWidget> signInWindow = loginWindow.lock()->controller().window();

    // The login button starts the browser sign-in, which the test detects once an address has been
    // opened.
    view.loginButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !browser.opened().empty(); }));
    // The fake clock moves forward, then the test waits for at least two server requests and an
    // armed wait timer. Two more seconds fire that timer, which brings up the account chooser.
    advance(5s);
    const auto& sso = view.presenter()->ssoLogin();
    ASSERT_TRUE(pumpUntil([&] { return server.requests().size() >= 2 && sso->isWaitTimerArmed(); }));
    advance(2s);
    ASSERT_TRUE(pumpUntil([&] { return view.accountChooser() != nullptr; }));
    console::NoxaSelectRegionViewController* chooser = view.accountChooser();
    QAbstractItemModel* rows = chooser->outlineView()->model();
    // The sign-on service offers two accounts here.
    ASSERT_EQ(rows->rowCount(), 2);
    // The second account's sign-in shows the back end's web form first.
    chooser->outlineView()->selectionModel()->select(rows->index(1, 0), QItemSelectionModel::ClearAndSelect);
    chooser->okButton()->click();
    QPointer<QWebEngineView> form;
    // Waits for the embedded form to load and show its welcome title.
    ASSERT_TRUE(pumpUntil([&] {
        form = view.findChild<QWebEngineView*>();
        return form && form->page()->title() == QStringLiteral("Welcome, Sam");
    }));
    // The main window must not appear while the form is still up.
    EXPECT_FALSE(mainWindow->shown);
    // Its links read on its dark background: the contrast of the link's
    // colour against the page's, as readability guides measure it.
    std::optional<double> contrast;
    // Computes the relative luminance of the continue link's colour and of the body background,
    // then the ratio (lighter+0.05)/(darker+0.05). White on black gives (1+0.05)/(0+0.05) = 21;
    // the test needs at least 4.5.
    form->page()->runJavaScript(
        QStringLiteral("(function(){"
                       "function lum(c){var v=c.match(/\\d+/g).slice(0,3).map(function(x){x/=255;"
                       "return x<=0.03928?x/12.92:Math.pow((x+0.055)/1.055,2.4);});"
                       "return 0.2126*v[0]+0.7152*v[1]+0.0722*v[2];}"
                       "var a=lum(getComputedStyle(document.getElementById('continue')).color);"
                       "var b=lum(getComputedStyle(document.body).backgroundColor);"
                       "return (Math.max(a,b)+0.05)/(Math.min(a,b)+0.05);})()"),
        [&](const QVariant& ratio) { contrast = ratio.toDouble(); });
    ASSERT_TRUE(pumpUntil([&] { return contrast.has_value(); }));
    EXPECT_GE(*contrast, 4.5);
    // Optional: only when the view draws through a QQuickWidget are frames grabbed until the
    // centre pixel is no longer white, meaning the page has painted. The image is then saved as an
    // artefact.
    if (auto* surface = form->findChild<QQuickWidget*>()) {
        QImage picture;
        pumpUntil([&] {
            picture = surface->grabFramebuffer();
            return !picture.isNull() && picture.pixelColor(picture.width() / 2, picture.height() / 2) != QColor(Qt::white);
        });
        QDir().mkpath(QStringLiteral(FARLINK_ARTEFACTS_DIR));
        EXPECT_TRUE(picture.save(QStringLiteral(FARLINK_ARTEFACTS_DIR "/signin-web-form.png")));
    }

    // Continue is pressed from inside the page, the way a user's click reaches the form.
    form->page()->runJavaScript(QStringLiteral("document.getElementById('continue').click();"));
    ASSERT_TRUE(pumpUntil([&] { return mainWindow->shown; }));
    EXPECT_FALSE(controller->hasLoginWindow());
    EXPECT_TRUE(loginWindow.expired());
    // QPointer becomes null only once Qt has deleted the widget, so this proves the window and
    // form are gone, not merely hidden.
    ASSERT_TRUE(pumpUntil([&] { return signInWindow.isNull() && form.isNull(); }));
    ASSERT_NE(controller->userData(), nullptr);
    EXPECT_TRUE(alerts->messages.empty());
}

TEST_F(SignInHandOverTest, APasswordSignInWithItsCodeOpensTheMainWindowAndTheSignInWindowGoes) {
    // Replaces the configuration; the CA file is repeated, because otherwise TLS to the loopback
    // server would fail.
    noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string() +
                                                                 "\nsignin.method = password"));
    fixtures::FakePreLoginService preLogin(technician);
    preLogin.serveOn(server, techws);
    controller->showLoginWindowMinimized(false, false);
    console::NoxaLoginViewController* view = loginWindow.lock()->controller().passwordViewController();
    ASSERT_NE(view, nullptr);
    QPointer<QWidget> signInWindow = loginWindow.lock()->controller().window();

    // These credentials belong to the prelogin fixture's two-factor user, so the code sheet
    // appears before sign-in completes.
    farlink::test::clickAndType(*view->emailTextField(), QString::fromLatin1(fixtures::FakePreLoginService::kTwoFactorUser));
    farlink::test::clickAndType(*view->passwordTextField(), QString::fromLatin1(fixtures::FakePreLoginService::kPassword));
    view->loginButton()->click();
    QPointer<console::Noxa2FAViewController> sheet;
    ASSERT_TRUE(pumpUntil([&] { return (sheet = view->twoFactorSheet()) != nullptr; }));
    farlink::test::clickAndType(*sheet->authCodeTextField(), QString::fromLatin1(fixtures::FakePreLoginService::kTwoFactorCode));
    sheet->loginButton()->click();

    // One account: it signs in at once, and the console takes over.
    ASSERT_TRUE(pumpUntil([&] { return mainWindow->shown; }));
    EXPECT_FALSE(controller->hasLoginWindow());
    EXPECT_TRUE(loginWindow.expired());
    ASSERT_TRUE(pumpUntil([&] { return signInWindow.isNull() && sheet.isNull(); }));
    // Exactly one login call proves the single account signed in without a chooser or a retry.
    EXPECT_EQ(techws.calls(fixtures::kLoginAction).size(), 1u);
    EXPECT_TRUE(alerts->messages.empty());
}

}  // namespace
