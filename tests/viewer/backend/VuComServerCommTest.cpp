/*
 * Drives VuComServerComm against the in-process HTTPS server and checks form encoding, headers,
 * the choice of GET or POST, the retry schedule with its switch between ports 443 and 3377, status
 * and redirect handling, cancellation and XML posts. The fixture maps both host names to the test
 * server and shares a hand-moved clock with the main queue, so each wait and timeout can be
 * stepped to the millisecond. A recording delegate keeps each report the client makes. Tests that
 * expect no report prove it by waiting for a bystander request answered after the one under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"
#include "support/FormFields.h"
#include "viewer/backend/VuComServerComm.h"

using namespace std::chrono_literals;
using fixtures::ScriptedAnswer;
using fixtures::answer;
using fixtures::heldAnswer;
using test::formFields;
using viewer::VuComServerComm;

namespace {

const std::string kCommHost = "backend.example.com";
const std::string kOtherHost = "other.example.com";
const std::string kCommBase = "https://backend.example.com/comserver/";

// Keeps each answer together with the port that answered, each failure code, and the total bytes
// received.
struct RecordingDelegate : viewer::VuComServerCommDelegate {
    void VuComServerCommResponseReceived(VuComServerComm&, const std::string& text, uint32_t port) override {
        answers.emplace_back(text, port);
    }
    void VuComServerCommRequestFailed(VuComServerComm&, int64_t code) override { failures.push_back(code); }
    void VuComServerDataReceived(VuComServerComm&, double bytes) override { bytesReceived += bytes; }

    // Zero means the client has reported nothing yet.
    size_t reports() const { return answers.size() + failures.size(); }

    std::vector<std::pair<std::string, uint32_t>> answers;
    std::vector<int64_t> failures;
    double bytesReceived = 0;
};

class VuComServerCommTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // Both ports of the back-end host and port 443 of the other host lead to the test server,
        // so a request sent to the other host would appear in its list.
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kCommHost, 443), server.connectTo(kCommHost, 3377), server.connectTo(kOtherHost, 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
    }

    void TearDown() override {
        // The client is released before the network thread is joined and the queue and clock are
        // removed.
        client.reset();
        platform::HttpClient::install(nullptr);  // joins the network thread
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Each call replaces the fixture's client with a fresh one that has no retries.
    std::shared_ptr<VuComServerComm> makeClient(const std::string& page, uint32_t port = 443) {
        client = std::make_shared<VuComServerComm>(delegate, kCommBase, page, port);
        return client;
    }

    bool reported() {
        return main->runUntil([&] { return delegate->reports() > 0; }, 10s);
    }

    // A bystander's request, answered `delay` after the server read it. Its
    // answer leaves the server after every answer scripted before it, and
    // the one network thread hands answers to the main queue in the order
    // they come: once the bystander is answered, any report of an earlier
    // transfer would have run.
    void awaitBystanderAnswer(std::chrono::milliseconds delay = 0ms) {
        ScriptedAnswer later = answer(200, "bystander");
        later.delay = delay;
        server.enqueue(later);
        auto witness = std::make_shared<RecordingDelegate>();
        auto bystander = std::make_shared<VuComServerComm>(witness, kCommBase, "bystander.php", 443);
        bystander->postDataAsync();
        ASSERT_TRUE(main->runUntil([&] { return witness->reports() > 0; }, 10s));
        main->drain();
    }

    // Moves the fake clock and runs what became due.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    // Attempts that have failed so far: the port switch resets the count
    // after the third.
    int failedSoFar() const { return client->retries() + (client->retryWithAlternativePort() ? 3 : 0); }

    // Follows a request whose attempts end through `endAttempt`, and checks
    // that each attempt starts exactly `waits` after the end of the one
    // before it, naming the Host expected of it. `base`: the requests the
    // server had read before.
    void expectSchedule(size_t base, const std::vector<platform::Duration>& waits,
                        const std::vector<std::string>& hosts, const std::function<void(int)>& endAttempt) {
        ASSERT_EQ(waits.size() + 1, hosts.size());
        for (size_t attempt = 0; attempt < hosts.size(); ++attempt) {
            SCOPED_TRACE(testing::Message() << "attempt " << attempt + 1);
            ASSERT_TRUE(server.waitForRequests(base + attempt + 1));
            EXPECT_EQ(server.requests()[base + attempt].header("Host"), hosts[attempt]);
            EXPECT_EQ(client->postTime(), clock->wallNow());
            endAttempt(static_cast<int>(attempt));
            if (attempt + 1 == hosts.size()) break;
            if (const auto wait = waits[attempt]; wait > 0ms) {
                const auto before = client->postTime();
                advance(wait - 1ms);
                EXPECT_EQ(client->postTime(), before) << "started early";
                advance(1ms);
            } else {
                main->drain();
            }
        }
        EXPECT_EQ(server.requests().size(), base + hosts.size());
    }

    fixtures::TestCertificateAuthority authority{{kCommHost, kOtherHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<VuComServerComm> client;
};

// The waits before attempts two to six. The third failure switches the port, so the fourth attempt
// starts at once, and the waits then start over.
const std::vector<platform::Duration> kFormWaits = {750ms, 1500ms, 0ms, 750ms, 1500ms};
// The Host header omits the port for 443 and names 3377 otherwise; there are three attempts on
// each port.
const std::vector<std::string> kFrom443 = {kCommHost, kCommHost, kCommHost, kCommHost + ":3377", kCommHost + ":3377", kCommHost + ":3377"};

struct EncodingCase {
    const char* name;
    noxa::TextEncoding encoding;
    std::string answer;
    // How "requestkey" arrives.
    std::string arrives;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class FormPostEncoding : public VuComServerCommTest, public testing::WithParamInterface<EncodingCase> {};

// "&", "=", "+" and "%" must not split, join or alter fields; the check mark
// is outside Windows-1252.
const std::string kFieldValue = "a b&c=d+e%25 \xE2\x82\xAC\xC3\xA9 \xE2\x9C\x93";

}  // namespace

TEST_P(FormPostEncoding, CarriesProductHeadersAndEachValueAsOneField) {
    const EncodingCase& c = GetParam();
    makeClient("getserverbyid.php");
    client->setTextEncoding(c.encoding);
    // In Windows-1252 the euro and é survive and the check mark is dropped, leaving a trailing
    // space; in UTF-8 the value arrives whole.
    client->addParam("requestkey", kFieldValue);
    // A null value is sent as the text "(null)", and lang=en follows the caller's fields.
    client->addParam("empty", std::nullopt);
    client->addHeader("torq-auth", "2");
    // CR, LF and space in a header value are percent-encoded, so no separate Injected header
    // appears.
    client->addHeader("X-Note", "line\r\nInjected: 1");
    server.enqueue(answer(200, c.answer));
    client->postDataAsync();
    ASSERT_TRUE(reported());
    ASSERT_EQ(delegate->answers.size(), 1u);
    // The answer is decoded with the client's encoding: the one-byte é of the Windows-1252 answer
    // and the UTF-8 answer both reach the delegate as the same UTF-8 text, with port 443.
    EXPECT_EQ(delegate->answers[0], std::make_pair(std::string("ok \xC3\xA9"), 443u));
    EXPECT_GT(delegate->bytesReceived, 0);

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/comserver/getserverbyid.php");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"requestkey", c.arrives}, {"empty", "(null)"}, {"lang", "en"}};
    EXPECT_EQ(formFields(request.body, c.encoding), expected) << request.body;
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headerCount("torq-auth"), 1u);
    EXPECT_EQ(request.header("torq-auth"), "2") << "the owner's header replaces the product header";
    EXPECT_FALSE(request.header("torq-version").empty());
    EXPECT_EQ(request.header("torq-arch"), noxa::NoxaVersionUtils::torqVersion());
    EXPECT_EQ(request.header("User-Agent"), "Torq-Client");
    // The clock's starting wall time, written as year, month, day, hour, minute and second.
    EXPECT_EQ(request.header("x-vu-local-time"), "20260101000000");
    EXPECT_EQ(request.header("X-Note"), "line%0D%0AInjected:%201");
    EXPECT_EQ(request.headerCount("Injected"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    TextEncodings, FormPostEncoding,
    testing::Values(EncodingCase{"Windows1252", noxa::TextEncoding::WindowsCP1252, "ok \xE9",
                                 "a b&c=d+e%25 \xE2\x82\xAC\xC3\xA9 "},
                    EncodingCase{"Utf8", noxa::TextEncoding::UTF8, "ok \xC3\xA9", kFieldValue}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RequestSettingsCase {
    const char* name;
    VuComServerComm::RequestType type;
    VuComServerComm::SubmitMethod method;
    bool withParam;
    std::string json;
    std::string sentMethod;
    std::string target;
    std::string body;
    bool productHeaders;
};

void PrintTo(const RequestSettingsCase& c, std::ostream* os) { *os << c.name; }

class RequestSettings : public VuComServerCommTest, public testing::WithParamInterface<RequestSettingsCase> {};

using Type = VuComServerComm::RequestType;
using Method = VuComServerComm::SubmitMethod;

}  // namespace

TEST_P(RequestSettings, DecideMethodQueryAndProductFields) {
    const RequestSettingsCase& c = GetParam();
    makeClient("page.php");
    client->setRequestType(c.type);
    client->setSubmitMethodType(c.method);
    if (c.withParam) client->addParam("a", "1");
    // Plain requests carry neither product headers nor lang, and a plain POST with no fields goes
    // out as GET. Back-end requests add lang=en and torq-auth, put the fields in the query for GET
    // and in the body for POST, and append JSON data as events_json exactly as passed.
    if (c.json.empty()) {
        client->postDataAsync();
    } else {
        client->PostDataAsyncWithJsonData(c.json);
    }
    ASSERT_TRUE(reported());
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, c.sentMethod);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.headerCount("torq-auth"), c.productHeaders ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    PlainAndBackEnd, RequestSettings,
    testing::Values(
        RequestSettingsCase{"PlainGet", Type::Plain, Method::Get, false, "", "GET", "/comserver/page.php", "", false},
        RequestSettingsCase{"PlainPostWithoutFields", Type::Plain, Method::Post, false, "", "GET",
                            "/comserver/page.php", "", false},
        RequestSettingsCase{"PlainPost", Type::Plain, Method::Post, true, "", "POST", "/comserver/page.php", "a=1",
                            false},
        RequestSettingsCase{"BackEndGet", Type::BackEnd, Method::Get, true, "", "GET",
                            "/comserver/page.php?a=1&lang=en", "", true},
        RequestSettingsCase{"BackEndPostWithoutFields", Type::BackEnd, Method::Post, false, "", "POST",
                            "/comserver/page.php", "lang=en", true},
        RequestSettingsCase{"BackEndPostWithJson", Type::BackEnd, Method::Post, true, "%5B%5D", "POST",
                            "/comserver/page.php", "a=1&lang=en&events_json=%5B%5D", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VuComServerCommTest, LookupGivesUpAfterSixAttemptsOfFiveSecondsOnBothPorts) {
    server.setDefaultAnswer(heldAnswer());
    makeClient("getserverbyid.php", 443);
    // Every answer is held, so each attempt ends at its 5 s timeout. Six attempts make 30 s, and
    // the waits 750 + 1500 + 0 + 750 + 1500 add 4.5 s, giving 34500 ms. Only one failure,
    // TimedOut, is reported, after the sixth attempt.
    const auto started = clock->now();
    client->postDataAsync();
    expectSchedule(0, kFormWaits, kFrom443, [&](int) {
        // At 4999 ms the attempt is still running and its post time is unchanged; 1 ms more times
        // it out.
        advance(4999ms);
        EXPECT_TRUE(delegate->failures.empty());
        EXPECT_EQ(client->postTime(), clock->wallNow() - 4999ms);
        advance(1ms);
    });
    EXPECT_EQ(delegate->failures, std::vector<int64_t>{static_cast<int64_t>(platform::HttpError::TimedOut)});
    EXPECT_EQ(clock->now() - started, 34500ms);
}

TEST_F(VuComServerCommTest, OtherPagesWaitOneHundredFiftySeconds) {
    server.setDefaultAnswer(heldAnswer());
    makeClient("viewer_closed.php");
    client->postDataAsync();
    ASSERT_TRUE(server.waitForRequests(1));
    // This page's attempt times out only at 150 s, against 5 s for getserverbyid.php above.
    advance(149999ms);
    EXPECT_EQ(client->retries(), 0);
    advance(1ms);
    EXPECT_EQ(client->retries(), 1);
}

namespace {

struct PortSwitchCase {
    const char* name;
    uint32_t port;
    std::vector<std::string> hosts;
    uint32_t finalPort;
};

void PrintTo(const PortSwitchCase& c, std::ostream* os) { *os << c.name; }

class GatewayTimeout : public VuComServerCommTest, public testing::WithParamInterface<PortSwitchCase> {};

}  // namespace

TEST_P(GatewayTimeout, IsRetriedAndThePortSwitchesOnce) {
    const PortSwitchCase& c = GetParam();
    // Each 504 fails one attempt, and only the sixth is reported. From 443 the client moves to
    // 3377, and from 3377 to 443. With port 0 every attempt goes to the URL's own port with no
    // port in Host, and the port reads 443 afterwards.
    server.setDefaultAnswer(answer(504));
    makeClient("save_session_info.php", c.port);
    client->postDataAsync();
    expectSchedule(0, kFormWaits, c.hosts, [&](int attempt) {
        ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == attempt + 1; }, 10s));
    });
    EXPECT_EQ(delegate->failures, std::vector<int64_t>{504});
    // comserverPort keeps the port reached by the switch, which the client's next request starts
    // on.
    EXPECT_EQ(client->comserverPort(), c.finalPort);
}

INSTANTIATE_TEST_SUITE_P(
    FirstPorts, GatewayTimeout,
    testing::Values(PortSwitchCase{"From443", 443, kFrom443, 3377},
                    PortSwitchCase{"From3377", 3377,
                                   {kCommHost + ":3377", kCommHost + ":3377", kCommHost + ":3377", kCommHost, kCommHost, kCommHost}, 443},
                    PortSwitchCase{"FromTheUrlsPort", 0, {kCommHost, kCommHost, kCommHost, kCommHost, kCommHost, kCommHost}, 443}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VuComServerCommTest, RecoversFromDropsAnd504sAndReportsThePortThatAnswered) {
    ScriptedAnswer drop;
    drop.drop = true;
    // A dropped connection and two 504s fail the three attempts on 443. The fourth attempt, on
    // 3377 with no wait, gets an answer, so the delegate sees port 3377 and no failure.
    server.enqueue(drop);
    server.enqueue(answer(504));
    server.enqueue(answer(504));
    server.enqueue(answer(200, "found"));
    makeClient("getserverbyid.php", 443);
    client->postDataAsync();
    expectSchedule(0, {750ms, 1500ms, 0ms}, {kCommHost, kCommHost, kCommHost, kCommHost + ":3377"}, [&](int attempt) {
        if (attempt < 3) {
            ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == attempt + 1; }, 10s));
        }
    });
    ASSERT_TRUE(reported());
    EXPECT_TRUE(delegate->failures.empty());
    EXPECT_EQ(delegate->answers, (std::vector<std::pair<std::string, uint32_t>>{{"found", 3377}}));
}

// A client kept for many requests, as the session events keep theirs:
// each request gets the whole series of attempts.
TEST_F(VuComServerCommTest, EveryRequestOfAKeptClientGetsItsOwnAttempts) {
    // The first request fails all six attempts and leaves the client on port 3377.
    server.setDefaultAnswer(answer(504));
    makeClient("save_session_info.php", 443);
    client->postDataAsync();
    expectSchedule(0, kFormWaits, kFrom443, [&](int attempt) {
        ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == attempt + 1; }, 10s));
    });
    ASSERT_EQ(delegate->failures, std::vector<int64_t>{504});

    server.enqueue(answer(504));
    server.enqueue(answer(200, "saved"));
    // The next request starts on 3377 with a count of its own: one 504, a 750 ms wait, then
    // success.
    client->PostDataAsyncWithJsonData("events");
    expectSchedule(6, {750ms}, {kCommHost + ":3377", kCommHost + ":3377"}, [&](int attempt) {
        if (attempt == 0) {
            ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == 1; }, 10s));
        }
    });
    ASSERT_TRUE(main->runUntil([&] { return !delegate->answers.empty(); }, 10s));
    EXPECT_EQ(delegate->failures.size(), 1u) << "the second request was retried, not failed at once";
    EXPECT_EQ(delegate->answers, (std::vector<std::pair<std::string, uint32_t>>{{"saved", 3377}}));
}

namespace {

struct StatusCase {
    const char* name;
    int status;
    bool processUnauthorized;
    bool reported;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class OtherStatus : public VuComServerCommTest, public testing::WithParamInterface<StatusCase> {};

}  // namespace

TEST_P(OtherStatus, IsReportedAtOnceOrDropped) {
    // 500 and 404 are reported at once. 401 and 302 are reported only with processUnauthorized set
    // and are otherwise dropped with no report. In every case the code and body are kept and the
    // page is requested only once.
    const StatusCase& c = GetParam();
    server.enqueue(answer(c.status, "why"));
    makeClient("page.php");
    client->setProcessUnauthorized(c.processUnauthorized);
    client->postDataAsync();
    // httpResponseCode is set even when nothing is reported, so this wait works for every case.
    ASSERT_TRUE(main->runUntil([&] { return client->httpResponseCode() == c.status; }, 10s));
    if (c.reported) {
        ASSERT_TRUE(reported());
        EXPECT_EQ(delegate->failures, std::vector<int64_t>{c.status});
    } else {
        ASSERT_NO_FATAL_FAILURE(awaitBystanderAnswer());
        EXPECT_EQ(delegate->reports(), 0u);
    }
    EXPECT_EQ(client->responseText(), "why");
    const auto requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.target == "/comserver/page.php"; }),
              1)
        << "not retried";
}

INSTANTIATE_TEST_SUITE_P(Statuses, OtherStatus,
                         testing::Values(StatusCase{"ServerError", 500, false, true},
                                         StatusCase{"NotFound", 404, false, true},
                                         StatusCase{"UnauthorizedProcessed", 401, true, true},
                                         StatusCase{"FoundProcessed", 302, true, true},
                                         StatusCase{"UnauthorizedDropped", 401, false, false},
                                         StatusCase{"FoundDropped", 302, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RedirectCase {
    const char* name;
    std::string location;
    bool followed;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class Redirect : public VuComServerCommTest, public testing::WithParamInterface<RedirectCase> {};

}  // namespace

TEST_P(Redirect, IsFollowedOnlyOnTheSameHostOverHttps) {
    const RedirectCase& c = GetParam();
    // The redirect answer comes first. A redirect that is followed reaches moved.php with the same
    // body, requestkey field included.
    server.enqueue(fixtures::redirectTo(c.location));
    if (c.followed) server.enqueue(answer(200, "moved here"));
    makeClient("getserverbyid.php");
    client->addParam("requestkey", "secret");
    client->postDataAsync();
    ASSERT_TRUE(reported());
    const auto requests = server.requests();
    if (c.followed) {
        EXPECT_EQ(delegate->answers, (std::vector<std::pair<std::string, uint32_t>>{{"moved here", 443}}));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].target, "/comserver/moved.php");
        EXPECT_EQ(requests[1].body, requests[0].body);
    } else {
        EXPECT_EQ(delegate->failures, std::vector<int64_t>{302});
        // The other host also maps to the server, so following that redirect would have added a
        // request. A single request shows it was not followed, and the 302 is reported as a
        // failure.
        EXPECT_EQ(requests.size(), 1u) << "the request went elsewhere";
    }
}

INSTANTIATE_TEST_SUITE_P(Locations, Redirect,
                         testing::Values(RedirectCase{"SameHost", kCommBase + "moved.php", true},
                                         RedirectCase{"OtherHost",
                                                      "https://" + kOtherHost + "/comserver/moved.php", false},
                                         RedirectCase{"PlainHttp", "http://" + kCommHost + "/comserver/moved.php", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VuComServerCommTest, CancelledClientStopsAndReportsNothing) {
    // While the answer is awaited.
    ScriptedAnswer late = answer(200, "late");
    // The answer is held 100 ms, so the client is cancelled while it waits.
    late.delay = 100ms;
    server.enqueue(late);
    makeClient("page.php");
    client->postDataAsync();
    ASSERT_TRUE(server.waitForRequests(1));
    client->setCancelled(true);
    // As late as the cancelled answer, so that it comes after it.
    ASSERT_NO_FATAL_FAILURE(awaitBystanderAnswer(late.delay));
    EXPECT_EQ(delegate->reports(), 0u);

    // While a retry is waiting.
    server.enqueue(answer(504));
    makeClient("page.php");
    client->postDataAsync();
    // After the first 504 a retry is pending. Cancelling now means the 60 s advance sends nothing
    // more and reports nothing.
    ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == 1; }, 10s));
    client->setCancelled(true);
    advance(60s);
    EXPECT_EQ(server.requests().size(), 3u) << "two of the page, one of the bystander";
    EXPECT_EQ(delegate->reports(), 0u);
}

TEST_F(VuComServerCommTest, XmlPostSendsUtf8WithoutProductHeadersAndRetriesOnOnePort) {
    server.setDefaultAnswer(answer(504));
    const std::string url = "https://" + kCommHost + "/soap/endpoint.asmx";
    const std::string body = "<user>J\xC3\xBCrgen</user>";
    // A client with only a delegate, used for posts to a full URL.
    client = std::make_shared<VuComServerComm>(delegate);
    // The blank and empty bodies make no request: the three requests the server sees all belong to
    // the last call.
    client->SendUserLoggedIn(url, " ");
    client->SendHeartBeatAsync(url, "");
    client->SendHeartBeatAsync(url, body);
    // XML posts retry on one port only: three attempts with waits of 750 and 1500 ms, then the 504
    // is reported.
    expectSchedule(0, {750ms, 1500ms}, {kCommHost, kCommHost, kCommHost}, [&](int attempt) {
        ASSERT_TRUE(main->runUntil([&] { return client->retries() == attempt + 1; }, 10s));
    });
    EXPECT_EQ(delegate->failures, std::vector<int64_t>{504});
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/soap/endpoint.asmx");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    // The length counts bytes: ü takes two in UTF-8, so the 19-character body is 20 bytes.
    EXPECT_EQ(request.header("Content-Length"), "20");
    EXPECT_EQ(request.headerCount("torq-auth"), 0u);
}

TEST_F(VuComServerCommTest, BlankBaseOrPageSendsNothing) {
    // A base of one space, or an empty page, sends nothing; only the third client's request
    // reaches the server.
    client = std::make_shared<VuComServerComm>(delegate, " ", "page.php", 443);
    client->postDataAsync();
    client = std::make_shared<VuComServerComm>(delegate, kCommBase, "", 443);
    client->postDataAsync();
    makeClient("page.php");
    client->postDataAsync();
    ASSERT_TRUE(reported());
    EXPECT_EQ(server.requests().size(), 1u);
}
