// A support request accepted in the console, through the development
// peer's back end, to the session it opens: the console's launch payload,
// read by the viewer's launch reader, names the request; the viewer's
// lookup of it brings back that request's customer and computer; and the
// peer's agent then speaks as that customer at that computer.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "../../console/backend/BackendTest.h"
#include "PeerIdentities.h"
#include "PeerRequestQueue.h"
#include "console/launch/LaunchPayload.h"
#include "console/requests/NoxaRequestsController.h"
#include "fixtures/FakeAgentChat.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/strings/Base64.h"
#include "platform/Paths.h"
#include "viewer/app/launch/NoxaDelegate.h"
#include "viewer/backend/LookupAnswer.h"

namespace {

using namespace test::console;
using console::LaunchRequest;

// The application as the requests controller sees it: launches are kept.
struct LaunchRecordingHost final : console::NoxaRequestsControllerHost {
    std::shared_ptr<console::UserData> sessionData() override { return session; }
    void setRequestsCount(int64_t) override {}
    void fireKeepAlive() override {}
    void startLogoutTimer() override {}
    void cancelLogoutTimer() override {}
    void launchApplicationWithRequest(const LaunchRequest& request) override { launches.push_back(request); }
    bool showWindowForPath(const std::string&) override { return false; }
    void showAlert(int, const std::string&, const std::string& message, const std::vector<std::string>&,
                   std::function<void(int)>) override {
        alerts.push_back(message);
    }
    void openWebAddress(const std::string&) override {}

    std::shared_ptr<console::UserData> session;
    std::vector<LaunchRequest> launches;
    std::vector<std::string> alerts;
};

struct NoFeed : console::NoxaRequestsController::Feed {
    void cancelFetch() override {}
};

std::string formValue(const std::string& text) {
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            encoded += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return encoded;
}

class AcceptedRequestSessionTest : public BackendTest {
protected:
    AcceptedRequestSessionTest() {
        userData->TechName = "Developer";
        host->session = userData;
        queue.setLookupServers("<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip>"
                               "<gatewaytcpport>4100</gatewaytcpport></server></servers>");
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return queue.respond(request); });
    }

    ~AcceptedRequestSessionTest() override {
        // The server outlives the services it answers from: a request
        // still arriving on its thread must not reach them.
        techServer.setResponder({});
    }

    // The viewer's lookup of the session of `requestId`, as its form
    // names it.
    static fixtures::ReceivedRequest lookupOf(const std::string& requestId) {
        fixtures::ReceivedRequest lookup;
        lookup.method = "POST";
        lookup.target = "/comserver/getserverbyid.php";
        lookup.body = "ServerID=DEVPEER-1&requestid=" + formValue(requestId) +
                      "&requestkey=devpeer-request-key&loginkey=login-key&username=developer";
        return lookup;
    }

    devpeer::PeerRequestQueue queue{[this] { return clock->wallNow(); }};
    std::shared_ptr<LaunchRecordingHost> host = std::make_shared<LaunchRecordingHost>();
    std::shared_ptr<console::NoxaRequestsController> controller = console::NoxaRequestsController::initWithAppController(
        host, {kTechURL, [](std::weak_ptr<console::GetRequestsDelegate>, const console::UserData&) {
                   return std::make_shared<NoFeed>();
               },
               nullptr});
};

