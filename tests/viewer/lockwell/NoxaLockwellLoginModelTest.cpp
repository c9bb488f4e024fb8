/*
 * Drives the login model against the fake service: password sign-in with a second factor, single
 * sign-on with its web window and five-second polls, token renewal, refusals, region checks,
 * transport failure and answer reading. Each test builds models through the fixture, then checks
 * the delegate's event labels, the requests the service recorded and the settings record left in
 * the store. The model's timers run only on the fake clock, so the polling tests advance the clock
 * step by step and pump the queue.
 */
#include <gtest/gtest.h>

#include "LockwellTestSupport.h"

namespace lockwelltest {
namespace {

using fixtures::LockwellService;
using Events = std::vector<std::string>;

// Request paths as the service records them, used to pick out and count each kind of request.
constexpr const char* kLogin = "v2/auth/consolidated_user_token";
constexpr const char* kMfa = "v2/auth/consolidated_mfa";
constexpr const char* kInitiate = "v2/sso/initiate";
constexpr const char* kPoll = "v2/sso/get_token";
constexpr const char* kRefresh = "v2/auth/refresh";

class NoxaLockwellLoginModelTest : public LockwellServiceTest {};

TEST_F(NoxaLockwellLoginModelTest, PasswordSignInWithSecondFactorStoresTheTokens) {
    LockwellService::Account account;
    // A factor type on the account makes the first answer ask for a code instead of finishing.
    account.mfaType = "google";
    service.setAccount(account);
    // An earlier record with other tokens, to show that the sign-in removes it.
    storeRecord("old-access", "old-refresh");

    auto signIn = model();
    signIn->handleLockwellLoginRequest(account.email, account.password, account.passphrase, "us");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener->events, Events{"2fa:google"});
    // The sign-in dropped the earlier record before it was sent.
    EXPECT_FALSE(store->value(viewer::LockwellSafeSettings(kTechnician, store, kIdentity).getLockwellUserDefsKeyName()));

    signIn->handleDoSendTwoFactorCode(account.mfaCode, false);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(listener->events, (Events{"2fa:google", "succeeded"}));

    const auto requests = service.requests();
    // Exactly two requests: the password sign-in, then the code.
    ASSERT_EQ(requests.size(), 2u);
    const auto& login = requests[0];
    EXPECT_EQ(login.path, kLogin);
    EXPECT_EQ(login.fields.at("app_token"), kAppToken);
    EXPECT_EQ(login.fields.at("identifier"), "1.0.1");
    EXPECT_EQ(login.fields.at("scope"), "everything");
    EXPECT_EQ(login.fields.at("organization_key"), account.passphrase);
    // No token exists yet, so the sign-in sends an empty access-token header.
    EXPECT_EQ(login.headers.at("x-access-token"), "");
    // The back-end client escapes header values as it does form values.
    EXPECT_EQ(login.headers.at("x-client-app"), "Farlink%20Viewer%201.0");
    // The code request carries the key the service handed out in its first answer.
    EXPECT_EQ(requests[1].fields.at("mfa_key"), LockwellService::kMfaKey);

    auto [loaded, record] = storedRecord();
    EXPECT_TRUE(loaded);
    // Even a password sign-in saves the record with the sign-on flag set, so later loads take the
    // sign-on path.
    EXPECT_TRUE(record.isSSO);
    EXPECT_EQ(record.email, account.email);
    EXPECT_EQ(record.datacenter, "us");
    EXPECT_EQ(record.apiPassPhrase, account.encryptedPassphrase);
    EXPECT_EQ(record.apiPhrase, account.encryptedPassphrase);
    EXPECT_EQ(record.apiToken, account.legacyToken);
    EXPECT_EQ(record.apiSecret, kAppToken);
    EXPECT_EQ(record.accessToken, service.accessToken());
    EXPECT_EQ(record.refreshToken, service.refreshToken());
}

TEST_F(NoxaLockwellLoginModelTest, NonLatinPasswordArrivesAsUtf8) {
    LockwellService::Account account;
    account.password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";  // "пароль"
    // A non-ASCII organisation passphrase goes into the same request as the password.
    account.passphrase = "fa\xC3\xA7" "ade \xE2\x82\xAC";
    service.setAccount(account);
    model()->handleLockwellLoginRequest(account.email, account.password, account.passphrase, "de");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener->events, Events{"succeeded"});
    // The service receives the password bytes unchanged.
    EXPECT_EQ(service.requests().at(0).fields.at("password"), account.password);
    EXPECT_EQ(storedRecord().second.datacenter, "de");
}

