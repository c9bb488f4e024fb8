/*
 * Tests the backend communication client against an HTTPS test server, with a fake clock and a
 * headless main queue so retry waits and timeouts can be stepped to the millisecond. The fixture
 * installs the shared clock, main queue, an HTTP client routing two hosts and two ports to the
 * test server, and a configuration trusting the test certificate authority; TearDown removes them
 * again. A recording delegate collects answers, failure codes and received byte counts. Each test
 * starts a request, pumps the main queue until something is reported, then inspects what the
 * server read. expectSchedule walks the attempts of a retried request, checking each start time
 * and Host header.
 */
#include <gtest/gtest.h>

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
#include "viewer/transport/VuComServerComm.h"

using namespace std::chrono_literals;
using fixtures::ScriptedAnswer;
using test::formFields;
using viewer::VuComServerComm;

namespace {

const std::string kHost = "backend.example.com";
const std::string kOtherHost = "other.example.com";
// Pages are appended to this base, so a page "x.php" arrives with the target "/comserver/x.php".
const std::string kBase = "https://backend.example.com/comserver/";

// Shared by every case of a test, so loops clear the vectors they check before each request.
struct RecordingDelegate : viewer::VuComServerCommDelegate {
    void VuComServerCommResponseReceived(VuComServerComm&, const std::string& text, uint32_t port) override {
        answers.emplace_back(text, port);
    }
    void VuComServerCommRequestFailed(VuComServerComm&, int64_t code) override { failures.push_back(code); }
    void VuComServerDataReceived(VuComServerComm&, double bytes) override { bytesReceived += bytes; }

    // Counts only answers and failures, so a byte-count callback alone never ends a wait on
    // reports().
    size_t reports() const { return answers.size() + failures.size(); }

