// Monitoring checks without the network: the SOAP body a check submits,
// where it goes, which checks are made and kept, and what counts as the
// service taking a check.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/MonitoringServiceAnswers.h"
#include "noxautils/config/Configuration.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/sysinfo/MonitoringChecks.h"

namespace {

using namespace viewer;

// Keeps each post; the test answers them.
struct RecordingTransport : MonitoringCheckTransport {
    // Each post keeps its completion callback, so a test can answer posts later, in any order, by
    // calling done itself.
    struct Post {
        std::string url;
        std::string body;
        std::function<void(const MonitoringCheckAnswer&)> done;
    };
    // Only appends; nothing is answered here, so a check stays pending until the test calls the
    // stored done.
    void post(const std::string& url, const std::string& body,
              std::function<void(const MonitoringCheckAnswer&)> done) override {
        posts.push_back({url, body, std::move(done)});
    }
    std::vector<Post> posts;
};

// Builds a session whose launch values carry the given service URL, box URL and session ID,
// published as one launch. The box URL goes into ExternalBoxIP, and the ID defaults to S-77,
// matching the bodies the tests expect.
std::shared_ptr<ServerSessionData> sessionWith(OptionalText tvscURL, OptionalText boxURL,
                                               OptionalText sessionID = "S-77") {
    auto session = std::make_shared<ServerSessionData>();
    LaunchValues launch;
    launch.TVScURL = std::move(tvscURL);
    launch.ExternalBoxIP = std::move(boxURL);
    launch.ExternalSessionID = std::move(sessionID);
    session->publishLaunch(std::move(launch));
    return session;
}

class MonitoringChecksTest : public testing::Test {
protected:
    // Installs a default shared configuration before and after each test, so a namespace override
    // set by one test never reaches the next.
    void SetUp() override { noxa::Configuration::setShared(noxa::Configuration()); }
    void TearDown() override { noxa::Configuration::setShared(noxa::Configuration()); }

