/*
 * Tests the UDP socket's notices through a recorder that turns each one into a line in an
 * EventLog, which the tests wait on. The first test sends between two loopback sockets and checks
 * that the receiver sees the sender's own local port as the source. It also checks that an
 * unparsable host fails the send with kind other, and that a closed socket cannot begin receiving
 * again. The second test holds the network thread inside a posted close until a send from the test
 * thread has been queued, and checks that the datagram still goes out.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/net/NetworkThread.h"
#include "SocketTestSupport.h"

using namespace sockettest;
using platform::UdpSocket;

namespace {

// Records each delegate notice as one text line, so tests can wait for a line or compare the whole
// list in order.
class UdpRecorder : public platform::UdpSocketDelegate {
public:
    void udpSocketDidSend(UdpSocket&, int64_t tag) override { log.add("sent " + std::to_string(tag)); }
    void udpSocketDidNotSend(UdpSocket&, int64_t tag, const platform::SocketError& error) override {
        log.add("not sent " + std::to_string(tag) + " " + kindName(error.kind));
    }
    void udpSocketDidReceive(UdpSocket&, std::vector<uint8_t> data, const std::string& fromHost,
                             uint16_t fromPort) override {
        log.add("from " + fromHost + ":" + std::to_string(fromPort) + " " + text(data));
    }
    void udpSocketDidClose(UdpSocket&, const platform::SocketError& error) override {
        log.add(std::string("close ") + kindName(error.kind));
    }
    EventLog log;
};

}  // namespace

TEST(UdpSocket, BroadcastEnabledSocketSendsAndTheAnswerCarriesItsSender) {
    auto network = std::make_unique<platform::NetworkThread>();
    auto senderEvents = std::make_shared<UdpRecorder>();
    auto receiverEvents = std::make_shared<UdpRecorder>();
    auto sender = UdpSocket::create(*network, senderEvents);
    auto receiver = UdpSocket::create(*network, receiverEvents);

    ASSERT_TRUE(sender->enableBroadcast(true));
    ASSERT_TRUE(receiver->beginReceiving());
    ASSERT_NE(sender->localPort(), 0);
    ASSERT_NE(receiver->localPort(), 0);

    sender->sendTo(bytes("<query/>"), "127.0.0.1", receiver->localPort(), 250ms, 4);
    ASSERT_TRUE(senderEvents->log.waitFor("sent 4"));
    // The source port must be the sender's own local port, which is nonzero once broadcast has
    // been enabled.
    ASSERT_TRUE(receiverEvents->log.waitFor("from 127.0.0.1:" + std::to_string(sender->localPort()) + " <query/>"));

    sender->sendTo(bytes("x"), "not-an-address", 1, 250ms, 5);
    ASSERT_TRUE(senderEvents->log.waitFor("not sent 5 other"));

    receiver->close();
    ASSERT_TRUE(receiverEvents->log.waitFor("close none"));
    std::string error;
    EXPECT_FALSE(receiver->beginReceiving(&error));
    EXPECT_FALSE(error.empty());

    // Sockets are released before the network thread they run on.
    sender.reset();
    receiver.reset();
    network.reset();
}

// A discovery dropped by a notice closes its sockets on the network thread,
// while a send that another thread queued on one of them is still waiting.
TEST(UdpSocket, CloseOnTheNetworkThreadComesAfterSendsQueuedBeforeIt) {
    auto network = std::make_unique<platform::NetworkThread>();
    auto senderEvents = std::make_shared<UdpRecorder>();
    auto receiverEvents = std::make_shared<UdpRecorder>();
    auto sender = UdpSocket::create(*network, senderEvents);
    auto receiver = UdpSocket::create(*network, receiverEvents);
    ASSERT_TRUE(sender->enableBroadcast(true));
    ASSERT_TRUE(receiver->beginReceiving());

    // The network thread is held until the send has been queued behind it.
    std::promise<void> queued;
    // The posted task blocks on the shared future, so the close cannot run until the send below
    // has been queued.
    network->post([&sender, ready = queued.get_future().share()] {
        ready.wait();
        sender->close();
    });
    // Queued from the test thread while the network thread is still waiting, so the close runs
    // after this send was queued.
    sender->sendTo(bytes("query"), "127.0.0.1", receiver->localPort(), 250ms, 1);
    queued.set_value();

    // The close notice and the datagram's arrival both come, showing the close did not drop the
    // send queued before it.
    ASSERT_TRUE(senderEvents->log.waitFor("close none"));
    ASSERT_TRUE(receiverEvents->log.waitFor("from 127.0.0.1:" + std::to_string(sender->localPort()) + " query"));
    sender.reset();
    receiver.reset();
    network.reset();
}
