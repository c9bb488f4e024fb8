/*
 * Tests the HTTP client against a local HTTPS test server that uses a test certificate authority.
 * The fixture installs a headless main queue driven by a fake clock and builds a client whose
 * connections for the test host go to that server. start() wires handlers that record statuses,
 * body, redirects and result into a shared Outcome, noting any callback that ran off the main
 * queue. Tests run the queue until a result arrives, or advance the clock to trigger time-outs,
 * and the client is destroyed before the queue is uninstalled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fixtures/https/HttpsTestServer.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"

using namespace std::chrono_literals;
using fixtures::HttpsTestServer;
using fixtures::ScriptedAnswer;
using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;

namespace {

constexpr const char* kHost = "backend.example.com";

// Everything one transfer reported.
struct Outcome {
    std::vector<long> statuses;
    std::string body;
    std::vector<std::string> redirects;
    std::optional<HttpResult> result;
    // Latches to true if any response, data or completion callback ran off the main queue; the
    // redirect handler is not checked.
    bool offMainThread = false;
};

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        platform::MainQueue::install(main);
    }
    void TearDown() override {
        client.reset();  // joins the network thread before the queue goes
        platform::MainQueue::install(nullptr);
    }

    HttpRequest request(const std::string& path = "/comserver/page.php") {
        HttpRequest r;
        r.url = std::string("https://") + kHost + path;
        // Trusts the test authority for this request.
        r.caFile = authority.caFile().string();
        r.timeout = 30s;
        return r;
    }

    // Returns the Outcome that the handlers fill, while the transfer is kept in the fixture's
    // transfer field so a test can cancel it. The redirect handler is set only when a decision
    // function is given.
    std::shared_ptr<Outcome> start(HttpRequest r, std::function<bool(const std::string&)> redirect = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        // The handlers capture outcome by shared pointer, so the record outlives start() and stays
        // valid whenever they run.
        auto onMain = [this, outcome] { outcome->offMainThread |= !main->isCurrent(); };
        platform::HttpTransferHandlers handlers;
        handlers.onResponse = [outcome, onMain](const platform::HttpResponseHead& head) {
            onMain();
            outcome->statuses.push_back(head.status);
        };
        handlers.onData = [outcome, onMain](std::span<const uint8_t> data) {
            onMain();
            outcome->body.append(data.begin(), data.end());
        };
        if (redirect) {
            // Records each proposed location, then lets the test's function decide whether to
            // follow it.
            handlers.onRedirect = [outcome, redirect](const std::string& location) {
                outcome->redirects.push_back(location);
                return redirect(location);
            };
        }
        handlers.onComplete = [outcome, onMain](const HttpResult& result) {
            onMain();
            outcome->result = result;
        };
        transfer = client->start(std::move(r), std::move(handlers));
        return outcome;
    }

    bool finished(const std::shared_ptr<Outcome>& outcome) {
        // Runs queued main-queue work until the result is set, and returns false if the 10 s limit
        // passes first.
        return main->runUntil([&] { return outcome->result.has_value(); }, 10s);
    }

    // Certificates cover the test host and one other name, so a host outside these two has no
    // matching certificate.
    fixtures::TestCertificateAuthority authority{{kHost, "wrong.example.net"}};
    HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<HttpClient> client =
        std::make_unique<HttpClient>(HttpClient::Options{{server.connectTo(kHost, 443)}});
    std::shared_ptr<platform::HttpTransfer> transfer;
};

}  // namespace

TEST_F(HttpClientTest, PostsTheRequestAndDeliversTheAnswerOnTheMainQueue) {
    server.enqueue({200, {{"X-Answer", "1"}}, "hello answer", 0ms, false, false});
    HttpRequest r = request("/comserver/page.php?x=1");
    r.method = "POST";
    r.headers = {{"torq-auth", "1"}, {"User-Agent", "Torq-Client"}};
    r.body = {'a', '=', '1'};
    auto outcome = start(std::move(r));
    ASSERT_TRUE(finished(outcome));

    EXPECT_FALSE(outcome->offMainThread);
    EXPECT_EQ(outcome->result->error, 0);
    EXPECT_EQ(outcome->result->status, 200);
    EXPECT_EQ(outcome->statuses, std::vector<long>{200});
    EXPECT_EQ(outcome->body, "hello answer");

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/comserver/page.php?x=1");
    EXPECT_EQ(received[0].body, "a=1");
    EXPECT_EQ(received[0].header("Host"), kHost);
    EXPECT_EQ(received[0].header("torq-auth"), "1");
    EXPECT_EQ(received[0].header("User-Agent"), "Torq-Client");
    // The request set no Content-Type. The test expects the form-urlencoded type to be added and
    // no Expect header to be sent.
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].headerCount("Expect"), 0u);
}

TEST_F(HttpClientTest, CertificateAndHostNameAreAlwaysChecked) {
    // The system's store does not know the test authority.
    HttpRequest untrusted = request();
    untrusted.caFile.clear();
    auto first = start(std::move(untrusted));
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first->result->error, static_cast<int64_t>(HttpError::ServerCertificateUntrusted));

    // A certificate for other names does not do for this one.
    client = std::make_unique<HttpClient>(HttpClient::Options{{server.connectTo("unlisted.example.org", 443)}});
    HttpRequest otherName = request();
    otherName.url = "https://unlisted.example.org/";
    auto second = start(std::move(otherName));
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->result->error, static_cast<int64_t>(HttpError::ServerCertificateUntrusted));
    // Both handshakes fail, so the server never records a request.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, TimeOutRunsOnTheMainQueuesClock) {
    server.enqueue({200, {}, {}, 0ms, true, false});
    HttpRequest r = request();
    r.timeout = 5s;
    auto outcome = start(std::move(r));
    ASSERT_TRUE(server.waitForRequests(1));
    // The time-out is measured on the fake clock: 4900 ms leaves the transfer pending, and the
    // next 100 ms reaches the 5 s limit.
    clock->advance(4900ms);
    main->drain();
    EXPECT_FALSE(outcome->result);
    clock->advance(100ms);
    main->drain();
    ASSERT_TRUE(outcome->result);
    EXPECT_EQ(outcome->result->error, static_cast<int64_t>(HttpError::TimedOut));
}

TEST_F(HttpClientTest, EndingOneTransferLeavesTheNextAlone) {
    server.enqueue({200, {}, {}, 0ms, true, false});
    HttpRequest r = request();
    r.timeout = 5s;
    auto first = start(r);
    ASSERT_TRUE(server.waitForRequests(1));
    // The time-out and the next start reach the network thread together.
    clock->advance(5s);
    main->drain();
    ASSERT_TRUE(first->result);
    // Reuses the same request, and the second transfer must succeed even though the first one's
    // time-out was just handled.
    auto second = start(r);
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->result->status, 200);
}

TEST_F(HttpClientTest, ConnectionDroppedWithoutAnswerIsAFailure) {
    server.enqueue({200, {}, {}, 0ms, false, true});
    auto outcome = start(request());
    ASSERT_TRUE(finished(outcome));
    EXPECT_EQ(outcome->result->error, static_cast<int64_t>(HttpError::NetworkConnectionLost));
}

TEST_F(HttpClientTest, RedirectIsFollowedOnlyWhenTheOwnerAgrees) {
    // Followed: the same method, body and headers go to the new place.
    server.enqueue(fixtures::redirectTo("/comserver/moved.php"));
    HttpRequest post = request();
    post.method = "POST";
    post.body = {'k', '=', 'v'};
    post.headers = {{"torq-auth", "1"}};
    auto followed = start(post, [](const std::string&) { return true; });
    ASSERT_TRUE(finished(followed));
    // The relative location reaches the redirect handler already resolved against the request URL.
    EXPECT_EQ(followed->redirects, std::vector<std::string>{std::string("https://") + kHost + "/comserver/moved.php"});
    EXPECT_EQ(followed->result->status, 200);
    EXPECT_EQ(followed->result->url, std::string("https://") + kHost + "/comserver/moved.php");
    auto received = server.requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].target, "/comserver/moved.php");
    EXPECT_EQ(received[1].body, "k=v");
    EXPECT_EQ(received[1].header("torq-auth"), "1");

    // Declined: the transfer ends with the 3xx answer itself.
    server.enqueue(fixtures::redirectTo("https://other.example.com/x"));
    // Declining leaves the 302 as the final result with its own body, and only one request reaches
    // the server.
    auto declined = start(post, [](const std::string&) { return false; });
    ASSERT_TRUE(finished(declined));
    EXPECT_EQ(declined->result->error, 0);
    EXPECT_EQ(declined->result->status, 302);
    EXPECT_EQ(declined->statuses, std::vector<long>{302});
    EXPECT_EQ(declined->body, "moved");
    // Two requests come from the followed case, plus one here.
    EXPECT_EQ(server.requests().size(), 3u);

    // A loop ends.
    server.setDefaultAnswer(fixtures::redirectTo("/comserver/page.php"));
    auto loop = start(post, [](const std::string&) { return true; });
    ASSERT_TRUE(finished(loop));
    EXPECT_EQ(loop->result->error, static_cast<int64_t>(HttpError::TooManyRedirects));
}

TEST_F(HttpClientTest, CancelledTransferReportsNothing) {
    server.enqueue({200, {}, "late", 300ms, false, false});
    auto outcome = start(request());
    ASSERT_TRUE(server.waitForRequests(1));
    // Cancels after the server has the request but before its 300 ms delayed answer.
    transfer->cancel();
    // The transfer counts as finished as soon as cancel returns.
    EXPECT_TRUE(transfer->finished());
    // Long enough for the delayed answer to have come back.
    EXPECT_FALSE(main->runUntil([&] { return outcome->result || !outcome->statuses.empty(); }, 1s));
}

TEST(UrlOrigin, SchemeAndHostLowerCased) {
    // The host comes back lower-cased and without port, path or query.
    EXPECT_EQ(platform::urlOrigin("HTTPS://Backend.Example.COM:3377/comserver/x?y=1")->host, "backend.example.com");
    EXPECT_EQ(platform::urlOrigin("HTTPS://Backend.Example.COM:3377/")->scheme, "https");
    EXPECT_EQ(platform::urlOrigin("http://127.0.0.1/")->host, "127.0.0.1");
    // A relative path or an empty string has no origin.
    EXPECT_FALSE(platform::urlOrigin("/relative/path"));
    EXPECT_FALSE(platform::urlOrigin(""));

    // A different port still counts as the same host while the scheme stays https, and letter case
    // is ignored.
    EXPECT_TRUE(platform::redirectStaysOnHostOverTls("https://a.example.com/x", "HTTPS://A.example.com:8443/y"));
    EXPECT_FALSE(platform::redirectStaysOnHostOverTls("https://a.example.com/x", "http://a.example.com/y"));
    EXPECT_FALSE(platform::redirectStaysOnHostOverTls("https://a.example.com/x", "https://b.example.com/y"));
    EXPECT_FALSE(platform::redirectStaysOnHostOverTls("https://a.example.com/x", "/relative"));
}