    std::vector<std::pair<std::string, uint32_t>> answers;
    std::vector<int64_t> failures;
    double bytesReceived = 0;
};

// Builds a scripted reply; an empty body is the default.
ScriptedAnswer answer(int status, std::string body = {}) {
    ScriptedAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

// Used where an attempt must end by the client's own timeout rather than by any answer.
ScriptedAnswer held() {
    ScriptedAnswer a;
    a.hold = true;
    return a;
}

class VuComServerCommTest : public testing::Test {
protected:
    void SetUp() override {
        // Stops before anything is installed if the test certificates could not be made.
        ASSERT_TRUE(authority.valid());
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // Three routes: the main host on 443 and on 3377, and the other host on 443, so a redirect
        // to the other host would reach the server and show up in its request count.
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kHost, 443), server.connectTo(kHost, 3377), server.connectTo(kOtherHost, 443)}}));
        // Points TLS at the authority's CA file, so the client accepts the test server's
        // certificate.
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
    }

    void TearDown() override {
        // The client goes first, before the HTTP client and main queue it uses are removed.
        client.reset();
        platform::HttpClient::install(nullptr);  // joins the network thread
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Replaces the fixture's client, so each case works on a fresh instance; the port defaults to
    // 443.
    std::shared_ptr<VuComServerComm> makeClient(const std::string& page, uint32_t port = 443) {
        client = std::make_shared<VuComServerComm>(delegate, kBase, page, port);
        return client;
    }

    bool reported() {
        // Pumps the main queue until an answer or failure arrives; returns false if none comes
        // within 10 seconds.
        return main->runUntil([&] { return delegate->reports() > 0; }, 10s);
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
        // One wait sits between each pair of attempts, so hosts has exactly one entry more than
        // waits.
        ASSERT_EQ(waits.size() + 1, hosts.size());
        for (size_t attempt = 0; attempt < hosts.size(); ++attempt) {
            SCOPED_TRACE(testing::Message() << "attempt " << attempt + 1);
            // Blocks until the server has read this attempt's request before anything is checked
            // of it.
            ASSERT_TRUE(server.waitForRequests(base + attempt + 1));
            EXPECT_EQ(server.requests()[base + attempt].header("Host"), hosts[attempt]);
            // The clock only moves inside advance, so an attempt started by a drain carries the
            // current wall time.
            EXPECT_EQ(client->postTime(), clock->wallNow());
            endAttempt(static_cast<int>(attempt));
            // No wait follows the last attempt.
            if (attempt + 1 == hosts.size()) break;
            // For a wait of 750ms: advance 749ms and check that no new attempt has stamped
            // postTime, then advance the last 1ms to let it start.
            if (const auto wait = waits[attempt]; wait > 0ms) {
                const auto before = client->postTime();
                advance(wait - 1ms);
                EXPECT_EQ(client->postTime(), before) << "started early";
                advance(1ms);
            } else {
                // A zero wait, as at the port switch, needs no clock movement: the next attempt
                // starts on the next drain.
                main->drain();
            }
        }
        // No request beyond the expected attempts may have reached the server.
        EXPECT_EQ(server.requests().size(), base + hosts.size());
    }

    // One authority signs both hosts, so both routes pass the TLS check.
    fixtures::TestCertificateAuthority authority{{kHost, kOtherHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // The queue runs timed work by the fake clock, so delays pass only through advance.
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<VuComServerComm> client;
};

// Five waits between six attempts: 750ms and 1500ms on the first port, none at the switch, then
// 750ms and 1500ms on the other port, 4500ms in all.
const std::vector<platform::Duration> kFormWaits = {750ms, 1500ms, 0ms, 750ms, 1500ms};
// A client starting on 443 sends Host without a port for three attempts, then with ":3377" for
// three.
const std::vector<std::string> kFrom443 = {kHost, kHost, kHost, kHost + ":3377", kHost + ":3377", kHost + ":3377"};

}  // namespace

TEST_F(VuComServerCommTest, FormPostCarriesProductHeadersAndEachValueAsOneField) {
    // "&", "=", "+" and "%" must not split, join or alter fields; the check
    // mark is outside Windows-1252.
    const std::string value = "a b&c=d+e%25 \xE2\x82\xAC\xC3\xA9 \xE2\x9C\x93";
    // The Windows-1252 case expects the value without its last character, which that encoding
    // cannot carry; UTF-8 keeps it whole.
    const std::pair<noxa::TextEncoding, std::string> cases[] = {
        {noxa::TextEncoding::WindowsCP1252, "a b&c=d+e%25 \xE2\x82\xAC\xC3\xA9 "},
        {noxa::TextEncoding::UTF8, value},
    };
    for (const auto& [encoding, arrives] : cases) {
        SCOPED_TRACE(static_cast<int>(encoding));
        const size_t before = server.requests().size();
        // A new client per encoding, so the encoding and parameters of one case never reach the
        // next.
        makeClient("getserverbyid.php");
        client->setTextEncoding(encoding);
        client->addParam("requestkey", value);
        // A parameter without a value is sent as the text "(null)".
        client->addParam("empty", std::nullopt);
        client->addHeader("torq-auth", "2");
        // The CR LF must arrive percent-encoded inside the one header, with no second header line
        // made from it.
        client->addHeader("X-Note", "line\r\nInjected: 1");
        // The body is encoded as the case's encoding; both must reach the delegate as the same
        // UTF-8 text.
        server.enqueue(answer(200, encoding == noxa::TextEncoding::UTF8 ? "ok \xC3\xA9" : "ok \xE9"));
        delegate->answers.clear();
        client->postDataAsync();
        ASSERT_TRUE(reported());
        ASSERT_EQ(delegate->answers.size(), 1u);
        EXPECT_EQ(delegate->answers[0], std::make_pair(std::string("ok \xC3\xA9"), 443u));
        EXPECT_GT(delegate->bytesReceived, 0);

        const auto request = server.requests().at(before);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/comserver/getserverbyid.php");
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"requestkey", arrives}, {"empty", "(null)"}, {"lang", "en"}};
        EXPECT_EQ(formFields(request.body, encoding), expected) << request.body;
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request.headerCount("torq-auth"), 1u);
        EXPECT_EQ(request.header("torq-auth"), "2") << "the owner's header replaces the product header";
        EXPECT_FALSE(request.header("torq-version").empty());
        EXPECT_EQ(request.header("torq-arch"), noxa::NoxaVersionUtils::torqVersion());
        EXPECT_EQ(request.header("User-Agent"), "Torq-Client");
        // Formatted from the fake wall clock, so the value is fixed for every run.
        EXPECT_EQ(request.header("x-vu-local-time"), "20260101000000");
        EXPECT_EQ(request.header("X-Note"), "line%0D%0AInjected:%201");
        EXPECT_EQ(request.headerCount("Injected"), 0u);
    }
}

