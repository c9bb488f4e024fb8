#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/NetworkThread.h"
#include "SocketTestSupport.h"

using namespace sockettest;
using platform::NetworkThread;
using platform::TcpListener;
using platform::TcpSocket;

namespace {

class TcpSocketTest : public testing::Test {
protected:
    explicit TcpSocketTest(std::shared_ptr<platform::Clock> clock = nullptr)
        : network(std::make_unique<NetworkThread>(std::move(clock))) {}

    ~TcpSocketTest() override {
        // Sockets go before the thread they live on.
        client.reset();
        listener.reset();
        server.reset();
        accepts.reset();
        network.reset();
    }

    // A listener on a free loopback port and a client connected to it; the
    // accepted end is `server`, recorded by `serverEvents`.
    void connectPair() {
        listener = TcpListener::create(*network, accepts);
        ASSERT_TRUE(listener->listen(0));
        client = TcpSocket::create(*network, clientEvents);
        ASSERT_TRUE(client->connect("127.0.0.1", listener->localPort(), 2s));
        ASSERT_TRUE(clientEvents->log.waitFor("connect"));
        ASSERT_TRUE(accepts->log.waitFor("accept"));
        server = accepts->socket(0);
        server->setDelegate(serverEvents);
    }

    std::unique_ptr<NetworkThread> network;
    std::shared_ptr<ListenerRecorder> accepts = std::make_shared<ListenerRecorder>();
    std::shared_ptr<TcpRecorder> clientEvents = std::make_shared<TcpRecorder>();
    std::shared_ptr<TcpRecorder> serverEvents = std::make_shared<TcpRecorder>();
    std::shared_ptr<TcpListener> listener;
    std::shared_ptr<TcpSocket> client;
    std::shared_ptr<TcpSocket> server;
};

struct FakeClockHolder {
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
};

// The same, with time-outs on a clock the test moves.
class TcpSocketTimeoutTest : protected FakeClockHolder, public TcpSocketTest {
protected:
    TcpSocketTimeoutTest() : TcpSocketTest(FakeClockHolder::clock) {}
};

}  // namespace

TEST_F(TcpSocketTest, LineAndFixedReadsAndTaggedWritesArriveInOrder) {
    connectPair();
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->connectedHost(), "127.0.0.1");
    EXPECT_EQ(client->connectedPort(), listener->localPort());
    EXPECT_EQ(server->connectedPort(), client->localPort());

    // Reads may be queued before the data is there; both writes may arrive
    // in one segment and are still split exactly.
    server->readUntil(bytes("\r\n"), 100, 45s, 0);
    server->readExactly(3, 45s, 1);
    server->read(std::nullopt, 2);
    client->write(bytes("200 WAIT\r\n"), 45s, 0);
    client->write(bytes("abcdef"), std::nullopt, 7);

    ASSERT_TRUE(serverEvents->log.waitFor("read 2 def"));
    EXPECT_EQ(serverEvents->log.lines(), (std::vector<std::string>{"read 0 200 WAIT\r\n", "read 1 abc", "read 2 def"}));
    ASSERT_TRUE(clientEvents->log.waitFor("write 7 6"));
    EXPECT_EQ(clientEvents->log.lines(), (std::vector<std::string>{"connect", "write 0 10", "write 7 6"}));
}

