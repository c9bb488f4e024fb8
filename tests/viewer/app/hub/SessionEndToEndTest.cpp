// Whole sessions: from the launch values through the back-end lookup, the
// candidates, the gateway's line protocol or a direct peer, and the login to
// a live, enciphered session, and back out through its end, reconnection
// and close report. The real coordinator, gateway client, connection and
// login run against the simulated back end, gateway and agent on loopback;
// every long wait runs on the fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/discovery/DiscoveryResponder.h"
#include "fixtures/gateway/FakeGateway.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/config/Configuration.h"
#include "support/FormFields.h"
#include "viewer/app/ViewerTestSupport.h"
#include "noxautils/discovery/P2PDataInfo.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/login/VuLoginHandshake.h"

using namespace std::chrono_literals;
using LinkLaunch = viewer::Viewer::LinkSessionParameters;
using DirectLaunch = viewer::Viewer::DirectSessionParameters;
using namespace viewertest;
using fixtures::FakeAgent;
using fixtures::FakeAgentLogin;
using fixtures::FakeGateway;
using viewer::CommunicationManager;
using viewer::ConnectionEndedDef;
using viewer::VuLoginHandshake;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

const std::string kServerUID = "SERVER-UID";
// The entry's UID keys the enciphered server password of a link session.
const std::string kEntryUID = "UID-1";
// A chat kind that travels as it is.
constexpr uint32_t kChatPacket = 101;

bool has(const std::vector<viewer::VuPacket>& packets, uint32_t type) {
    return std::any_of(packets.begin(), packets.end(), [type](const auto& p) { return p.type == type; });
}

bool hasField(const Fields& fields, const std::string& name) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return field.first == name; });
}

// The harness: a `Viewer` with its fake window and back end (from the base),
// and any number of simulated agents and gateways. A test starts agents and
// gateways, scripts the lookup answer that names them, and starts the
// session from launch values with one call.
class SessionEndToEndTest : public ViewerTestBase {
protected:
    // The login's shared password as the agent knows it.
    static std::string password() { return FakeAgentLogin::Script().password; }

    void TearDown() override {
        for (const auto& agent : agents) agent->setPacketHandler({});
        network->sync([] {});
        ViewerTestBase::TearDown();
        logins.clear();
        agents.clear();
        gateways.clear();
    }

    // An agent that logs in as `script` says; without a script it answers
    // nothing.
    FakeAgent& startAgent(std::optional<FakeAgentLogin::Script> script = FakeAgentLogin::Script()) {
        agents.push_back(FakeAgent::listen(*network, *main));
        EXPECT_TRUE(agents.back());
        if (script) logins.push_back(std::make_unique<FakeAgentLogin>(agents.back(), std::move(*script)));
        return *agents.back();
    }
    FakeGateway& startGateway(FakeGateway::Script script) {
        gateways.push_back(FakeGateway::listen(*network, std::move(script)));
        EXPECT_TRUE(gateways.back());
        return *gateways.back();
    }
    // A gateway that pairs the viewer with `agent` at once.
    FakeGateway& gatewayTo(const FakeAgent& agent) {
        FakeGateway::Script script;
        script.openReplies = {"200 CONNECTED " + kServerUID};
        script.agentPort = agent.port();
        return startGateway(std::move(script));
    }

    // A lookup answer with one server entry on the loopback gateway ports.
    static std::string answerFor(uint16_t port, std::optional<uint16_t> alternativePort = std::nullopt,
                                 const std::string& entryExtra = "", const std::string& rootExtra = "") {
        std::string entry = "<server><uid>" + kEntryUID + "</uid><gatewayip>127.0.0.1</gatewayip><gatewaytcpport>" +
                            std::to_string(port) + "</gatewaytcpport>";
        if (alternativePort) entry += "<gatewayalttcpport>" + std::to_string(*alternativePort) + "</gatewayalttcpport>";
        return lookupAnswer(rootExtra + "<servers>" + entry + entryExtra + "</server></servers>");
    }
    // A direct session's entry carries the password in the clear; a link
    // session's in "smp", with a wrong clear one beside it.
    static std::string directEntry() { return "<serverpasswd>" + password() + "</serverpasswd>"; }
    static std::string linkEntry() {
        return "<serverpasswd>not-the-password</serverpasswd><smp>" + smpFor(kEntryUID, password()) + "</smp>";
    }

