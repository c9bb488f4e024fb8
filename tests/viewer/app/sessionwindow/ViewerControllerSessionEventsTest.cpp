// The session window's events poster against the HTTPS back-end fixture:
// the back end's close order reaches the window's countdown, and the reply
// to the final post ends the process.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/RecordingView.h"
#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkThread.h"
#include "support/FormFields.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/feature/SessionEventCodes.h"

namespace {

using namespace std::chrono_literals;
using fixtures::answer;
using test::app::RecordingView;
using viewer::ViewerController;

// Host name that ties the fixtures together: the certificate authority issues for it, the
// configuration names it as the legacy comserver host, and the HTTP client sends its connections
// on port 443 to the fixture server.
const std::string kBackEndHost = "comserver.farlink.test";

class ViewerControllerSessionEventsTest : public testing::Test {
protected:
    // A failed ASSERT here stops SetUp before the CA file path is written into the shared
    // configuration. Configuration, clock, main queue and HTTP client are all installed before the
    // endpoints manager and controller are created, and TearDown removes them again.
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        viewer::VuLanguage::setStrings({});
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nendpoints.legacy_comserver_host = " + kBackEndHost));
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(
            platform::HttpClient::Options{{server.connectTo(kBackEndHost, 443)}}));
        endpoints = std::make_unique<noxa::NoxaEndpointsManager>();
        auto communication = std::make_shared<viewer::CommunicationManager>(*endpoints);
        // terminateApplication only counts its calls in terminated, so a test can check how often
        // the process would have ended without the test binary exiting.
        controller = ViewerController::initWithCommunicationManager(
            communication, ViewerController::Services{.network = network,
                                                      .terminateApplication = [this] { ++terminated; },
                                                      .viewerSettings = nullptr});
        // The view is owned by the controller after setView; the raw pointer stays usable only
        // while the controller lives.
        auto owned = std::make_unique<RecordingView>();
        view = owned.get();
        controller->setView(std::move(owned));
    }

    // The dispatcher and the controller are released before the main queue is drained, and the
    // HTTP client is uninstalled before the main queue and the clock.
    void TearDown() override {
        events.reset();
        controller.reset();
        main->drain();
        platform::HttpClient::install(nullptr);  // joins the network thread
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Runs the main queue until the predicate holds or the 10-second limit passes; it returns
    // whether the predicate held, so callers wrap it in ASSERT_TRUE.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, 10s); }

    // Members are built in declaration order: the server takes the authority, and both the main
    // queue and the network thread take the clock, so these lines must keep this order.
    fixtures::TestCertificateAuthority authority{{kBackEndHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::NetworkThread network{clock};
    std::unique_ptr<noxa::NoxaEndpointsManager> endpoints;
    std::shared_ptr<ViewerController> controller;
    std::shared_ptr<viewer::SessionEventSink> events;
    RecordingView* view = nullptr;
    int terminated = 0;
};

}  // namespace

// One reply is queued before start(), and the fake clock is moved 30 s before waiting. The reply's
// disconnect flag of 1 is expected to raise the disconnect alert and set a close timeout of 15.
TEST_F(ViewerControllerSessionEventsTest, TheBackEndsCloseOrderOpensTheWindowsCountdown) {
    events = controller->makeSessionEventsDispatcher("tech", "1234", "LK-1");
    ASSERT_NE(events, nullptr);
    events->addEvent(viewer::SessionEventCodes::SESSION_START, "", 0, 0, clock->wallNow());
    server.enqueue(answer("<result>1</result><disconnect>1</disconnect>"));
    events->start();
    clock->advance(30s);
    ASSERT_TRUE(until([&] { return view->count("alert:") > 0; }));
    EXPECT_EQ(view->count("alert:disconnected|remote_disconnect_in|"), 1u) << ::testing::PrintToString(view->calls);
    EXPECT_EQ(controller->close_timeout(), 15);

    // The arguments "tech", "1234" and "LK-1" come back in the form as username, loginkey and
    // idrequest, in that order. So the dispatcher's second argument is the request ID and its
    // third is the login key.
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.target, "/comserver/save_session_info.php");
    const auto fields = test::formFields(request.body, noxa::TextEncoding::WindowsCP1252);
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"username", "tech"}));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"loginkey", "LK-1"}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"idrequest", "1234"}));
    // The close order only opens the countdown; nothing has ended the process yet.
    EXPECT_EQ(terminated, 0);
}

TEST_F(ViewerControllerSessionEventsTest, TheFinalPostsReplyEndsTheProcess) {
    // An empty request ID and login key.
    events = controller->makeSessionEventsDispatcher("tech", "", "");
    events->addEvent(viewer::SessionEventCodes::SESSION_END, "", 0, 0, clock->wallNow());
    server.enqueue(answer("<result>1</result>"));
    // stop(true) makes the final post; the queued reply to it is what lets terminated reach 1,
    // with exactly one request seen by the server.
    events->stop(true);
    // No request ID: no close report; the process ends at once.
    ASSERT_TRUE(until([&] { return terminated == 1; }));
    EXPECT_EQ(server.requests().size(), 1u);
}