TEST_F(NoxaLockwellLoginModelTest, SingleSignOnPollsAtOnceThenEveryFiveSeconds) {
    // One pending answer comes before the successful one, so success needs a second poll.
    service.setPendingPolls(1);
    auto signIn = model();
    signIn->doSSOLoginWithWindows();
    // The first poll goes out at once, without any clock movement.
    ASSERT_TRUE(waitFor([&] { return service.count(kPoll) == 1; }));
    ASSERT_EQ(web->urls.size(), 1u);
    // The web window opens the chosen region's host with the initiate token in the query.
    EXPECT_EQ(web->urls[0], std::string("https://us.lockwell.example.com/?sso_initiate_token=") +
                                LockwellService::kSsoToken);
    // The initiate request comes first and carries the app token.
    EXPECT_EQ(service.requests().at(0).fields.at("app_token"), kAppToken);

    // The pending answer reports nothing; the next poll waits 5 s.
    ASSERT_TRUE(waitFor([&] { return signIn->isPollArmed(); }));
    EXPECT_TRUE(listener->events.empty());
    // 4.9 s is short of the interval, so the pending poll has not fired yet.
    clock->advance(std::chrono::milliseconds(4900));
    settle();
    EXPECT_EQ(service.count(kPoll), 1u);
    // The last 100 ms reaches exactly 5 s and fires the second poll.
    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(service.count(kPoll), 2u);
    // Success closes the web window, which is heard first.
    EXPECT_EQ(listener->events, (Events{"canceled", "succeeded"}));
    EXPECT_FALSE(web->isOpen());
    EXPECT_TRUE(storedRecord().first);
}

TEST_F(NoxaLockwellLoginModelTest, ClosedWebWindowKeepsPollingUntilTheSignInCompletes) {
    service.setPendingPolls(2);
    auto signIn = model();
    signIn->doSSOLoginWithWindows();
    ASSERT_TRUE(waitFor([&] { return service.count(kPoll) == 1 && signIn->isPollArmed(); }));
    // Closing the window reports a cancel at once, yet the armed poll goes on.
    web->close();
    EXPECT_EQ(listener->events, Events{"canceled"});
    // The owner lets the model go: the armed poll keeps it.
    const std::weak_ptr<viewer::NoxaLockwellLoginModel> weak = signIn;
    signIn.reset();
    // Each step fires one poll and waits for the next one to be armed, with the model held only by
    // the armed poll.
    for (size_t poll = 1; poll <= 2; ++poll) ASSERT_TRUE(nextPoll(weak, poll));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(listener->events, (Events{"canceled", "succeeded"}));
    // Three polls in all: the first one, then the two fired by the clock, the last of which
    // succeeds.
    EXPECT_EQ(service.count(kPoll), 3u);
    EXPECT_EQ(storedRecord().second.accessToken, service.accessToken());
}

TEST_F(NoxaLockwellLoginModelTest, PollingEndsTenMinutesAfterTheSignOnBegan) {
    // The service practically never finishes, so only the ten-minute limit can end the sign-on.
    service.setPendingPolls(100000);
    auto signIn = model();
    signIn->doSSOLoginWithWindows();
    ASSERT_TRUE(waitFor([&] { return service.count(kPoll) == 1 && signIn->isPollArmed(); }));
    // At 5 s a poll, ten minutes is 120 intervals; the loop allows up to 129 and stops at the
    // first event.
    for (size_t poll = 1; poll < 130 && listener->events.empty(); ++poll) ASSERT_TRUE(nextPoll(signIn, poll));
    EXPECT_EQ(listener->events, (Events{"canceled", "sso-failed"}));
    const size_t polls = service.count(kPoll);
    // A small range allows for how the limit falls against the poll boundary.
    EXPECT_GE(polls, 120u);
    EXPECT_LE(polls, 122u);
    // After the failure, another minute on the clock brings no further poll.
    clock->advance(std::chrono::minutes(1));
    settle();
    EXPECT_EQ(service.count(kPoll), polls);
    EXPECT_FALSE(storedRecord().first);
}

TEST_F(NoxaLockwellLoginModelTest, RefusalsEndInTheirOwnOutcome) {
    struct Case {
        const char* name;
        bool renewal;
        int code;
        const char* outcome;
    };
    // Code 2005 and code 2000 give the same outcome in both flows; any other code fails as a
    // sign-on failure in a sign-in and as a refresh failure in a renewal.
    const Case cases[] = {
        {"sign-in, code refused", false, 2005, "2fa-failed"},
        {"sign-in refused", false, 2000, "failed"},
        {"sign-in, other code", false, 2999, "sso-failed"},
        {"renewal refused", true, 2000, "failed"},
        {"renewal, code refused", true, 2005, "2fa-failed"},
        {"renewal, other code", true, 2001, "refresh-failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the events are cleared between cases; the service keeps its request log.
        listener->events.clear();
        if (c.renewal) {
            // A renewal needs a stored record holding the service's own tokens before it sends
            // anything.
            storeRecord(service.accessToken(), service.refreshToken());
            service.refuseRenewal(c.code);
            model()->refeshAccessToken();
        } else {
            // Replaces only the next sign-in answer with a 401 body carrying the case's code.
            service.overrideNext(kLogin, fixtures::answer(401, "{\"success\":false,\"code\":" + std::to_string(c.code) +
                                                                   ",\"message\":\"no\"}"));
            model()->handleLockwellLoginRequest("tech@example.com", "x", "y", "us");
        }
        ASSERT_TRUE(waitForEvents(1));
        // Settling after the first event catches any extra event, so the list must hold exactly
        // one label.
        settle();
        EXPECT_EQ(listener->events, Events{c.outcome});
    }
}

TEST_F(NoxaLockwellLoginModelTest, RenewalKeepsWhatTheAnswerOmits) {
    storeRecord(service.accessToken(), service.refreshToken());
    model()->refeshAccessToken();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener->events, Events{"succeeded"});
    const auto request = service.requests().at(0);
    EXPECT_EQ(request.path, kRefresh);
    // The renewal sends the stored access token in the access-token header.
    EXPECT_EQ(request.headers.at("x-access-token"), "access-token-1");

    auto [loaded, record] = storedRecord();
    EXPECT_TRUE(loaded);
    // The renewed access token replaces the old one; the answer carried no refresh token, so the
    // stored one stays, as do the other fields.
    EXPECT_EQ(record.accessToken, "access-token-1-renewed");
    EXPECT_EQ(record.refreshToken, "refresh-token-1");
    EXPECT_EQ(record.email, "tech@example.com");
    EXPECT_EQ(record.apiPhrase, "enc-passphrase-1");
    EXPECT_EQ(record.apiToken, "legacy-token-1");
}

