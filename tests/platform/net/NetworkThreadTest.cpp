#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/SerialQueue.h"
#include "platform/net/NetworkThread.h"
#include "SocketTestSupport.h"

using namespace sockettest;
using platform::NetworkThread;
using platform::TcpListener;
using platform::TcpSocket;
using platform::UdpSocket;

namespace {

// True when a listening socket can take the loopback port, that is when no
// other socket listens there.
bool canListenOn(uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(probe, 1) == 0;
    ::close(probe);
    return free;
}

}  // namespace

// Sockets are held by work on other queues (a task that captured one, a
// notice on its way), so the last reference may go after the network thread
// has gone, and on any thread.
TEST(NetworkThread, SocketDroppedOnAnotherThreadAfterItsThreadHasGone) {
    auto network = std::make_unique<NetworkThread>();
    auto socket = UdpSocket::create(*network, std::make_shared<platform::UdpSocketDelegate>());
    ASSERT_TRUE(socket->enableBroadcast(true));
    socket->close();
    network.reset();

    platform::SerialQueue queue("elsewhere");
    queue.sync([&socket] { socket.reset(); });
}

TEST(NetworkThread, StopsWhileSocketsStillWaitAndLeavesThemInert) {
    auto network = std::make_unique<NetworkThread>();
    auto udpEvents = std::make_shared<platform::UdpSocketDelegate>();
    auto accepts = std::make_shared<ListenerRecorder>();
    auto clientEvents = std::make_shared<TcpRecorder>();

    auto receiving = UdpSocket::create(*network, udpEvents);
    ASSERT_TRUE(receiving->beginReceiving());
    auto listener = TcpListener::create(*network, accepts);
    ASSERT_TRUE(listener->listen("127.0.0.1", 0));
    auto client = TcpSocket::create(*network, clientEvents);
    ASSERT_TRUE(client->connect("127.0.0.1", listener->localPort(), 5s));
    ASSERT_TRUE(clientEvents->log.waitFor("connect"));
    ASSERT_TRUE(accepts->log.waitFor("accept"));
    client->readExactly(1, std::nullopt, 0);
    auto idle = TcpListener::create(*network, accepts);

    // Neither the pending receive, the accept nor the read keeps it running,
    // and what was still open is closed with it.
    ASSERT_FALSE(canListenOn(listener->localPort()));
    network.reset();
    EXPECT_TRUE(canListenOn(listener->localPort()));

    // What answers says it failed; the rest does nothing, and no notice comes.
    std::string error;
    EXPECT_FALSE(receiving->beginReceiving(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(client->setNoDelay(true));
    EXPECT_FALSE(idle->listen(0, &error));
    receiving->sendTo(bytes("x"), "127.0.0.1", receiving->localPort(), 1s, 1);
    client->write(bytes("x"), 1s, 1);
    client->disconnect();
    listener->close();

    platform::SerialQueue queue("elsewhere");
    queue.sync([&] {
        receiving.reset();
        client.reset();
        listener.reset();
        idle.reset();
        accepts->accepted.clear();
    });
    EXPECT_EQ(clientEvents->log.lines(), std::vector<std::string>{"connect"});
}