TEST_F(VuComServerCommTest, MethodQueryAndProductFieldsFollowTheRequestSettings) {
    struct Case {
        VuComServerComm::RequestType type;
        VuComServerComm::SubmitMethod method;
        bool withParam;
        std::string json;
        std::string sentMethod;
        std::string target;
        std::string body;
        bool productHeaders;
    };
    using Type = VuComServerComm::RequestType;
    using Method = VuComServerComm::SubmitMethod;
    // Plain requests fall back to GET when there is nothing to post and carry no product fields;
    // BackEnd requests add "lang=en" and the product headers, put the fields in the query for GET,
    // and add events_json after lang for JSON posts.
    const Case cases[] = {
        {Type::Plain, Method::Get, false, "", "GET", "/comserver/page.php", "", false},
        {Type::Plain, Method::Post, false, "", "GET", "/comserver/page.php", "", false},
        {Type::Plain, Method::Post, true, "", "POST", "/comserver/page.php", "a=1", false},
        {Type::BackEnd, Method::Get, true, "", "GET", "/comserver/page.php?a=1&lang=en", "", true},
        {Type::BackEnd, Method::Post, false, "", "POST", "/comserver/page.php", "lang=en", true},
        {Type::BackEnd, Method::Post, true, "%5B%5D", "POST", "/comserver/page.php", "a=1&lang=en&events_json=%5B%5D",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " " + c.body);
        const size_t before = server.requests().size();
        delegate->answers.clear();
        makeClient("page.php");
        client->setRequestType(c.type);
        client->setSubmitMethodType(c.method);
        if (c.withParam) client->addParam("a", "1");
        if (c.json.empty()) {
            client->postDataAsync();
        } else {
            // The JSON text is passed already encoded and must appear in the body as given.
            client->PostDataAsyncWithJsonData(c.json);
        }
        ASSERT_TRUE(reported());
        const auto request = server.requests().at(before);
        EXPECT_EQ(request.method, c.sentMethod);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        // The product header appears only for BackEnd requests.
        EXPECT_EQ(request.headerCount("torq-auth"), c.productHeaders ? 1u : 0u);
    }
}

TEST_F(VuComServerCommTest, LookupGivesUpAfterSixAttemptsOfFiveSecondsOnBothPorts) {
    // Every attempt is held, so each ends by the client's 5-second timeout.
    server.setDefaultAnswer(held());
    makeClient("getserverbyid.php", 443);
    const auto started = clock->now();
    client->postDataAsync();
    expectSchedule(0, kFormWaits, kFrom443, [&](int) {
        // At 4999ms the attempt is still running: nothing reported and postTime still at the
        // attempt's start.
        advance(4999ms);
        EXPECT_TRUE(delegate->failures.empty());
        EXPECT_EQ(client->postTime(), clock->wallNow() - 4999ms);
        advance(1ms);
    });
    // Six timeouts give a single failure report, with the timeout error code.
    EXPECT_EQ(delegate->failures, std::vector<int64_t>{static_cast<int64_t>(platform::HttpError::TimedOut)});
    // Six attempts of 5000ms plus 4500ms of waits between them: 30000 + 4500 = 34500ms.
    EXPECT_EQ(clock->now() - started, 34500ms);
}

TEST_F(VuComServerCommTest, OtherPagesWaitOneHundredFiftySeconds) {
    // Held, so the first attempt can only end by timing out.
    server.setDefaultAnswer(held());
    makeClient("viewer_closed.php");
    client->postDataAsync();
    ASSERT_TRUE(server.waitForRequests(1));
    // Pages other than the lookup page keep their first attempt for 150000ms: one millisecond
    // short, no retry yet.
    advance(149999ms);
    EXPECT_EQ(client->retries(), 0);
    advance(1ms);
    EXPECT_EQ(client->retries(), 1);
}

