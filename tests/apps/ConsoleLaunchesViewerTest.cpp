// The console's launcher starting the real viewer program: the discovery
// finds nothing, the viewer gets the enciphered launch values and its key
// file, looks the device up at the simulated back end, and logs in to the
// simulated agent through the simulated gateway. Closing the session from
// the console ends the viewer, and its launch goes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/launch/VornApplicationsLauncher.h"
#include "console/signin/UserData.h"
#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/WindowActivation.h"
#include "platform/net/NetworkThread.h"
#include "support/FormFields.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The device the request names; the gateway's open reply carries it back, and the lookup form must
// send it as ServerID.
const std::string kServerUID = "SRV-1";

// Collects each launch error's description so the test can require that none came; update notices
// are ignored.
struct Owner final : console::VornBundleAppLauncherDelegate {
    void bundleAppLauncher(console::VornApplicationsLauncher&, const console::LaunchError& error) override {
        errors.push_back(error.localizedDescription);
    }
    void bundleAppLauncherDidUpdate(console::VornApplicationsLauncher&) override {}
    std::vector<std::string> errors;
};

}  // namespace

TEST(ConsoleLaunchesViewer, TheViewerLogsInToTheAgentAndEndsWhenClosed) {
    // All of this run's files live under HOME, which the launched viewer inherits; an existing
    // folder is left as is.
    const fs::path root = fs::path(std::getenv("HOME")) / "console-launch";
    fs::create_directories(root);
    // The process id keeps the request id, and with it the key file name, apart from other runs:
    // pid 4321 gives c4321 and the key file .tmp_c4321.
    const std::string requestID = "c" + std::to_string(::getpid());
    fixtures::TestCertificateAuthority authority{{"127.0.0.1"}};
    ASSERT_TRUE(authority.valid());
    fixtures::HttpsTestServer server{authority};
    // The headless queue is installed for the whole test and runs only inside runUntil or drain,
    // so the simulated peers' callbacks happen there.
    auto main = std::make_shared<platform::HeadlessMainQueue>();
    auto network = std::make_unique<platform::NetworkThread>();
    platform::MainQueue::install(main);

    auto agent = fixtures::FakeAgent::listen(*network, *main);
    ASSERT_TRUE(agent);
    // The default script's password is also sent back as serverpasswd in the lookup answer, so the
    // viewer logs in with what the agent expects.
    auto login = std::make_unique<fixtures::FakeAgentLogin>(agent, fixtures::FakeAgentLogin::Script());
    fixtures::FakeGateway::Script script;
    script.openReplies = {"200 CONNECTED " + kServerUID};
    // The gateway forwards an opened connection to the simulated agent's port.
    script.agentPort = agent->port();
    auto gateway = fixtures::FakeGateway::listen(*network, script);
    ASSERT_TRUE(gateway);
    // Every request gets this answer, which points the viewer at the gateway on loopback.
    server.setDefaultAnswer({200, {},
                             "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><valid>1</valid><servers><server>"
                             "<uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip><gatewaytcpport>" +
                                 std::to_string(gateway->port()) + "</gatewaytcpport><serverpasswd>" +
                                 fixtures::FakeAgentLogin::Script().password + "</serverpasswd></server></servers></response>"});

    // The viewer inherits the console's environment: its configuration
    // points it at the simulated back end, and it runs without a display.
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // All four back-end hosts name the test server, so whichever one the viewer picks, its lookup
    // lands here; the CA file lets it trust the test certificate.
    std::ofstream(root / "farlink.conf") << "tls.ca_file = " << authority.caFile().string()
                                         << "\nendpoints.legacy_comserver_host = " << host
                                         << "\nendpoints.comserver_host = " << host
                                         << "\nendpoints.hubfold_comserver_host = " << host
                                         << "\nendpoints.hubfold_global_comserver_host = " << host << "\n";
    ::setenv("FARLINK_CONFIG", (root / "farlink.conf").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_PLUGIN_PATH", FARLINK_TEST_QT_PLUGINS, 1);
    ::setenv("QT_QPA_GENERIC_PLUGINS", "farlinkalertclicker", 1);
    ::unsetenv("USE_STAGING");

    // The username and login key set here must show up in the lookup's form fields.
    auto technician = std::make_shared<console::UserData>();
    technician->Username = "tech";
    technician->LoginKey = "LK-9";
    technician->TechName = "Tech";
    noxa::NoxaEndpointsManager endpoints;
    Owner owner;
    auto launcher = std::make_unique<console::VornApplicationsLauncher>(
        technician, &owner,
        console::LauncherServices{*network, *main, platform::WindowActivation::unavailable(), endpoints,
                                  [] { return std::string(); }, {}, FARLINK_VIEWER_PROGRAM,
                                  [] { return std::string("en"); }});
    // Records every change of the launch count, to check later for exactly one rise and one fall.
    std::vector<size_t> counts;
    launcher->launchedApplicationCountChanged().add([&](size_t count) { counts.push_back(count); });

    auto request = std::make_shared<console::ConnectToPcRequest>();
    request->_id = requestID;
    request->serverid = kServerUID;
    request->requestkey = "RK-3";
    launcher->launchApplicationWithRequest(request);

    // Turns the main queue until the agent has seen the client ready, for at most 60 seconds.
    EXPECT_TRUE(main->runUntil([&] { return login->clientReady().has_value(); }, 60000ms))
        << "the agent saw no login";
    ASSERT_EQ(launcher->launchedRequests().size(), 1u);
    // The console's key file for this request must be gone by the time the viewer has logged in.
    EXPECT_FALSE(fs::exists(platform::Paths::library() / "Farlink" / (".tmp_" + requestID))) << "the key was used up";
    ASSERT_FALSE(server.requests().empty());
    // The first request is the viewer's lookup; its body is decoded as a Windows-1252 form, and
    // each expected pair must appear among its fields.
    const auto fields = test::formFields(server.requests().front().body, noxa::TextEncoding::WindowsCP1252);
    for (const auto& field : std::vector<std::pair<std::string, std::string>>{
             {"ServerID", kServerUID}, {"requestid", requestID}, {"loginkey", "LK-9"}, {"username", "tech"}}) {
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field.first;
    }

    launcher->closeApplicationsWithRequests({request});
    // The close counts as done only when the launcher no longer lists the request, which is when
    // the viewer has ended.
    EXPECT_TRUE(main->runUntil([&] { return launcher->launchedRequests().empty(); }, 60000ms));
    // Exactly one notice per change: 1 on launch, 0 after the close, with no repeats.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 0}));
    EXPECT_TRUE(owner.errors.empty());

    // The launcher goes first so nothing uses the queues any more; the agent handler is cleared,
    // an empty task waits out the network thread's pending work, and the main queue is drained
    // before it is uninstalled.
    launcher.reset();
    agent->setPacketHandler({});
    network->sync([] {});
    main->drain();
    platform::MainQueue::install(nullptr);
}
