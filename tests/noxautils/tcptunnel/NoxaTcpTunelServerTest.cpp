/*
 * Drives NoxaTcpTunelServer over real loopback sockets. The fixture installs a headless main queue
 * and starts a Service listener that the tunnel rules point at. It pairs the server with a
 * TunnelAgent, which records the packets the server sends and delivers packets to it. A test gives
 * the server rules and waits for a listen start, then connects Peer clients to the port the server
 * wrote into the rule. It then pumps the main queue until the expected bytes and the open and
 * close packets appear. PortTaker competes for ports from its own thread, and fake clocks freeze
 * the wall time or the main queue's time where ids or flush timing are checked.
 */
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/tunnel/TunnelAgent.h"
#include "noxautils/tcptunnel/NoxaTCPTunelConnection.h"
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"
#include "noxautils/tcptunnel/TunnelPortChoice.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpListener.h"
#include "platform/net/TcpSocket.h"

using namespace std::chrono_literals;
using fixtures::TunnelAgent;
using noxa::Bytes;
using noxa::NoxaTcpTunelServer;

namespace {

using noxa::bytesCopyOf;

// Every call seeds a new generator with the same value, so equal sizes give equal bytes. The cast
// keeps only the low 8 bits of each 32-bit draw. Callers rely only on the bytes being varied,
// never on particular values.
Bytes randomBytes(size_t size) {
    std::mt19937 generator(1234);
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(generator());
    return bytes;
}

// Builds a rule that forwards to a loopback port. With low and high left at 0 the server chooses
// from its default range, which the first test checks against kTunnelDefaultLowPort. The rule is
// shared so the test can read the localPort the server writes back into it.
std::shared_ptr<noxa::TunnelRule> rule(uint16_t remotePort, int64_t low = 0, int64_t high = 0) {
    auto created = std::make_shared<noxa::TunnelRule>();
    created->remoteHost = "127.0.0.1";
    created->remotePort = remotePort;
    created->localLowPort = low;
    created->localHighPort = high;
    return created;
}

// A TCP end that keeps everything it reads: the local application using a
// tunnel, or the service behind it on the agent's side.
class Peer final : public platform::TcpSocketDelegate {
public:
    // Starts the read chain. socketDidRead issues each following read, so a Peer keeps reading
    // until its socket disconnects.
    void socketDidConnect(platform::TcpSocket& socket) override { socket.read(std::nullopt, 0); }
    // Appends under the mutex because socket callbacks and the test's received() and
    // receivedSize() calls can run on different threads. The lock is released before echoing. The
    // data is moved into the write only after it has been copied into received_.
    void socketDidRead(platform::TcpSocket& socket, std::vector<uint8_t> data, int64_t) override {
        {
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), data.begin(), data.end());
        }
        if (echo) socket.write(std::move(data), 10s, 0);
        socket.read(std::nullopt, 0);
    }
    // Counted atomically outside the mutex. Tests wait for exactly one disconnect, to show a
    // connection was closed once and not twice.
    void socketDidDisconnect(platform::TcpSocket&, const platform::SocketError&) override { closes_ += 1; }

    // Returns a copy, so callers compare the bytes without holding the lock.
    Bytes received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    size_t receivedSize() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    int closes() const { return closes_; }

    // Set before the Peer becomes a socket's delegate, as Service does, so even the first bytes
    // read are echoed.
    bool echo = false;

private:
    mutable std::mutex mutex_;
    Bytes received_;
    std::atomic<int> closes_{0};
};

// The service the agent forwards to: each accepted connection is a peer
// that echoes, or that sends `greeting` and closes once it is written.
class Service final : public platform::TcpListenerDelegate, public platform::TcpSocketDelegate {
public:
    // Without a greeting, each accepted socket gets its own echoing Peer, stored in accept order
    // so peer(0) is the first connection's service end. With a greeting, the Service itself is the
    // delegate and writes the greeting; socketDidWrite then disconnects, so the remote side closes
    // right after its last byte. Every accepted socket is kept in sockets_ until closeAll.
    void listenerDidAccept(platform::TcpListener&, std::shared_ptr<platform::TcpSocket> socket) override {
        std::lock_guard lock(mutex_);
        if (greeting.empty()) {
            auto peer = std::make_shared<Peer>();
            peer->echo = true;
            socket->setDelegate(peer);
            socket->read(std::nullopt, 0);
            peers_.push_back(peer);
        } else {
            socket->setDelegate(weak_from_this_);
            socket->write(greeting, 10s, 0);
        }
        sockets_.push_back(std::move(socket));
    }
    // Only greeting sockets have the Service as delegate, so this runs once a greeting has been
    // written.
    void socketDidWrite(platform::TcpSocket& socket, int64_t, size_t) override { socket.disconnect(); }

