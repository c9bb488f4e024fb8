/*
 * Drives the viewer's session flow end to end against fakes supplied by the test base: a scripted
 * back end, a fake window that records its calls, a manual clock, a main queue that is run by
 * hand, and a captured log. Each test builds a viewer with `makeViewer` for a session type and
 * optional launch arguments. It then feeds that viewer launch parameters, lookup answers or
 * gateway callbacks, and checks what the window, the log, the session data or the posted form
 * shows. The tests cover the lookup post, parsing of the lookup answer and its secrets, connection
 * candidates and discovery, gateway progress and login, and the end of a connection with its
 * reasons and alerts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/discovery/DiscoveryResponder.h"
#include "noxautils/config/Configuration.h"
#include "platform/net/TcpSocket.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/login/VuLoginHandshake.h"

using namespace std::chrono_literals;
using LinkLaunch = viewer::Viewer::LinkSessionParameters;
using DirectLaunch = viewer::Viewer::DirectSessionParameters;
using namespace viewertest;
using viewer::CmdLineArgs;
using viewer::CommunicationManager;
using viewer::ConnectionEndedDef;
using viewer::RemoteConnectionData;
using viewer::Viewer;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// Builds one `<server>` element for the lookup answer, with uid UID-1, gateway gw.example.net:443
// and server password plain-pw. `extra` is placed inside the element, after the password, so
// callers can add `<smp>`, an alternative port or `<ips>`.
std::string gatewayServer(const std::string& extra = {}) {
    return "<server><uid>UID-1</uid><gatewayip>gw.example.net</gatewayip><gatewaytcpport>443</gatewaytcpport>"
           "<serverpasswd>plain-pw</serverpasswd>" +
           extra + "</server>";
}

class ViewerTest : public ViewerTestBase {
protected:
    // A direct session whose lookup the back end answers with `answer`.
    void directSession(const std::string& answer, const std::optional<std::string>& p2pAddress = std::nullopt,
                       const std::optional<std::string>& p2pPort = std::nullopt) {
        // The answer is queued before the launch, so it is already waiting when the viewer sends
        // its lookup post.
        server.enqueue({200, {}, answer});
        viewer->HandleSessionParameters(DirectLaunch{
            .userName = "tech", .loginKey = "login-key", .requestKey = "req+key", .requestID = "77",
            .serverID = "SERVER-UID", .p2pAddress = p2pAddress, .p2pPort = p2pPort, .techName = "Tech Name"});
    }

    // Waits until the lookup answer has been handled either way: the window shows an outcome (an
    // error), or candidates were produced. A test then asserts that the right one of the two
    // happened.
    bool answered() {
        return until([this] { return !window->outcome().empty() || !viewer->connectionsArray().empty(); });
    }
    Fields lastPost() {
        // Expects at least one post so far. Every caller then treats the most recent request as
        // the lookup post and decodes its body as Windows-1252 form fields, keeping their order.
        EXPECT_TRUE(posted(1));
        const auto requests = server.requests();
        EXPECT_EQ(requests.back().target, "/comserver/getserverbyid.php");
        return test::formFields(requests.back().body, noxa::TextEncoding::WindowsCP1252);
    }
};

// MARK: - The lookup post

TEST_F(ViewerTest, ALinkSessionPostsItsSignedValuesInOrder) {
    struct Case {
        const char* name;
        int64_t sessionType;
        Fields tail;
    };
    // Both link flavours send the same signed head. Only device management adds hubfold_url before
    // is_quil, and every post ends with lang=en.
    const Case cases[] = {
        {"device management", CommunicationManager::kDeviceManagementLegacy,
         {{"hubfold_url", "https://dm.example.net"}, {"is_quil", "1"}}},
        {"monitoring", CommunicationManager::kMonitoring, {{"is_quil", "1"}}},
    };
    // The server keeps its requests across cases, so the expected post count goes up by one each
    // time round the loop.
    size_t posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CmdLineArgs args;
        args.ServerUID = "SERVER-UID";
        args.RequestKey = "a+b+c";
        args.Timestamp = "1700000000";
        args.RegSig = "sig";
        args.ExternalSessionID = "ext-1";
        args.TechName = "Tech";
        args.HubfoldURL = "https://dm.example.net";
        args.IsQUIL = true;
        makeViewer(c.sessionType, args);
        viewer->HandleSessionParameters(LinkLaunch{.connectionStartDate = clock->wallNow(), .requestID = ""});
        ASSERT_TRUE(posted(++posts));
        // The plus signs of "a+b+c" are sent as %%2B, and the session data stores that same
        // escaped key. An empty launch requestID is posted as "0".
        Fields expected = {{"ServerID", "SERVER-UID"},  {"requestid", "0"},      {"requestkey", "a%%2Bb%%2Bc"},
                           {"timestamp", "1700000000"}, {"externalid", "ext-1"}, {"externaltaskid", "0"},
                           {"signature", "sig"},        {"techname", "Tech"}};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.emplace_back("lang", "en");
        EXPECT_EQ(lastPost(), expected);
        EXPECT_EQ(viewer->sessionData()->RequestKey(), "a%%2Bb%%2Bc");
    }
    // One title update with status 0 per launched case, so two over the loop.
    EXPECT_EQ(window->count("updateWindowTitleWithStatus(0)"), 2u);
}

// Unlike a link launch, a direct launch posts loginkey and username, and it passes the request key
// through unescaped ("req+key").
TEST_F(ViewerTest, ADirectSessionPostsItsLoginKeyAndTheRequestKeyUnchanged) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->HandleSessionParameters(DirectLaunch{
        .userName = "tech", .loginKey = "login-key", .requestKey = "req+key", .requestID = "77",
        .serverID = "SERVER-UID", .techName = "Tech Name"});
    const Fields expected = {{"ServerID", "SERVER-UID"}, {"requestid", "77"}, {"requestkey", "req+key"},
                             {"loginkey", "login-key"},  {"username", "tech"},    {"lang", "en"}};
    EXPECT_EQ(lastPost(), expected);
}

TEST_F(ViewerTest, AReconnectionPostsTheFormOfTheSessionType) {
    // Standalone and the second brand retry with the login-key form. Monitoring and device
    // management retry with the signed form, which the check detects by its timestamp field.
    const std::pair<int64_t, const char*> cases[] = {
        {CommunicationManager::kStandalone, "loginkey"},
        {CommunicationManager::kSecondBrand, "loginkey"},
        {CommunicationManager::kMonitoring, "timestamp"},
        {CommunicationManager::kDeviceManagement, "timestamp"},
    };
    size_t posts = 0;
    for (const auto& [type, field] : cases) {
        SCOPED_TRACE(type);
        makeViewer(type);
        viewer->RetryConnection();
        ASSERT_TRUE(posted(++posts));
        const auto fields = lastPost();
        // `field = field` copies the structured binding into the lambda, because a structured
        // binding cannot be captured directly before C++20.
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&, field = field](const auto& f) { return f.first == field; }));
    }
}

TEST_F(ViewerTest, TheLaunchInactivityTimeoutChoosesTheAutoPause) {
    // The pairs place the auto-pause boundary between 15 and 16: a launch timeout of 15 or less,
    // including 0, gives 60, and 16 gives 120. The timeout itself is stored unchanged.
    const std::pair<int32_t, int32_t> cases[] = {{15, 60}, {16, 120}, {1, 60}, {0, 60}};
    for (const auto& [timeout, autoPause] : cases) {
        SCOPED_TRACE(timeout);
        CmdLineArgs args;
        args.SessionInactivityTimeout = timeout;
        makeViewer(CommunicationManager::kMonitoring, args);
        viewer->HandleSessionParameters(LinkLaunch{.connectionStartDate = clock->wallNow(), .requestID = "5"});
        EXPECT_EQ(viewer->sessionData()->inactivity()->sessionInactivityTimeout, timeout);
        EXPECT_EQ(viewer->sessionData()->inactivity()->sessionInactivityAutoPauseTimeout, autoPause);
    }
}

// MARK: - The lookup answer

TEST_F(ViewerTest, EveryRejectedAnswerReachesTheWindowAndNoLogShowsItsSecrets) {
    // Only the auth-failure text is given a translation, so that case shows it. Every other
    // rejection shows an empty text or the back end's own errormsg.
    viewer::VuLanguage::setStrings({{"comserver_auth_failure", "The account could not be verified"}});
    // These four secret values are placed in every rejected answer. The loop checks that none of
    // them reaches the log, even though each rejection is logged as "getServerByID: Error".
    const std::string secrets =
        "<serverpasswd>hunter2-pw</serverpasswd><smp>SMP-SECRET-TEXT</smp>"
        "<viewer_private_key>PRIVATE-KEY-TEXT</viewer_private_key><SERVERID_SIGN>SIGNATURE-TEXT</SERVERID_SIGN>";
    struct Case {
        const char* name;
        std::string answer;
        std::string window;
    };
    // A valid element of "true", a missing one, a blank answer and an unclosed fragment all count
    // as rejections with no message. Only a valid of 0 carries an errormsg (shown as custom) or an
    // auth failure (shown translated, as plain).
    const Case cases[] = {
        {"blank", " \t", "HandleConnectingError(,plain)"},
        {"no valid element", "<response>" + secrets + "</response>", "HandleConnectingError(,plain)"},
        {"valid is true", "<response><valid>true</valid>" + secrets + "</response>", "HandleConnectingError(,plain)"},
        {"error message", "<response><valid>0</valid><errormsg>Computer is offline</errormsg>" + secrets + "</response>",
         "HandleConnectingError(Computer is offline,custom)"},
        {"auth failure", "<response><valid>0</valid><authfailure>1</authfailure>" + secrets + "</response>",
         "HandleConnectingError(The account could not be verified,plain)"},
        {"not XML", "<valid>1</valid><servers>" + secrets, "HandleConnectingError(,plain)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A fresh window per case keeps the outcome check down to this case's single entry.
        window = std::make_shared<FakeWindow>();
        makeViewer(CommunicationManager::kStandalone);
        directSession(c.answer);
        ASSERT_TRUE(answered());
        EXPECT_EQ(window->outcome(), std::vector<std::string>{c.window});
        EXPECT_TRUE(log.contains("getServerByID: Error"));
        for (const char* secret : {"hunter2-pw", "SMP-SECRET-TEXT", "PRIVATE-KEY-TEXT", "SIGNATURE-TEXT"}) {
            EXPECT_FALSE(log.contains(secret)) << secret;
        }
    }
}

TEST_F(ViewerTest, AFailedLookupShowsTheCannotConnectWarning) {
    LogCapture log;
    // Every request fails with 500. The loop below advances the clock one second at a time, so the
    // client's retry delays pass without real waiting, and it stops once the warning appears or
    // after 20 steps.
    server.setDefaultAnswer({500, {}, ""});
    makeViewer(CommunicationManager::kStandalone);
    viewer->callGetServerByIdNoxa();
    // The client retries twice on each port before it gives up.
    for (int step = 0; step < 20 && window->count("DisplayCannotConnectWarning") == 0; ++step) {
        // Runs the main queue for at most 200ms per step, so the pending retry or the warning can
        // be delivered before the clock moves on.
        main->runUntil([this] { return window->count("DisplayCannotConnectWarning") > 0; }, 200ms);
        clock->advance(1s);
    }
    EXPECT_EQ(window->outcome(), std::vector<std::string>{"DisplayCannotConnectWarning"});
    EXPECT_TRUE(log.contains("Error communicating with Noxa infrastructure - ResponseCode: 500"));
}

TEST_F(ViewerTest, AnswersOfAReplacedClientAreIgnored) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->callGetServerByIdNoxa();
    // A second comm object that the viewer did not start. Its answer and its failure must both be
    // dropped without touching the window or the preferred port, which stays 443.
    auto stale = std::make_shared<viewer::VuComServerComm>(viewer, "https://" + kHost, "getserverbyid.php");
    viewer->VuComServerCommResponseReceived(*stale, "<valid>0</valid><errormsg>old</errormsg>", 3377);
    viewer->VuComServerCommRequestFailed(*stale, 500);
    EXPECT_EQ(window->outcome(), std::vector<std::string>{});
    EXPECT_EQ(viewer->PreferredComServerPort(), 443u);
}

TEST_F(ViewerTest, TheServerPasswordComesFromSmpOnlyForDeviceManagementAndMonitoring) {
    struct Case {
        const char* name;
        int64_t sessionType;
        std::string smp;
        std::string password;
    };
    // smp replaces serverpasswd only for device management and monitoring, and only when its
    // message names this server's uid. Another uid, an smp without a message, or a blank smp
    // leaves plain-pw in place.
    const Case cases[] = {
        {"standalone keeps serverpasswd", CommunicationManager::kStandalone, smpFor("UID-1", "from-smp"), "plain-pw"},
        {"device management uses smp", CommunicationManager::kDeviceManagement, smpFor("UID-1", "from-smp"),
         "from-smp"},
        {"monitoring uses smp", CommunicationManager::kMonitoring, smpFor("UID-1", "from-smp"), "from-smp"},
        {"smp of another server", CommunicationManager::kMonitoring, smpFor("UID-2", "from-smp"), "plain-pw"},
        {"smp without message", CommunicationManager::kMonitoring, "0123456789abcdef", "plain-pw"},
        {"blank smp", CommunicationManager::kMonitoring, " ", "plain-pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        makeViewer(c.sessionType);
        ASSERT_TRUE(viewer->processGetServerByIdResponse(
            lookupAnswer("<servers>" + gatewayServer("<smp>" + c.smp + "</smp>") + "</servers>")));
        EXPECT_EQ(viewer->sessionData()->GetServerPasswd(), c.password);
        // Neither password may appear in the log, whichever one is chosen.
        EXPECT_FALSE(log.contains("from-smp"));
        EXPECT_FALSE(log.contains("plain-pw"));
    }
    makeViewer(CommunicationManager::kStandalone);
    // An unclosed element makes the whole answer fail to parse, so processing reports false.
    EXPECT_FALSE(viewer->processGetServerByIdResponse("<valid>1</valid><unclosed>"));
}

TEST_F(ViewerTest, TheServerPasswordKeyPartsAreSecretSettingsOfTheirLengths) {
    // The two key parts are checked only for their lengths (46 and 43). `describe()` must not
    // contain either value.
    const auto& configuration = noxa::Configuration::shared();
    EXPECT_EQ(configuration.get("viewer.server_password_key_prefix").size(), 46u);
    EXPECT_EQ(configuration.get("viewer.server_password_key_suffix").size(), 43u);
    const std::string described = configuration.describe();
    EXPECT_EQ(described.find(configuration.get("viewer.server_password_key_prefix")), std::string::npos);
    EXPECT_EQ(described.find(configuration.get("viewer.server_password_key_suffix")), std::string::npos);
}

// MARK: - Candidates and discovery

TEST_F(ViewerTest, TheCandidatesComeFromTheLaunchAddressAndTheFirstServer) {
    struct Case {
        const char* name;
        std::string servers;
        std::optional<std::string> p2pAddress, p2pPort;
        std::string candidates;
    };
    // A launch address with a port comes first as a /2 entry, and the gateway follows as /1. An
    // alternative port of 0 adds nothing, while 8443 adds a second gateway entry. A blank launch
    // port drops the launch address. Only the first `<server>` is used, so the second server is
    // ignored.
    const Case cases[] = {
        {"launch address, alternative port 0", gatewayServer("<gatewayalttcpport>0</gatewayalttcpport>"),
         "10.0.0.5", "5000", "10.0.0.5:5000/2 gw.example.net:443/1 "},
        {"launch address without port", gatewayServer("<gatewayalttcpport>8443</gatewayalttcpport>"), "10.0.0.5",
         " ", "gw.example.net:443/1 gw.example.net:8443/1 "},
        {"two servers", gatewayServer() + "<server><gatewayip>second.example.net</gatewayip></server>", std::nullopt,
         std::nullopt, "gw.example.net:443/1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<FakeWindow>();
        makeViewer(CommunicationManager::kStandalone);
        directSession(lookupAnswer("<servers>" + c.servers + "</servers>"), c.p2pAddress, c.p2pPort);
        ASSERT_TRUE(answered());
        EXPECT_EQ(candidatesText(viewer->connectionsArray()), c.candidates);
        // An empty outcome means none of these answers was reported as an error.
        EXPECT_EQ(window->outcome(), std::vector<std::string>{});
    }
}

TEST_F(ViewerTest, TheDiscoveryRunsOnlyWithoutLaunchAddressForNonAppletSessions) {
    // The agent listens on one of the queried ports.
    fixtures::DiscoveryResponder agent("127.0.41.7", {noxa::kDiscoveryFirstPort + 3});
    ASSERT_TRUE(agent.bound());
    agent.setAutoAnswer("<answer><port>5950</port></answer>");
    const std::string answer = lookupAnswer(
        "<servers>" + gatewayServer("<ips><ip>127.0.41.7</ip><ip> </ip></ips>") + "</servers>");

    // An applet session, and a launch address, skip it.
    window->applet = true;
    makeViewer(CommunicationManager::kStandalone);
    directSession(answer);
    ASSERT_TRUE(answered());
    EXPECT_EQ(candidatesText(viewer->connectionsArray()), "gw.example.net:443/1 ");
    window = std::make_shared<FakeWindow>();
    makeViewer(CommunicationManager::kStandalone);
    directSession(answer, "10.0.0.5", "5000");
    ASSERT_TRUE(answered());
    EXPECT_EQ(candidatesText(viewer->connectionsArray()), "10.0.0.5:5000/2 gw.example.net:443/1 ");
    // Neither run queried the responder.
    EXPECT_EQ(agent.queryCount(), 0u);

    // Otherwise the found peers come first, and one found after the
    // candidates went to the gateway client is dropped.
    window = std::make_shared<FakeWindow>();
    makeViewer(CommunicationManager::kStandalone);
    directSession(answer);
    // The gateway entry arrives first. Advancing 500ms lets discovery finish, and draining the
    // queue delivers the found peer ahead of the gateway entry.
    ASSERT_TRUE(until([this] { return viewer->connectionsArray().size() == 1; }));
    clock->advance(500ms);
    main->drain();
    EXPECT_EQ(candidatesText(viewer->connectionsArray()), "127.0.41.7:5950/2 gw.example.net:443/1 ");
    // This peer arrives after the candidate list was handed over, so the list keeps its two
    // entries.
    viewer->AddTCPP2PConnection({"127.0.41.8", "6000"});
    EXPECT_EQ(viewer->connectionsArray().size(), 2u);
}

TEST_F(ViewerTest, AnAnswerWithoutServersReportsTheComputerNotAvailable) {
    makeViewer(CommunicationManager::kStandalone);
    directSession(lookupAnswer("<servers></servers>"));
    // An empty `<servers>` list raises an alert instead of an outcome, and it produces no
    // candidates.
    ASSERT_TRUE(until([this] { return !window->alerts.empty(); }));
    EXPECT_EQ(window->alerts[0].text, "error_connecting_remote_computer_info");
    EXPECT_TRUE(viewer->connectionsArray().empty());
}

// MARK: - Gateway events and the login

TEST_F(ViewerTest, GatewayEventsShowProgressAndMeasureTheStages) {
    // Only the first progress text is translated. The other two are expected to show as their raw
    // keys.
    viewer::VuLanguage::setStrings({{"get_sinfo_viewer_loading", "Getting server information"}});
    makeViewer(CommunicationManager::kStandalone);
    auto& session = *viewer->sessionData();
    viewer->onGatewayConnecting();
    viewer->onGatewayConnected();
    clock->advance(120ms);
    viewer->onGatewayInfoReceived();
    // queryTime is the 120ms between the connected and info-received events. The start of the
    // agent connection is stamped with the wall clock at the info event.
    EXPECT_EQ(session.timings()->queryTime, 120);
    EXPECT_EQ(session.timings()->connectionToAgentStartDate, clock->wallNow());
    viewer->onGatewayPeerTCPConnectionStarted();
    viewer->onGatewayPeerTCPConnectionFailed();
    EXPECT_EQ(window->calls(), (std::vector<std::string>{
                                   "setTvLoadingText(Getting server information)",
                                   "setTvLoadingText(pc_is_ready_to_receive_tcp_connections_viewer_load)",
                                   "setTvLoadingText(tcpconn_pc_is_not_available_to_receive_connections)",
                               }));
    // With no connection yet there is no user interaction to wait on, so the peer does not time
    // out.
    EXPECT_FALSE(viewer->onGatewayPeerShouldTimeout());

    auto client = viewer::VuViewerGWTCPCom::initWithServerID("S", viewer, {}, "", "", "", "", *network);
    viewer->onGatewayWriteDataWithTagComplete(*client, nullptr, 1, 100);
    window->shareScreenActive = true;
    // Byte counts add up across tags: 100 + 20 + 3 = 123. Only one of the two writes made while
    // screen sharing is active schedules the next capture.
    viewer->onGatewayWriteDataWithTagComplete(*client, nullptr, 0, 20);
    viewer->onGatewayWriteDataWithTagComplete(*client, nullptr, 1, 3);
    EXPECT_EQ(window->bytesOut, 123);
    EXPECT_EQ(window->count("scheduleShareScreenNextCapture"), 1u);
    viewer->onGatewayDataAvailable(*client, 7);
    EXPECT_EQ(window->bytesIn, 7);
    // The keep-alive's round trip, from the connection.
    viewer->HandlePingUpdate(42);
    EXPECT_EQ(window->ping, 42u);
}

TEST_F(ViewerTest, PairingCreatesTheConnectionAndStartsTheLogin) {
    makeViewer(CommunicationManager::kStandalone);
    // The lookup must have succeeded before pairing, so that the session has a server and password
    // for the login.
    ASSERT_TRUE(viewer->processGetServerByIdResponse(lookupAnswer("<servers>" + gatewayServer() + "</servers>")));
    auto agent = fixtures::FakeAgent::listen(*network, *main);
    ASSERT_TRUE(agent);
    auto socket = platform::TcpSocket::create(*network);
    // A real loopback socket to the fake agent stands in for the peer link the gateway would hand
    // over.
    ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
    ASSERT_TRUE(agent->waitForViewer());

    viewer->onGatewayPeerTCPConnectionStarted();
    clock->advance(40ms);
    auto client = viewer::VuViewerGWTCPCom::initWithServerID("S", viewer, {}, "", "", "", "", *network);
    viewer->onGatewayPeerConnectionEstablished(*client, socket, false);
    // tcpConnectionTime is the 40ms between peer-connection start and establishment.
    EXPECT_EQ(viewer->sessionData()->timings()->tcpConnectionTime, 40);
    ASSERT_TRUE(window->connection);
    EXPECT_EQ(window->connection, viewer->vuConnection());
    EXPECT_FALSE(window->connection->isPeer2Peer());
    // The login starts on its own: the agent waits, while pumping the main queue, for an
    // AUTH_HELLO packet from the viewer.
    EXPECT_TRUE(agent->waitUntil(
        [](const auto& packets) {
            return std::any_of(packets.begin(), packets.end(), [](const viewer::VuPacket& p) {
                return p.type == viewer::VuLoginHandshake::AUTH_HELLO;
            });
        },
        main.get()));
    EXPECT_FALSE(viewer->onGatewayPeerShouldTimeout());
    // While the connection waits for the user, the peer timeout applies. Without that wait it does
    // not.
    window->connection->setWaitingForUserInteration(true);
    EXPECT_TRUE(viewer->onGatewayPeerShouldTimeout());

    // The viewer and the window's connection are released first, and their queued work is drained,
    // before the socket and the fake agent are destroyed.
    viewer.reset();
    window->connection.reset();
    main->drain();
    socket.reset();
    agent.reset();
}

TEST_F(ViewerTest, TheBandwidthLimitFollowsTheConnectionKind) {
    // For the first kind the given value is scaled up. For the other kind a missing or blank value
    // gives the default, a number is used as given, and text that is not a number gives 0.
    EXPECT_EQ(Viewer::maxBandwidthFor(true, "2048"), 10238976u);
    EXPECT_EQ(Viewer::maxBandwidthFor(false, std::nullopt), 1048576u);
    EXPECT_EQ(Viewer::maxBandwidthFor(false, " "), 1048576u);
    EXPECT_EQ(Viewer::maxBandwidthFor(false, "2048"), 2048u);
    EXPECT_EQ(Viewer::maxBandwidthFor(false, "fast"), 0u);
}

TEST_F(ViewerTest, TheReadyConnectionStartsTheInactivityCheck) {
    struct Case {
        const char* name;
        int32_t launchTimeout;
        std::string preference;
        int32_t timeout, autoPause;
        bool changeEnabled, started;
    };
    // A non-zero launch timeout wins over the stored preference and locks the setting. Otherwise
    // the preference is used and may be changed, with the same 15/16 auto-pause boundary. A blank
    // preference gives 0, and then no inactivity check is scheduled.
    const Case cases[] = {
        {"launch timeout", 30, "600", 30, 120, false, true},
        {"preference of 15", 0, "15", 15, 60, true, true},
        {"preference of 16", 0, "16", 16, 120, true, true},
        {"no preference", 0, " ", 0, 60, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<FakeWindow>();
        settingsStore->set("session_inactivity_timeout", c.preference);
        // The settings model is rebuilt after the store changes, so the new viewer reads this
        // case's preference.
        settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
        CmdLineArgs args;
        args.SessionInactivityTimeout = c.launchTimeout;
        makeViewer(CommunicationManager::kMonitoring, args);
        viewer->HandleSessionParameters(LinkLaunch{.connectionStartDate = clock->wallNow(), .requestID = "5"});
        viewer->HandleConnectionEstablished();
        const auto settings = viewer->sessionData()->inactivity();
        EXPECT_EQ(settings->sessionInactivityTimeout, c.timeout);
        EXPECT_EQ(settings->sessionInactivityAutoPauseTimeout, c.autoPause);
        EXPECT_EQ(settings->sessionInactivityTimeoutChangeEnabled, c.changeEnabled);
        EXPECT_EQ(window->count("initViewer"), 1u);
        EXPECT_EQ(viewer->inactivityCheckScheduled(), c.started);
    }
}

TEST_F(ViewerTest, TheDeviceManagementFlavourMakesAHeartbeatFromItsConfigurationFile) {
    configFile->url = "https://dm.example.net/services";
    configFile->status = 1;
    makeViewer(CommunicationManager::kStandalone);
    // Only the device-management type builds a heartbeat.
    EXPECT_FALSE(viewer->hubfoldHeartBeat());
    makeViewer(CommunicationManager::kDeviceManagement);
    // Building the device-management viewer is expected to open configuration flavour 0, whose
    // file supplies the URL and TLS status.
    EXPECT_EQ(openedFlavour, 0);
    ASSERT_TRUE(viewer->hubfoldHeartBeat());
    EXPECT_EQ(viewer->hubfoldHeartBeat()->url(), "https://dm.example.net/services");
    EXPECT_EQ(viewer->hubfoldHeartBeat()->tlsStatus(), 1);

    // Without a stored URL the launch gives it.
    configFile->url.reset();
    CmdLineArgs args;
    args.HubfoldURL = "https://launch.example.net";
    // With no stored URL, the heartbeat takes hubfold_url from the launch arguments, once the
    // session parameters are handled.
    makeViewer(CommunicationManager::kDeviceManagement, args);
    viewer->HandleSessionParameters(LinkLaunch{.connectionStartDate = clock->wallNow(), .requestID = "5"});
    EXPECT_EQ(viewer->hubfoldHeartBeat()->url(), "https://launch.example.net");
    // The lookup answer can turn on the heartbeat's TLS bypass after launch.
    ASSERT_TRUE(viewer->processGetServerByIdResponse(lookupAnswer("<disable_hf_tls_check>1</disable_hf_tls_check>")));
    EXPECT_TRUE(viewer->hubfoldHeartBeat()->tlsBypass());
}

// MARK: - The end of a connection

TEST_F(ViewerTest, OnlyConnectionsLostAfterTheReadyAnswerCountAsDrops) {
    makeViewer(CommunicationManager::kStandalone);
    auto client = viewer::VuViewerGWTCPCom::initWithServerID("S", viewer, {}, "", "", "", "", *network);
    // Stands in for the ready answer: it clears any end reason and marks the session as having
    // been connected.
    const auto ready = [this] {
        viewer->setDisconnectReason({});
        viewer->setConnectedBefore(true);
    };
    viewer->onGatewayConnectionEnded(*client);  // before any ready answer
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 0u);
    ready();
    viewer->onGatewayConnectionEnded(*client);
    // A counted drop also clears ConnectedBefore, which is why the next end, with no ready in
    // between, is not counted.
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 1u);
    EXPECT_FALSE(viewer->ConnectedBefore());
    viewer->onGatewayConnectionEnded(*client);  // a reconnection that never became ready
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 1u);
    ready();
    viewer->HandleDisconnectSession();
    // An end that follows a user disconnect is not a drop, even after a ready answer.
    viewer->onGatewayConnectionEnded();  // not lost: disconnected
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 1u);
    ready();
    clock->advance(3s);
    viewer->onGatewayConnectionEnded(*client);
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 2u);
    // The end time is the wall clock at the last end, three seconds after the earlier ones.
    EXPECT_EQ(viewer->ConnectionEndTime(), clock->wallNow());

    // Five end calls give five window reports and five quality-index computations. The fourth
    // report is the disconnect.
    ASSERT_EQ(window->ended.size(), 5u);
    EXPECT_EQ(window->ended[3].reason, ConnectionEndedDef::kDisconnected);
    EXPECT_EQ(window->count("handleCalcConnectionQualityIndex"), 5u);
}

TEST_F(ViewerTest, EachEndOperationWritesItsReasonAndFlags) {
    struct Case {
        const char* name;
        void (Viewer::*operation)();
        int32_t reason;
        bool close, alertShown;
        std::vector<uint32_t> events;
    };
    // Each row pairs an end operation with the reason, close flag, alert flag and event numbers
    // the window should receive at the next gateway end. Only the safe-mode restart and the
    // shutdown record an event.
    const Case cases[] = {
        {"close", &Viewer::HandleCloseSession, 0, true, false, {}},
        {"disconnect", &Viewer::HandleDisconnectSession, 8, false, false, {}},
        {"timeout", &Viewer::HandleSessionTimeout, 9, false, false, {}},
        {"lost", &Viewer::HandleConnectionLost, 7, false, false, {}},
        {"applet closed", &Viewer::HandleAppletClosedByClient, 3, false, false, {}},
        {"emergency restart", &Viewer::HandleEmergencyRestart, 7, false, true, {}},
        {"safe-mode restart", &Viewer::HandleRestartSafeMode, 7, false, true, {303}},
        {"shutdown", &Viewer::HandleSystemShutdown, 1, false, true, {304}},
        {"admin restart", &Viewer::HandleRequestAdminPrivileges, 5, false, true, {}},
        {"declined", &Viewer::HandleSessionDeclinedByUser, 2, false, false, {}},
        {"not alerted", &Viewer::HandleUnableToAlertUser, 2, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<FakeWindow>();
        auto events = std::make_shared<RecordedEvents>();
        window->events = events;
        makeViewer(CommunicationManager::kStandalone);
        // The dispatcher has to exist before the operation runs, otherwise no event could be
        // recorded for it.
        viewer->makeSessionEventsDispatcher("u", "1", "k");
        (viewer.get()->*c.operation)();
        viewer->onGatewayConnectionEnded();
        ASSERT_EQ(window->ended.size(), 1u);
        EXPECT_EQ(window->ended[0].reason, c.reason);
        EXPECT_EQ(window->ended[0].close, c.close);
        EXPECT_EQ(window->ended[0].sinfo_alert_shown, c.alertShown);
        EXPECT_EQ(events->numbers, c.events);
    }
}

TEST_F(ViewerTest, RefusalsAlertWithTheirTexts) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->HandleTooManySessionsStatus();
    viewer->HandleSessionDeclinedByUser();
    viewer->HandleUnableToAlertUser();
    EXPECT_TRUE(viewer->TooManySessions());
    ASSERT_EQ(window->alerts.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"computer_not_available", "please_try_again"},
        {"information", "the_remote_user_has_not_authorized_the_session"},
        {"information", "unable_to_alert_remote_user"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(window->alerts[i].title, expected[i].first);
        EXPECT_EQ(window->alerts[i].text, expected[i].second);
        EXPECT_EQ(window->alerts[i].button, "ok");
        // Each click queues one disconnect task, so draining the main queue runs exactly three.
        window->alerts[i].onClick();  // disconnects on the main queue
    }
    EXPECT_EQ(main->drain(), 3u);
}

TEST_F(ViewerTest, TheComputerNotAvailableAlertShowsOnceAndNeverDuringAnAdminRestart) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->onGatewayPeerNotAvailable();
    // The gateway report and the server report together raise a single alert.
    viewer->HandleServerNotAvailable();
    ASSERT_EQ(window->alerts.size(), 1u);
    EXPECT_EQ(window->alerts[0].title, "event_warning");
    window->alerts[0].onClick();
    // Clicking the alert flags the window as not available and as having shown the alert.
    EXPECT_EQ(window->calls(), (std::vector<std::string>{"setIsSinfoNotAvailable(1)", "setSinfoAlertShowed(1)"}));
    viewer->onGatewayConnectionEnded();
    EXPECT_EQ(window->ended.back().reason, ConnectionEndedDef::kComputerNotAvailable);

    // A ready connection clears the flags: the next report alerts again.
    viewer->setDisconnectReason({});
    // With the reason cleared, the flags are gone, so the same report alerts a second time.
    viewer->HandleServerNotAvailable();
    EXPECT_EQ(window->alerts.size(), 2u);

    // While an admin restart is the pending reason, the report does not alert, and the connection
    // end keeps the restart reason.
    viewer->setDisconnectReason({ConnectionEndedDef::kRestartForAdmin, false, false});
    viewer->HandleServerNotAvailable();
    EXPECT_EQ(window->alerts.size(), 2u);
    viewer->onGatewayConnectionEnded();
    EXPECT_EQ(window->ended.back().reason, ConnectionEndedDef::kRestartForAdmin);
}

TEST_F(ViewerTest, TheLoginsPromptsAndAnswersPassThrough) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->handleMasterPasswordRequired();
    viewer->handleRemoteAccountAuthenticationRequired();
    viewer->handleTFACodeAuthenticationRequired();
    viewer->setAppletFlag(true);
    EXPECT_EQ(window->calls(), (std::vector<std::string>{"showMasterPasswordAuthView", "showRemoteAccountAuthView",
                                                         "showTFACodeAuthView", "setAppletFlag(1)"}));
    // No master password is stored until one is saved.
    EXPECT_EQ(viewer->MasterPasswd(), std::nullopt);
    viewer->SaveMasterPasswd("master");
    viewer->SaveRemoteCredentials("user", "pw");
    EXPECT_EQ(viewer->MasterPasswd(), "master");
    EXPECT_EQ(viewer->RemoteUser(), "user");
    EXPECT_EQ(viewer->RemotePassword(), "pw");
}

TEST_F(ViewerTest, ThePortForwardingRulesAreStoredForTheSessionsComputer) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->HandleSessionParameters(DirectLaunch{
        .userName = "tech", .loginKey = "k", .requestKey = "r", .requestID = "1", .serverID = "COMPUTER-A",
        .techName = "T"});
    // Rules are saved under the session's server ID. A new viewer for COMPUTER-B reads nothing,
    // although the settings store is shared.
    viewer->saveTunelInSettings("[rules of A]");
    EXPECT_EQ(viewer->readTunelSettingsFromSettings(), "[rules of A]");
    makeViewer(CommunicationManager::kStandalone);
    viewer->HandleSessionParameters(DirectLaunch{
        .userName = "tech", .loginKey = "k", .requestKey = "r", .requestID = "1", .serverID = "COMPUTER-B",
        .techName = "T"});
    EXPECT_EQ(viewer->readTunelSettingsFromSettings(), std::nullopt);
}

}  // namespace
