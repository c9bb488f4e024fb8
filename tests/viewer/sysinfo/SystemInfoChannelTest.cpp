// Category requests and commands, and the assembly of replies from their
// pieces: on their own, and over a session with the simulated agent.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentSystemInfo.h"
#include "fixtures/FrameReader.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "support/RecordingSender.h"
#include "sysinfo/ResultJson.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/sysinfo/NoxaSystemInfoDataProcessor.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfo/SystemInfoChannel.h"

namespace {

using namespace viewer;
using namespace std::chrono_literals;

// The mutex guards both lists; all() returns a copy, so the caller can iterate it without holding
// the lock.
class ReplyCollector : public SystemInfoChannelListener {
public:
    void ProcessSystemInfo(const SystemInfoReply& reply) override {
        std::lock_guard lock(mutex);
        replies.push_back(reply);
    }
    void HandleSystemInfoCommandResponse(const std::string& text) override {
        std::lock_guard lock(mutex);
        responses.push_back(text);
    }
    std::vector<SystemInfoReply> all() {
        std::lock_guard lock(mutex);
        return replies;
    }
    std::mutex mutex;
    std::vector<SystemInfoReply> replies;
    std::vector<std::string> responses;
};

// Copies each char as one byte, with no re-encoding, so the test text reaches the channel byte for
// byte.
noxa::Bytes bytes(const std::string& text) { return noxa::Bytes(text.begin(), text.end()); }

// The fake clock and headless main queue are installed before any request, so magic ids and
// delayed responses follow the fake clock; TearDown drains the queue while both are still
// installed.
class SystemInfoChannelTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        channel->setListener(collector);
    }
    void TearDown() override {
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // The magic id of the n-th packet sent.
    std::string sentId(size_t n) {
        // Takes the text between <magicid> and </magicid>, where 9 is the length of "<magicid>";
        // "<req>proclist</req><magicid>123</magicid>" gives "123", and at() throws if fewer
        // packets were sent.
        const auto& data = sender->sent.at(n).second;
        const std::string text(data.begin(), data.end());
        const size_t at = text.find("<magicid>") + 9;
        return text.substr(at, text.find("</magicid>") - at);
    }
    // Feeds the packet type and body straight to the channel, as if the agent had sent them.
    void receive(uint32_t type, const std::string& text) { channel->ProcessSystemInfoPacket(type, bytes(text)); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<farlink::test::RecordingSender> sender = std::make_shared<farlink::test::RecordingSender>();
    std::shared_ptr<SystemInfoChannel> channel = std::make_shared<SystemInfoChannel>(sender);
    std::shared_ptr<ReplyCollector> collector = std::make_shared<ReplyCollector>();
};

TEST_F(SystemInfoChannelTest, RequestsAndCommandsCarryAFreshMagicId) {
    // The magic id is the wall time as year, month, day, hour, minute, second and millisecond:
    // 1765791245123 ms gives 20251215093405123.
    clock->setWallTime(std::chrono::system_clock::time_point(1765791245123ms));  // 2025-12-15 09:34:05.123 GMT
    channel->RequestInfoCategory("proclist");
    channel->SendSysInfoCmd("startservice", "<sn>Spooler</sn>");
    ASSERT_EQ(sender->sent.size(), 2u);
    // Category requests go out as packet type 144, and commands as type 149, with their parameters
    // after the magic id.
    EXPECT_EQ(sender->sent[0].first, 144u);
    EXPECT_EQ(sender->sent[0].second, bytes("<req>proclist</req><magicid>20251215093405123</magicid>"));
    EXPECT_EQ(sender->sent[1].first, 149u);
    // Asked for within one millisecond, the command takes the next one.
    EXPECT_EQ(sender->sent[1].second,
              bytes("<req>startservice</req><magicid>20251215093405124</magicid><sn>Spooler</sn>"));
    // Only the category request waits for a reply; the command is not counted as pending.
    EXPECT_EQ(channel->pendingCount(), 1u);
}

// The packet types in use are 146 to start a reply, 147 for a piece of data and 148 to complete
// it; pieces are matched to the request by magic id.
TEST_F(SystemInfoChannelTest, PiecesAreJoinedAndHandedOnOnceAtTheCompletion) {
    channel->RequestInfoCategory("applist");
    const std::string id = "<magicid>" + sentId(0) + "</magicid>";
    receive(147, id + "<data><apps></data>");  // no start packet first: taken all the same
    receive(146, id);
    // Tags are matched without regard to case: "<DATA>" and "<MagicId>" are both accepted.
    receive(147, id + "<DATA><app>caf\xE9</DATA>");
    receive(147, "<MagicId>" + sentId(0) + "</MagicId>");  // no data: appends nothing
    receive(147, id + "<data></app></apps></data>");
    // An id that matches no pending request, or a packet with no id at all, is dropped.
    receive(147, "<magicid>20000101000000000</magicid><data>stray</data>");
    receive(147, "<data>no id</data>");
    EXPECT_TRUE(collector->all().empty());
    receive(148, id);
    // The first completion removes the request from pending, so the repeat and the late data find
    // nothing to attach to.
    receive(148, id);  // a repeated completion does nothing
    receive(147, id + "<data>late</data>");
    const auto replies = collector->all();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].category, "applist");
    // Inbound bytes are ISO-8859-1: "é" arrives whole.
    EXPECT_EQ(replies[0].data, "<apps><app>caf\xC3\xA9</app></apps>");
    EXPECT_EQ(channel->pendingCount(), 0u);
}

