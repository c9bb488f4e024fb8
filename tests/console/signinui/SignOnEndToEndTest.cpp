// The sign-in window against the simulated sign-in service and technician
// web service over loopback HTTPS: single sign-on waits once, offers two
// accounts, and the second account's web form enters the console through
// its "continue" link.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <filesystem>

#include "console/common/ConfigIniManager.h"
#include "console/signinui/NoxaLoginWindowController.h"
#include "console/signinui/NoxaSSOLoginViewController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/widgets/NoxaButton.h"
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

// The one host name shared by the HTTP client's routes, the certificate and the sign-in service.
constexpr const char* kSignInHost = "signin.st.example.com";

class SignOnEndToEndTest : public testing::Test {
protected:
    // The fake clock and the main queue are installed before anything can schedule work; the HTTP
    // client gets one connectTo entry for each of the three hosts on port 443, all on the test
    // server, and the CA file goes into the configuration for TLS. Then the account is added to
    // the web service and the sign-on service is served on the same server.
    SignOnEndToEndTest() {
        farlink::test::qtApplication();
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kSignInHost, 443), server.connectTo("techws.eu.example.com", 443),
             server.connectTo("techws.us.example.com", 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
        technician.userName = "dana@example.com";
        technician.loginToken = "dana-login-token";
        technician.loginKey = "dana-login-key";
        technician.newDeviceToken = "dana-device-token";
        technician.sessionElements = "<techname>Dana</techname><techid>7</techid>";
        techws.addAccount(technician);
        signOn.serveOn(server, techws);
    }
    // The window is destroyed and the HTTP client removed before the queue is drained, so no
    // request outlives the test; the shared clock, queue, configuration and region are reset after
    // that.
    ~SignOnEndToEndTest() override {
        window.reset();
        platform::HttpClient::install(nullptr);
        main->drain();
        // The window and its web page go before the web engine's profile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
        std::filesystem::remove(defaults.file());
    }

    // Runs the main queue and Qt's events until `done`, for at most 20 s.
    bool pumpUntil(const std::function<bool()>& done) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            // The limit is 20 000 ms of real time from QElapsedTimer, not fake time, so a stuck
            // step fails the assertion instead of hanging; each pass drains the queue and then
            // lets Qt handle events for up to 10 ms.
            if (elapsed.elapsed() > 20000) return false;
            main->drain();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Moves fake time forward and then drains the queue, so work that fell due in that span runs
    // at once.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // The queue runs on the fake clock, so its timed work waits for advance() rather than for real
    // time.
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    fixtures::TestCertificateAuthority authority{{kSignInHost, "techws.eu.example.com", "techws.us.example.com",
                                                  "127.0.0.1"}};
    fixtures::HttpsTestServer server{authority};
    fixtures::FakeTechWebService techws{server};
    fixtures::TechAccount technician;
    // The sign-on service is told the loopback address and port the test server listens on.
    fixtures::FakeSignOnService signOn{"127.0.0.1:" + std::to_string(server.port()), [this] { return technician; }()};
    platform::UserDefaults defaults{std::filesystem::temp_directory_path() /
                                        ("signon-e2e-" + std::to_string(::getpid()) + ".json"),
                                    0};
    console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    platform::RecordingURLOpener browser;
    // Left empty by the fixture; the test builds the window itself after the services are set.
    std::unique_ptr<console::NoxaLoginWindowController> window;
};

TEST_F(SignOnEndToEndTest, SecondAccountSignsInThroughItsWebForm) {
    console::NoxaSSOLoginPresenter::Services services;
    services.settings = &settings;
    window = std::make_unique<console::NoxaLoginWindowController>("Farlink Console", services);
    std::vector<std::shared_ptr<console::UserData>> signedIn;
    // Each finished sign-in hands its UserData to this callback, so `signedIn` counts completed
    // logins.
    window->setOnLogin([&](std::shared_ptr<console::UserData> data) { signedIn.push_back(std::move(data)); });
    window->showWindow(false);
    auto& view = *window->contentViewController();

    view.loginButton()->click();
    // The click starts single sign-on, which sends the browser to a page on the loopback server;
    // the recording opener only records the URL.
    ASSERT_TRUE(pumpUntil([&] { return !browser.opened().empty(); }));
    EXPECT_EQ(browser.opened().front().find("https://127.0.0.1:"), 0u);
    // The first check answers "waiting" with 2 s, the second offers accounts.
    advance(5s);
    const auto& sso = view.presenter()->ssoLogin();
    // Waits until the server has seen at least two requests and the sign-on has armed its wait
    // timer; the next 2 s of fake time then runs the second check.
    ASSERT_TRUE(pumpUntil([&] { return server.requests().size() >= 2 && sso->isWaitTimerArmed(); }));
    advance(2s);
    ASSERT_TRUE(pumpUntil([&] { return view.accountChooser() != nullptr; }));
    console::NoxaSelectRegionViewController* chooser = view.accountChooser();
    QAbstractItemModel* rows = chooser->outlineView()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // Row 1 is the second account, whose sign-in runs through the US web service.
    chooser->outlineView()->selectionModel()->select(rows->index(1, 0), QItemSelectionModel::ClearAndSelect);
    chooser->okButton()->click();

    // The second account's sign-in shows the web form in the window.
    QWebEngineView* form = nullptr;
    // The web form is searched for among the view's children on each pass; the wait ends when its
    // page title is the expected welcome text.
    ASSERT_TRUE(pumpUntil([&] {
        form = view.findChild<QWebEngineView*>();
        return form != nullptr && form->page()->title() == QStringLiteral("Welcome, Sam");
    }));
    // Choosing that account has already switched the endpoint region to "us", while the login
    // callback has not yet run.
    EXPECT_EQ(noxa::NoxaEndpointsManager::sharedInstance().region(), std::optional<std::string>("us"));
    EXPECT_TRUE(signedIn.empty());
    // Clicking the page's continue element finishes the sign-in, after which the callback receives
    // exactly one UserData.
    form->page()->runJavaScript(QStringLiteral("document.getElementById('continue').click();"));
    ASSERT_TRUE(pumpUntil([&] { return !signedIn.empty(); }));
    ASSERT_EQ(signedIn.size(), 1u);
    // The web service saw exactly one login action, made with the second technician's username.
    const auto logins = techws.calls(fixtures::kLoginAction);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].params.at("username"), signOn.secondTechnician().userName);
}

}  // namespace
