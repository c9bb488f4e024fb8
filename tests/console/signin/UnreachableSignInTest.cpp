// Every sign-in road against a back end that cannot be reached over
// loopback HTTPS: one whose certificate the console does not trust, one
// that refuses the connection, one that never answers. Each road tells the
// technician that the server could not be reached and why, never that the
// account details were wrong, and a password that was never checked stays.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/common/ConfigIniManager.h"
#include "console/signin/NoxaLoginPresenter.h"
#include "console/signin/NoxaSSOLoginPresenter.h"
#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"

namespace {

using namespace std::chrono_literals;

// The two hosts the client routes to the loopback server; both are named in each authority's
// certificates.
constexpr const char* kUnreachableSignInHost = "signin.st.example.com";
constexpr const char* kUnreachableTechHost = "techws.eu.example.com";

// How the back end fails: a certificate from another authority, no listener, or a server that
// holds its answer.
enum class Unreachable { untrustedCertificate, refused, noAnswer };

struct UnreachableCase {
    Unreachable how;
    const char* name;
    const char* message;
};

// Each case's name labels the instantiated tests, and its message is the exact text every sign-in
// road must show.
const UnreachableCase kUnreachableCases[] = {
    {Unreachable::untrustedCertificate, "UntrustedCertificate",
     "The server could not be reached: its certificate is not trusted."},
    {Unreachable::refused, "Refused",
     "The server could not be reached: the connection was refused or the network is unavailable."},
    {Unreachable::noAnswer, "NoAnswer", "The server could not be reached: it did not answer in time."},
};

struct UnreachableAlert {
    int type;
    std::string message;
};

// A password view with prefilled email and password fields; two-factor sheets and choosers are
// only counted, so a test can check that no later step opened.
class UnreachablePasswordView final : public console::NoxaLoginView {
public:
    std::string fieldText(Field field) const override { return field == Field::email ? email : password; }
    void setFieldText(Field field, const std::string& text) override {
        (field == Field::email ? email : password) = text;
    }
    void showFieldError(Field, const std::string&) override {}
    bool rememberMe() const override { return false; }
    void setRememberMe(bool) override {}
    void showAlert(int type, const std::string&, const std::string& message, const std::vector<std::string>&,
                   std::function<void(int)>) override {
        alerts.push_back({type, message});
    }
    void showTwoFactor(const std::string&, const std::string&, const std::optional<std::string>&,
                       OptionsChosen) override {
        ++twoFactorSheets;
    }
    void showAccountChooser(const std::vector<console::NoxaLoginAccountOption>&, Chosen) override { ++choosers; }
    void showForgotPassword() override {}

    // Prefilled so loginAction has input; the password is checked afterwards to see that it was
    // kept.
    std::string email = "dana@example.com";
    std::string password = "typed-password";
    std::vector<UnreachableAlert> alerts;
    int twoFactorSheets = 0;
    int choosers = 0;
};

class UnreachableCodeView final : public console::Noxa2FAView {
public:
    // Always the same code, so the presenter has something to send.
    std::string codeText() const override { return "123456"; }
    void showCodeError(const std::string& message) override { errors.push_back(message); }
    void dismiss() override { ++dismissed; }
    std::vector<std::string> errors;
    int dismissed = 0;
};

class UnreachableSignOnView final : public console::NoxaSSOLoginView {
public:
    void changeLoginProgressStatus(bool inProgress) override { this->inProgress = inProgress; }
    void showAlert(int type, const std::string&, const std::string& message, const std::vector<std::string>&,
                   std::function<void(int)>) override {
        alerts.push_back({type, message});
    }
    void showAccountChooser(const std::vector<console::NoxaLoginAccountOption>&, Chosen,
                            std::function<void()>) override {}
    void showWebForm(const std::string&, std::function<void(console::WebFormCommand)>) override {}
    void hideWebForm() override {}
    void showForgotPassword() override {}
    bool inProgress = false;
    std::vector<UnreachableAlert> alerts;
};

console::NoxaLoginAccountOption unreachableAccount() {
    return {"dana@example.com", std::nullopt, "Dana", "dana-login-token", "eu", "Europe"};
}

class UnreachableSignInTest : public testing::TestWithParam<UnreachableCase> {
protected:
    // Both hosts route to the one server, and the routes are taken before the per-case change, so
    // the refused case still points at the port that no longer listens. The client and TLS
    // settings are installed after the switch.
    UnreachableSignInTest() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        std::string caFile = authority.caFile().string();
        std::vector<std::string> routes{server->connectTo(kUnreachableSignInHost, 443),
                                        server->connectTo(kUnreachableTechHost, 443)};
        switch (GetParam().how) {
            case Unreachable::untrustedCertificate:
                // Signed by an authority the console was never told of.
                caFile = otherAuthority.caFile().string();
                break;
            case Unreachable::refused:
                // Nothing listens on the port any more.
                server.reset();
                break;
            case Unreachable::noAnswer:
                // The server accepts requests but holds every answer.
                server->setDefaultAnswer(fixtures::heldAnswer());
                break;
        }
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{routes}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + caFile));
    }
    // Drains after the client goes, then clears any region a sign-in chose and removes the
    // settings file.
    ~UnreachableSignInTest() override {
        platform::HttpClient::install(nullptr);
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
        std::filesystem::remove(defaults.file());
    }

    // Runs the main queue until `shown`. A server that holds its answer is
    // waited out on the fake clock, past every sign-in call's time-out, once
    // it has the request (the call's silence is timed from its last sign of
    // life, which may still be on its way to the main queue).
    bool failsWith(const std::function<bool()>& shown) {
        // Untrusted and refused failures come from the network alone, so the queue is simply run
        // for up to 10 s.
        if (GetParam().how != Unreachable::noAnswer) return main->runUntil(shown, 10s);
        // Time is only moved once the held request has arrived, so the time-out counts from a
        // request that reached the server.
        if (!main->runUntil([&] { return requestsRead() > 0; }, 10s)) return false;
        // Up to ten steps of 130 s, 1300 s in all, each followed by a 1 s run so the time-out's
        // callback can reach the queue.
        for (int step = 0; step < 10 && !shown(); ++step) {
            clock->advance(130s);
            main->runUntil(shown, 1s);
        }
        return shown();
    }
    // Nothing reached the back end unless it took the request and sat on it.
    size_t requestsRead() const { return server ? server->requests().size() : 0; }
    void expectNothingReadUnlessHeld() const {
        // Only the held case lets a request in; with an untrusted certificate or no listener, no
        // request may be read.
        if (GetParam().how != Unreachable::noAnswer) {
            EXPECT_EQ(requestsRead(), 0u);
        }
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    fixtures::TestCertificateAuthority authority{{kUnreachableSignInHost, kUnreachableTechHost}};
    fixtures::TestCertificateAuthority otherAuthority{{kUnreachableSignInHost, kUnreachableTechHost}};
    std::unique_ptr<fixtures::HttpsTestServer> server = std::make_unique<fixtures::HttpsTestServer>(authority);
    platform::UserDefaults defaults{std::filesystem::temp_directory_path() /
                                        ("unreachable-signin-" + std::to_string(::getpid()) + ".json"),
                                    0};
    // The settings keep secrets in memory, so nothing stored survives the test.
    console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    // Records any address a presenter tries to open, so SingleSignOn can check that none was.
    platform::RecordingURLOpener browser;
};

