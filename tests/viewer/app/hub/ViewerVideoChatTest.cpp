// The session's video chat: made with the session, it sends through the
// session's connection and starts the helper program named in the
// configuration. (That the router hands it 384 to 393, 400 and 401 on its
// queue is the connection's test; here the agent's packets are handed to it
// directly.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fixtures/FakeAgent.h"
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

TEST_F(ViewerVideoChatTest, ACallThroughTheSessionAndItsFlush) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("viewer-videochat-" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    std::ofstream(home / ".video_chat.cfg") << "send 4101 0 ready\necho 2\nwait 4103\n";
    noxa::Configuration::setShared(
        noxa::Configuration::fromText(std::string("viewer.video_call_helper = ") + IPC_HELPER_PROGRAM));

    makeViewer(CommunicationManager::kStandalone);
    viewer->sessionData()->updateLaunch([](viewer::LaunchValues& values) { values.TechName = "Ann"; });
    auto agent = fixtures::FakeAgent::listen(*network, *main);
    ASSERT_TRUE(agent);
    auto socket = platform::TcpSocket::create(*network);
    ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
    ASSERT_TRUE(agent->waitForViewer());
    auto client = viewer::VuViewerGWTCPCom::initWithServerID("S", viewer, {}, "", "", "", "", *network);
    viewer->onGatewayPeerConnectionEstablished(*client, socket, false);
    const auto chat = viewer->videoChat();
    ASSERT_TRUE(chat);

    chat->start();
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 390, "<TECH_NAME>Ann</TECH_NAME>"); },
                                 main.get()));
    chat->processRemotePacket(391, {});
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 386, "<LOAD/>"); }, main.get(), 20s));
    chat->processRemotePacket(387, {});
    ASSERT_TRUE(agent->waitUntil([](const auto& p) { return HasPacket(p, 388, "<START/>"); }, main.get()));
    chat->processRemotePacket(384, noxa::bytesOf("frame-1"));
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

    viewer.reset();
    window->connection.reset();
    main->drain();
    socket.reset();
    agent.reset();
    noxa::Configuration::setShared(noxa::Configuration());
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

}  // namespace