// Two requests made in the same millisecond still get distinct ids, and replies are handed on in
// completion order, each with its own category.
TEST_F(SystemInfoChannelTest, TwoRequestsInOneMillisecondKeepTheirOwnReplies) {
    channel->RequestInfoCategory("proclist");
    channel->RequestInfoCategory("servlist");
    ASSERT_NE(sentId(0), sentId(1));
    receive(147, "<magicid>" + sentId(1) + "</magicid><data>services</data>");
    receive(147, "<magicid>" + sentId(0) + "</magicid><data>processes</data>");
    receive(148, "<magicid>" + sentId(1) + "</magicid>");
    receive(148, "<magicid>" + sentId(0) + "</magicid>");
    const auto replies = collector->all();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].category, "servlist");
    EXPECT_EQ(replies[0].data, "services");
    EXPECT_EQ(replies[1].category, "proclist");
    EXPECT_EQ(replies[1].data, "processes");
}

// A type 150 response is handed on through the main queue 500 ms later: at 499 ms it has not
// arrived, and at 500 ms it has.
TEST_F(SystemInfoChannelTest, ACommandResponseFollowsHalfASecondLater) {
    receive(150, "<result>1</result>");
    main->drain();
    clock->advance(499ms);
    main->drain();
    EXPECT_TRUE(collector->responses.empty());
    clock->advance(1ms);
    main->drain();
    EXPECT_EQ(collector->responses, std::vector<std::string>{"<result>1</result>"});
}

// The two halves together stay within kMaxReplyBytes and remain pending; one more byte passes the
// cap, so the request is dropped and its later completion yields nothing.
TEST_F(SystemInfoChannelTest, AReplyPastItsCapIsDropped) {
    channel->RequestInfoCategory("appevents");
    const std::string id = "<magicid>" + sentId(0) + "</magicid>";
    const std::string big(SystemInfoChannel::kMaxReplyBytes / 2, 'x');
    receive(147, id + "<data>" + big + "</data>");
    receive(147, id + "<data>" + big + "</data>");
    EXPECT_EQ(channel->pendingCount(), 1u);
    receive(147, id + "<data>x</data>");
    EXPECT_EQ(channel->pendingCount(), 0u);
    receive(148, id);
    EXPECT_TRUE(collector->all().empty());
}

// MARK: - Over a session with the simulated agent