TEST_F(VuComServerCommTest, GatewayTimeoutIsRetriedAndThePortSwitchesOnce) {
    server.setDefaultAnswer(answer(504));
    // Starting on 443 switches to 3377 and starting on 3377 switches to 443; port 0 sends Host
    // without a port throughout.
    const std::pair<uint32_t, std::vector<std::string>> cases[] = {
        {443, kFrom443},
        {3377, {kHost + ":3377", kHost + ":3377", kHost + ":3377", kHost, kHost, kHost}},
        {0, {kHost, kHost, kHost, kHost, kHost, kHost}},
    };
    for (const auto& [port, hosts] : cases) {
        SCOPED_TRACE(port);
        const size_t base = server.requests().size();
        delegate->failures.clear();
        makeClient("save_session_info.php", port);
        client->postDataAsync();
        expectSchedule(base, kFormWaits, hosts, [&](int attempt) {
            // Waits until this attempt's 504 has been counted before the schedule moves on.
            ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == attempt + 1; }, 10s));
        });
        // Only the last 504 is reported, once.
        EXPECT_EQ(delegate->failures, std::vector<int64_t>{504});
        // The port left after the switch: 443 ends on 3377, while 3377 and 0 both end on 443.
        EXPECT_EQ(client->comserverPort(), port == 3377 ? 443u : (port == 443 ? 3377u : 443u));
    }
}

TEST_F(VuComServerCommTest, RecoversFromDropsAnd504sAndReportsThePortThatAnswered) {
    ScriptedAnswer drop;
    drop.drop = true;
    // A dropped connection counts as a failed attempt, as a 504 does.
    server.enqueue(drop);
    server.enqueue(answer(504));
    server.enqueue(answer(504));
    server.enqueue(answer(200, "found"));
    makeClient("getserverbyid.php", 443);
    client->postDataAsync();
    // Three failures on 443, then the port switch with no wait, where the fourth attempt is
    // answered.
    expectSchedule(0, {750ms, 1500ms, 0ms}, {kHost, kHost, kHost, kHost + ":3377"}, [&](int attempt) {
        // The fourth attempt is answered, so only the first three wait for a failure count.
        if (attempt < 3) {
            ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == attempt + 1; }, 10s));
        }
    });
    ASSERT_TRUE(reported());
    EXPECT_TRUE(delegate->failures.empty());
    // The answer carries the port that answered, not the one the client started on.
    EXPECT_EQ(delegate->answers, (std::vector<std::pair<std::string, uint32_t>>{{"found", 3377}}));
}

TEST_F(VuComServerCommTest, OtherStatusesAreReportedAtOnceOrDropped) {
    struct Case {
        int status;
        bool processUnauthorized;
        bool reported;
    };
    // 500 and 404 are always reported; 401 and 302 only when processUnauthorized is set, and
    // otherwise dropped without a report.
    const Case cases[] = {{500, false, true}, {404, false, true}, {401, true, true},
                          {302, true, true},  {401, false, false}, {302, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.processUnauthorized);
        const size_t before = server.requests().size();
        delegate->failures.clear();
        server.enqueue(answer(c.status, "why"));
        makeClient("page.php");
        client->setProcessUnauthorized(c.processUnauthorized);
        client->postDataAsync();
        // Waiting for the status first means the check below does not race the response.
        ASSERT_TRUE(main->runUntil([&] { return client->httpResponseCode() == c.status; }, 10s));
        // A short 300ms window for the cases that must stay silent, since nothing should arrive at
        // all.
        EXPECT_EQ(main->runUntil([&] { return delegate->reports() > 0; }, c.reported ? 10s : 300ms), c.reported);
        if (c.reported) {
            EXPECT_EQ(delegate->failures, std::vector<int64_t>{c.status});
        }
        // The body is kept even when the status is not reported.
        EXPECT_EQ(client->responseText(), "why");
        EXPECT_EQ(server.requests().size(), before + 1) << "not retried";
    }
}