    // A link session of the device-management flavour from its launch
    // values; the back end answers its lookup with `answer`.
    void startLinkSession(const std::string& answer) {
        viewer::CmdLineArgs args;
        args.ServerUID = kServerUID;
        args.RequestKey = "req-key";
        args.Timestamp = "1700000000";
        args.RegSig = "signature";
        args.ExternalSessionID = "ext-1";
        args.TechName = "Tech";
        makeViewer(CommunicationManager::kDeviceManagement, args);
        server.enqueue({200, {}, answer});
        viewer->HandleSessionParameters(LinkLaunch{.connectionStartDate = clock->wallNow(), .requestID = ""});
    }
    // A direct session of the standalone flavour.
    void startDirectSession(const std::string& answer, const std::optional<std::string>& p2pAddress = std::nullopt,
                            const std::optional<std::string>& p2pPort = std::nullopt) {
        makeViewer(CommunicationManager::kStandalone);
        server.enqueue({200, {}, answer});
        viewer->HandleSessionParameters(DirectLaunch{
            .userName = "tech", .loginKey = "login-key", .requestKey = "req-key", .requestID = "77",
            .serverID = kServerUID, .p2pAddress = p2pAddress, .p2pPort = p2pPort, .techName = "Tech Name"});
    }

    // The window built the session interface `count` times in all.
    bool reachedReady(size_t count = 1) {
        return until([this, count] { return window->count("initViewer") >= count; });
    }
    // The window was told of `count` ends in all.
    bool connectionEnded(size_t count = 1) {
        return until([this, count] { return window->endings().size() >= count; });
    }
    // Every notice and queued main-queue task so far has run.
    void settle() {
        network->sync([] {});
        main->drain();
    }
    Fields postedFields(size_t index) {
        return test::formFields(server.requests().at(index).body, noxa::TextEncoding::WindowsCP1252);
    }

    std::vector<std::shared_ptr<FakeAgent>> agents;
    std::vector<std::unique_ptr<FakeAgentLogin>> logins;
    std::vector<std::shared_ptr<FakeGateway>> gateways;
};

// MARK: - Reaching the session

TEST_F(SessionEndToEndTest, ALinkSessionReachesTheEncipheredSessionThroughTheGateway) {
    auto& agent = startAgent();
    const fixtures::GatewayTestKeys keys;
    FakeGateway::Script script;
    script.openReplies = {"401 AUTH_REQ_CHLNG 9f3a77c0e1"};
    script.authReplies = {"200 CONNECTED " + kServerUID};
    script.agentPort = agent.port();
    auto& gateway = startGateway(script);
    startLinkSession(answerFor(gateway.port(), std::nullopt, linkEntry(),
                               "<serverid_sign>c2lnbmVkLWlk</serverid_sign><viewer_public_key>" +
                                   keys.publicKeyPEMBase64 + "</viewer_public_key><viewer_public_key_sign>cGstc2ln" +
                                   "</viewer_public_key_sign><viewer_private_key>" + keys.privateKeyPEMBase64 +
                                   "</viewer_private_key>"));
    ASSERT_TRUE(reachedReady());

    // The lookup's keys opened the gateway, and the password from "smp"
    // opened the agent.
    const auto lines = gateway.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "SINFO " + kServerUID + "\n");
    EXPECT_EQ(lines[1], "COPEN " + kServerUID + " SSIGN Noxa c2lnbmVkLWlk\r\n");
    EXPECT_TRUE(lines[2].starts_with("CAUTH ")) << lines[2];
    EXPECT_EQ(gateway.challengeVerified(), true);
    EXPECT_EQ(logins[0]->clientReady(), "<READY/><SESSION_TOKEN>" + viewer::SessionKeys::GenSessionToken("req-key") +
                                            "</SESSION_TOKEN>");
    const auto connection = window->lastConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->ConnectionState(), viewer::VuConnection::kSessionState);
    EXPECT_FALSE(connection->isPeer2Peer());
    EXPECT_TRUE(viewer->ConnectedBefore());
    EXPECT_EQ(candidatesText(viewer->connectionsArray()), "127.0.0.1:" + std::to_string(gateway.port()) + "/1 ");

    // One enciphered packet each way: the agent reads the viewer's chat
    // packet with the viewer's key, the viewer's keep-alive reads the
    // agent's answer with the agent's.
    connection->sendPacketWithType(kChatPacket, std::string_view("hello from the technician"));
    ASSERT_TRUE(agent.waitUntil([](const auto& packets) { return has(packets, kChatPacket); }, main.get()));
    const auto chat = agent.receivedOfType(kChatPacket);
    EXPECT_EQ(std::string(chat[0].data.begin(), chat[0].data.end()), "hello from the technician");
    EXPECT_TRUE(has(agent.received(), viewer::VuConnection::kKeepAlivePacket));
    ASSERT_TRUE(agent.send(viewer::VuConnection::kKeepAlivePacket, noxa::bytesOf("<OK>")));
    ASSERT_TRUE(until([&] { return connection->pingCount() == 1; }));
    EXPECT_TRUE(window->endings().empty());
}