TEST_F(TcpSocketTest, LengthPrefixedFramesReadFromOneBurstComeOutWhole) {
    connectPair();
    // A frame reader as the session transport runs one: a 4-byte big-endian
    // length, then that many bytes, each read queued from the notice of the
    // one before. Thousands of frames in one write must not nest the reads.
    std::vector<uint8_t> burst;
    constexpr int kFrames = 5000;
    for (int i = 0; i < kFrames; ++i) {
        const std::string body = "frame" + std::to_string(i);
        const uint32_t length = static_cast<uint32_t>(body.size());
        burst.insert(burst.end(), {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
        burst.insert(burst.end(), body.begin(), body.end());
    }
    std::vector<std::string> frames;
    serverEvents->onRead = [&frames](TcpSocket& socket, const std::vector<uint8_t>& data, int64_t tag) {
        if (tag == 0) {
            const uint32_t length = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
            socket.readExactly(length, 45s, 1);
        } else {
            frames.push_back(text(data));
            socket.readExactly(4, 45s, 0);
        }
    };
    server->readExactly(4, 45s, 0);
    client->write(burst, std::nullopt, 0);
    ASSERT_TRUE(serverEvents->log.waitFor("read 1 frame" + std::to_string(kFrames - 1)));
    network->sync([] {});
    ASSERT_EQ(frames.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(frames[i], "frame" + std::to_string(i));
}

TEST_F(TcpSocketTest, LinesReadOneByOneFromOneBurstComeOutWhole) {
    connectPair();
    // Each line is asked for only once the one before it has come, so every
    // search starts part way into what was read ahead.
    std::vector<std::string> lines;
    serverEvents->onRead = [&lines](TcpSocket& socket, const std::vector<uint8_t>& data, int64_t) {
        lines.push_back(text(data));
        if (lines.size() < 4) socket.readUntil(bytes("\r\n"), 100, 45s, 0);
    };
    server->readUntil(bytes("\r\n"), 100, 45s, 0);
    client->write(bytes("USER a\r\nPASS bb\r\nOK\r\nWAIT 45\r\nrest"), std::nullopt, 0);
    ASSERT_TRUE(serverEvents->log.waitFor("read 0 WAIT 45\r\n"));
    server->read(std::nullopt, 1);
    ASSERT_TRUE(serverEvents->log.waitFor("read 1 rest"));
    network->sync([] {});  // the notice has finished with `lines`
    EXPECT_EQ(lines, (std::vector<std::string>{"USER a\r\n", "PASS bb\r\n", "OK\r\n", "WAIT 45\r\n", "rest"}));
}

TEST_F(TcpSocketTest, CloseNoticesTellWhoClosedAndComeOnce) {
    connectPair();
    // The owner's disconnect: kind none on this side, closed by peer on the
    // other, also while no read is queued there.
    client->disconnect();
    ASSERT_TRUE(clientEvents->log.waitFor("close none"));
    ASSERT_TRUE(serverEvents->log.waitFor("close closed-by-peer"));
    client->write(bytes("late"), std::nullopt, 1);
    client->disconnect();
    network->sync([] {});
    EXPECT_EQ(clientEvents->log.lines(), (std::vector<std::string>{"connect", "close none"}));
    EXPECT_EQ(serverEvents->log.lines(), (std::vector<std::string>{"close closed-by-peer"}));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(TcpSocketTest, DisconnectAfterWritingSendsWhatWasQueuedFirst) {
    connectPair();
    // A large write cannot go out in one piece: the close waits for all of
    // it, and for the write queued behind it.
    const std::vector<uint8_t> large(8 << 20, 'x');
    client->write(large, std::nullopt, 1);
    client->write(bytes("last"), std::nullopt, 2);
    client->disconnectAfterWriting();
    client->write(bytes("late"), std::nullopt, 3);
    size_t received = 0;
    std::string tail;
    serverEvents->onRead = [&](TcpSocket& socket, const std::vector<uint8_t>& data, int64_t) {
        received += data.size();
        tail = (tail + text(data)).substr(std::max<size_t>(tail.size() + data.size(), 4) - 4);
        socket.read(std::nullopt, 0);
    };
    server->read(std::nullopt, 0);
    ASSERT_TRUE(serverEvents->log.waitFor("close closed-by-peer", 1, 20s));
    network->sync([] {});
    EXPECT_EQ(received, large.size() + 4);
    EXPECT_EQ(tail, "last");
    std::vector<std::string> whole;
    for (const auto& line : clientEvents->log.lines()) {
        if (line.rfind("partial", 0) != 0) whole.push_back(line);
    }
    EXPECT_EQ(whole, (std::vector<std::string>{"connect", "write 1 8388608", "write 2 4", "close none"}));

    // With nothing queued it closes at once.
    auto idleEvents = std::make_shared<TcpRecorder>();
    auto idle = TcpSocket::create(*network, idleEvents);
    ASSERT_TRUE(idle->connect("127.0.0.1", listener->localPort(), 2s));
    ASSERT_TRUE(idleEvents->log.waitFor("connect"));
    idle->disconnectAfterWriting();
    ASSERT_TRUE(idleEvents->log.waitFor("close none"));
    idle.reset();
}

TEST_F(TcpSocketTest, DroppingASocketClosesItWithoutANotice) {
    connectPair();
    server->readExactly(1, std::nullopt, 0);
    client.reset();
    ASSERT_TRUE(serverEvents->log.waitFor("close closed-by-peer"));
    EXPECT_EQ(clientEvents->log.lines(), (std::vector<std::string>{"connect"}));
}

TEST_F(TcpSocketTest, RefusedConnectionAndBadArguments) {
    auto probe = TcpListener::create(*network, accepts);
    ASSERT_TRUE(probe->listen(0));
    const uint16_t freePort = probe->localPort();
    probe.reset();
    network->sync([] {});

    client = TcpSocket::create(*network, clientEvents);
    EXPECT_FALSE(client->connect("", 80, 2s));
    EXPECT_FALSE(client->connect("127.0.0.1", 0, 2s));
    ASSERT_TRUE(client->connect("127.0.0.1", freePort, 2s));
    EXPECT_FALSE(client->connect("127.0.0.1", freePort, 2s)) << "a socket connects once";
    ASSERT_TRUE(clientEvents->log.waitFor("close refused"));
    EXPECT_FALSE(client->setNoDelay(true));
}

TEST_F(TcpSocketTest, ListenerOnOneAddressTakesConnectionsThereOnly) {
    listener = TcpListener::create(*network, accepts);
    std::string error;
    EXPECT_FALSE(TcpListener::create(*network, accepts)->listen("localhost", 0, &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(listener->listen("127.0.0.1", 0));

    // 127.0.0.2 is this computer too, but not the address listened on.
    auto other = TcpSocket::create(*network, serverEvents);
    ASSERT_TRUE(other->connect("127.0.0.2", listener->localPort(), 2s));
    EXPECT_TRUE(serverEvents->log.waitFor("close refused"));

    client = TcpSocket::create(*network, clientEvents);
    ASSERT_TRUE(client->connect("127.0.0.1", listener->localPort(), 2s));
    EXPECT_TRUE(accepts->log.waitFor("accept"));
}

TEST_F(TcpSocketTest, NoDelayCanBeSwitchedOnAConnectedSocket) {
    connectPair();
    EXPECT_TRUE(client->setNoDelay(true));
    EXPECT_TRUE(server->setNoDelay(true));
}

TEST_F(TcpSocketTest, LineLongerThanItsMaximumClosesTheSocket) {
    connectPair();
    server->readUntil(bytes("\r\n"), 8, 45s, 0);
    client->write(bytes("0123456789\r\n"), std::nullopt, 0);
    ASSERT_TRUE(serverEvents->log.waitFor("close read-maxed-out"));
    EXPECT_FALSE(serverEvents->log.contains("read 0 0123456789\r\n"));
}

TEST_F(TcpSocketTimeoutTest, ConnectTimeOutIsToldApart) {
    // A listener whose backlog is full drops further connection attempts, so
    // the connect neither succeeds nor fails until its time-out.
    const int full = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(full, 0), 0);
    ASSERT_EQ(::getsockname(full, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), size), 0);

    client = TcpSocket::create(*network, clientEvents);
    ASSERT_TRUE(client->connect("127.0.0.1", ntohs(address.sin_port), 2s));
    network->sync([] {});
    clock->advance(1900ms);
    network->sync([] {});
    EXPECT_FALSE(clientEvents->log.contains("close connect-timeout"));
    clock->advance(100ms);
    EXPECT_TRUE(clientEvents->log.waitFor("close connect-timeout"));
    ::close(filler);
    ::close(full);
}

TEST_F(TcpSocketTimeoutTest, ReadTimeOutAsksTheDelegateAndHonoursItsExtension) {
    connectPair();
    clientEvents->extensions = {30s};
    client->readExactly(4, 45s, 3);
    network->sync([] {});  // the read is current and its time-out armed
    clock->advance(45s);
    ASSERT_TRUE(clientEvents->log.waitFor("read-timeout? 3 after 45s"));
    network->sync([] {});
    EXPECT_TRUE(client->isConnected()) << "extended by 30 s";
    clock->advance(30s);
    ASSERT_TRUE(clientEvents->log.waitFor("close read-timeout"));
    EXPECT_TRUE(clientEvents->log.contains("read-timeout? 3 after 75s"));
}

TEST_F(TcpSocketTimeoutTest, CompletedReadCancelsItsTimeOut) {
    connectPair();
    client->readExactly(2, 45s, 1);
    server->write(bytes("ok"), std::nullopt, 0);
    ASSERT_TRUE(clientEvents->log.waitFor("read 1 ok"));
    clock->advance(60s);
    network->sync([] {});
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(clientEvents->log.lines(), (std::vector<std::string>{"connect", "read 1 ok"}));
}

TEST_F(TcpSocketTimeoutTest, WriteThatCannotDrainTimesOutAfterPartialProgress) {
    connectPair();
    // The peer reads nothing, so the system's buffers fill and the write
    // stalls part way.
    std::vector<uint8_t> big(64u << 20, 0x5a);
    client->write(std::move(big), 45s, 9);
    ASSERT_TRUE(clientEvents->log.waitFor("partial 9"));
    network->sync([] {});
    clock->advance(45s);
    ASSERT_TRUE(clientEvents->log.waitFor("close write-timeout"));
    EXPECT_TRUE(clientEvents->log.contains("write-timeout? 9 after 45s"));
    std::lock_guard lock(clientEvents->mutex);
    EXPECT_LT(clientEvents->partialBytes, 64u << 20);
}
