#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "fixtures/FakeAgent.h"
#include "fixtures/FrameReader.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/ScreenSession.h"

namespace test::screen {

// The viewer's session with a real connection, its screen and the
// simulated agent over loopback, on a fake clock.
class AgentScreenFixture : public testing::Test {
protected:
    using PacketHandler = std::function<void(fixtures::FakeAgent&, const viewer::VuPacket&)>;

    // Starts the agent, answering the viewer's packets with `answer`, and
    // the session's connection in its session state; `configure` runs on
    // the connection before its screen is made. The screen caches blocks
    // when the connection says the agent supports it.
    void startSession(PacketHandler answer, const std::function<void(viewer::VuConnection&)>& configure = {}) {
        using namespace std::chrono_literals;
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        network = std::make_unique<platform::NetworkThread>();
        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        agent->setPacketHandler(
            [weak = std::weak_ptr<fixtures::FakeAgent>(agent), answer = std::move(answer)](const viewer::VuPacket& p) {
                if (const auto held = weak.lock()) answer(*held, p);
            });
        socket = platform::TcpSocket::create(*network);
        reader = fixtures::FrameReader::feed(socket, *network, [this] { return std::atomic_load(&connection); });
        ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
        ASSERT_TRUE(agent->waitForViewer());
        ASSERT_TRUE(main->runUntil([this] { return reader->connected(); }, 5s));

        made = viewer::VuConnection::initWithSocket(socket, 0, false, {});
        made->setConnectionState(viewer::VuConnection::kSessionState);
        if (configure) configure(*made);
        images = viewer::ImageFlow::create(made, [weak = std::weak_ptr<viewer::VuConnection>(made)] {
            const auto held = weak.lock();
            return held && held->SupportsBitmapCache();
        });
        session = viewer::ScreenSession::create(*made, made, images);
    }
    // Frames reach the connection from now on.
    void routeFrames() { std::atomic_store(&connection, made); }

    void TearDown() override {
        if (images) {
            images->stopCpuControllerTimer();
            images->stopDrawThread();
            images->disposeCache();
        }
        std::atomic_store(&connection, std::shared_ptr<viewer::VuConnection>());
        if (network) network->sync([] {});
        main->drain();
        session.reset();
        images.reset();
        made.reset();
        agent.reset();
        reader.reset();
        socket.reset();
        network.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    bool waitFor(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(20)); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network;
    std::shared_ptr<fixtures::FakeAgent> agent;
    std::shared_ptr<platform::TcpSocket> socket;
    std::shared_ptr<fixtures::FrameReader> reader;
    // The connection frames go to, once routed; `made` holds it before.
    std::shared_ptr<viewer::VuConnection> connection;
    std::shared_ptr<viewer::VuConnection> made;
    std::shared_ptr<viewer::ImageFlow> images;
    std::shared_ptr<viewer::ScreenSession> session;
};

}  // namespace test::screen