// The password pre-login gives one error alert of type 3 with the case's message, keeps the typed
// password and opens no later step.
TEST_P(UnreachableSignInTest, PasswordPreLogin) {
    UnreachablePasswordView view;
    auto presenter = std::make_shared<console::NoxaLoginPresenter>(view, console::NoxaLoginPresenter::Services{
                                                                              {}, {}, &settings});
    presenter->loginAction();
    ASSERT_TRUE(failsWith([&] { return !view.alerts.empty(); }));
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].type, 3);
    EXPECT_EQ(view.alerts[0].message, GetParam().message);
    // The password was never checked: it is not asked for again.
    EXPECT_EQ(view.password, "typed-password");
    EXPECT_EQ(view.twoFactorSheets + view.choosers, 0);
    expectNothingReadUnlessHeld();
}

// The two-factor code request shows the case's message as its only code error, accepts nothing and
// stays open.
TEST_P(UnreachableSignInTest, TwoFactorCode) {
    UnreachableCodeView view;
    int accepted = 0;
    auto presenter = std::make_shared<console::Noxa2FAPresenter>(
        view, console::Noxa2FAPresenter::Inputs{"dana@example.com", "typed-password", std::nullopt,
                                                [&](const std::vector<console::NoxaLoginAccountOption>&) {
                                                    ++accepted;
                                                }});
    presenter->loginAction();
    ASSERT_TRUE(failsWith([&] { return !view.errors.empty(); }));
    EXPECT_EQ(view.errors, std::vector<std::string>{GetParam().message});
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(view.dismissed, 0);
    expectNothingReadUnlessHeld();
}

// Single sign-on shows progress at once, then one alert with the case's message, ends progress and
// opens no browser.
TEST_P(UnreachableSignInTest, SingleSignOn) {
    UnreachableSignOnView view;
    auto presenter = std::make_shared<console::NoxaSSOLoginPresenter>(
        view, console::NoxaSSOLoginPresenter::Services{{}, {}, &settings});
    presenter->loginAction();
    EXPECT_TRUE(view.inProgress);
    ASSERT_TRUE(failsWith([&] { return !view.alerts.empty(); }));
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].message, GetParam().message);
    EXPECT_FALSE(view.inProgress);
    EXPECT_TRUE(browser.opened().empty());
    expectNothingReadUnlessHeld();
}

// The login request proper, after single sign-on or the pre-login found
// the account.
TEST_P(UnreachableSignInTest, LoginAfterSingleSignOn) {
    UnreachableSignOnView view;
    auto presenter = std::make_shared<console::NoxaSSOLoginPresenter>(
        view, console::NoxaSSOLoginPresenter::Services{{}, {}, &settings});
    // Starts the login request directly with an account; the failure has to release the held
    // login.
    presenter->loginUsingAccount(unreachableAccount());
    ASSERT_TRUE(failsWith([&] { return !view.alerts.empty(); }));
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].message, GetParam().message);
    EXPECT_FALSE(presenter->holdsLogin());
    expectNothingReadUnlessHeld();
}

TEST_P(UnreachableSignInTest, LoginAfterThePreLogin) {
    UnreachablePasswordView view;
    auto presenter = std::make_shared<console::NoxaLoginPresenter>(view, console::NoxaLoginPresenter::Services{
                                                                              {}, {}, &settings});
    // The same login request from the password presenter; the password field stays as typed.
    presenter->loginUsingAccount(unreachableAccount());
    ASSERT_TRUE(failsWith([&] { return !view.alerts.empty(); }));
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].message, GetParam().message);
    EXPECT_EQ(view.password, "typed-password");
    expectNothingReadUnlessHeld();
}

// Runs every test once per failure case, named by the case's name.
INSTANTIATE_TEST_SUITE_P(Backends, UnreachableSignInTest, testing::ValuesIn(kUnreachableCases),
                         [](const testing::TestParamInfo<UnreachableCase>& info) { return info.param.name; });

}  // namespace