    // Returns null until that connection has been accepted, so tests check for null before using
    // it.
    std::shared_ptr<Peer> peer(size_t index) {
        std::lock_guard lock(mutex_);
        return index < peers_.size() ? peers_[index] : nullptr;
    }
    // Detaches each delegate before releasing the sockets, so later callbacks for them no longer
    // reach a Peer or this Service during teardown.
    void closeAll() {
        std::lock_guard lock(mutex_);
        for (auto& socket : sockets_) socket->setDelegate({});
        sockets_.clear();
    }

    Bytes greeting;
    // Must be set before any greeting connection is accepted; SetUp assigns it right after the
    // Service is created.
    std::weak_ptr<Service> weak_from_this_;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<platform::TcpSocket>> sockets_;
    std::vector<std::shared_ptr<Peer>> peers_;
};

// Another program that chooses its listening port from the same range: it
// takes one port for a moment, again and again until it is destroyed.
class PortTaker {
public:
    // The thread starts with the object and loops until the destructor sets stop_ and joins it, so
    // the port is contested for the object's whole lifetime.
    explicit PortTaker(uint16_t port)
        : thread_([this, port] {
              while (!stop_) takeForAMoment(port);
          }) {}
    ~PortTaker() {
        stop_ = true;
        thread_.join();
    }

    // A loopback port that nothing listens on now.
    static uint16_t unusedPort() {
        // Binding to port 0 has the kernel choose a free port, which getsockname reads back. The
        // socket is closed before returning, so the port is known to be free only at that moment.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(probe);
        return ntohs(address.sin_port);
    }

private:
    static sockaddr_in loopback(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    // SO_REUSEADDR lets a rebind succeed right after the previous close. When bind succeeds, the
    // socket listens and is closed at once, so the port is busy only briefly. A failed bind, for
    // instance while the server holds the port, is ignored and the loop tries again.
    static void takeForAMoment(uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = loopback(port);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) ::listen(fd, 1);
        ::close(fd);
    }

    // Atomic because the destructor writes it on the test thread while the worker thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class NoxaTcpTunelServerTest : public testing::Test {
protected:
    // The server and agent already exist, built by the member initializers. The main queue is
    // installed first so that anything posted lands on it. The Service listens on port 0 to get a
    // free loopback port, which servicePort() reports. The observer counts listen starts for
    // listenFor to wait on.
    void SetUp() override {
        platform::MainQueue::install(mainQueue);
        service->weak_from_this_ = service;
        serviceListener = platform::TcpListener::create(network, service);
        ASSERT_TRUE(serviceListener->listen("127.0.0.1", 0));
        server->addListenStartObserver([this](const NoxaTcpTunelServer::Rules&) { ++listenStarts; });
    }

    // Releases in order: the agent and server first, so no new tunnel traffic starts. Then the
    // service listener and its accepted sockets go, then the clients with their delegates cleared.
    // The empty network sync and the drain let queued work finish before the main queue is
    // uninstalled.
    void TearDown() override {
        agent.reset();
        server.reset();
        serviceListener.reset();
        service->closeAll();
        for (auto& client : clients) client.second->setDelegate({});
        clients.clear();
        network.sync([] {});
        mainQueue->drain();
        platform::MainQueue::install(nullptr);
    }

