// Monitoring checks posted over HTTPS to the tests' server, which plays the
// monitoring web service: the check's answer decides the result the window
// shows, and a check without an address sends nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/MonitoringServiceAnswers.h"
#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"
#include "viewer/app/hub/MonitoringCheckPost.h"
#include "viewer/session/ServerSessionData.h"

namespace {

using namespace std::chrono_literals;
using namespace viewer;

// The HTTP client sends this host to the local test server, and the test authority issues its
// certificate for this name.
const std::string kMonitoringHost = "monitoring.example.com";
const std::string kMonitoringServiceURL = "https://monitoring.example.com/ws/checks.asmx";

// Turns a canned monitoring answer into the server's scripted form, keeping its status and body.
fixtures::ScriptedAnswer asScripted(const fixtures::MonitoringServiceAnswer& answer) {
    return fixtures::answer(int(answer.status), answer.body);
}

class MonitoringCheckPostTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a valid authority no HTTPS exchange could succeed, so setup stops there.
        ASSERT_TRUE(authority.valid());
        // Clock, main queue, HTTP client and configuration are shared process-wide; the
        // configuration names the authority's CA file for TLS.
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(
            platform::HttpClient::Options{{server.connectTo(kMonitoringHost, 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
    }
    // Releases the checks first, then uninstalls the shared pieces in reverse order and resets the
    // configuration to a default one.
    void TearDown() override {
        checks.reset();
        platform::HttpClient::install(nullptr);
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // serviceURL becomes the launch's TVScURL; std::nullopt models a launch without a service
    // address.
    void start(OptionalText serviceURL) {
        auto session = std::make_shared<ServerSessionData>();
        LaunchValues launch;
        launch.TVScURL = std::move(serviceURL);
        launch.ExternalSessionID = "S-77";
        session->publishLaunch(std::move(launch));
        checks = std::make_shared<MonitoringChecks>(session, std::make_shared<MonitoringCheckPost>());
        // Each outcome the checks report is appended to results.
        checks->setResultHandler([this](MonitoringCheckOutcome outcome) { results.push_back(outcome); });
    }
    bool resultsCount(size_t count) {
        // Runs the main queue until enough results have arrived, giving up after ten seconds.
        return main->runUntil([&] { return results.size() >= count; }, 10s);
    }

    fixtures::TestCertificateAuthority authority{{kMonitoringHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<MonitoringChecks> checks;
    std::vector<MonitoringCheckOutcome> results;
};

TEST_F(MonitoringCheckPostTest, AnAcceptedCheckIsCreated) {
    server.enqueue(asScripted(fixtures::monitoringCheckCreated()));
    start(kMonitoringServiceURL);
    checks->handleTovanProcChecks("explorer.exe");
    ASSERT_TRUE(resultsCount(1));
    EXPECT_EQ(results, std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::Created});
    // Once answered, a check is gone from quilChecksRequests.
    EXPECT_TRUE(checks->quilChecksRequests().empty());
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/ws/checks.asmx");
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    // The body names the process next to descriptorId 1024.
    EXPECT_NE(request.body.find("<name>explorer.exe</name><descriptorId>1024</descriptorId>"), std::string::npos);
}

TEST_F(MonitoringCheckPostTest, AFaultIsAFailureEvenWithA200) {
    // The fault body comes with status 200, yet the outcome is Failed.
    server.enqueue(asScripted(fixtures::monitoringCheckFault()));
    start(kMonitoringServiceURL);
    checks->handleTovanSrvChecks("Print Spooler");
    ASSERT_TRUE(resultsCount(1));
    EXPECT_EQ(results, std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::Failed});
    EXPECT_EQ(server.requests().size(), 1u) << "an answer is not retried";
}

TEST_F(MonitoringCheckPostTest, AServerErrorIsAFailure) {
    // Every request gets the error answer, so the outcome must be Failed and nothing stays
    // pending.
    server.setDefaultAnswer(asScripted(fixtures::monitoringServiceError()));
    start(kMonitoringServiceURL);
    checks->handleTovanProcChecks("explorer.exe");
    ASSERT_TRUE(resultsCount(1));
    EXPECT_EQ(results, std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::Failed});
    EXPECT_TRUE(checks->quilChecksRequests().empty());
}

TEST_F(MonitoringCheckPostTest, NoAddressSendsNothingAndSaysSo) {
    // Without an address, NotPosted is reported without any network call, so one drain of the main
    // queue is enough.
    start(std::nullopt);
    checks->handleTovanProcChecks("explorer.exe");
    main->drain();
    EXPECT_EQ(results, std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::NotPosted});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(checks->quilChecksRequests().empty());
}

TEST_F(MonitoringCheckPostTest, TwoChecksGetAResultEach) {
    server.setDefaultAnswer(asScripted(fixtures::monitoringCheckCreated()));
    start(kMonitoringServiceURL);
    checks->handleTovanProcChecks("explorer.exe");
    checks->handleTovanSrvChecks("Print Spooler");
    // Both posts are pending before any answer is handled.
    EXPECT_EQ(checks->quilChecksRequests().size(), 2u);
    ASSERT_TRUE(resultsCount(2));
    EXPECT_EQ(results, (std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::Created,
                                                             MonitoringCheckOutcome::Created}));
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(checks->quilChecksRequests().empty());
}

}  // namespace
