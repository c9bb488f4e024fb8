/*
 * Tests the SOAP message builders and NoxaHubfoldHeartBeat, which posts a message over HTTPS and
 * reports back on the main queue. The fixture installs a fake clock, a headless main queue and an
 * HTTP client routed to a local test server. It also sets which certificate authority the
 * configuration trusts. The tests check the remembered TLS trust state and its change notices, the
 * two retries of a failed post, which the fake clock times, and that a plain http URL gets nothing
 * posted.
 */
#include <gtest/gtest.h>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/hubfold/HubfoldMessages.h"
#include "noxautils/hubfold/NoxaHubfoldHeartBeat.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"

using namespace std::chrono_literals;
using noxa::NoxaHubfoldHeartBeat;

namespace {

// Requests never look this name up: SetUp routes kHost:443 to the test server.
constexpr const char* kHost = "dm.farlink.test";
const std::string kUrl = std::string("https://") + kHost + "/remotecontrol/service";

// Builds a UTC instant from calendar fields; for example utc(2024, 3, 5, 13, 7, 9) is 13:07:09
// UTC, shown as 14:07:09 at +01:00.
std::chrono::system_clock::time_point utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    return std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours{h} + std::chrono::minutes{min} +
           std::chrono::seconds{s};
}

// Counts the log lines that announce a retry, so a test can wait for the n-th failure before
// moving the clock.
int retriesLogged(const LogCapture& log) {
    const auto lines = log.lines();
    return int(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Heartbeat error: Response code: 500, response: busy. Retrying secondary request.") !=
               std::string::npos;
    }));
}

}  // namespace

TEST(HubfoldMessages, StartEndAndUserNameMessagesAreOneLineOfEscapedSoap) {
    // In a POSIX TZ string the sign is inverted: "<+01>-1" is one hour east of UTC, printed as
    // +01:00.
    ScopedTimeZone zone("<+01>-1");
    // The session ID "S<1>&" must come out as "S&lt;1&gt;&amp;" inside its element.
    EXPECT_EQ(noxa::startEndTimeMessage("S<1>&", "0", true, utc(2024, 3, 5, 13, 7, 9)),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope "
              "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:ii2=\"http://dm.example.com/remotecontrol\"><soapenv:Header /><soapenv:Body>"
              "<ii2:remoteControlNoxaStartEndTimeSubmit><ii2:noxaSessionID>S&lt;1&gt;&amp;</ii2:noxaSessionID>"
              "<ii2:remoteControlTaskId>0</ii2:remoteControlTaskId><ii2:isStart>true</ii2:isStart>"
              "<ii2:startOrEndTime>2024-03-05T14:07:09+01:00</ii2:startOrEndTime>"
              "</ii2:remoteControlNoxaStartEndTimeSubmit></soapenv:Body></soapenv:Envelope>");
    // The apostrophe becomes &#x27; and the closing tag in the name stays escaped text, so it
    // cannot end the element early.
    EXPECT_EQ(noxa::remoteUserNameMessage("42", "o'neil</ii2:remoteUserName>"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope "
              "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:ii2=\"http://dm.example.com/remotecontrol\"><soapenv:Header /><soapenv:Body>"
              "<ii2:recordRemoteUserName><ii2:noxaSessionID>42</ii2:noxaSessionID>"
              "<ii2:remoteUserName>o&#x27;neil&lt;/ii2:remoteUserName&gt;</ii2:remoteUserName>"
              "</ii2:recordRemoteUserName></soapenv:Body></soapenv:Envelope>");
}

TEST(HubfoldMessages, TimesAreLocalWithTheirOffset) {
    struct Case {
        const char* zone;
        std::chrono::system_clock::time_point time;
        const char* text;
    };
    // Worked cases: 03:29:59 UTC minus 3:30 is 23:59:59 on the previous day, and 18:15 UTC plus
    // 5:45 is midnight of the next day.
    for (const Case& c : {
             Case{"<+01>-1", utc(2024, 3, 5, 13, 7, 9), "2024-03-05T14:07:09+01:00"},
             Case{"UTC0", utc(2024, 3, 5, 0, 0, 0), "2024-03-05T00:00:00+00:00"},
             // The year that is ending, and a negative offset with minutes.
             Case{"<-0330>3:30", utc(2025, 1, 1, 3, 29, 59), "2024-12-31T23:59:59-03:30"},
             Case{"<+0545>-5:45", utc(2024, 6, 1, 18, 15, 0), "2024-06-02T00:00:00+05:45"},
         }) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(noxa::startOrEndTimeText(c.time), c.text) << c.zone;
    }
}