TEST_F(SessionEndToEndTest, ADirectSessionReachesTheSessionThroughTheDiscoveredPeer) {
    // The agent's discovery listener on a loopback address of this test
    // names the agent's session port.
    auto& agent = startAgent();
    fixtures::DiscoveryResponder discovery("127.0.52.9", {noxa::kDiscoveryFirstPort + 5});
    ASSERT_TRUE(discovery.bound());
    discovery.setAutoAnswer("<answer><port>" + std::to_string(agent.port()) + "</port></answer>");
    auto& gateway = gatewayTo(agent);
    startDirectSession(answerFor(gateway.port(), std::nullopt, directEntry() + "<ips><ip>127.0.52.9</ip></ips>"));

    ASSERT_TRUE(until([this] { return viewer->connectionsArray().size() == 1; }));
    clock->advance(500ms);  // the discovery's wait
    ASSERT_TRUE(reachedReady());
    EXPECT_EQ(candidatesText(viewer->connectionsArray()), "127.0.52.9:" + std::to_string(agent.port()) +
                                                              "/2 127.0.0.1:" + std::to_string(gateway.port()) + "/1 ");
    ASSERT_TRUE(window->lastConnection());
    EXPECT_TRUE(window->lastConnection()->isPeer2Peer());
    EXPECT_TRUE(gateway.lines().empty());
    EXPECT_GE(discovery.queryCount(), 1u);
}

TEST_F(SessionEndToEndTest, CursorPacketsReachTheWindowOnlyWhileItShowsTheRemoteCursor) {
    auto& agent = startAgent();
    auto& gateway = gatewayTo(agent);
    startDirectSession(answerFor(gateway.port(), std::nullopt, directEntry()));
    ASSERT_TRUE(reachedReady());
    const auto connection = window->lastConnection();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(agent.waitUntil(
        [](const auto& packets) { return has(packets, viewer::VuConnection::kKeepAlivePacket); }, main.get()));
    const auto cursorAt = [](int32_t x) {
        noxa::Bytes packet(32, 0);
        noxa::storeLE32(packet.data(), uint32_t(x));
        return packet;
    };

    // While the cursor is hidden its packet is dropped; the keep-alive's
    // answer behind it shows that it was read.
    ASSERT_TRUE(agent.send(112, cursorAt(1)));
    ASSERT_TRUE(agent.send(viewer::VuConnection::kKeepAlivePacket, noxa::bytesOf("<OK>")));
    ASSERT_TRUE(until([&] { return connection->pingCount() == 1; }));
    window->remoteCursorShown = true;
    ASSERT_TRUE(agent.send(113, cursorAt(2)));
    ASSERT_TRUE(until([this] { return !window->mouseMovesShown().empty(); }));
    EXPECT_EQ(window->mouseMovesShown(), (std::vector<std::pair<double, double>>{{2.0, 0.0}}));
}

