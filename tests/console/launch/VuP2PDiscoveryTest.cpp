/*
 * Checks the discovery that asks an agent on the local network for its direct-connection port. A
 * query goes to each of sixteen ports, the first answer becomes the result, and a one-second timer
 * reports failure when none comes. Outcomes, the delegate, records every result, error or plain
 * failure as a string, guarded by a mutex. Separate cases check which senders count as local and
 * how the broadcast address is chosen from the interface list.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "console/launch/VuP2PDiscovery.h"
#include "fixtures/discovery/DiscoveryResponder.h"
#include "noxautils/discovery/P2PDataInfo.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;
using console::DiscoveryError;
using console::VornApplicationP2PInfo;
using console::VuP2PDiscovery;

namespace {

// The exact query expected on every port for server UID "abc"; the shuid element is compared
// verbatim.
const std::string kAbcQuery =
    "<query><cmd>tcp_p2p_discovery</cmd><shuid>"
    "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD</shuid></query>";

struct Outcomes final : console::VuP2PDiscoveryDelegate {
    // A present result prints as "result address:port"; an empty optional prints "result none".
    void p2pDiscovery(VuP2PDiscovery&, const std::optional<VornApplicationP2PInfo>& result) override {
        std::lock_guard lock(mutex);
        list.push_back(result ? "result " + result->ipAddress + ":" + result->port : "result none");
    }
    void p2pDiscovery(VuP2PDiscovery&, const std::optional<DiscoveryError>& error) override {
        std::lock_guard lock(mutex);
        // A present error prints as "error"; an empty one is the plain failure with no cause.
        list.push_back(error ? "error" : "failure");
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return list;
    }
    std::mutex mutex;
    std::vector<std::string> list;
};

class ConsoleDiscoveryTest : public testing::Test {
protected:
    ConsoleDiscoveryTest() {
        static int runs = 0;
        // A per-fixture counter gives each case its own loopback address, so cases do not share an
        // agent address.
        address = "127.0.85." + std::to_string(++runs);
        for (uint16_t port = 43212; port <= 43227; ++port) ports.push_back(port);
    }
    ~ConsoleDiscoveryTest() override {
        // Discovery is released first; an empty sync then lets the network thread finish queued
        // work before it is destroyed.
        discovery.reset();
        network->sync([] {});
        network.reset();
    }
    void start(std::string uid, std::string broadcast) {
        // The broadcast address is captured by value and handed over as a provider function.
        discovery = VuP2PDiscovery::initWithServerUID(std::move(uid), outcomes, *network, *main,
                                                      [broadcast] { return broadcast; });
        discovery->sendDiscoveryPacket();
    }
    bool until(const std::function<bool()>& done) { return main->runUntil(done, 15000ms); }

    std::string address;
    std::vector<uint16_t> ports;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
    std::shared_ptr<VuP2PDiscovery> discovery;
    LogCapture logs;
};

}  // namespace

TEST_F(ConsoleDiscoveryTest, QueriesEveryPortAndTakesTheFirstAnswerOnly) {
    fixtures::DiscoveryResponder agent(address, ports);
    ASSERT_TRUE(agent.bound());
    agent.setAutoAnswer("<answer><port>4000</port></answer>");
    start("abc", address);
    // Blocks until one query has arrived on each of the sixteen ports.
    ASSERT_TRUE(agent.waitForQueries(16));
    for (const uint16_t port : ports) EXPECT_EQ(agent.queriesOn(port), std::vector<std::string>{kAbcQuery}) << port;
    ASSERT_TRUE(until([&] { return !outcomes->all().empty(); }));
    // Sixteen answers came; the give-up passes too.
    network->sync([] {});
    // Two seconds passes the one-second give-up. The single recorded outcome shows that later
    // answers and the timer added nothing after the first result.
    clock->advance(2s);
    main->drain();
    EXPECT_EQ(outcomes->all(), std::vector<std::string>{"result " + address + ":4000"});
}

TEST_F(ConsoleDiscoveryTest, GivesUpAfterOneSecondAndIgnoresLateAnswers) {
    fixtures::DiscoveryResponder agent(address, ports);
    start("abc", address);
    ASSERT_TRUE(agent.waitForQueries(16));
    main->drain();
    // At 999 ms nothing is reported; the failure fires exactly at one second.
    clock->advance(999ms);
    main->drain();
    EXPECT_TRUE(outcomes->all().empty());
    clock->advance(1ms);
    main->drain();
    EXPECT_EQ(outcomes->all(), std::vector<std::string>{"failure"});
    // An answer arriving after the failure is dropped; the outcome list is unchanged once the
    // network thread settles.
    agent.answerLastQuery("<port>4000</port>");
    network->sync([] {});
    EXPECT_EQ(outcomes->all(), std::vector<std::string>{"failure"});
}

TEST_F(ConsoleDiscoveryTest, NothingToAskFailsAtOnceWithoutError) {
    start("abc", "");
    // Without a broadcast address, failure is reported at once inside sendDiscoveryPacket, with no
    // error attached.
    EXPECT_EQ(outcomes->all(), std::vector<std::string>{"failure"});
    EXPECT_TRUE(logs.contains("Error, empty id or broadcastAddress"));
    outcomes->list.clear();
    // An empty server UID fails the same way.
    start("", address);
    EXPECT_EQ(outcomes->all(), std::vector<std::string>{"failure"});
}

TEST_F(ConsoleDiscoveryTest, ASocketFailureIsTheOutcomeWithItsError) {
    // 300 is no valid octet, so sending fails. The error outcome is reported once, and the later
    // timer adds no second one.
    start("abc", "300.1.2.3");
    ASSERT_TRUE(until([&] { return !outcomes->all().empty(); }));
    network->sync([] {});
    clock->advance(2s);
    main->drain();
    EXPECT_EQ(outcomes->all(), std::vector<std::string>{"error"});
    EXPECT_TRUE(logs.contains("Error sending packet"));
}

TEST(ConsoleDiscovery, OnlyLocalNetworkSendersCount) {
    struct Case {
        std::string sender;
        bool local;
    };
    // Private ranges, link-local and loopback count as local. 172.32 and 192.169 sit just outside
    // their private blocks, and IPv6 or unparsable text is rejected.
    const Case cases[] = {{"10.0.0.7", true},     {"172.16.0.1", true},     {"172.31.255.255", true},
                          {"192.168.1.20", true}, {"169.254.3.4", true},    {"127.0.0.1", true},
                          {"8.8.8.8", false},     {"172.32.0.1", false},    {"192.169.0.1", false},
                          {"11.0.0.1", false},    {"not an address", false}, {"::1", false}};
    for (const auto& c : cases) EXPECT_EQ(noxa::isLocalNetworkAddress(c.sender), c.local) << c.sender;
    const std::string text = "<answer><port>4000</port></answer>";
    // The answer is read as if sent from a local address; the sender becomes the IP and the port
    // comes from the body.
    const auto answer = noxa::readDiscoveryAnswer(noxa::bytesOf(text), "10.0.0.7", "Test");
    ASSERT_TRUE(answer);
    const auto info = VornApplicationP2PInfo::infoWithAddress(answer->IPAddress, answer->Port);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ipAddress + " " + info->port, "10.0.0.7 4000");
}

TEST(ConsoleDiscovery, BroadcastAddressPrefersTheFirstEnInterface) {
    using Entry = platform::InterfaceAddress;
    const Entry loopback{"lo", "127.0.0.1", "127.255.255.255", true};
    const Entry wireless{"wlp2s0", "192.168.5.9", "192.168.5.255", true};
    const Entry wired{"enp3s0", "10.1.2.3", "10.1.255.255", true};
    const Entry secondWired{"enp4s0", "10.9.2.3", "10.9.255.255", true};
    const Entry down{"enp1s0", "10.7.2.3", "10.7.255.255", false};
    const Entry pointToPoint{"tun0", "10.8.0.2", "", true};
    // The first up interface whose name starts with "en" and that has a broadcast address wins,
    // even when listed after a wireless one. enp3s0 beats enp4s0 by order, and the down enp1s0 is
    // skipped.
    EXPECT_EQ(VuP2PDiscovery::broadcastAddressOf({loopback, wireless, down, wired, secondWired}), "10.1.255.255");
    // With no "en" interface, another up interface with a broadcast address is used. Loopback is
    // never chosen, and tun0 has no broadcast address.
    EXPECT_EQ(VuP2PDiscovery::broadcastAddressOf({loopback, pointToPoint, wireless}), "192.168.5.255");
    // Empty when only loopback and a point-to-point link remain, which makes discovery fail at
    // once.
    EXPECT_EQ(VuP2PDiscovery::broadcastAddressOf({loopback, pointToPoint}), "");
}
