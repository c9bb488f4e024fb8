/*
 * These tests drive the sign-in request against the scripted back end of BackendTest. Each test
 * queues answers or accounts on service, runs Login::validateUser through signIn, then inspects
 * the recorded calls, the raw requests and the LoginValidation given to the completion. Together
 * they cover the form fields and the per-user device-token header, the Latin-1 encoding of names,
 * and the results for a real service account. They also cover the local codes for transport
 * failures, the missing completion once a Login is destroyed, and the absence of credentials in
 * log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "console/backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/signin/Login.h"
#include "noxautils/log/Log.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"

namespace test::console {
namespace {

using ::console::Login;
using ::console::LoginValidation;

const std::string kUser = "tech@example.com";
const std::string kLoginToken = "LT-sso-0a1b2c";
const std::string kDeviceToken = "DT-earlier-77aa";

class LoginTest : public BackendTest {
protected:
    // Runs one login to its completion.
    std::optional<LoginValidation> signIn(const std::string& user, const std::string& token,
                                          const std::optional<std::string>& deviceToken, bool force = false) {
        // A fresh Login per call, so no state carries from one sign-in to the next.
        auto login = Login::create(kTechURL);
        std::optional<LoginValidation> result;
        int calls = 0;
        login->validateUser(user, token, deviceToken, force, [&](const LoginValidation& r) {
            result = r;
            ++calls;
        });
        // If the completion never ran, nullopt is returned, so the caller's ASSERT_TRUE fails
        // instead of reading an empty result.
        if (!runUntil([&] { return calls > 0; })) return std::nullopt;
        // Draining main lets any second, unexpected completion run before calls is checked for
        // exactly one.
        main->drain();
        EXPECT_EQ(calls, 1);
        return result;
    }
};

TEST_F(LoginTest, SendsTheFormAndTheDeviceTokenHeader) {
    // One refusal per sign-in: first a forced one with a device token, then a plain one with a
    // non-ASCII name and no token.
    service.enqueue(Login::kLoginAction, fixtures::answer(fixtures::loginRefusalAnswer("0x80000001")));
    service.enqueue(Login::kLoginAction, fixtures::answer(fixtures::loginRefusalAnswer("0x80000001")));
    ASSERT_TRUE(signIn(kUser, kLoginToken, kDeviceToken, true));
    ASSERT_TRUE(signIn("técnico", kLoginToken, std::nullopt, false));

    const auto calls = service.calls(Login::kLoginAction);
    ASSERT_EQ(calls.size(), 2u);
    const auto& forced = calls[0];
    EXPECT_EQ(forced.method, "POST");
    EXPECT_EQ(forced.params.at("username"), kUser);
    EXPECT_EQ(forced.params.at("token"), kLoginToken);
    EXPECT_EQ(forced.params.at("action"), "0x00010000");
    EXPECT_EQ(forced.params.at("console_type"), "mac");
    EXPECT_EQ(forced.params.at("force_login"), "1");
    for (const char* name : {"lang", "version", "device_name", "device_os", "device_os_info"}) {
        EXPECT_FALSE(forced.params.at(name).empty()) << name;
    }
    // The sign-in form carries no loginkey field.
    EXPECT_EQ(forced.params.count("loginkey"), 0u);
    const std::string headerName = "LOGIN-TOKEN-" + ::console::deviceTokenUserKey(kUser);
    // The name is the 12-character "LOGIN-TOKEN-" prefix plus a 64-character key derived from the
    // user name.
    EXPECT_EQ(headerName.size(), 12u + 64u);
    EXPECT_EQ(forced.header(headerName), kDeviceToken);

    const auto& plain = calls[1];
    EXPECT_EQ(plain.params.at("username"), "técnico");
    // On the wire the name is ISO-8859-1, as the back end reads it.
    const auto requests = techServer.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Parsing the body as ISO-8859-1 and finding the exact name shows that "é" went out as one
    // Latin-1 byte.
    const auto fields = test::formFields(requests[1].body, noxa::TextEncoding::ISOLatin1);
    EXPECT_NE(std::find(fields.begin(), fields.end(), std::make_pair(std::string("username"), std::string("técnico"))),
              fields.end());
    EXPECT_EQ(plain.params.count("force_login"), 0u);
    // rfind with position 0 is a starts-with test: without a device token, no header name may
    // begin with the prefix.
    for (const auto& [name, value] : plain.headers) EXPECT_NE(name.rfind("LOGIN-TOKEN-", 0), 0u) << name;
}

TEST_F(LoginTest, NamesOutsideWindows1252GetHeadersOfTheirOwn) {
    // Such names once all hashed as no bytes and shared one header.
    const std::string a = Login::deviceTokenHeaderName("техник");
    const std::string b = Login::deviceTokenHeaderName("技术员");
    EXPECT_NE(a, b);
    EXPECT_NE(a, Login::deviceTokenHeaderName(""));
    service.enqueue(Login::kLoginAction, fixtures::answer(fixtures::loginRefusalAnswer("0x80000001")));
    ASSERT_TRUE(signIn("技术员", kLoginToken, kDeviceToken));
    // The header sent is the one deviceTokenHeaderName gives for that user.
    EXPECT_EQ(service.calls(Login::kLoginAction).at(0).header(b), kDeviceToken);
}

TEST_F(LoginTest, SignsInWithAnAccountOfTheService) {
    auto account = fixtures::developmentTechnician("dev-channel", "dev-subscribe");
    service.addAccount(account);

    const auto first = signIn(account.userName, account.loginToken, std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, "0x00000001");
    const auto& user = *first->theUserData;
    EXPECT_EQ(user.username(), "developer");
    EXPECT_EQ(user.loginKey(), account.loginKey);
    EXPECT_EQ(user.TechName, "Developer");
    EXPECT_EQ(user.Channel, "dev-channel");
    EXPECT_EQ(user.SubscriptionKey, "dev-subscribe");
    EXPECT_EQ(user.deviceToken, account.newDeviceToken);
    EXPECT_EQ(user.SessionHistoryURL, "https://127.0.0.1/history?period=5000000&tech=1");
    ASSERT_NE(user.Permissions, nullptr);
    EXPECT_TRUE(user.Permissions->MyPcsAvailable && user.Permissions->GroupAdd && user.Permissions->ComputerEdit &&
                user.Permissions->CanCancelRequests && user.Permissions->isQueueSelectionAllowed());

    // The next sign-in sends the issued token back; a wrong login token is
    // refused.
    const auto second = signIn(account.userName, account.loginToken, user.deviceToken);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->code, "0x00000001");
    const auto refused = signIn(account.userName, "LT-stale", user.deviceToken);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, "0x80000001");
    EXPECT_EQ(refused->theUserData->loginKey(), "");
    // The service records the device token of each call in order: none, then the issued one twice.
    EXPECT_EQ(service.receivedDeviceTokens(account.userName),
              (std::vector<std::optional<std::string>>{std::nullopt, account.newDeviceToken, account.newDeviceToken}));
}

TEST_F(LoginTest, FailuresGiveTheLocalCodesAndStillComplete) {
    struct Case {
        const char* name;
        fixtures::ScriptedAnswer answer;
        const char* code;
    };
    // An empty body gives 0xFFFFFFFE. HTTP 500 (even carrying a success retcode), a dropped
    // connection and a body without retcode all give 0xFFFFFFFF.
    for (const auto& c : std::vector<Case>{{"empty body", fixtures::answer(""), "0xFFFFFFFE"},
                                           {"HTTP 500", fixtures::answer(500, "<retcode>0x00000001</retcode>"), "0xFFFFFFFF"},
                                           {"dropped", fixtures::droppedAnswer(), "0xFFFFFFFF"},
                                           {"no retcode", fixtures::answer("<response/>"), "0xFFFFFFFF"}}) {
        SCOPED_TRACE(c.name);
        service.enqueue(Login::kLoginAction, c.answer);
        const auto result = signIn(kUser, kLoginToken, std::nullopt);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, c.code);
        // Local failures carry no errorData, yet the completion still runs.
        EXPECT_FALSE(result->errorData.has_value());
    }
}

TEST_F(LoginTest, ALoginDroppedBeforeItsAnswerRunsNoCompletion) {
    service.enqueue(Login::kLoginAction, fixtures::answer(fixtures::loginRefusalAnswer("0x80000001")));
    bool called = false;
    {
        // The Login is destroyed at the end of this block while its request is still pending.
        auto login = Login::create(kTechURL);
        login->validateUser(kUser, kLoginToken, std::nullopt, [&](const LoginValidation&) { called = true; });
    }
    // Confirms the dropped login's request did reach the service before the check.
    ASSERT_TRUE(service.waitForCalls(Login::kLoginAction, 1));
    // A second, kept login completes after the first one's answer was
    // delivered or dropped.
    ASSERT_TRUE(signIn(kUser, kLoginToken, std::nullopt));
    EXPECT_FALSE(called);
}

TEST_F(LoginTest, NoLogLineHoldsACredential) {
    auto account = fixtures::developmentTechnician("dev-channel", "dev-subscribe");
    account.newDeviceToken = "DT-fresh-5e5e";
    service.addAccount(account);
    // Only the first sign-in gets HTTP 500 with a full login body, so the failure path sees
    // credentials in the answer; the second is served from the account.
    service.enqueue(Login::kLoginAction, fixtures::answer(500, fixtures::loginAnswer(account)));
    // Saves the previous mask and sets a wider one. It is restored before the ASSERT below, so an
    // early return cannot leave it changed.
    const uint32_t mask = noxa::log::levelMask.exchange(0xFF);
    LogCapture log;
    const auto failed = signIn(account.userName, account.loginToken, kDeviceToken);
    const auto signedIn = signIn(account.userName, account.loginToken, kDeviceToken, true);
    noxa::log::levelMask = mask;
    ASSERT_TRUE(failed && signedIn);
    EXPECT_EQ(failed->code, "0xFFFFFFFF");
    EXPECT_EQ(signedIn->code, "0x00000001");
    // Shows lines were captured at all, so finding no secrets is meaningful.
    EXPECT_TRUE(log.contains("0x00000001"));
    for (const auto& line : log.lines()) {
        for (const std::string& secret : {account.loginToken, kDeviceToken, account.loginKey, account.newDeviceToken,
                                          std::string("dev-channel"), std::string("dev-subscribe")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace test::console