    // Runs main-queue tasks until done holds or the limit passes, and returns whether done held. A
    // stalled test therefore fails at its assertion instead of hanging.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return mainQueue->runUntil(done, limit);
    }

    // Gives the server its rules and waits for the agent's answer to start
    // listening.
    void listenFor(const NoxaTcpTunelServer::Rules& rules) {
        // Takes the count before starting, so a listen start from an earlier call cannot satisfy
        // this wait.
        const int before = listenStarts;
        server->startListeningForSettings(rules);
        ASSERT_TRUE(pump([&] { return listenStarts > before; }));
    }

    // A local application connected to the tunnel's port.
    std::shared_ptr<Peer> connectClient(uint16_t port) {
        // The pair is kept in clients, so the socket outlives this call and TearDown can detach
        // it. EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in
        // functions returning void.
        auto peer = std::make_shared<Peer>();
        auto socket = platform::TcpSocket::create(network, peer);
        EXPECT_TRUE(socket->connect("127.0.0.1", port, 2s));
        clients.emplace_back(peer, socket);
        return peer;
    }
    // Linear search over the pairs added by connectClient or directly by a test; returns null for
    // any other peer.
    std::shared_ptr<platform::TcpSocket> socketOf(const std::shared_ptr<Peer>& peer) {
        for (auto& [p, socket] : clients) {
            if (p == peer) return socket;
        }
        return nullptr;
    }

    // Counts close packets whose whole text is the lowercase magicid element for this id, so
    // closes for other tunnels are not counted.
    size_t closesFor(const std::string& magicId) {
        size_t count = 0;
        for (const auto& packet : agent->received(NoxaTcpTunelServer::kPacketClose)) {
            count += packet.text() == "<magicid>" + magicId + "</magicid>";
        }
        return count;
    }

    uint16_t servicePort() const { return serviceListener->localPort(); }

    // Members are built in declaration order: the network thread before the server that uses it,
    // and the server before the agent that is given it. The Service is built before SetUp wires it
    // to its listener.
    platform::NetworkThread network;
    std::shared_ptr<platform::HeadlessMainQueue> mainQueue = std::make_shared<platform::HeadlessMainQueue>();
    std::unique_ptr<NoxaTcpTunelServer> server = std::make_unique<NoxaTcpTunelServer>(network);
    std::unique_ptr<TunnelAgent> agent = std::make_unique<TunnelAgent>(network, *server);
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::shared_ptr<platform::TcpListener> serviceListener;
    std::vector<std::pair<std::shared_ptr<Peer>, std::shared_ptr<platform::TcpSocket>>> clients;
    std::atomic<int> listenStarts{0};
};

}  // namespace

TEST_F(NoxaTcpTunelServerTest, RelaysAConnectionByteForByteBothWays) {
    auto tunnel = rule(servicePort());
    listenFor({tunnel});
    // The rule gives no range, so the chosen port comes from the default range.
    ASSERT_GE(tunnel->localPort, noxa::kTunnelDefaultLowPort);

    // The server fills localPort in when it listens; it is read with load().
    auto client = connectClient(static_cast<uint16_t>(tunnel->localPort.load()));
    // 3 MiB plus 17 bytes is 12 full writes of 256 KiB and a last write of 17 bytes, so the stream
    // does not end on a chunk boundary.
    const Bytes sent = randomBytes(3 * 1024 * 1024 + 17);
    auto socket = socketOf(client);
    for (size_t offset = 0; offset < sent.size(); offset += 256 * 1024) {
        const size_t end = std::min(sent.size(), offset + 256 * 1024);
        socket->write(Bytes(sent.begin() + offset, sent.begin() + end), 10s, 0);
    }
    // The service peer echoes. These bytes have crossed from client through tunnel and agent to
    // the service and come back the same way, so the two comparisons check both directions.
    ASSERT_TRUE(pump([&] { return client->receivedSize() >= sent.size(); }, 60s));
    EXPECT_TRUE(client->received() == sent);
    ASSERT_NE(service->peer(0), nullptr);
    EXPECT_TRUE(service->peer(0)->received() == sent);

    // One connection opens exactly one tunnel. Its id is read back from the open packet, and the
    // rest of the text must match field by field in this order.
    const auto open = agent->received(NoxaTcpTunelServer::kPacketOpen);
    ASSERT_EQ(open.size(), 1u);
    const std::string magicId = TunnelAgent::field(open[0].text(), "magicid");
    EXPECT_EQ(open[0].text(), "<magicid>" + magicId + "</magicid><remotehost>127.0.0.1</remotehost><remoteport>" +
                                  std::to_string(servicePort()) + "</remoteport>");
    // A steady sender is not held back until it pauses: what it sends goes
    // out in several frames while it is still sending.
    EXPECT_GE(agent->received(NoxaTcpTunelServer::kPacketData).size(), 3u);

    // The application closes: the agent is told once and closes its end.
    socket->disconnect();
    // Waits for both the single close packet and the service end's disconnect.
    ASSERT_TRUE(pump([&] { return closesFor(magicId) == 1 && service->peer(0)->closes() == 1; }));
}