// A redirect is followed only to the same host over https; any other target ends the request and
// reports the 302.
TEST_F(VuComServerCommTest, RedirectsStayOnTheSameHostOverHttps) {
    const std::pair<std::string, bool> cases[] = {
        {kBase + "moved.php", true},
        {"https://" + kOtherHost + "/comserver/moved.php", false},
        {"http://" + kHost + "/comserver/moved.php", false},
    };
    for (const auto& [location, followed] : cases) {
        SCOPED_TRACE(location);
        const size_t before = server.requests().size();
        delegate->answers.clear();
        delegate->failures.clear();
        server.enqueue(fixtures::redirectTo(location));
        // A second reply is queued only where the redirect must be followed.
        if (followed) server.enqueue(answer(200, "moved here"));
        makeClient("getserverbyid.php");
        client->addParam("requestkey", "secret");
        client->postDataAsync();
        ASSERT_TRUE(reported());
        const auto requests = server.requests();
        if (followed) {
            EXPECT_EQ(delegate->answers, (std::vector<std::pair<std::string, uint32_t>>{{"moved here", 443}}));
            ASSERT_EQ(requests.size(), before + 2);
            EXPECT_EQ(requests[before + 1].target, "/comserver/moved.php");
            // The followed redirect posts the same body again.
            EXPECT_EQ(requests[before + 1].body, requests[before].body);
        } else {
            EXPECT_EQ(delegate->failures, std::vector<int64_t>{302});
            // Counts only the redirect itself: no request reached the server after it.
            EXPECT_EQ(requests.size(), before + 1) << "the request went elsewhere";
        }
    }
}

TEST_F(VuComServerCommTest, CancelledClientStopsAndReportsNothing) {
    // While the answer is awaited.
    ScriptedAnswer late = answer(200, "late");
    // The delay gives time to cancel after the server has read the request and before the answer
    // arrives.
    late.delay = 200ms;
    server.enqueue(late);
    makeClient("page.php");
    client->postDataAsync();
    ASSERT_TRUE(server.waitForRequests(1));
    client->setCancelled(true);
    // Nothing is reported within a second of the cancelled request.
    EXPECT_FALSE(main->runUntil([&] { return delegate->reports() > 0; }, 1s));

    // While a retry is waiting.
    server.enqueue(answer(504));
    makeClient("page.php");
    client->postDataAsync();
    // Cancelled after its first 504, while the retry waits.
    ASSERT_TRUE(main->runUntil([&] { return failedSoFar() == 1; }, 10s));
    client->setCancelled(true);
    // 60 seconds is well past the first 750ms retry wait.
    advance(60s);
    // One request from each part: the cancelled retry never went out.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(delegate->reports(), 0u);
}

TEST_F(VuComServerCommTest, XmlPostSendsUtf8WithoutProductHeadersAndRetriesOnOnePort) {
    server.setDefaultAnswer(answer(504));
    const std::string url = "https://" + kHost + "/soap/endpoint.asmx";
    const std::string body = "<user>J\xC3\xBCrgen</user>";
    // A client built with only the delegate, posting XML to a full URL.
    client = std::make_shared<VuComServerComm>(delegate);
    // A blank or empty body sends nothing: only the third call reaches the server, as the first
    // request's body shows.
    client->SendUserLoggedIn(url, " ");
    client->SendHeartBeatAsync(url, "");
    client->SendHeartBeatAsync(url, body);
    // Three attempts on one host with no port switch, so retries alone counts the failures.
    expectSchedule(0, {750ms, 1500ms}, {kHost, kHost, kHost}, [&](int attempt) {
        ASSERT_TRUE(main->runUntil([&] { return client->retries() == attempt + 1; }, 10s));
    });
    EXPECT_EQ(delegate->failures, std::vector<int64_t>{504});
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/soap/endpoint.asmx");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    // 6 bytes of "<user>", 1, 2 for the escaped pair, 4 and 7 for "</user>": 20 bytes.
    EXPECT_EQ(request.header("Content-Length"), "20");
    EXPECT_EQ(request.headerCount("torq-auth"), 0u);
}

TEST_F(VuComServerCommTest, BlankBaseOrPageSendsNothing) {
    // A blank base URL sends nothing.
    client = std::make_shared<VuComServerComm>(delegate, " ", "page.php", 443);
    client->postDataAsync();
    // An empty page sends nothing either.
    client = std::make_shared<VuComServerComm>(delegate, kBase, "", 443);
    client->postDataAsync();
    makeClient("page.php");
    client->postDataAsync();
    ASSERT_TRUE(reported());
    // Only the third client's request reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
}