// The session's video chat hears the agent's packets through the
// connection's router, once the login has handed the connection to the
// session, sends through the same connection and starts the helper program
// named in the configuration; the session's flush ends the call.
TEST_F(SessionEndToEndTest, AVideoCallRunsThroughTheSessionsRouterUntilItsFlush) {
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("viewer-videochat-" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    std::ofstream(home / ".video_chat.cfg") << "send 4101 0 ready\necho 2\nwait 4103\n";
    noxa::Configuration::setShared(noxa::Configuration::fromText(
        configurationText() + "viewer.video_call_helper = " + std::string(IPC_HELPER_PROGRAM) + "\n"));
    const auto hasPacket = [](uint32_t type, std::string text) {
        return [type, text](const std::vector<viewer::VuPacket>& packets) {
            return std::any_of(packets.begin(), packets.end(), [&](const viewer::VuPacket& packet) {
                return packet.type == type && std::string(packet.data.begin(), packet.data.end()) == text;
            });
        };
    };

    auto& agent = startAgent();
    auto& gateway = gatewayTo(agent);
    startDirectSession(answerFor(gateway.port(), std::nullopt, directEntry()));
    ASSERT_TRUE(reachedReady());
    const auto chat = viewer->videoChat();
    ASSERT_TRUE(chat);

    chat->start();
    ASSERT_TRUE(agent.waitUntil(hasPacket(390, "<TECH_NAME>Tech Name</TECH_NAME>"), main.get()));
    ASSERT_TRUE(agent.send(391, {}));
    ASSERT_TRUE(agent.waitUntil(hasPacket(386, "<LOAD/>"), main.get(), 20s));
    ASSERT_TRUE(agent.send(387, {}));
    ASSERT_TRUE(agent.waitUntil(hasPacket(388, "<START/>"), main.get()));
    ASSERT_TRUE(agent.send(384, noxa::bytesOf("frame-1")));
    ASSERT_TRUE(agent.waitUntil(hasPacket(384, "frame-1"), main.get(), 20s));

    // The session's end stops the call; the helper leaves and the call ends.
    chat->connectionFlushed();
    ASSERT_TRUE(agent.waitUntil(hasPacket(389, "<CLOSE_MODULE/>"), main.get()));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (chat->isRunning() && std::chrono::steady_clock::now() < deadline) {
        main->drain();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(chat->isRunning());
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

TEST_F(SessionEndToEndTest, ACandidateTheGatewayRefusesGivesWayToTheNextInOrder) {
    auto& agent = startAgent();
    FakeGateway::Script denying;
    denying.openReplies = {"403 DENIED"};
    auto& refusing = startGateway(denying);
    auto& pairing = gatewayTo(agent);
    startDirectSession(answerFor(refusing.port(), pairing.port(), directEntry()));
    ASSERT_TRUE(reachedReady());

    EXPECT_EQ(candidatesText(viewer->connectionsArray()), "127.0.0.1:" + std::to_string(refusing.port()) +
                                                              "/1 127.0.0.1:" + std::to_string(pairing.port()) + "/1 ");
    const std::vector<std::string> exchange = {"SINFO " + kServerUID + "\n", "COPEN " + kServerUID + "\r\n"};
    EXPECT_EQ(refusing.lines(), exchange);
    EXPECT_TRUE(refusing.waitForViewerCloses());
    EXPECT_EQ(pairing.lines(), exchange);
    const auto current = window->lastConnection()->GetCurrentConnectionData();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->port, pairing.port());
    EXPECT_TRUE(window->endings().empty()) << "a candidate switch ends nothing";
}

// MARK: - Ends before the session

TEST_F(SessionEndToEndTest, EveryGatewayVerdictOnTheLastCandidateEndsTheConnection) {
    struct Case {
        std::string name;
        std::optional<std::string> serverInformation;
        std::vector<std::string> openReplies;
        int32_t reason;
        bool alert;
    };
    std::vector<Case> cases;
    for (const char* line : {"400 ERROR ADDING SERVER", "401 ERROR SSID ALREADY CONNECTED",
                             "402 ERROR CONNECTING SERVER", "403 DENIED", "403 UNAVAILABLE SERVER SESSIONS",
                             "404 GET LOST"}) {
        cases.push_back({line, std::nullopt, {line}, ConnectionEndedDef::kConnectionLost, false});
    }
    cases.push_back({"agent refuses TCP", "<AVAILABLE>1</AVAILABLE><TCP>0</TCP>", {},
                     ConnectionEndedDef::kConnectionLost, false});
    cases.push_back({"agent not available", "<AVAILABLE>0</AVAILABLE><TCP>1</TCP>", {},
                     ConnectionEndedDef::kComputerNotAvailable, true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<FakeWindow>();
        FakeGateway::Script script;
        if (c.serverInformation) script.serverInformation = *c.serverInformation;
        script.openReplies = c.openReplies;
        auto& gateway = startGateway(script);
        startDirectSession(answerFor(gateway.port(), std::nullopt, directEntry()));
        ASSERT_TRUE(connectionEnded());
        settle();
        const auto endings = window->endings();
        ASSERT_EQ(endings.size(), 1u);
        EXPECT_EQ(endings[0].reason, c.reason);
        EXPECT_FALSE(endings[0].close);
        const auto alerts = window->alertsShown();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts[0].title, "event_warning");
            EXPECT_EQ(alerts[0].text, "error_connecting_remote_computer_info");
        }
        EXPECT_EQ(window->count("initViewer"), 0u);
    }
}

TEST_F(SessionEndToEndTest, AnAgentSilentAfterHelloEndsOnTheGatewayClientsReadTimeOut) {
    auto& agent = startAgent(std::nullopt);
    auto& gateway = gatewayTo(agent);
    startDirectSession(answerFor(gateway.port(), std::nullopt, directEntry()));
    ASSERT_TRUE(agent.waitUntil([](const auto& packets) { return has(packets, VuLoginHandshake::AUTH_HELLO); },
                                main.get()));
    settle();
    clock->advance(44s);
    settle();
    EXPECT_TRUE(window->endings().empty());
    clock->advance(1s);
    ASSERT_TRUE(connectionEnded());
    EXPECT_EQ(window->endings()[0].reason, ConnectionEndedDef::kConnectionLost);
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 0u) << "never ready";
}