TEST_F(AcceptedRequestSessionTest, TheSessionShowsTheAcceptedCustomerAndComputer) {
    // The second request of the queue: not the agent's own computer, so
    // nothing but the request itself can bring its names to the session.
    const auto waiting = queue.requests();
    ASSERT_GE(waiting.size(), 2u);
    const auto& chosen = waiting[1];
    ASSERT_NE(chosen.computerName, queue.agentIdentity().computerName);
    const std::string id = std::to_string(chosen.id);

    controller->acceptRequest(id);
    ASSERT_TRUE(runUntil([&] { return !host->launches.empty() || !host->alerts.empty(); }));
    ASSERT_EQ(host->launches.size(), 1u) << (host->alerts.empty() ? "" : host->alerts[0]);
    const LaunchRequest launch = host->launches[0];
    EXPECT_EQ(launch->_id, id);
    EXPECT_EQ(launch->customername, chosen.customerName);
    EXPECT_EQ(launch->computername, chosen.computerName);
    EXPECT_TRUE(launch->IsApplet);

    // The console's payload and key file, as the launcher writes them.
    console::LaunchContext context{userData->Username, userData->LoginKey, userData->TechName, kTechURL, "en"};
    const std::string randomHalf = "Q7w2Ert5";
    std::filesystem::path keyFile;
    std::string error;
    ASSERT_TRUE(console::saveKey(randomHalf, id, platform::Paths::library(), keyFile, error)) << error;
    const std::string payload = console::encipheredLaunchArguments(
        console::applicationLaunchArguments(*launch, context),
        noxa::Configuration::shared().get("viewer.launch_key_prefix") + randomHalf);
    ASSERT_FALSE(payload.empty());

    // The viewer's reading of it.
    noxa::NoxaEndpointsManager endpoints;
    viewer::NoxaDelegate reader({}, endpoints);
    ASSERT_TRUE(reader.readConnectionDataString(payload, true, keyFile.string()));
    EXPECT_EQ(reader.getRequestID(), id);
    EXPECT_FALSE(std::filesystem::exists(keyFile));

    // The viewer's lookup of the session, by the ids it was given.
    fixtures::ReceivedRequest lookup;
    lookup.method = "POST";
    lookup.target = "/comserver/getserverbyid.php";
    lookup.body = "ServerID=" + formValue(reader.getServerUID()) + "&requestid=" + formValue(reader.getRequestID()) +
                  "&requestkey=" + formValue(reader.getRequestKey()) + "&loginkey=" + formValue(reader.getLoginKey()) +
                  "&username=" + formValue(reader.getUsername());
    const auto answer = queue.respond(lookup);
    ASSERT_TRUE(answer);
    viewer::ServerSessionData session;
    viewer::LookupAnswerExtras extras;
    ASSERT_TRUE(viewer::applyLookupAnswer(noxa::bytesOf(answer->body), session, extras));
    const auto& customer = session.lookup()->customerRequest;
    EXPECT_EQ(customer.customerName, chosen.customerName);
    EXPECT_EQ(customer.computerName, chosen.computerName);
    EXPECT_EQ(customer.requestID, id);
    EXPECT_EQ(customer.problemDescription, chosen.description);

    // The agent greets as that customer, from that computer.
    const auto who = queue.agentIdentity();
    EXPECT_EQ(who.customerName, chosen.customerName);
    EXPECT_EQ(who.computerName, chosen.computerName);
    const auto greeting = fixtures::FakeAgentChat::greeting({who.customerName, who.computerName});
    ASSERT_FALSE(greeting.empty());
    EXPECT_EQ(std::string(greeting[0].body.begin(), greeting[0].body.end()), chosen.customerName);
}

}  // namespace

namespace {

// After a session for another customer's request, the devices tab's
// connect to the agent's own device names request 1, which may have left
// the queue by then: the agent speaks as its own computer's customer, not
// as the customer of the session before.
TEST_F(AcceptedRequestSessionTest, ADeviceSessionAfterAnAcceptedRequestSpeaksAsTheAgentsComputer) {
    const auto chosen = queue.requests().at(1);
    ASSERT_TRUE(queue.respond(lookupOf(std::to_string(chosen.id))));
    ASSERT_EQ(queue.agentIdentity().customerName, chosen.customerName);

    clock->advance(std::chrono::minutes(7));
    queue.rotate();  // request 1 has waited a quarter of an hour and leaves
    ASSERT_EQ(queue.requests().front().id, 2u);
    const auto answer = queue.respond(lookupOf("1"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(queue.agentIdentity().customerName, devpeer::kAgentComputer.customerName);
    EXPECT_EQ(queue.agentIdentity().computerName, devpeer::kAgentComputer.computerName);
    // The viewer's request details are the device's.
    viewer::ServerSessionData session;
    viewer::LookupAnswerExtras extras;
    ASSERT_TRUE(viewer::applyLookupAnswer(noxa::bytesOf(answer->body), session, extras));
    const auto& customer = session.lookup()->customerRequest;
    EXPECT_EQ(customer.customerName, devpeer::kAgentComputer.customerName);
    EXPECT_EQ(customer.computerName, devpeer::kAgentComputer.computerName);
    EXPECT_EQ(customer.requestID, "1");
}

// A technician reading a request keeps it: the queue tops up to five and
// lets a request go only when it is accepted or has waited a quarter of an
// hour, so an accept after a minute's reading still finds it.
TEST_F(AcceptedRequestSessionTest, ARequestStaysUntilAcceptedOrWaitedAQuarterOfAnHour) {
    const auto ids = [&] {
        std::vector<uint64_t> waiting;
        for (const auto& request : queue.requests()) waiting.push_back(request.id);
        return waiting;
    };
    ASSERT_EQ(ids(), (std::vector<uint64_t>{1, 2, 3}));
    for (int tick = 0; tick < 4; ++tick) {
        clock->advance(std::chrono::seconds(30));
        queue.rotate();
    }
    EXPECT_EQ(ids(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));

    // The oldest, read for two minutes, is still there to accept.
    controller->acceptRequest("1");
    ASSERT_TRUE(runUntil([&] { return !host->launches.empty() || !host->alerts.empty(); }));
    ASSERT_EQ(host->launches.size(), 1u) << (host->alerts.empty() ? "" : host->alerts[0]);
    // Accepted, it leaves the queue; the next tick brings a new one.
    EXPECT_EQ(ids(), (std::vector<uint64_t>{2, 3, 4, 5}));
    clock->advance(std::chrono::seconds(30));
    queue.rotate();
    EXPECT_EQ(ids(), (std::vector<uint64_t>{2, 3, 4, 5, 6}));

    // Request 2 came six minutes before the start: it leaves at fifteen.
    clock->advance(std::chrono::minutes(7));
    queue.rotate();
    EXPECT_EQ(ids(), (std::vector<uint64_t>{3, 4, 5, 6, 7}));
}

}  // namespace