class NoxaHubfoldHeartBeatTest : public testing::Test {
protected:
    void SetUp() override {
        // Stops the test if either generated authority is unusable.
        ASSERT_TRUE(authority.valid() && stranger.valid());
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(
            std::make_shared<platform::HttpClient>(platform::HttpClient::Options{{server.connectTo(kHost, 443)}}));
        trustServer(true);
    }
    void TearDown() override {
        // The heartbeat is released first, then the client, queue and clock are uninstalled. The
        // shared configuration is reset so the trust setting does not carry into the next test.
        heartBeat.reset();
        platform::HttpClient::install(nullptr);
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // The server's certificate is signed by `authority`; trusting another
    // authority makes it untrusted.
    void trustServer(bool trusted) {
        const auto& ca = trusted ? authority.caFile() : stranger.caFile();
        // Only the CA file changes between trusted and untrusted; the server always presents the
        // certificate signed by authority.
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + ca.string()));
    }

    // Builds a heartbeat with the remembered trust status given as status. Each reported change is
    // recorded in notices and must arrive on the main queue.
    void create(int64_t status, bool bypass = false) {
        heartBeat = NoxaHubfoldHeartBeat::initWithURL(kUrl, status);
        heartBeat->setTlsBypass(bypass);
        heartBeat->setOnStatusChanged([this](int64_t status) {
            EXPECT_TRUE(main->isCurrent());
            notices.push_back(status);
        });
    }

    void send(const std::string& message = "<report/>") {
        // The completion must run on the main queue; it counts calls and keeps the last answer and
        // error.
        heartBeat->doHeartBeatWithString(message, [this](const auto& answer, const auto& error) {
            EXPECT_TRUE(main->isCurrent());
            ++completions;
            this->answer = answer;
            this->error = error;
        });
    }

    // Runs the main queue until the first completion, giving up after 10 s.
    bool completed() { return main->runUntil([&] { return completions > 0; }, 10s); }

    fixtures::TestCertificateAuthority authority{{kHost}};
    fixtures::TestCertificateAuthority stranger{{kHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<NoxaHubfoldHeartBeat> heartBeat;
    std::vector<int64_t> notices;
    int completions = 0;
    std::optional<std::string> answer;
    std::optional<std::string> error;
};

namespace {

// initial is the remembered status before the check and expected the status after it. notices
// lists the changes reported, and refusal is null when the post is expected to go through.
struct TrustCase {
    const char* name;
    int64_t initial;
    bool bypass;
    bool trusted;
    int64_t expected;
    std::vector<int64_t> notices;
    const char* refusal;  // the log line of a dropped message
};

// Makes gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class TrustState : public NoxaHubfoldHeartBeatTest, public testing::WithParamInterface<TrustCase> {};

const char* const kNeverOff = "Certificate verification is never switched off, the message is dropped.";
const char* const kFailed = "Can't do heatbeat call. TLS validation failed.";

}  // namespace

// The remembered trust state against a server whose certificate is or is
// not trusted. Verification is never switched off: an untrusted server gets
// no message, whatever the state or the bypass say.
TEST_P(TrustState, DecidesAndRecordsEachCheck) {
    const TrustCase& c = GetParam();
    server.setDefaultAnswer({200, {}, "<ok/>"});
    LogCapture log;
    trustServer(c.trusted);
    create(c.initial, c.bypass);
    send();
    if (c.refusal) {
        // Waits for the refusal log line, then drains the queue so that a late completion would
        // still be counted.
        ASSERT_TRUE(main->runUntil([&] { return log.contains(c.refusal); }, 10s));
        main->drain();
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(server.requests().empty()) << "nothing reached the server";
    } else {
        ASSERT_TRUE(completed());
        EXPECT_EQ(answer, "<ok/>");
        EXPECT_EQ(error, std::nullopt);
        ASSERT_EQ(server.requests().size(), 1u);
        const auto request = server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/remotecontrol/service");
        EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
        EXPECT_EQ(request.body, "<report/>");
    }
    EXPECT_EQ(heartBeat->tlsStatus(), c.expected);
    EXPECT_EQ(notices, c.notices);
}

// Per the table: a trusted server always ends at status 1, a failed first check gives 3, and a
// once-trusted server that fails gives 2. Notices come only on a change, so 3 to 3 reports
// nothing. Unknown state 7 moves to 1 with no notice.
INSTANTIATE_TEST_SUITE_P(
    Checks, TrustState,
    testing::Values(TrustCase{"FirstCheckTrusted", 0, false, true, 1, {1}, nullptr},
                    TrustCase{"FirstCheckSelfSigned", 0, false, false, 3, {3}, kNeverOff},
                    TrustCase{"NeverTrustedStaysSo", 3, false, false, 3, {}, kNeverOff},
                    TrustCase{"NeverTrustedNowTrusted", 3, false, true, 1, {1}, nullptr},
                    TrustCase{"TrustedOnceNotNow", 1, false, false, 2, {2}, kFailed},
                    TrustCase{"NoLongerTrustedWithBypass", 2, true, false, 2, {}, kNeverOff},
                    TrustCase{"NoLongerTrustedTrustedAgain", 2, false, true, 1, {1}, nullptr},
                    TrustCase{"UnknownStateTakenAsTrusted", 7, false, true, 1, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class FailedPosts : public NoxaHubfoldHeartBeatTest, public testing::WithParamInterface<bool> {};

}  // namespace

// A failed post is repeated 0.75 s and 1.5 s later; the third failure
// completes the message with the last error.
TEST_P(FailedPosts, AreRetriedTwice) {
    const bool recovers = GetParam();
    LogCapture log;
    server.enqueue({500, {}, "busy"});
    server.enqueue({500, {}, "busy"});
    // The third answer decides between recovery and final failure.
    server.enqueue(recovers ? fixtures::ScriptedAnswer{200, {}, "<ok/>"} : fixtures::ScriptedAnswer{500, {}, "busy"});
    create(1);
    send();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The failure arrives and arms the retry; then the wait runs out.
        ASSERT_TRUE(main->runUntil([&] { return retriesLogged(log) == attempt; }, 10s));
        // For attempt 1 the clock stops 1 ms short of kRetryStep; for attempt 2 it moves a further
        // 2 * kRetryStep - 1 ms, one request per attempt so far. The extra 1 ms then reaches the
        // retry time.
        clock->advance(attempt * NoxaHubfoldHeartBeat::kRetryStep - 1ms);
        main->drain();
        EXPECT_EQ(server.requests().size(), size_t(attempt)) << "retried early";
        clock->advance(1ms);
    }
    ASSERT_TRUE(completed());
    EXPECT_EQ(server.requests().size(), 3u);
    if (recovers) {
        EXPECT_EQ(answer, "<ok/>");
    } else {
        EXPECT_EQ(answer, std::nullopt);
        // After the third failure the error carries the last response's code and body.
        EXPECT_EQ(error, "Response code: 500, response: busy");
    }
}

INSTANTIATE_TEST_SUITE_P(ThirdAttempt, FailedPosts, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Answers200" : "Answers500Throughout"); });

TEST_F(NoxaHubfoldHeartBeatTest, MessagesAreNeverPostedInTheClear) {
    LogCapture log;
    // Built directly rather than through create, since no status callback is needed.
    heartBeat = NoxaHubfoldHeartBeat::initWithURL(std::string("http://") + kHost + "/remotecontrol/service", 1);
    send();
    // Nothing completes and nothing reaches the server; the log line is the only sign.
    ASSERT_TRUE(main->runUntil([&] { return log.contains("Heartbeat URL is not https, nothing is posted"); }, 10s));
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(server.requests().empty());
}