    // Wires a MonitoringChecks to the recording transport and appends each outcome to results in
    // the order the handler receives them.
    std::shared_ptr<MonitoringChecks> checksFor(std::shared_ptr<ServerSessionData> session) {
        auto checks = std::make_shared<MonitoringChecks>(std::move(session), transport);
        checks->setResultHandler([this](MonitoringCheckOutcome outcome) { results.push_back(outcome); });
        return checks;
    }

    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::vector<MonitoringCheckOutcome> results;
};

// This is the envelope opening expected under the default configuration; the submit element's
// namespace is what TheNamespaceIsTheConfigurations overrides.
const std::string kEnvelopeHead =
    "<?xml version=\"1.0\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<SOAP-ENV:Body><remoteControlNoxaCheckSubmit xmlns=\"http://monitoring.example.com/remotecontrol\">";
const std::string kEnvelopeTail = "</remoteControlNoxaCheckSubmit></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// A process check and a service check for the same session differ only in the name and the
// descriptorId; both carry task ID 0 and the Add action.
TEST_F(MonitoringChecksTest, TheBodyNamesTheSessionTheCheckAndItsDescriptor) {
    const auto process = QUILServiceChecks::initWithDelegate({}, "https://m.example.com/ws", true,
                                                             QUILServiceChecks::kProcessCheck, "S-77", "explorer.exe");
    EXPECT_EQ(process->buildSOAPBody(),
              kEnvelopeHead +
                  "<noxaSessionID>S-77</noxaSessionID><remoteControlTaskId>0</remoteControlTaskId>"
                  "<name>explorer.exe</name><descriptorId>1024</descriptorId><action>Add</action>" +
                  kEnvelopeTail);
    const auto service = QUILServiceChecks::initWithDelegate({}, "https://m.example.com/ws", true,
                                                             QUILServiceChecks::kServiceCheck, "S-77", "Print Spooler");
    EXPECT_EQ(service->buildSOAPBody(),
              kEnvelopeHead +
                  "<noxaSessionID>S-77</noxaSessionID><remoteControlTaskId>0</remoteControlTaskId>"
                  "<name>Print Spooler</name><descriptorId>1013</descriptorId><action>Add</action>" +
                  kEnvelopeTail);
}

// The session ID and the name are escaped as XML text: a&b becomes a&amp;b, and the injected
// closing tag becomes &lt;/name&gt;. The body therefore keeps exactly one name element and one
// descriptorId element.
TEST_F(MonitoringChecksTest, TheAgentsNameAndTheSessionIdCannotChangeTheBodysShape) {
    const auto check = QUILServiceChecks::initWithDelegate({}, "https://m.example.com/ws", true,
                                                           QUILServiceChecks::kServiceCheck, "a&b", "x</name><descriptorId>1");
    EXPECT_EQ(check->buildSOAPBody(),
              kEnvelopeHead +
                  "<noxaSessionID>a&amp;b</noxaSessionID><remoteControlTaskId>0</remoteControlTaskId>"
                  "<name>x&lt;/name&gt;&lt;descriptorId&gt;1</name><descriptorId>1013</descriptorId>"
                  "<action>Add</action>" +
                  kEnvelopeTail);
}

TEST_F(MonitoringChecksTest, TheNamespaceIsTheConfigurations) {
    // fromText reads a key = value line; the test checks only that the submit element carries the
    // configured namespace, not the rest of the body.
    noxa::Configuration::setShared(noxa::Configuration::fromText("monitoring.check_namespace = urn:acme:checks"));
    const auto check = QUILServiceChecks::initWithDelegate({}, "https://m.example.com/ws", true, 1, "S", "n");
    EXPECT_NE(check->buildSOAPBody().find("<remoteControlNoxaCheckSubmit xmlns=\"urn:acme:checks\">"),
              std::string::npos);
}

// This is one row of the address table: the launch's service URL and box URL, and the URL expected
// on the single post.
struct UrlCase {
    const char* name;
    OptionalText tvscURL;
    OptionalText boxURL;
    const char* posted;  // null: nothing posted
};

class CheckAddress : public MonitoringChecksTest, public testing::WithParamInterface<UrlCase> {};

// Each row submits one process check. It then checks either the single post's URL or, when no
// address can be formed, that nothing is posted, nothing is kept and NotPosted is reported.
TEST_P(CheckAddress, FollowsTheLaunchValues) {
    const UrlCase& c = GetParam();
    const auto checks = checksFor(sessionWith(c.tvscURL, c.boxURL));
    checks->handleTovanProcChecks("explorer.exe");
    if (!c.posted) {
        EXPECT_TRUE(transport->posts.empty());
        EXPECT_TRUE(checks->quilChecksRequests().empty()) << "a check that cannot be posted is not kept";
        EXPECT_EQ(results, std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::NotPosted})
            << "and its sheet says so at once";
        return;
    }
    // ASSERT stops the row before posts[0] is read when the count is wrong.
    ASSERT_EQ(transport->posts.size(), 1u);
    EXPECT_EQ(transport->posts[0].url, c.posted);
    EXPECT_EQ(checks->quilChecksRequests().size(), 1u);
}