class SystemInfoAgentTest : public testing::Test {
protected:
    // Builds a real loopback session: a network thread, a fake agent listening on it, and a viewer
    // socket connected to that agent.
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        network = std::make_unique<platform::NetworkThread>();
        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        // The handler holds the agent only weakly and returns if it is gone; agentSide turns each
        // viewer packet into the list of packets the agent sends back.
        agent->setPacketHandler([weak = std::weak_ptr<fixtures::FakeAgent>(agent), this](const VuPacket& p) {
            const auto held = weak.lock();
            if (!held) return;
            for (const auto& [type, body] : agentSide.answer(p.type, p.data)) held->send(type, body);
        });
        socket = platform::TcpSocket::create(*network);
        // The reader runs on the network thread, so it loads the connection atomically; it sees
        // null until the last line of SetUp publishes it.
        reader = fixtures::FrameReader::feed(socket, *network, [this] { return std::atomic_load(&connection); });
        ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
        ASSERT_TRUE(agent->waitForViewer());
        ASSERT_TRUE(main->runUntil([this] { return reader->connected(); }, 5s));
        auto made = VuConnection::initWithSocket(socket, 0, false, {});
        made->setConnectionState(VuConnection::kSessionState);
        // The connection is published only after the channel and its listener are in place, so no
        // frame reaches a channel without a listener.
        channel = SystemInfoChannel::create(*made, made);
        channel->setListener(collector);
        std::atomic_store(&connection, made);
    }

    // Clears the connection so the reader stops handing on frames, waits for queued network work
    // with sync, drains the main queue, releases the network objects, then drains again for
    // anything posted during teardown.
    void TearDown() override {
        processor.reset();
        channel.reset();
        std::atomic_store(&connection, std::shared_ptr<VuConnection>());
        if (network) network->sync([] {});
        main->drain();
        agent.reset();
        reader.reset();
        socket.reset();
        network.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    fixtures::FakeAgentSystemInfo agentSide{fixtures::FakeAgentSystemInfo::replyFolder(), 97};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network;
    std::shared_ptr<fixtures::FakeAgent> agent;
    std::shared_ptr<platform::TcpSocket> socket;
    std::shared_ptr<fixtures::FrameReader> reader;
    std::shared_ptr<VuConnection> connection;
    std::shared_ptr<SystemInfoChannel> channel;
    std::shared_ptr<ReplyCollector> collector = std::make_shared<ReplyCollector>();
    std::shared_ptr<NoxaSystemInfoDataProcessor> processor;
};

// Accepts every type and keeps the latest result per type; a later result for the same type
// replaces the earlier one.
class ResultCollector : public NoxaSystemInfoDataProcessorDelegate {
public:
    bool supportsDataType(int64_t) override { return true; }
    void didProcessDataForType(NoxaSystemInfoDataProcessor&, int64_t type,
                               const std::shared_ptr<const NoxaSystemInfoParsingResult>& result) override {
        results[type] = result;
    }
    std::map<int64_t, std::shared_ptr<const NoxaSystemInfoParsingResult>> results;
};

TEST_F(SystemInfoAgentTest, EveryCategoryArrivesAsItsExpectedRows) {
    const auto categories = fixtures::FakeAgentSystemInfo::categories();
    for (const auto& category : categories) channel->RequestInfoCategory(category);
    // Every category is requested at once, and the test waits up to 20 s for one reply per
    // category.
    ASSERT_TRUE(main->runUntil([&] { return collector->all().size() == categories.size(); }, 20s));
    EXPECT_EQ(channel->pendingCount(), 0u);

    processor = NoxaSystemInfoDataProcessor::create([](const std::string& key) { return key; });
    auto results = std::make_shared<ResultCollector>();
    processor->addDelegate(results);
    for (const auto& reply : collector->all()) {
        // The reply is the agent's file, whole.
        const auto file = agentSide.reply(reply.category);
        // Each reply must equal the agent's whole file decoded as ISO Latin-1, so joining the
        // pieces neither adds nor loses bytes.
        EXPECT_EQ(reply.data, *noxa::decodeText(file, noxa::TextEncoding::ISOLatin1)) << reply.category;
        processor->processRawData(reply.data, NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(reply.category));
    }
    // Results arrive asynchronously, so the test waits a second time before comparing.
    ASSERT_TRUE(main->runUntil([&] { return results->results.size() == categories.size(); }, 20s));
    for (const auto& category : categories) {
        const auto& result = results->results.at(NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(category));
        const auto actual = farlink::test::resultJson(*result);
        // Passing null as the actual result means expectedJson only reads the expected file here
        // and never rewrites it.
        EXPECT_EQ(actual, farlink::test::expectedJson(FARLINK_SYSINFO_EXPECTED, category, nullptr)) << category;
    }
}

TEST_F(SystemInfoAgentTest, ACommandIsAnsweredThroughTheMainQueue) {
    channel->SendSysInfoCmd("stopservice", "<sn>Spooler</sn>");
    // Each round drains the queue and advances the clock by 100 ms, so the 500 ms delayed response
    // comes after about five rounds.
    ASSERT_TRUE(main->runUntil([&] { return main->drain(), clock->advance(100ms), !collector->responses.empty(); }, 10s));
    // The test expects the agent's response to contain the request tag of the command.
    EXPECT_NE(collector->responses.at(0).find("<req>stopservice</req>"), std::string::npos);
}

}  // namespace
