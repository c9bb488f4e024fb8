/*
 * Tests the pre-login request against a fake service behind the test server that BackendTest
 * provides: the form fields and token header it sends, and how it reads each kind of answer. A
 * final test drives a whole sign-in over the wire, with a wrong and then a right two-factor code.
 * It uses the real login presenter, a real two-factor presenter and the real request classes, and
 * it checks that no captured log line holds the password or either code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "console/backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/signin/NoxaLoginPresenter.h"
#include "console/signin/NoxaPreLogin.h"
#include "fixtures/techws/FakePreLoginService.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"

namespace test::console {
namespace {

using ::console::NoxaPreLogin;
using ::console::NoxaPreLoginResults;
using fixtures::FakePreLoginService;

// Every request in these tests is created for this address.
const std::string kPreLoginURL = "https://techws.example.com/v2/console/login";

class PreLoginTest : public BackendTest {
protected:
    // Runs the loop until the callback fires and returns nullopt if it never does. After draining,
    // it checks the callback ran exactly once. The request stays local, so it lives until the
    // helper returns.
    std::optional<NoxaPreLoginResults> preLogin(const std::string& user, const std::string& password,
                                                const std::optional<std::string>& deviceToken,
                                                const std::optional<std::string>& code) {
        auto request = NoxaPreLogin::create(kPreLoginURL);
        std::optional<NoxaPreLoginResults> results;
        int calls = 0;
        request->preLoginUser(user, password, deviceToken, code, [&](const NoxaPreLoginResults& r) {
            results = r;
            ++calls;
        });
        if (!runUntil([&] { return calls > 0; })) return std::nullopt;
        main->drain();
        EXPECT_EQ(calls, 1);
        return results;
    }
};

// The first call carries a device token and no code, and the second a code and no token. The
// stored calls come back in order, which lets the test read them by index.
TEST_F(PreLoginTest, SendsTheFormTheCodeOnlyWhenGivenAndTheHeaderOnlyWithAToken) {
    FakePreLoginService signIn(fixtures::developmentTechnician("c", "s"));
    signIn.serveOn(techServer, service);
    const auto first = preLogin(FakePreLoginService::kDeveloper, FakePreLoginService::kPassword, "DT-9", std::nullopt);
    const auto second = preLogin("Tech@Example.com ", "pw", std::nullopt, "123456");
    ASSERT_TRUE(first && second);

    const auto calls = signIn.calls();
    ASSERT_EQ(calls.size(), 2u);
    const auto& withToken = calls[0];
    EXPECT_EQ(withToken.params.at("username"), FakePreLoginService::kDeveloper);
    EXPECT_EQ(withToken.params.at("passwd"), FakePreLoginService::kPassword);
    EXPECT_EQ(withToken.params.at("console_type"), "mac");
    for (const char* name : {"lang", "version", "device_name", "device_os", "device_os_info"}) {
        EXPECT_FALSE(withToken.params.at(name).empty()) << name;
    }
    // With no code given, tfacode is left out of the form entirely rather than sent empty;
    // loginkey is never sent here.
    EXPECT_EQ(withToken.params.count("tfacode"), 0u);
    EXPECT_EQ(withToken.params.count("loginkey"), 0u);
    // The header name is "LOGIN-TOKEN-" plus a key made from the username. It is compared without
    // case because HTTP header names are case-insensitive, and exactly one must carry the token.
    const std::string header = "LOGIN-TOKEN-" + ::console::deviceTokenUserKey(FakePreLoginService::kDeveloper);
    size_t found = 0;
    for (const auto& [name, value] : withToken.headers) {
        if (strcasecmp(name.c_str(), header.c_str()) == 0 && value == "DT-9") ++found;
    }
    EXPECT_EQ(found, 1u);

    const auto& withCode = calls[1];
    // The name goes as typed: no trimming or case folding.
    EXPECT_EQ(withCode.params.at("username"), "Tech@Example.com ");
    EXPECT_EQ(withCode.params.at("tfacode"), "123456");
    // Without a token, no header with the LOGIN-TOKEN- prefix is sent at all.
    for (const auto& [name, value] : withCode.headers) {
        EXPECT_NE(strncasecmp(name.c_str(), "LOGIN-TOKEN-", 12), 0) << name;
    }
}

// In the table, a missing retcode, an empty body, HTTP 500 or a dropped connection give
// 0xFFFFFFFF. A readable retcode with a broken options list gives 0xFFFFFFFE. The two-factor flag
// is read from "true", "1" or "TRUE", and tag names match in any case. errorData is present only
// for refusals.
TEST_F(PreLoginTest, ReadsEveryKindOfAnswer) {
    struct Case {
        const char* name;
        fixtures::ScriptedAnswer answer;
        const char* code;
        size_t options;
        bool twoFactor;
        std::optional<std::string> revoke;
        bool descriptor;
    };
    const std::vector<Case> cases{
        {"no retcode", fixtures::answer("<response/>"), "0xFFFFFFFF", 0, false, std::nullopt, false},
        {"empty", fixtures::answer(""), "0xFFFFFFFF", 0, false, std::nullopt, false},
        {"unreadable success", fixtures::answer("<retcode>0x00000001</retcode><loginAccountOptions>"), "0xFFFFFFFE", 0,
         false, std::nullopt, false},
        {"no options", fixtures::answer(fixtures::preLoginAnswer({})), "0x00000001", 0, false, std::nullopt, false},
        {"two options", fixtures::answer(fixtures::preLoginAnswer({{"A", "LT-a", "eu", "Europe"}, {"B", "LT-b", "us"}})),
         "0x00000001", 2, false, std::nullopt, false},
        {"2FA true", fixtures::answer(fixtures::preLoginRefusal("code?", "true", "https://x.test/cancel")),
         "0x8FFFFFFE", 0, true, "https://x.test/cancel", true},
        {"2FA 1", fixtures::answer(fixtures::preLoginRefusal("code?", "1")), "0x8FFFFFFE", 0, true, std::nullopt,
         true},
        {"no 2FA flag", fixtures::answer(fixtures::preLoginRefusal("wrong")), "0x8FFFFFFE", 0, false, std::nullopt,
         true},
        {"capital tags", fixtures::answer("<RETCODE>0x8FFFFFFE</RETCODE><TwoFactorAuthenticationReq>TRUE"
                                          "</TwoFactorAuthenticationReq>"),
         "0x8FFFFFFE", 0, true, std::nullopt, true},
        {"HTTP 500", fixtures::answer(500, fixtures::preLoginAnswer({{"A", "LT-a"}})), "0xFFFFFFFF", 0, false,
         std::nullopt, false},
        {"dropped", fixtures::droppedAnswer(), "0xFFFFFFFF", 0, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        techServer.enqueue(c.answer);
        const auto results = preLogin("tech@example.com", "pw", std::nullopt, std::nullopt);
        ASSERT_TRUE(results);
        EXPECT_EQ(results->code, c.code);
        EXPECT_EQ(results->loginAccountOptions.size(), c.options);
        EXPECT_EQ(results->is2FARequired, c.twoFactor);
        EXPECT_EQ(results->twoFARevokeURL, c.revoke);
        EXPECT_EQ(results->errorData.has_value(), c.descriptor);
        // success stays false in every case, including the answer with code 0x00000001 and two
        // options.
        EXPECT_FALSE(results->success);
    }
    techServer.enqueue(fixtures::answer(fixtures::preLoginAnswer({{"A", "LT-a", "eu", "Europe"}, {"B", "LT-b", "us"}})));
    const auto two = preLogin("tech@example.com", "pw", std::nullopt, std::nullopt);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->loginAccountOptions.size(), 2u);
    // Each option takes the username from the request, and its region name is empty when the
    // answer gives none.
    EXPECT_EQ(two->loginAccountOptions[0],
              (::console::NoxaLoginAccountOption{"tech@example.com", std::nullopt, "A", "LT-a", "eu", "Europe"}));
    EXPECT_EQ(two->loginAccountOptions[1],
              (::console::NoxaLoginAccountOption{"tech@example.com", std::nullopt, "B", "LT-b", "us", ""}));
    techServer.enqueue(fixtures::answer(fixtures::preLoginRefusal("Wrong password")));
    const auto refused = preLogin("tech@example.com", "pw", std::nullopt, std::nullopt);
    ASSERT_TRUE(refused && refused->errorData);
    EXPECT_EQ(refused->errorData->errorMsg, "Wrong password");
    // A refusal's text becomes errorMsg with errorType 1.
    EXPECT_EQ(refused->errorData->errorType, 1);
}

// The view of a whole sign-in over the wire: the code sheet is answered
// by a real two-factor presenter.
class WireSignInView final : public ::console::NoxaLoginView, public ::console::Noxa2FAView {
public:
    std::string fieldText(Field field) const override { return field == Field::email ? email : password; }
    void setFieldText(Field field, const std::string& text) override {
        (field == Field::email ? email : password) = text;
    }
    void showFieldError(Field, const std::string& message) override { errors.push_back(message); }
    bool rememberMe() const override { return true; }
    void setRememberMe(bool) override {}
    void showAlert(int, const std::string&, const std::string& message, const std::vector<std::string>&,
                   std::function<void(int)>) override {
        errors.push_back(message);
    }
    void showTwoFactor(const std::string& username, const std::string& pw, const std::optional<std::string>& token,
                       OptionsChosen onSuccess) override {
        twoFactor = std::make_shared<::console::Noxa2FAPresenter>(
            *this, ::console::Noxa2FAPresenter::Inputs{username, pw, token, std::move(onSuccess)}, starter);
    }
    void showAccountChooser(const std::vector<::console::NoxaLoginAccountOption>& options,
                            Chosen onSuccess) override {
        // With an empty option list nothing is chosen, so the sign-in would stall rather than
        // fail.
        if (!options.empty()) onSuccess(options.back());
    }
    void showForgotPassword() override {}
    std::string codeText() const override { return code; }
    void showCodeError(const std::string& message) override { errors.push_back(message); }
    void dismiss() override { twoFactorDismissed = true; }

    std::string email;
    std::string password;
    std::string code;
    std::vector<std::string> errors;
    ::console::PreLoginStarter starter;
    std::shared_ptr<::console::Noxa2FAPresenter> twoFactor;
    bool twoFactorDismissed = false;
};

TEST_F(PreLoginTest, AWholeSignInWithTheCodeLogsNoPasswordOrCode) {
    FakePreLoginService signIn(fixtures::developmentTechnician("c", "s"));
    signIn.serveOn(techServer, service);
    // The process id in the file name keeps parallel test runs from sharing a defaults file.
    platform::UserDefaults defaults{std::filesystem::temp_directory_path() /
                                        ("prelogin-wire-" + std::to_string(::getpid()) + ".json"),
                                    0};
    ::console::ConfigIniManager settings{defaults, {std::make_shared<platform::MemorySecretStore>(), nullptr, nullptr}};
    WireSignInView view;
    // Makes a real request and returns it, so the caller receives the request itself as the
    // handle.
    view.starter = [](const std::string& u, const std::string& p, const std::optional<std::string>& d,
                      const std::optional<std::string>& code, NoxaPreLogin::Callback cb) {
        auto request = NoxaPreLogin::create(kPreLoginURL);
        request->preLoginUser(u, p, d, code, std::move(cb));
        return request;
    };
    ::console::NoxaLoginPresenter::Services services;
    services.startPreLogin = view.starter;
    services.startLogin = [](const std::string& u, const std::string& token, const std::optional<std::string>& d,
                             bool force, ::console::Login::Callback completion) {
        auto login = ::console::Login::create(kTechURL);
        login->validateUser(u, token, d, force, std::move(completion));
        return login;
    };
    services.settings = &settings;
    auto presenter = std::make_shared<::console::NoxaLoginPresenter>(view, services);
    std::shared_ptr<::console::UserData> signedIn;
    presenter->setOnLogin([&](std::shared_ptr<::console::UserData> data) { signedIn = std::move(data); });

    // Turns on every log level and keeps the old mask to restore afterwards, so that any line that
    // could leak a secret is captured.
    const uint32_t mask = noxa::log::levelMask.exchange(0xFF);
    LogCapture log;
    view.email = FakePreLoginService::kTwoFactorUser;
    view.password = FakePreLoginService::kPassword;
    presenter->loginAction();
    // The first pre-login is refused as needing two factors, and the view then builds its code
    // presenter.
    ASSERT_TRUE(runUntil([&] { return view.twoFactor != nullptr; }));
    view.code = "654321";
    view.twoFactor->loginAction();
    // The wrong code 654321 reaches the fake service, and its refusal text arrives through
    // showCodeError.
    ASSERT_TRUE(runUntil([&] { return !view.errors.empty(); }));
    EXPECT_EQ(view.errors.back(), "The code is wrong or has expired.");
    main->drain();
    view.code = FakePreLoginService::kTwoFactorCode;
    view.twoFactor->loginAction();
    ASSERT_TRUE(runUntil([&] { return signedIn != nullptr; }));
    main->drain();
    noxa::log::levelMask = mask;

    EXPECT_TRUE(view.twoFactorDismissed);
    EXPECT_EQ(signedIn->username(), FakePreLoginService::kTwoFactorUser);
    // The single error is the wrong-code message, so nothing else was reported during the sign-in.
    EXPECT_EQ(view.errors.size(), 1u);
    EXPECT_TRUE(log.contains("2FA Required"));
    // Neither the password, the wrong code, the right code nor "pw-twofactor" may appear in any
    // captured line.
    for (const auto& line : log.lines()) {
        for (const std::string& secret : {std::string(FakePreLoginService::kPassword), std::string("654321"),
                                          std::string(FakePreLoginService::kTwoFactorCode),
                                          std::string("pw-twofactor")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // Both presenters are released before the drain so their posted tasks run while the view still
    // exists.
    presenter.reset();
    view.twoFactor.reset();
    main->drain();
    // The endpoints manager is a shared instance whose region the login changed, so it is reset
    // for the tests that follow.
    noxa::NoxaEndpointsManager::sharedInstance().setRegion(std::nullopt);
    std::filesystem::remove(defaults.file());
}

}  // namespace
}  // namespace test::console