TEST_F(NoxaTcpTunelServerTest, RemoteCloseComesAfterTheLastBytesAndClosesTheLocalSocketOnce) {
    // The service writes this 1 MiB greeting and disconnects as soon as the write completes, so
    // the close arrives right behind a large amount of data.
    service->greeting = randomBytes(1024 * 1024);
    auto tunnel = rule(servicePort());
    listenFor({tunnel});
    auto client = connectClient(static_cast<uint16_t>(tunnel->localPort.load()));

    // The client must see exactly one disconnect, and only after the whole greeting, which is
    // checked next.
    ASSERT_TRUE(pump([&] { return client->closes() == 1; }, 30s));
    EXPECT_TRUE(client->received() == service->greeting);

    // The only tunnel the agent saw opened.
    const std::string magicId = agent->openedIds().at(0);
    ASSERT_TRUE(pump([&] { return closesFor(magicId) == 1; }));
    // A second close for the same tunnel finds nothing more to close, and a
    // late open confirmation is only logged.
    agent->deliver(NoxaTcpTunelServer::kPacketClose, "<MagicId>" + magicId + "</MagicId>");
    agent->deliver(NoxaTcpTunelServer::kPacketOpen, "<magicid>" + magicId + "</magicid>");
    agent->deliver(NoxaTcpTunelServer::kPacketData, noxa::NoxaTunnelDataCoder::encodeBuf({}, "TNL-last"));
    // Data for an unknown id is answered with a close. Once TNL-last's close is seen, the two
    // packets delivered before it have been handled.
    ASSERT_TRUE(pump([&] { return closesFor("TNL-last") == 1; }));
    // Neither the repeated close nor the late open produced another close packet or a second
    // disconnect.
    EXPECT_EQ(closesFor(magicId), 1u);
    EXPECT_EQ(client->closes(), 1);
}

TEST_F(NoxaTcpTunelServerTest, AnswersDataForAnUnknownTunnelWithACloseAndDropsMalformedFrames) {
    // No rule listens and no tunnel is open, so this data names an unknown tunnel.
    agent->deliver(NoxaTcpTunelServer::kPacketData, noxa::NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("x"), "TNL1"));
    ASSERT_TRUE(agent->waitFor([](const auto& packets) { return !packets.empty(); }));
    ASSERT_EQ(agent->received().size(), 1u);
    EXPECT_EQ(agent->received()[0].type, NoxaTcpTunelServer::kPacketClose);
    EXPECT_EQ(agent->received()[0].text(), "<magicid>TNL1</magicid>");

    // 1024 id bytes, one more than the 1023 the coder test accepts.
    Bytes tooLongId = noxa::NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("x"), std::string(1024, 'T'));
    Bytes badMark = noxa::NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("x"), "TNL2");
    // Corrupts the first byte of the frame mark.
    badMark[0] = 'X';
    agent->deliver(NoxaTcpTunelServer::kPacketData, tooLongId);
    agent->deliver(NoxaTcpTunelServer::kPacketData, badMark);
    // Ten zero bytes are fewer than the 16-byte header.
    agent->deliver(NoxaTcpTunelServer::kPacketData, Bytes(10, 0));
    // None of these three gets an answer: an open for a tunnel never requested, a close with an
    // empty id, and a packet of type 261.
    agent->deliver(NoxaTcpTunelServer::kPacketOpen, "<magicid>TNL3</magicid>");
    agent->deliver(NoxaTcpTunelServer::kPacketClose, "<magicid></magicid>");
    agent->deliver(261, "<magicid>TNL4</magicid>");
    // Ends the run with something that answers, so the ones before are done.
    agent->deliver(NoxaTcpTunelServer::kPacketData, noxa::NoxaTunnelDataCoder::encodeBuf({}, "TNL5"));
    // Two packets in all, the close for TNL1 and the one for TNL5, so none of the six packets
    // between them got an answer.
    ASSERT_TRUE(agent->waitFor([](const auto& packets) { return packets.size() == 2; }));
    EXPECT_EQ(agent->received()[1].text(), "<magicid>TNL5</magicid>");
}

