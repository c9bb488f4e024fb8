/*
 * Tests SessionReports against a local HTTPS server. Each test wires a fake clock, a headless main
 * queue and an HttpClient that routes three test hosts to that server. It then drives
 * CallCloseViewer, sendStartStopEvent or SendUserLoggedIn and checks three things: the requests
 * the server read, the captured log, and the calls made on the fake source. Response handlers run
 * on the main queue, so tests pump it with runUntil or drain, and advance the fake clock to
 * release delayed work such as termination or heartbeat retries. Answers are queued with enqueue
 * in arrival order, or fixed for every request with setDefaultAnswer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/hubfold/HubfoldMessages.h"
#include "noxautils/hubfold/NoxaHubfoldHeartBeat.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/hub/SessionReports.h"
#include "viewer/session/ServerSessionData.h"

using namespace std::chrono_literals;
using fixtures::ScriptedAnswer;
using fixtures::answer;
using viewer::CommunicationManager;
using viewer::SessionReports;

namespace {

// Each of these hosts has port 443 routed to the test server in SetUp, and the test authority
// issues a certificate for each of them.
const std::string kBackEndHost = "comserver.farlink.test";
const std::string kBoxHost = "box.farlink.test";
const std::string kHubfoldHost = "dm.farlink.test";
const std::string kBoxURL = "https://" + kBoxHost + "/ws/monitor";

// The coordinator's side, as the reports see it.
struct FakeReportsSource : viewer::SessionReportsSource {
    // Returns 443, the same port each host is routed on in SetUp.
    uint32_t PreferredComServerPort() override { return 443; }
    int32_t NumberOfConnections() override { return connections; }
    int32_t NumberOfConnectionDrops() override { return drops; }
    std::shared_ptr<noxa::NoxaHubfoldHeartBeat> heartBeat() override { return heartBeatClient; }
    // 87.456 is the raw figure; the close report and its log line carry it rounded to two decimals
    // as 87.46.
    double handleCalcSessionQualityIndex() override { return quality; }
    double handleCalcWeightedSessionQualityIndex() override { return weightedQuality; }
    std::optional<std::string> sessionEventSummary() override { return summary; }
    // These three overrides only record the call, so tests can tell whether a survey, a session
    // event or a termination happened and how often.
    void showSessionSurveyAndExit() override { ++surveys; }
    void addSessionEvent(uint32_t event, const std::string& text) override { events.emplace_back(event, text); }
    void terminateApplication() override { ++terminations; }

    // The defaults feed kCloseFigures: 3 becomes number_of_conn=3, 1 becomes number_of_drops=1,
    // and 80.0 becomes w_session_quali=80.00.
    int32_t connections = 3;
    int32_t drops = 1;
    double quality = 87.456;
    double weightedQuality = 80.0;
    // Empty by default, which leaves event_stats out of the close report.
    std::optional<std::string> summary;
    // Null unless a device-management test builds a heartbeat client.
    std::shared_ptr<noxa::NoxaHubfoldHeartBeat> heartBeatClient;
    int surveys = 0;
    int terminations = 0;
    // Each entry is an (event, text) pair; a reported remote user shows up as event 6144 with the
    // user name.
    std::vector<std::pair<uint32_t, std::string>> events;
};

class SessionReportsTest : public testing::Test {
protected:
    // The configuration points TLS at the test authority's CA file and makes kBackEndHost the
    // legacy comserver host, which receives the close report at /comserver/viewer_closed.php. The
    // launch values reach the report bodies: LK-1, tech and 1234 appear in kCloseFigures, and S-9
    // and "0" become the session and task ids of the SOAP messages.
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nendpoints.legacy_comserver_host = " + kBackEndHost));
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kBackEndHost, 443), server.connectTo(kBoxHost, 443),
             server.connectTo(kHubfoldHost, 443)}}));
        endpoints = std::make_unique<noxa::NoxaEndpointsManager>();
        communication = std::make_unique<CommunicationManager>(*endpoints);
        communication->setSessionType(CommunicationManager::kStandalone);
        session->updateLaunch([](viewer::LaunchValues& launch) {
            launch.LoginKey = "LK-1";
            launch.Username = "tech";
            launch.RequestID = "1234";
            launch.ExternalSessionID = "S-9";
            launch.ExternalTaskID = "0";
            launch.ExternalBoxIP = kBoxURL;
        });
        // Posted as total_duration=754 and logged as "TotalSessionDuration - 754 s".
        session->totalSessionDuration = 754;
        // Built last, after the session data and the communication manager it is given.
        reports = std::make_shared<SessionReports>(session, *communication, source);
    }

    // Runs roughly in reverse of SetUp. The reports and the heartbeat client are released before
    // the HttpClient is uninstalled, and the main queue and clock are removed only after the
    // network thread is joined.
    void TearDown() override {
        reports.reset();
        source.heartBeatClient.reset();
        platform::HttpClient::install(nullptr);  // joins the network thread
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Pumps the main queue until the fixture-wide log holds the text, returning false after 10 s.
    // It is meant for lines written by response handlers, which only run on the main queue.
    bool logged(const std::string& text) {
        return main->runUntil([&] { return log.contains(text); }, 10s);
    }

    // The only request the server read, once it has arrived.
    fixtures::ReceivedRequest onlyRequest() {
        // A timeout or extra requests fail the test through these EXPECTs.
        EXPECT_TRUE(server.waitForRequests(1));
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u);
        // Returns an empty request rather than indexing an empty vector, so later checks fail
        // instead of crashing.
        return requests.empty() ? fixtures::ReceivedRequest{} : requests[0];
    }

    LogCapture log;
    fixtures::TestCertificateAuthority authority{{kBackEndHost, kBoxHost, kHubfoldHost}};
    fixtures::HttpsTestServer server{authority};
    // The main queue is driven by this fake clock, so delayed tasks run only when a test advances
    // it.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<noxa::NoxaEndpointsManager> endpoints;
    std::unique_ptr<CommunicationManager> communication;
    // Shared with the reports, so later updateLaunch calls change what the next report sends.
    std::shared_ptr<viewer::ServerSessionData> session = std::make_shared<viewer::ServerSessionData>();
    FakeReportsSource source;
    std::shared_ptr<SessionReports> reports;
};

}  // namespace

namespace {

// The expected form fields of every close report, in this fixed order. A summary, when given, is
// appended as event_stats, and lang=en always comes last.
const std::string kCloseFigures =
    "loginkey=LK-1&username=tech&idrequest=1234&number_of_conn=3&number_of_drops=1&total_duration=754"
    "&session_quali=87.46&w_session_quali=80.00";

struct SummaryCase {
    const char* name;
    std::optional<std::string> summary;
    std::string body;
};

// Lets gtest print the case name instead of the struct's raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class CloseReportSummary : public SessionReportsTest, public testing::WithParamInterface<SummaryCase> {};

}  // namespace

// A blank summary is treated like an absent one and leaves event_stats out. A given summary is
// percent-encoded, with '{' as %7B and '"' as %22, while ':' stays as it is.
TEST_P(CloseReportSummary, PostsTheSessionFiguresInOrder) {
    const SummaryCase& c = GetParam();
    LogCapture caught;
    source.summary = c.summary;
    server.enqueue(answer(200, "<result>TRUE</result>"));
    reports->CallCloseViewer();
    // A successful close is followed by the survey, so waiting for it also waits for the response
    // handler.
    ASSERT_TRUE(main->runUntil([&] { return source.surveys > 0; }, 10s));

    const auto request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/comserver/viewer_closed.php");
    EXPECT_EQ(request.body, c.body);
    EXPECT_TRUE(caught.contains("RequestNumber - 1234"));
    EXPECT_TRUE(caught.contains("SessionQualityIndex - 87.46 | WeightedSessionQualityIndex - 80.00 | "
                                "NumberOfDrops - 1 | NumberOfConnections - 3 | TotalSessionDuration - 754 s"));
    // The summary is logged exactly when it reaches the body.
    EXPECT_EQ(caught.contains("SessionEventSummary - {\"1\":2}"), c.body.find("event_stats") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    EventSummaries, CloseReportSummary,
    testing::Values(SummaryCase{"None", std::nullopt, kCloseFigures + "&lang=en"},
                    SummaryCase{"Blank", " \t", kCloseFigures + "&lang=en"},
                    SummaryCase{"Given", "{\"1\":2}", kCloseFigures + "&event_stats=%7B%221%22:2%7D&lang=en"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct MissingIdCase {
    const char* name;
    std::optional<std::string> id;
};

void PrintTo(const MissingIdCase& c, std::ostream* os) { *os << c.name; }

class CloseReportWithoutRequestId : public SessionReportsTest, public testing::WithParamInterface<MissingIdCase> {};

}  // namespace

// A request id of "0", empty, all spaces or absent skips the network. The survey is shown
// synchronously, so it is checked before any queue pumping.
TEST_P(CloseReportWithoutRequestId, GoesStraightToTheSurvey) {
    LogCapture caught;
    session->updateLaunch([](viewer::LaunchValues& launch) { launch.RequestID = GetParam().id; });
    reports->CallCloseViewer();
    EXPECT_EQ(source.surveys, 1) << "at once";
    EXPECT_TRUE(caught.contains("RequestID is empty or 0, closing"));
    // Runs anything the first call queued, so it cannot leak into the second half.
    main->drain();

    // The first request the server ever reads is the one with an ID.
    session->updateLaunch([](viewer::LaunchValues& launch) { launch.RequestID = "77"; });
    server.enqueue(answer(200, "<result>1</result>"));
    reports->CallCloseViewer();
    EXPECT_NE(onlyRequest().body.find("idrequest=77&"), std::string::npos);
    // A success answer of 1 leads to the survey, not to termination.
    EXPECT_EQ(source.terminations, 0);
}

INSTANTIATE_TEST_SUITE_P(BlankIds, CloseReportWithoutRequestId,
                         testing::Values(MissingIdCase{"Zero", "0"}, MissingIdCase{"Empty", ""},
                                         MissingIdCase{"Spaces", "  "}, MissingIdCase{"Absent", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct CloseAnswerCase {
    const char* name;
    const char* body;
    const char* outcome;
};

void PrintTo(const CloseAnswerCase& c, std::ostream* os) { *os << c.name; }

class CloseAnswer : public SessionReportsTest, public testing::WithParamInterface<CloseAnswerCase> {};

}  // namespace

// Every 200 answer leads to the survey and never to termination; only the logged outcome differs.
TEST_P(CloseAnswer, IsLoggedThenTheSurveyFollows) {
    LogCapture caught;
    server.enqueue(answer(200, GetParam().body));
    reports->CallCloseViewer();
    ASSERT_TRUE(main->runUntil([&] { return source.surveys > 0; }, 10s));
    EXPECT_TRUE(caught.contains(std::string("Viewer close call: ") + GetParam().outcome));
    EXPECT_EQ(source.terminations, 0);
}

// The result is read case-insensitively, even when nested in other elements. TRUE, true and 1
// count as success, while false, yes or a missing result element count as failure.
INSTANTIATE_TEST_SUITE_P(Answers, CloseAnswer,
                         testing::Values(CloseAnswerCase{"True", "<result>TRUE</result>", "success"},
                                         CloseAnswerCase{"NestedCapitalised", "<xml><Result>true</Result></xml>",
                                                         "success"},
                                         CloseAnswerCase{"One", "<result>1</result>", "success"},
                                         CloseAnswerCase{"False", "<result>false</result>", "failed"},
                                         CloseAnswerCase{"Yes", "<result>yes</result>", "failed"},
                                         CloseAnswerCase{"NoResult", "no result at all", "failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 500 answer skips the survey and terminates after exactly one second: nothing happens at 999
// ms, and one termination follows at 1000 ms.
TEST_F(SessionReportsTest, FailedCloseReportTerminatesOneSecondLaterWithoutTheSurvey) {
    server.enqueue(answer(500, "broken"));
    reports->CallCloseViewer();
    ASSERT_TRUE(logged("Error calling viewer close: 500"));
    clock->advance(999ms);
    main->drain();
    EXPECT_EQ(source.terminations, 0);
    clock->advance(1ms);
    main->drain();
    EXPECT_EQ(source.terminations, 1);
    EXPECT_EQ(source.surveys, 0);
}

TEST_F(SessionReportsTest, DeviceManagementStartAndStopGoThroughTheHeartbeat) {
    // A fixed +01 zone makes the timestamp in the message carry a +01:00 offset.
    ScopedTimeZone zone("<+01>-1");
    communication->setSessionType(CommunicationManager::kDeviceManagement);
    source.heartBeatClient = noxa::NoxaHubfoldHeartBeat::initWithURL("https://" + kHubfoldHost + "/dm/service",
                                                                      noxa::NoxaHubfoldHeartBeat::kTrusted);

    server.enqueue(answer(200, "<ok/>"));
    reports->sendStartStopEvent(true);
    EXPECT_TRUE(log.contains("Sending Start/Stop event: true"));
    ASSERT_TRUE(logged("Sending start/stop was success: <ok/>"));
    const auto request = onlyRequest();
    EXPECT_EQ(request.target, "/dm/service");
    EXPECT_EQ(request.body, noxa::startEndTimeMessage("S-9", "0", true, clock->wallNow()));
    // The fake clock's wall time rendered in that zone.
    EXPECT_NE(request.body.find("<ii2:startOrEndTime>2026-01-01T01:00:00+01:00<"), std::string::npos);

    // Every attempt of the stop report fails; the heartbeat retries twice.
    server.setDefaultAnswer(answer(500, "down"));
    reports->sendStartStopEvent(false);
    EXPECT_TRUE(log.contains("Sending Start/Stop event: false"));
    const auto retries = [&] {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Retrying secondary request") != std::string::npos;
        });
    };
    // Waits for each retry log line, then advances the clock by that retry's wait (750 ms, then
    // 1500 ms) to release the next attempt.
    for (const auto& [retry, wait] : {std::pair{1, 750ms}, std::pair{2, 1500ms}}) {
        // Copies the structured binding into the lambda, because C++17 does not allow capturing a
        // binding directly.
        ASSERT_TRUE(main->runUntil([&, retry = retry] { return retries() == retry; }, 10s));
        clock->advance(wait);
        main->drain();
    }
    ASSERT_TRUE(logged("Can't send start/stop event: Response code: 500, response: down"));
    EXPECT_EQ(server.requests().size(), 4u);
    // A failed stop report through the heartbeat neither terminates nor shows the survey.
    EXPECT_EQ(source.terminations + source.surveys, 0);
}

// In the monitoring flavour, the start/stop message goes straight to the box URL from the launch
// values, as SOAP XML.
TEST_F(SessionReportsTest, MonitoringStartAndStopGoToTheBoxThroughTheBackEndClient) {
    communication->setSessionType(CommunicationManager::kMonitoring);
    server.enqueue(answer(200, "pong"));
    reports->sendStartStopEvent(true);
    EXPECT_TRUE(log.contains("Sending Start/Stop event: true"));
    ASSERT_TRUE(logged("Ping box successfully - pong"));
    const auto request = onlyRequest();
    EXPECT_EQ(request.target, "/ws/monitor");
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    // The same message the heartbeat sends in the device-management flavour.
    EXPECT_EQ(request.body, noxa::startEndTimeMessage("S-9", "0", true, clock->wallNow()));

    // A refused stop report is only logged.
    server.enqueue(answer(500, "no"));
    reports->sendStartStopEvent(false);
    ASSERT_TRUE(logged("Failed to ping box: 500"));
    EXPECT_NE(server.requests().at(1).body.find("<ii2:isStart>false</ii2:isStart>"), std::string::npos);
    // Advancing by the whole termination delay shows that a refused stop report schedules no
    // termination.
    clock->advance(SessionReports::kTerminateDelay);
    main->drain();
    EXPECT_EQ(source.terminations + source.surveys, 0);
}

TEST_F(SessionReportsTest, OtherFlavoursSendNoStartStopOrUserReports) {
    // The device-management flavour reports only its start and stop.
    source.heartBeatClient = noxa::NoxaHubfoldHeartBeat::initWithURL("https://" + kHubfoldHost + "/dm/service",
                                                                      noxa::NoxaHubfoldHeartBeat::kTrusted);
    // None of these flavours logs, sends or records anything, even with a heartbeat client
    // present. The queue is drained after each flavour so that any queued work would show up.
    for (const int64_t flavour : {CommunicationManager::kUndecided, CommunicationManager::kStandalone,
                                  CommunicationManager::kEndUser, CommunicationManager::kSecondBrand}) {
        SCOPED_TRACE(flavour);
        communication->setSessionType(flavour);
        reports->sendStartStopEvent(true);
        reports->SendUserLoggedIn("alice");
        main->drain();
    }
    communication->setSessionType(CommunicationManager::kDeviceManagement);
    // The device-management flavour sends no user report either.
    reports->SendUserLoggedIn("alice");
    EXPECT_FALSE(log.contains("Sending Start/Stop event"));
    EXPECT_FALSE(log.contains("User logged in"));
    EXPECT_TRUE(source.events.empty());

    // The first request the server reads is the heartbeat's, sent now.
    server.enqueue(answer(200, "<ok/>"));
    reports->sendStartStopEvent(false);
    ASSERT_TRUE(logged("Sending start/stop was success: <ok/>"));
    EXPECT_NE(onlyRequest().body.find("<ii2:isStart>false</ii2:isStart>"), std::string::npos);
}

// A blank name is rejected at once and records no event. The first valid name is recorded and sent
// even when the server refuses it, and any later name is ignored.
TEST_F(SessionReportsTest, RemoteUserIsReportedOnceAndABlankNameLeavesItUnsent) {
    communication->setSessionType(CommunicationManager::kMonitoring);
    reports->SendUserLoggedIn(" \t");
    EXPECT_TRUE(log.contains("Failed, invalid name..."));
    EXPECT_TRUE(source.events.empty());

    server.enqueue(answer(500, "no"));
    reports->SendUserLoggedIn("alice");
    EXPECT_TRUE(log.contains("User logged in - alice"));
    ASSERT_TRUE(logged("Failed to send userloggedin with ResponseCode: 500"));
    EXPECT_EQ(onlyRequest().body, noxa::remoteUserNameMessage("S-9", "alice"));
    const std::vector<std::pair<uint32_t, std::string>> once = {{6144u, "alice"}};
    EXPECT_EQ(source.events, once);

    reports->SendUserLoggedIn("bob");
    // Drained so that any queued report for bob would have run before the checks.
    main->drain();
    EXPECT_FALSE(log.contains("User logged in - bob"));
    EXPECT_EQ(source.events, once);
    EXPECT_EQ(source.terminations + source.surveys, 0);
}

TEST_F(SessionReportsTest, RemoteUserNameFromAnotherThreadIsReportedOnTheMainQueue) {
    // The thread is joined before the check, so the empty event list shows that the report waits
    // for the main queue.
    communication->setSessionType(CommunicationManager::kMonitoring);
    server.enqueue(answer(200, "ok"));
    std::thread([&] { reports->SendUserLoggedIn("carol"); }).join();
    EXPECT_TRUE(source.events.empty()) << "not before the main queue runs it";
    // Waiting for the response also runs the queued task that records the event.
    ASSERT_TRUE(logged("Received response for userloggedin: ok"));
    const std::vector<std::pair<uint32_t, std::string>> expected = {{6144u, "carol"}};
    EXPECT_EQ(source.events, expected);
}

// Session ids come from the launch and user names from the agent: neither
// may add elements to the SOAP bodies.
TEST_F(SessionReportsTest, OutsideValuesAreEscapedInTheSoapBodies) {
    // The default answer covers both SOAP requests, which go to the box.
    communication->setSessionType(CommunicationManager::kMonitoring);
    session->updateLaunch([](viewer::LaunchValues& launch) { launch.ExternalSessionID = "S<1>"; });
    server.setDefaultAnswer(answer(200, "ok"));
    reports->sendStartStopEvent(true);
    ASSERT_TRUE(logged("Ping box successfully - ok"));
    reports->SendUserLoggedIn("eve</ii2:remoteUserName><x>");
    ASSERT_TRUE(logged("Received response for userloggedin: ok"));

    ASSERT_TRUE(server.waitForRequests(2));
    const auto requests = server.requests();
    // Angle brackets in the session id are escaped as &lt; and &gt; in both bodies.
    EXPECT_NE(requests[0].body.find("<ii2:noxaSessionID>S&lt;1&gt;</ii2:noxaSessionID>"), std::string::npos);
    EXPECT_NE(requests[1].body.find("<ii2:noxaSessionID>S&lt;1&gt;</ii2:noxaSessionID><ii2:remoteUserName>"
                                    "eve&lt;/ii2:remoteUserName&gt;&lt;x&gt;</ii2:remoteUserName>"),
              std::string::npos);
    // No body contains the raw injected element.
    for (const auto& request : requests) EXPECT_EQ(request.body.find("<x>"), std::string::npos);
}