// MARK: - Ends of a session and reconnection

TEST_F(SessionEndToEndTest, DropsAreCountedOnlyAfterReadyAndAReconnectionReachesReadyAgain) {
    auto& first = startAgent();
    startLinkSession(answerFor(gatewayTo(first).port(), std::nullopt, linkEntry()));
    ASSERT_TRUE(reachedReady());

    // The agent goes away: a drop, and the window is told the connection
    // was lost.
    first.close();
    ASSERT_TRUE(connectionEnded());
    EXPECT_EQ(window->endings()[0].reason, ConnectionEndedDef::kConnectionLost);
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 1u);
    EXPECT_FALSE(viewer->ConnectedBefore());

    // A reconnection posts the link-session lookup again; its agent goes
    // away during the login, which is no drop.
    auto& second = startAgent(std::nullopt);
    second.setPacketHandler([&second](const viewer::VuPacket& packet) {
        if (packet.type == VuLoginHandshake::AUTH_HELLO) second.close();
    });
    server.enqueue({200, {}, answerFor(gatewayTo(second).port(), std::nullopt, linkEntry())});
    viewer->RetryConnection();
    ASSERT_TRUE(connectionEnded(2));
    EXPECT_EQ(window->endings()[1].reason, ConnectionEndedDef::kConnectionLost);
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 1u);

    // The next reconnection reaches ready; the technician's close ends it
    // with the close flag, half a second after the request.
    auto& third = startAgent();
    server.enqueue({200, {}, answerFor(gatewayTo(third).port(), std::nullopt, linkEntry())});
    viewer->RetryConnection();
    ASSERT_TRUE(reachedReady(2));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].target, "/comserver/getserverbyid.php");
        EXPECT_EQ(postedFields(i), postedFields(0)) << "the link-session form, unchanged";
    }
    EXPECT_TRUE(hasField(postedFields(0), "signature"));
    EXPECT_FALSE(hasField(postedFields(0), "loginkey"));

    viewer->HandleCloseSession();
    settle();
    EXPECT_EQ(window->endings().size(), 2u);
    clock->advance(viewer::VuConnection::kDisconnectDelay);
    ASSERT_TRUE(connectionEnded(3));
    EXPECT_EQ(window->endings()[2].reason, ConnectionEndedDef::kClose);
    EXPECT_TRUE(window->endings()[2].close);
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 1u);
}