TEST_F(NoxaTcpTunelServerTest, OnlyATrueAnswerStartsListening) {
    struct Case {
        const char* answer;
        bool listens;
    };
    // Only the last case counts as true, so tag and value are expected to match whatever their
    // letter case. A false value, an empty or self-closing tag and no tag at all are all refusals.
    const Case cases[] = {
        {"<is_tcp_tunnel_allowed>false</is_tcp_tunnel_allowed>", false},
        {"<is_tcp_tunnel_allowed></is_tcp_tunnel_allowed>", false},
        {"<is_tcp_tunnel_allowed/>", false},
        {"", false},
        {"<IS_TCP_TUNNEL_ALLOWED>TRUE</IS_TCP_TUNNEL_ALLOWED>", true},
    };
    // With the agent gone, nothing answers the server's query, so only the answers fed below reach
    // it.
    agent.reset();
    auto tunnel = rule(servicePort());
    server->startListeningForSettings({tunnel});
    for (const auto& c : cases) {
        const int before = listenStarts;
        // The answer is handled within this call; the checks right after it run without pumping
        // the main queue.
        server->processRemotePacket(NoxaTcpTunelServer::kPacketQuery, bytesCopyOf(c.answer));
        EXPECT_EQ(listenStarts - before, c.listens ? 1 : 0) << c.answer;
        // localPort stays 0 until an answer allows listening.
        EXPECT_EQ(tunnel->localPort != 0, c.listens) << c.answer;
    }
}

TEST_F(NoxaTcpTunelServerTest, ListenersFollowTheEnabledRulesAtEachAnswer) {
    auto kept = rule(servicePort());
    // Same range as kept but a different remote port, so it needs a listener of its own.
    auto dropped = rule(servicePort(), 0, 0);
    dropped->remotePort = servicePort() + 1;
    auto disabled = rule(servicePort());
    disabled->remoteHost = "10.0.0.1";
    // It also differs in host, so it cannot share kept's listener either.
    disabled->enable = false;
    listenFor({kept, dropped, disabled});
    EXPECT_NE(kept->localPort, 0);
    EXPECT_NE(dropped->localPort, 0);
    EXPECT_EQ(disabled->localPort, 0) << "a rule never enabled gets no listener";

    // A rule equal to a running one (only its description differs in the
    // viewer) keeps that listener; a disabled rule loses its own.
    auto same = rule(servicePort());
    dropped->enable = false;
    // kept is not listed in this answer, yet its listener stays because same matches it. dropped,
    // now disabled, loses its listener.
    listenFor({same, dropped});
    EXPECT_EQ(same->localPort, 0) << "the running listener serves it";
    auto stillOpen = connectClient(static_cast<uint16_t>(kept->localPort.load()));
    auto refused = connectClient(static_cast<uint16_t>(dropped->localPort.load()));
    // The connection to dropped's old port is closed without a tunnel, and only kept's connection
    // opens one.
    ASSERT_TRUE(pump([&] { return refused->closes() == 1 && agent->openedIds().size() == 1; }));
    EXPECT_EQ(stillOpen->closes(), 0);
}

TEST_F(NoxaTcpTunelServerTest, ARuleListensOnThePortItShowsWhileAnotherProgramTakesAPortOfItsRange) {
    // Known free only when probed. PortTaker then keeps grabbing it while the rule's range is low
    // to low + 1.
    const uint16_t low = PortTaker::unusedPort();
    PortTaker other(low);
    // Twenty rounds of starting and stopping the listener give PortTaker many chances to hold low
    // just as the server chooses.
    for (size_t round = 1; round <= 20; ++round) {
        auto tunnel = rule(servicePort(), low, low + 1);
        listenFor({tunnel});
        ASSERT_GE(tunnel->localPort, low);
        // The port the rule shows is the server's: a connection to it is
        // relayed.
        connectClient(static_cast<uint16_t>(tunnel->localPort.load()));
        // openedIds accumulates across rounds, so round n expects n ids.
        ASSERT_TRUE(pump([&] { return agent->openedIds().size() == round; })) << "round " << round;
        // An empty rule set still ends in a listen start, which listenFor waits for, and it
        // removes the listener before the next round.
        listenFor({});
    }
}

