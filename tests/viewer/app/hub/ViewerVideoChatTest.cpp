// The session's video chat: made with each connection, it hears the agent's
// packets through the connection's router once the login has handed the
// connection to the session, sends through the same connection and starts
// the helper program named in the configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "noxautils/config/Configuration.h"
#include "viewer/app/ViewerTestSupport.h"

using namespace std::chrono_literals;
using namespace viewertest;
using viewer::CommunicationManager;

namespace {

class ViewerVideoChatTest : public ViewerTestBase {};

bool HasPacket(const std::vector<viewer::VuPacket>& packets, uint32_t type, std::string_view text) {
    return std::any_of(packets.begin(), packets.end(), [&](const viewer::VuPacket& packet) {
        return packet.type == type && std::string(packet.data.begin(), packet.data.end()) == text;
    });
}

TEST_F(ViewerVideoChatTest, ACallThroughTheSessionsRouterAndItsFlush) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("viewer-videochat-" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    std::ofstream(home / ".video_chat.cfg") << "send 4101 0 ready\necho 2\nwait 4103\n";
    noxa::Configuration::setShared(noxa::Configuration::fromText(
        configurationText() + "viewer.video_call_helper = " + std::string(IPC_HELPER_PROGRAM) + "\n"));

    // A session that logs in: until then the agent's packets belong to the
    // login, not to the session's features.
    makeViewer(CommunicationManager::kStandalone);
    viewer->sessionData()->updateLaunch([](viewer::LaunchValues& values) { values.TechName = "Ann"; });
    ASSERT_TRUE(viewer->processGetServerByIdResponse(
        lookupAnswer("<servers><server><uid>UID-1</uid><serverpasswd>" + fixtures::FakeAgentLogin::Script().password +
                     "</serverpasswd></server></servers>")));
    auto agent = fixtures::FakeAgent::listen(*network, *main);
    ASSERT_TRUE(agent);
    auto login = std::make_unique<fixtures::FakeAgentLogin>(agent, fixtures::FakeAgentLogin::Script());
    auto socket = platform::TcpSocket::create(*network);
    ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
    ASSERT_TRUE(agent->waitForViewer());
    auto client = viewer::VuViewerGWTCPCom::initWithServerID("S", viewer, {}, "", "", "", "", *network);
    viewer->onGatewayPeerConnectionEstablished(*client, socket, false);
    ASSERT_TRUE(until([this] { return window->count("initViewer") >= 1; }));
    const auto chat = viewer->videoChat();
    ASSERT_TRUE(chat);

    chat->start();
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 390, "<TECH_NAME>Ann</TECH_NAME>"); },
                                 main.get()));
    ASSERT_TRUE(agent->send(391, {}));
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 386, "<LOAD/>"); }, main.get(), 20s));
    ASSERT_TRUE(agent->send(387, {}));
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 388, "<START/>"); }, main.get()));
    ASSERT_TRUE(agent->send(384, noxa::bytesOf("frame-1")));
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 384, "frame-1"); }, main.get(), 20s));

    // The session's end stops the call; the helper leaves and the call ends.
    chat->connectionFlushed();
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 389, "<CLOSE_MODULE/>"); }, main.get()));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (chat->isRunning() && std::chrono::steady_clock::now() < deadline) {
        main->drain();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(chat->isRunning());

    agent->setPacketHandler({});
    network->sync([] {});
    viewer.reset();
    window->connection.reset();
    main->drain();
    socket.reset();
    login.reset();
    agent.reset();
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

}  // namespace