// MARK: - The close report

TEST_F(SessionEndToEndTest, TheCloseReportIsPostedAfterASessionWithARequestID) {
    struct Case {
        const char* name;
        bool link;
        std::optional<Fields> report;
    };
    const Case cases[] = {
        {"direct session, request 77", false,
         Fields{{"loginkey", "login-key"},
                {"username", "tech"},
                {"idrequest", "77"},
                {"number_of_conn", "1"},
                {"number_of_drops", "0"},
                {"total_duration", "0"},
                {"session_quali", "0.00"},
                {"w_session_quali", "0.00"},
                {"lang", "en"}}},
        {"link session, request 0", true, std::nullopt},
    };
    size_t posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<FakeWindow>();
        auto& agent = startAgent();
        const auto& gateway = gatewayTo(agent);
        if (c.link) {
            startLinkSession(answerFor(gateway.port(), std::nullopt, linkEntry()));
        } else {
            startDirectSession(answerFor(gateway.port(), std::nullopt, directEntry()));
        }
        ASSERT_TRUE(reachedReady());
        ++posts;
        viewer->setNumberOfConnections(1);  // the window counts it when it builds the interface
        server.enqueue({200, {}, "<response><result>1</result></response>"});
        viewer->CallCloseViewer();
        ASSERT_TRUE(until([this] { return window->count("showSessionSurveyAndExit") == 1; }));
        if (c.report) {
            ++posts;
            ASSERT_EQ(server.requests().size(), posts);
            EXPECT_EQ(server.requests().back().target, "/comserver/viewer_closed.php");
            EXPECT_EQ(postedFields(posts - 1), *c.report);
        } else {
            EXPECT_EQ(server.requests().size(), posts) << "nothing posted";
        }
    }
}

// MARK: - Refusals during the login

TEST_F(SessionEndToEndTest, TooManySessionsAlertsAndItsClickDisconnects) {
    FakeAgentLogin::Script busy;
    busy.tooManySessions = true;
    auto& agent = startAgent(busy);
    FakeGateway::Script waiting;  // the next candidate waits for a peer that never comes
    waiting.openReplies = {"200 WAIT"};
    auto& refusing = gatewayTo(agent);
    auto& next = startGateway(waiting);
    startDirectSession(answerFor(refusing.port(), next.port(), directEntry()));

    ASSERT_TRUE(until([this] { return !window->alertsShown().empty(); }));
    const auto alert = window->alertsShown()[0];
    EXPECT_EQ(alert.title, "computer_not_available");
    EXPECT_EQ(alert.text, "please_try_again");
    EXPECT_EQ(alert.button, "ok");
    EXPECT_TRUE(viewer->TooManySessions());
    // The stopped login moved the gateway client on.
    ASSERT_TRUE(next.waitForLines(2));
    settle();
    EXPECT_TRUE(window->endings().empty());

    alert.onClick();
    ASSERT_TRUE(connectionEnded());
    EXPECT_EQ(window->endings()[0].reason, ConnectionEndedDef::kConnectionLost);
    EXPECT_TRUE(next.waitForViewerCloses());
    EXPECT_EQ(window->count("initViewer"), 0u);
}

TEST_F(SessionEndToEndTest, TheRemoteUserDecliningEndsWithReasonTwo) {
    FakeAgentLogin::Script declining;
    declining.readyAnswers = {"START_DECLINED_BY_USER"};
    auto& agent = startAgent(declining);
    startDirectSession(answerFor(gatewayTo(agent).port(), std::nullopt, directEntry()));
    ASSERT_TRUE(connectionEnded());
    EXPECT_EQ(window->endings()[0].reason, ConnectionEndedDef::kDeclined);
    const auto alerts = window->alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "information");
    EXPECT_EQ(alerts[0].text, "the_remote_user_has_not_authorized_the_session");
    EXPECT_EQ(window->count("initViewer"), 0u);
    EXPECT_EQ(viewer->NumberOfConnectionDrops(), 0u);
}

}  // namespace