TEST_F(NoxaLockwellLoginModelTest, RenewalWithoutStoredTokensSendsNothing) {
    // With no record in the store, the renewal fails at once without a request.
    model()->refeshAccessToken();
    main->drain();
    EXPECT_EQ(listener->events, Events{"refresh-failed"});

    // A record whose tokens no longer open (another computer name) neither.
    storeRecord("a", "r");
    viewer::NoxaLockwellLoginModel::Services moved = services();
    // A changed computer name changes the identity text, so the stored tokens no longer open.
    moved.identity.computerName = "renamed";
    auto renamed = viewer::NoxaLockwellLoginModel::make("us", kTechnician, "", moved);
    renamed->setDelegate(listener);
    renamed->refeshAccessToken();
    main->drain();
    EXPECT_EQ(listener->events, (Events{"refresh-failed", "refresh-failed"}));
    settle();
    // Neither failure reached the service.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(NoxaLockwellLoginModelTest, RegionOutsideTheDataCentresSendsNothing) {
    // A region outside the data centres fails before any request, whether given to make() or to
    // the sign-in call.
    model("evil.example.net/x?")->doSSOLoginWithWindows();
    model()->handleLockwellLoginRequest("tech@example.com", "x", "y", "attacker.example");
    main->drain();
    EXPECT_EQ(listener->events, (Events{"sso-failed", "sso-failed"}));
    // A stored record naming another region fails its renewal.
    storeRecord("a", "r", "elsewhere");
    model()->refeshAccessToken();
    main->drain();
    main->drain();
    EXPECT_EQ(listener->events.back(), "refresh-failed");
    settle();
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(NoxaLockwellLoginModelTest, TransportFailureEndsTheSignIn) {
    // Every connection is dropped, so each attempt fails at the transport.
    server.setResponder([](const fixtures::ReceivedRequest&) { return fixtures::droppedAnswer(); });
    model()->handleLockwellLoginRequest("tech@example.com", "x", "y", "us");
    // The client's retries follow the clock.
    for (int step = 0; step < 40 && listener->events.empty(); ++step) {
        settle();
        clock->advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(listener->events, Events{"sso-failed"});
}

// Answers read without the network: where tokens are found, what counts as
// done, and what only logs.
TEST_F(NoxaLockwellLoginModelTest, AnswerReading) {
    struct Case {
        const char* name;
        const char* answer;
        Events events;
        bool saved;
    };
    // Success must be the JSON literal true; tokens count whether they sit at the top level or
    // under data.
    const Case cases[] = {
        {"tokens at the top level", R"({"success":true,"data":"x","access_token":"a","refresh_token":"r"})",
         {"succeeded"}, true},
        {"no status counts as done", R"({"success":true,"data":{"access_token":"a"}})", {"succeeded"}, true},
        {"second factor without method", R"({"success":true,"mfa_key":"k"})", {"2fa:(none)"}, false},
        {"neither token nor factor only logs", R"({"success":true,"data":{"user_email":"e"}})", {}, false},
        {"unexpected status only logs", R"({"success":true,"status":500,"message":"later"})", {}, false},
        {"success false", R"({"success":false,"data":{"access_token":"a"}})", {"sso-failed"}, false},
        {"success as text", R"({"success":"true","data":{"access_token":"a"}})", {"sso-failed"}, false},
        {"not JSON", "<html>", {"sso-failed"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener->events.clear();
        // An empty text under the record's key loads as false, so each case's saved flag shows
        // only what that case wrote.
        store->setValue(viewer::LockwellSafeSettings(kTechnician, store, kIdentity).getLockwellUserDefsKeyName(), "");
        auto reader = model();
        // The answer is fed straight to the reader, with no request behind it.
        reader->processResponse(c.answer);
        main->drain();
        EXPECT_EQ(listener->events, c.events);
        EXPECT_EQ(storedRecord().first, c.saved);
        // Reading an answer by itself never arms a poll.
        EXPECT_FALSE(reader->isPollArmed());
    }
}

}  // namespace
}  // namespace lockwelltest