TEST_F(NoxaTcpTunelServerTest, ListensOnTheLoopbackAddressOnly) {
    auto tunnel = rule(servicePort());
    listenFor({tunnel});
    std::string outside;
    // Takes the first IPv4 interface address whose top byte is not 127, if there is one, as a way
    // to reach this computer from outside the loopback range.
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (ifaddrs* entry = interfaces; entry != nullptr && outside.empty(); entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
            outside = text;
        }
        freeifaddrs(interfaces);
    }
    // 127.0.0.2 is this computer too, but not the loopback address itself.
    for (const std::string& address : {std::string("127.0.0.2"), outside}) {
        if (address.empty()) continue;
        auto peer = std::make_shared<Peer>();
        auto socket = platform::TcpSocket::create(network, peer);
        // Connecting must not fail outright. The server must then not serve the connection, so the
        // peer has to see one disconnect.
        ASSERT_TRUE(socket->connect(address, static_cast<uint16_t>(tunnel->localPort.load()), 2s));
        clients.emplace_back(peer, socket);
        EXPECT_TRUE(pump([&] { return peer->closes() == 1; })) << address;
    }
    // No connection from either address opened a tunnel.
    EXPECT_TRUE(agent->openedIds().empty());
}

TEST_F(NoxaTcpTunelServerTest, ConnectionsInOneMillisecondGetDifferentIds) {
    // Installs the fake clock for this test's scope. The destructor restores the system clock even
    // when an assertion returns early.
    struct FrozenWallClock {
        FrozenWallClock() {
            clock->setWallTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1706745599123)));
            platform::Clock::setShared(clock);
        }
        ~FrozenWallClock() { platform::Clock::setShared(platform::Clock::system()); }
        std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    } frozen;  // 2024-01-31 23:59:59.123 GMT
    auto tunnel = rule(servicePort());
    listenFor({tunnel});
    connectClient(static_cast<uint16_t>(tunnel->localPort.load()));
    connectClient(static_cast<uint16_t>(tunnel->localPort.load()));
    ASSERT_TRUE(pump([&] { return agent->openedIds().size() == 2; }));
    // Ids are TNL followed by the frozen wall time's digits down to the millisecond. The second
    // connection, in the same millisecond, gets the next number instead of a duplicate.
    EXPECT_EQ(agent->openedIds(), (std::vector<std::string>{"TNL20240131235959123", "TNL20240131235959124"}));
}

TEST_F(NoxaTcpTunelServerTest, ReadsAreFlushedBySizeAtOnceAndTheRestAfterAQuietSpell) {
    // Main-queue time stands still until the test moves it.
    auto clock = std::make_shared<platform::FakeClock>();
    // A second queue driven by this fake clock replaces the fixture's. It is handed to the fixture
    // at the end so TearDown drains and uninstalls it.
    auto stillQueue = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::MainQueue::install(stillQueue);
    auto tunnel = rule(servicePort());
    // Called directly because listenFor pumps the fixture's queue, not this one.
    server->startListeningForSettings({tunnel});
    ASSERT_TRUE(stillQueue->runUntil([&] { return listenStarts == 1; }, 10s));

    auto client = connectClient(static_cast<uint16_t>(tunnel->localPort.load()));
    const Bytes sent = randomBytes(300 * 1024);
    socketOf(client)->write(sent, 10s, 0);
    auto relayed = [&] {
        size_t total = 0;
        for (const auto& frame : agent->received(NoxaTcpTunelServer::kPacketData)) {
            // Each frame is a header, then a 20-byte id like those of the previous test, then the
            // payload. Subtracting the header and id leaves only the relayed bytes.
            total += frame.payload.size() - noxa::NoxaTunnelDataCoder::kHeaderSize - 20;
        }
        return total;
    };
    // With time standing still only the size limit flushes: all but less
    // than one limit's worth goes out.
    const size_t limit = noxa::NoxaTCPTunelConnection::kFlushLimit;
    // With time frozen, this wait ends once less than one flush limit's worth of bytes is still
    // unsent.
    ASSERT_TRUE(stillQueue->runUntil([&] { return relayed() + limit > sent.size(); }, 10s));

    // Each quiet spell of 45 ms sends what was read before it.
    for (int spell = 0; spell < 100 && relayed() < sent.size(); ++spell) {
        // Each advance by kSendWait gives a timer-driven flush a chance to run. The cap of 100
        // spells stops the loop if the relay never completes.
        clock->advance(noxa::NoxaTCPTunelConnection::kSendWait);
        stillQueue->runUntil([&] { return relayed() == sent.size(); }, 100ms);
    }
    ASSERT_EQ(relayed(), sent.size());
    // The service echoes the bytes back, so the client ends up with the same stream it sent.
    ASSERT_TRUE(stillQueue->runUntil([&] { return client->receivedSize() == sent.size(); }, 10s));
    EXPECT_TRUE(client->received() == sent);
    // Hands this queue to the fixture so TearDown drains and uninstalls it.
    mainQueue = stillQueue;
}
