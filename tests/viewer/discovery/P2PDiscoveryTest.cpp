/*
 * Tests UDP peer discovery: the query text and its digest, the checks on an answer, and the two
 * discovery clients. TCPP2PDiscovery sends the query to sixteen ports of every given address,
 * reports each usable answer, and ends once, 500 ms of fake time later. VuP2PDiscovery queries the
 * address its callback returns and reports only its first usable answer, or "nil" after one
 * second. Each case binds DiscoveryResponder fixtures on a loopback address of its own and runs
 * real sockets on the network thread. It advances a fake clock shared with the main queue to fire
 * timers, and drains that queue so callbacks run.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "fixtures/discovery/DiscoveryResponder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "support/LogCapture.h"
#include "noxautils/discovery/P2PDataInfo.h"
#include "viewer/discovery/TCPP2PDiscovery.h"
#include "viewer/discovery/VuP2PDiscovery.h"

using namespace std::chrono_literals;
using fixtures::DiscoveryResponder;
using noxa::P2PDataInfo;
using viewer::TCPP2PDiscovery;
using viewer::VuP2PDiscovery;

namespace {

// The query embeds the digest of this UID, and kQuery is the exact text a responder must receive
// for it.
const std::string kServerUID = "abc";
const std::string kQuery =
    "<query><cmd>tcp_p2p_discovery</cmd><shuid>"
    "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD</shuid></query>";

// Gives the sixteen ports 43212 through 43227 that every address is queried on; one case also
// binds 43228 to show the range stops there.
std::vector<uint16_t> discoveryPorts() {
    std::vector<uint16_t> ports;
    for (uint16_t port = 43212; port <= 43227; ++port) ports.push_back(port);
    return ports;
}

// Every case queries a loopback address of its own, so that cases running
// side by side never answer each other.
class P2PDiscoveryTest : public ::testing::Test {
protected:
    // The network thread is reset in the body so it is destroyed before the LogCapture member,
    // which member order would otherwise destroy first.
    ~P2PDiscoveryTest() override {
        // The empty sync lets tasks already queued on the network thread finish before the thread
        // goes away.
        network->sync([] {});
        network.reset();
    }

    // Runs the main queue until `done`, bounded generously: a loaded
    // machine can hold a datagram for seconds, and a passing case never
    // waits this long.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, 15000ms); }
    // Moves the fake time on and runs the timers that came due.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    // The main queue and the network thread share this clock, so advancing it moves every timer in
    // the case.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    // Holds the log lines, so cases can wait for or check messages with contains.
    LogCapture logs;
};

// What a `TCPP2PDiscovery` reported, from whichever thread.
struct TcpReports {
    // Callbacks may run on a thread other than the test's, so each read returns a copy taken under
    // the mutex.
    std::vector<std::string> found() const {
        std::lock_guard lock(mutex);
        return answers;
    }
    int endCount() const {
        std::lock_guard lock(mutex);
        return ends;
    }
    // Both callbacks capture this object by raw pointer, so the reports must outlive the last
    // callback of every discovery made here.
    std::shared_ptr<TCPP2PDiscovery> discovery(platform::NetworkThread& network, platform::MainQueue& main,
                                               std::vector<std::string> addresses, std::string uid = kServerUID) {
        return TCPP2PDiscovery::initWithServerUID(
            std::move(uid), std::move(addresses),
            [this](const P2PDataInfo& answer) {
                std::lock_guard lock(mutex);
                answers.push_back(answer.IPAddress + ":" + answer.Port);
            },
            [this] {
                std::lock_guard lock(mutex);
                ++ends;
            },
            network, main);
    }
    mutable std::mutex mutex;
    std::vector<std::string> answers;
    int ends = 0;
};

class VuRecorder : public viewer::VuP2PDiscoveryDelegate {
public:
    void onDiscoveryP2PEndedAddress(const std::optional<std::string>& address,
                                    const std::optional<std::string>& port) override {
        std::lock_guard lock(mutex);
        // A result missing its address or its port is stored as "nil", so a failed discovery
        // leaves exactly one "nil" entry.
        results.push_back(address && port ? *address + ":" + *port : "nil");
    }
    std::vector<std::string> all() const {
        std::lock_guard lock(mutex);
        return results;
    }
    mutable std::mutex mutex;
    std::vector<std::string> results;
};

}  // namespace

// GetHashFor returns lower-case hex, while the query carries the same digest in upper case inside
// shuid.
TEST(P2PDataInfo, QueryCarriesTheUpperCaseDigestOfTheWindows1252Bytes) {
    const auto query = noxa::discoveryQuery(kServerUID);
    EXPECT_EQ(std::string(query.begin(), query.end()), kQuery);
    EXPECT_EQ(TCPP2PDiscovery::GetHashFor("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This UID holds bytes above 0x7F, so the check covers how non-ASCII text is hashed.
    EXPECT_EQ(TCPP2PDiscovery::GetHashFor("caf\xC3\xA9"),
              "dafd66c0b98965e688be1fc12942c09f0350e6be0685017c3f234e97d0adc92e");
}

TEST(P2PDataInfo, AnswersAreCheckedBeforeUse) {
    LogCapture logs;
    struct Case {
        std::string answer;
        std::string from;
        std::string port;  // "" when the answer is dropped
    };
    // Port tags match in any case, and the first of two ports wins. Ports 1 and 65535 pass, but 0,
    // 65536, "000005950", "59a0" and "-1" fail. An empty or IPv6 sender also fails, as does an
    // answer padded past kMaxDiscoveryAnswerSize.
    const std::vector<Case> cases = {
        {"<answer><port>5950</port></answer>", "192.168.1.20", "5950"},
        {"<answer><PORT>5950</PORT></answer>", "192.168.1.20", "5950"},
        {"<answer><port>1</port><port>2</port></answer>", "192.168.1.20", "1"},
        {"<answer><port>65535</port></answer>", "10.0.0.1", "65535"},
        {"<answer/>", "192.168.1.20", ""},
        {"<port></port>", "192.168.1.20", ""},
        {"<port>0</port>", "192.168.1.20", ""},
        {"<port>65536</port>", "192.168.1.20", ""},
        {"<port>000005950</port>", "192.168.1.20", ""},
        {"<port>59a0</port>", "192.168.1.20", ""},
        {"<port>-1</port>", "192.168.1.20", ""},
        {"<port>5950</port>", "", ""},
        {"<port>5950</port>", "fe80::1", ""},
        {"<port>5950</port>" + std::string(noxa::kMaxDiscoveryAnswerSize, ' '), "192.168.1.20", ""},
    };
    for (const auto& c : cases) {
        const auto answer = noxa::readDiscoveryAnswer(
            noxa::ByteView(reinterpret_cast<const uint8_t*>(c.answer.data()), c.answer.size()), c.from, "Test");
        // An empty expected port stands for a dropped answer, and the trace prints at most 60
        // characters of the answer.
        EXPECT_EQ(answer ? answer->Port : "", c.port) << c.answer.substr(0, 60) << " from " << c.from;
        if (answer) {
            // An accepted answer takes the sender's address as its IPAddress.
            EXPECT_EQ(answer->IPAddress, c.from);
        }
    }
}

TEST_F(P2PDiscoveryTest, TcpQueriesSixteenPortsOfEveryAddressAndEndsOnceAfterTheWait) {
    auto ports = discoveryPorts();
    // 43228 is bound as well, one past the range, so an extra query there would show.
    ports.push_back(43228);
    DiscoveryResponder first("127.61.40.1", ports);
    DiscoveryResponder second("127.61.40.2", ports);
    ASSERT_TRUE(first.bound() && second.bound());
    TcpReports reports;
    auto discovery = reports.discovery(*network, *main, {"127.61.40.1", "127.61.40.2"});
    discovery->SendDiscoveryPackets();

    // Waits on the real sockets for all sixteen queries per address, then checks each port got
    // exactly one kQuery.
    ASSERT_TRUE(first.waitForQueries(16));
    ASSERT_TRUE(second.waitForQueries(16));
    for (const uint16_t port : discoveryPorts()) {
        EXPECT_EQ(first.queriesOn(port), std::vector<std::string>{kQuery}) << port;
        EXPECT_EQ(second.queriesOn(port), std::vector<std::string>{kQuery}) << port;
    }
    EXPECT_TRUE(first.queriesOn(43228).empty());

    // The end comes at exactly 500 ms of fake time: not at 499 ms, once at 500 ms, and not again a
    // second later.
    advance(499ms);
    EXPECT_EQ(reports.endCount(), 0);
    advance(1ms);
    EXPECT_EQ(reports.endCount(), 1);
    advance(1s);
    EXPECT_EQ(reports.endCount(), 1);
    // These responders never answer, so nothing is found.
    EXPECT_TRUE(reports.found().empty());
}

TEST_F(P2PDiscoveryTest, TcpReportsEveryUsableAnswerAndDropsTheRest) {
    // Three responders share one address on different ports: the first answers on two ports, the
    // second stays silent until told, and the third answers without a port.
    DiscoveryResponder agent("127.61.40.3", {43212, 43213});
    DiscoveryResponder mute("127.61.40.3", {43214});
    DiscoveryResponder broken("127.61.40.3", {43215});
    ASSERT_TRUE(agent.bound() && mute.bound() && broken.bound());
    // An upper-case PORT tag is accepted, so each of this responder's two ports yields 5950.
    agent.setAutoAnswer("<answer><PORT>5950</PORT></answer>");
    broken.setAutoAnswer("<answer/>");
    TcpReports reports;
    auto discovery = reports.discovery(*network, *main, {"127.61.40.3"});
    discovery->SendDiscoveryPackets();

    // Both answers of the one agent are reported; the answer without a port
    // is not.
    ASSERT_TRUE(until([&] { return reports.found().size() == 2 && logs.contains("no valid port"); }));
    EXPECT_EQ(reports.found(), (std::vector<std::string>{"127.61.40.3:5950", "127.61.40.3:5950"}));
    EXPECT_TRUE(logs.contains("TCPP2PDiscovery::udpSocketDidReceive - Got response from address: 127.61.40.3 Port: 5950"));

    // An answer after the end would change a candidate list being walked.
    ASSERT_TRUE(mute.waitForQueries(1));
    // 500 ms ends the discovery, so the answer sent next arrives after the end.
    advance(500ms);
    ASSERT_EQ(reports.endCount(), 1);
    mute.answerLastQuery("<port>6000</port>");
    ASSERT_TRUE(until([&] { return logs.contains("Dropped answer from 127.61.40.3 after the end"); }));
    EXPECT_EQ(reports.found().size(), 2u);
}

TEST_F(P2PDiscoveryTest, TcpWithNothingToQuery) {
    DiscoveryResponder agent("127.61.40.4", discoveryPorts());
    ASSERT_TRUE(agent.bound());
    TcpReports reports;

    // No address: nothing at all, not even the end.
    reports.discovery(*network, *main, {})->SendDiscoveryPackets();
    // Even a second of fake time brings no end.
    advance(1s);
    EXPECT_EQ(reports.endCount(), 0);

    // No server UID or an empty address: the end at once, once.
    reports.discovery(*network, *main, {"127.61.40.4"}, "")->SendDiscoveryPackets();
    // No clock advance or drain comes first, so the end is reported inside SendDiscoveryPackets.
    EXPECT_EQ(reports.endCount(), 1);
    reports.discovery(*network, *main, {"", "127.61.40.4"})->SendDiscoveryPackets();
    // Every discovery here counts into the same reports, so the second immediate end brings the
    // total to 2.
    EXPECT_EQ(reports.endCount(), 2);
    // Only the second address of the last one was queried.
    ASSERT_TRUE(agent.waitForQueries(16));
    // Exactly 16 queries show that the empty-UID discovery sent none and the empty address was
    // skipped.
    EXPECT_EQ(agent.queryCount(), 16u);
}

TEST_F(P2PDiscoveryTest, VuTakesTheFirstAnswerOnlyWithTheSameQuery) {
    // Both ports answer, and whichever answer is handled first is the one reported.
    DiscoveryResponder one("127.61.40.5", {43220});
    DiscoveryResponder two("127.61.40.5", {43226});
    ASSERT_TRUE(one.bound() && two.bound());
    one.setAutoAnswer("<answer><port>5950</port></answer>");
    two.setAutoAnswer("<answer><Port>6000</Port></answer>");
    auto recorder = std::make_shared<VuRecorder>();
    auto discovery = VuP2PDiscovery::initWithServerUID(kServerUID, recorder, *network, *main,
                                                       [] { return std::string("127.61.40.5"); });
    EXPECT_TRUE(logs.contains("VuP2PDiscovery::initWithServerUID - Called..."));
    discovery->sendDiscoveryPacket();

    ASSERT_TRUE(until([&] { return !recorder->all().empty(); }));
    ASSERT_TRUE(one.waitForQueries(1) && two.waitForQueries(1));
    EXPECT_EQ(one.queriesOn(43220), std::vector<std::string>{kQuery});
    const auto first = recorder->all().front();
    // The order in which the two answers arrive is not fixed, so either may be the reported one.
    EXPECT_TRUE(first == "127.61.40.5:5950" || first == "127.61.40.5:6000") << first;
    EXPECT_TRUE(logs.contains("VuP2PDiscovery::udpSocketDidReceive - Got response from address: 127.61.40.5 Data: "));

    // The sockets are closed: nothing more arrives, and the wait is over.
    one.answerLastQuery("<port>7000</port>");
    // The 2 s advance passes the one-second wait, and the sync lets a late datagram be handled,
    // yet there is still only one result.
    advance(2s);
    network->sync([] {});
    EXPECT_EQ(recorder->all().size(), 1u);
}

TEST_F(P2PDiscoveryTest, VuFailsAfterTheWaitAndIgnoresLaterAnswers) {
    DiscoveryResponder agent("127.61.40.6", {43212});
    ASSERT_TRUE(agent.bound());
    agent.setAutoAnswer("<answer/>");
    auto recorder = std::make_shared<VuRecorder>();
    auto discovery = VuP2PDiscovery::initWithServerUID(kServerUID, recorder, *network, *main,
                                                       [] { return std::string("127.61.40.6"); });
    discovery->sendDiscoveryPacket();

    // An answer without a port is not a result.
    ASSERT_TRUE(until([&] { return logs.contains("no valid port"); }));
    // An answer without a port leaves the wait running, so the failure comes at exactly one second
    // of fake time, as "nil".
    advance(999ms);
    EXPECT_TRUE(recorder->all().empty());
    advance(1ms);
    EXPECT_EQ(recorder->all(), std::vector<std::string>{"nil"});

    // A valid answer after the failure is ignored, and "nil" stays the only result.
    agent.answerLastQuery("<port>5950</port>");
    advance(1s);
    network->sync([] {});
    EXPECT_EQ(recorder->all(), std::vector<std::string>{"nil"});
}

TEST_F(P2PDiscoveryTest, VuFailsAtOnceWithoutServerUIDOrBroadcastAddress) {
    DiscoveryResponder agent("127.61.40.7", discoveryPorts());
    ASSERT_TRUE(agent.bound());
    auto recorder = std::make_shared<VuRecorder>();
    VuP2PDiscovery::initWithServerUID("", recorder, *network, *main, [] { return std::string("127.61.40.7"); })
        ->sendDiscoveryPacket();
    VuP2PDiscovery::initWithServerUID(kServerUID, recorder, *network, *main, [] { return std::string(); })
        ->sendDiscoveryPacket();
    // Both failures are reported inside sendDiscoveryPacket, with no clock advance.
    EXPECT_EQ(recorder->all(), (std::vector<std::string>{"nil", "nil"}));
    network->sync([] {});
    // The sync lets any queued send run first, so zero queries means neither discovery sent one.
    EXPECT_EQ(agent.queryCount(), 0u);
}