// A non-empty http(s) service URL is posted to unchanged. Otherwise a box URL ending in the
// session path has that path turned into check with its query kept, so …session?s=1 becomes
// …check?s=1. A box URL without that path is used as it is. Empty strings count as absent, and a
// file URL or a URL without a scheme posts nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckAddress,
    testing::Values(
        UrlCase{"ServiceUrlUnchanged", "https://m.example.com/api/steerwell/session", "https://box.example.com/x",
                "https://m.example.com/api/steerwell/session"},
        UrlCase{"BoxSessionBecomesCheck", std::nullopt, "https://box.example.com/api/steerwell/session",
                "https://box.example.com/api/steerwell/check"},
        UrlCase{"EmptyServiceUrlFallsBack", "", "https://box.example.com/api/steerwell/session?s=1",
                "https://box.example.com/api/steerwell/check?s=1"},
        UrlCase{"BoxWithoutSessionPath", std::nullopt, "http://box.example.com/other", "http://box.example.com/other"},
        UrlCase{"NoUrl", std::nullopt, std::nullopt, nullptr},
        UrlCase{"EmptyUrls", "", "", nullptr},
        UrlCase{"NotHttp", "file:///etc/passwd", std::nullopt, nullptr},
        UrlCase{"BareHost", std::nullopt, "box.example.com/api/steerwell/session", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty name, for either kind of check, leads to no post at all.
TEST_F(MonitoringChecksTest, AnEmptyNameMakesNoCheck) {
    const auto checks = checksFor(sessionWith("https://m.example.com/ws", std::nullopt));
    checks->handleTovanProcChecks("");
    checks->handleTovanSrvChecks("");
    EXPECT_TRUE(transport->posts.empty());
}

// Two checks are pending together. Answering the second post, the process check, with the fault
// fixture removes only that one and leaves Print Spooler. Outcomes arrive in answer order, not
// submission order.
TEST_F(MonitoringChecksTest, EachCheckIsKeptUntilItsOwnAnswerAndAnswersOnce) {
    const auto checks = checksFor(sessionWith("https://m.example.com/ws", std::nullopt));
    checks->handleTovanSrvChecks("Print Spooler");
    checks->handleTovanProcChecks("explorer.exe");
    ASSERT_EQ(transport->posts.size(), 2u);
    EXPECT_EQ(checks->quilChecksRequests().size(), 2u);
    const auto created = fixtures::monitoringCheckCreated();
    const auto fault = fixtures::monitoringCheckFault();
    // The answer is built from a fixture's status and body, in the form the transport hands to
    // done.
    transport->posts[1].done({fault.status, fault.body});
    ASSERT_EQ(checks->quilChecksRequests().size(), 1u);
    EXPECT_EQ(checks->quilChecksRequests()[0]->serviceName(), "Print Spooler");
    transport->posts[0].done({created.status, created.body});
    EXPECT_TRUE(checks->quilChecksRequests().empty());
    EXPECT_EQ(results, (std::vector<MonitoringCheckOutcome>{MonitoringCheckOutcome::Failed,
                                                             MonitoringCheckOutcome::Created}));
}

// NotPosted shares the Failed text as a prefix, which rfind at position 0 tests as starts-with. It
// also mentions the address, so it reads differently from a check that was sent and failed.
TEST(MonitoringCheckResultText, TellsACheckNeverSentFromOneThatFailed) {
    EXPECT_EQ(monitoringCheckResultText(MonitoringCheckOutcome::Created), "Created Tovan Check...");
    EXPECT_EQ(monitoringCheckResultText(MonitoringCheckOutcome::Failed), "Failed to create Tovan Check...");
    const std::string notPosted = monitoringCheckResultText(MonitoringCheckOutcome::NotPosted);
    EXPECT_EQ(notPosted.rfind("Failed to create Tovan Check...", 0), 0u);
    EXPECT_NE(notPosted.find("address"), std::string::npos);
}

// A check counts as created only when the status is 2xx and the body holds no Fault element, with
// or without a namespace prefix and even with a space before >. The word Faulty or an element
// named FaultCount is not a fault. A redirect or a negative status is never accepted.
TEST(MonitoringCheckAnswer, CountsOnlyA2xxWithoutAFaultAsCreated) {
    const struct {
        int64_t status;
        std::string body;
        bool accepted;
    } cases[] = {
        {fixtures::monitoringCheckCreated().status, fixtures::monitoringCheckCreated().body, true},
        {fixtures::monitoringCheckFault().status, fixtures::monitoringCheckFault().body, false},
        {fixtures::monitoringServiceError().status, fixtures::monitoringServiceError().body, false},
        {204, "", true},
        {200, "<Envelope><Body><Fault/></Body></Envelope>", false},
        {200, "<s:Envelope><s:Body><s:Fault >x</s:Fault></s:Body></s:Envelope>", false},
        {200, "<result>Faulty but fine</result><FaultCount>0</FaultCount>", true},
        {302, "", false},
        {-6, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitoringCheckAccepted(c.status, c.body), c.accepted) << c.status << " " << c.body;
    }
}

}  // namespace
