// The development peer's agent serves one viewer session after another: a
// viewer that reconnects after its session ended, or the next viewer the
// console launches, gets a fresh login and a live session of its own. The
// real viewer, gateway client, connection and login run through the
// simulated gateway to the agent as the peer sets it up.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "PeerAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/connection/VuConnection.h"

namespace {

using namespace viewertest;
using viewer::CommunicationManager;

// A kind that travels as it is: the agent reads it only with the key of
// the session it came in.
constexpr uint32_t kChatKind = 101;

class PeerSuccessiveSessionsTest : public ViewerTestBase {
protected:
    void SetUp() override {
        ViewerTestBase::SetUp();
        agent = devpeer::listenForViewers(*network, *main);
        ASSERT_TRUE(agent);
        login = std::make_unique<fixtures::FakeAgentLogin>(agent, devpeer::agentLoginScript(false));
        fixtures::FakeGateway::Script script;
        script.openReplies = {"200 CONNECTED SERVER-UID"};
        script.agentPort = agent->port();
        gateway = fixtures::FakeGateway::listen(*network, script);
        ASSERT_TRUE(gateway);
        server.setDefaultAnswer(
            {200, {}, lookupAnswer("<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip>"
                                   "<gatewaytcpport>" + std::to_string(gateway->port()) +
                                   "</gatewaytcpport><serverpasswd>" + fixtures::FakeAgentLogin::Script().password +
                                   "</serverpasswd></server></servers>")});
    }

    void TearDown() override {
        agent->setPacketHandler({});
        network->sync([] {});
        ViewerTestBase::TearDown();
    }

    // A standalone viewer, as the console launches one.
    void launch() {
        makeViewer(CommunicationManager::kStandalone);
        viewer->HandleSessionParameters(viewer::Viewer::DirectSessionParameters{
            .userName = "developer", .loginKey = "login-key", .requestKey = "req-key", .requestID = "1",
            .serverID = "SERVER-UID", .techName = "Developer"});
    }

    // The agent's viewer `number` reached ready, and the viewer's window
    // built its session for the `number`th time.
    bool live(size_t number) {
        return until([&] { return login->readyViewer() == number && window->count("initViewer") >= number; });
    }

    // A packet from the viewer arrives deciphered: the session's keys are
    // the same at both ends.
    bool agentReads(const std::string& text) {
        const auto connection = window->lastConnection();
        if (!connection || connection->ConnectionState() != viewer::VuConnection::kSessionState) return false;
        connection->sendPacketWithType(kChatKind, std::string_view(text));
        return agent->waitUntil(
            [&](const std::vector<viewer::VuPacket>& packets) {
                for (const auto& packet : packets) {
                    if (packet.type == kChatKind && std::string(packet.data.begin(), packet.data.end()) == text) {
                        return true;
                    }
                }
                return false;
            },
            main.get());
    }

    std::shared_ptr<fixtures::FakeAgent> agent;
    std::unique_ptr<fixtures::FakeAgentLogin> login;
    std::shared_ptr<fixtures::FakeGateway> gateway;
};

TEST_F(PeerSuccessiveSessionsTest, AViewerThatReconnectsAfterItsSessionEndedIsLiveAgain) {
    launch();
    ASSERT_TRUE(live(1));
    ASSERT_TRUE(agentReads("first session"));

    // The session's connection ends; the viewer reconnects through the
    // gateway to the same agent.
    agent->close();
    ASSERT_TRUE(until([&] { return !window->endings().empty() && !agent->viewerConnected(); }));
    viewer->RetryConnection();
    ASSERT_TRUE(live(2)) << "viewers served: " << agent->viewers();
    EXPECT_TRUE(login->clientReady().has_value());
    EXPECT_EQ(login->stage1()->answerMatches, true);
    ASSERT_TRUE(agentReads("second session"));
    EXPECT_EQ(gateway->lines().size(), 4u);  // SINFO and COPEN, twice

    // What was meant for the ended session never reaches this one.
    EXPECT_FALSE(agent->sendTo(1, kChatKind, noxa::bytesOf("late for the first session")));
    EXPECT_TRUE(agent->sendTo(2, kChatKind, noxa::bytesOf("for the second session")));
}

TEST_F(PeerSuccessiveSessionsTest, TheNextViewerAfterTheFirstClosedGetsASessionOfItsOwn) {
    launch();
    ASSERT_TRUE(live(1));

    // The technician closes the first viewer's session.
    viewer->HandleCloseSession();
    network->sync([] {});
    main->drain();
    clock->advance(viewer::VuConnection::kDisconnectDelay);
    ASSERT_TRUE(until([&] { return !agent->viewerConnected(); }));

    // The console launches the next viewer, for another request or device.
    launch();
    ASSERT_TRUE(live(2)) << "viewers served: " << agent->viewers();
    ASSERT_TRUE(agentReads("next viewer"));
}

TEST_F(PeerSuccessiveSessionsTest, AViewerThatComesWhileASessionIsLiveIsRefusedAndTheLiveOneGoesOn) {
    launch();
    ASSERT_TRUE(live(1));

    const int intruder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(intruder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(agent->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(intruder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The agent closes it at once.
    pollfd closing{intruder, POLLIN, 0};
    ASSERT_EQ(::poll(&closing, 1, 5000), 1);
    char byte = 0;
    EXPECT_LE(::recv(intruder, &byte, 1, 0), 0);
    ::close(intruder);

    EXPECT_EQ(agent->viewers(), 1u);
    EXPECT_TRUE(agent->viewerConnected());
    ASSERT_TRUE(agentReads("still the first session"));
}

}  // namespace
