/*
 * Drives remote audio end to end through RemoteAudioSession and checks the packets it registers
 * and sends, the start and stop handshake, and the messages it frames inside module packets. It
 * also covers endpoint-list reading into NoxaRemoteAudio's class-wide endpoint and active state,
 * format acceptance and refusal, and Opus audio decoded into ring nodes and played through
 * FakeAudioBackend. Further tests cover underrun pre-buffering, rejection of malformed records,
 * and observer notification. RemoteAudioFixture owns a headless main queue, a recording sender and
 * a fake backend. The session's sends are posted to that queue and become visible only after
 * sent() drains it, while the agent's packets go straight into processRemotePacket.
 * RemoteAudioOutputCheck is tested on its own, step by step, and then through the session with a
 * fake clock to see a stuck output stop the stream exactly once.
 */
#include "viewer/remoteaudio/NoxaRemoteAudio.h"

#include <gtest/gtest.h>

#include "noxautils/strings/Base64.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "remoteaudio/RemoteAudioTestSupport.h"
#include "support/FakeAudioBackend.h"
#include "support/LogCapture.h"
#include "support/RecordingSender.h"
#include "viewer/feature/PacketRoutes.h"
#include "viewer/remoteaudio/RemoteAudioOutputCheck.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"

namespace {

using farlink::test::AgentAudioEncoder;
using farlink::test::FakeAudioBackend;
using viewer::NoxaRemoteAudio;
using viewer::NoxaRemoteAudioDevice;
using viewer::RemoteAudioSession;
namespace P = viewer::RemoteAudioPackets;

// Copies the characters as raw bytes, with no terminator.
noxa::Bytes bytes(std::string_view text) { return noxa::Bytes(text.begin(), text.end()); }

std::string base64(std::string_view text) {
    return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Equals);
}

// Stands in for the connection's packet registry.
class Registry final : public viewer::PacketRegistry {
public:
    void registerPackets(const std::string&, const std::vector<viewer::PacketRoute>& routes,
                         std::weak_ptr<viewer::PacketReceiver>) override {
        registered = routes;
    }
    std::vector<viewer::PacketRoute> registered;
};

// The agent's side of remote audio and the connection that carries it:
// the viewer's packets in the order sent (posted to the main queue, which
// the fixture drains), and the agent's answers handed to the session.
struct RemoteAudioFixture {
    // Class-wide state is reset before the session is created, so endpoint, active flag and
    // observers left by an earlier test cannot leak in.
    RemoteAudioFixture() {
        NoxaRemoteAudio::resetClassWideStateForTests();
        platform::MainQueue::install(main);
        // The factory reads `audio` when the session asks for a player, not now. That is why a
        // test that sets `audio` to null after construction gets a session with no sound system.
        session = RemoteAudioSession::create(registry, sender, [this] { return audio; });
    }
    // The session is released first so anything its teardown posts is drained while the queue is
    // still installed. Only then is the queue removed and the class-wide state cleared.
    ~RemoteAudioFixture() {
        session.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        NoxaRemoteAudio::resetClassWideStateForTests();
    }

    // The packets the viewer sent since the last call.
    std::vector<std::pair<uint32_t, noxa::Bytes>> sent() {
        // Sends are posted to the main queue, so draining first makes them all reach the sender.
        // The exchange then empties the record, so the next call returns only newer packets.
        main->drain();
        std::lock_guard lock(sender->mutex);
        return std::exchange(sender->sent, {});
    }
    // The messages of the 512 packets among them.
    static std::vector<std::pair<uint32_t, std::string>> messages(const std::vector<std::pair<uint32_t, noxa::Bytes>>& packets) {
        std::vector<std::pair<uint32_t, std::string>> found;
        for (const auto& [type, data] : packets) {
            if (type != P::kModuleMessage) continue;
            const auto message = viewer::readRemoteAudioMessage(data);
            EXPECT_TRUE(message);
            if (message) found.emplace_back(message->type, std::string(message->payload.begin(), message->payload.end()));
        }
        return found;
    }

    void agentSends(uint32_t type, noxa::ByteView data = {}) { session->processRemotePacket(type, data); }
    void agentSendsMessage(uint32_t messageType, noxa::ByteView payload) {
        agentSends(P::kModuleMessage, viewer::encodeRemoteAudioMessage(messageType, payload));
    }
    void agentSendsList(const std::vector<NoxaRemoteAudioDevice>& devices, uint32_t messageType = P::kEndpointList) {
        agentSendsMessage(messageType, bytes(viewer::encodeRemoteAudioEndpoints(devices)));
    }
    void agentSendsFormat(uint16_t channels = 2, uint32_t rate = 48000, uint16_t bits = 32) {
        agentSendsMessage(P::kFormat, viewer::encodeRemoteAudioFormat({channels, rate, bits}));
    }
    void agentSendsAudio(noxa::ByteView opus, bool hasAudio = true) {
        // Each audio record declares 480 samples and the encoder's decoded size. Passing hasAudio
        // false sends a record that must add no ring node.
        agentSendsMessage(P::kAudioData, viewer::encodeRemoteAudioData(opus, 480, AgentAudioEncoder::kDecodedBytes, hasAudio));
    }
    // Start, the agent's confirmation, its list and its format.
    void startStreaming() {
        session->remoteAudioStart(std::nullopt);
        agentSends(P::kModuleStart);
        agentSendsList(twoEndpoints);
        agentSendsFormat();
        sent();
    }

    // The ids are base64 text and must come back unchanged. The second name has non-ASCII
    // characters so the name decoding is checked on more than ASCII.
    const std::vector<NoxaRemoteAudioDevice> twoEndpoints = {
        {.isDefault = true, .deviceId = base64("speakers-1"), .name = "Speakers", .mode = 0},
        {.isDefault = false, .deviceId = base64("headset-2"), .name = "Kopfhörer „Büro“", .mode = 1}};

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<farlink::test::RecordingSender> sender = std::make_shared<farlink::test::RecordingSender>();
    std::shared_ptr<FakeAudioBackend> audio = std::make_shared<FakeAudioBackend>();
    Registry registry;
    std::shared_ptr<RemoteAudioSession> session;
};

// The single route spans packet types 512 to 514. The start sends just the module-start packet.
// Only the agent's confirmation makes the session send message 3, without an id, and the id
// appears later only once one is chosen.
TEST(NoxaRemoteAudioTest, StartSendsOnlyTheModuleStartAndTheAgentsConfirmationAsksForTheDefaultEndpoint) {
    RemoteAudioFixture f;
    ASSERT_EQ(f.registry.registered.size(), 1u);
    EXPECT_EQ(f.registry.registered[0].first, 512u);
    EXPECT_EQ(f.registry.registered[0].last, 514u);

    f.session->remoteAudioStart(std::nullopt);
    EXPECT_TRUE(f.session->remoteAudioIsRunning());
    EXPECT_TRUE(NoxaRemoteAudio::isActive());
    const auto start = f.sent();
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].first, P::kModuleStart);
    EXPECT_EQ(start[0].second, bytes("<VIEWER_MODULE_STARTED/>"));

    f.agentSends(P::kModuleStart);
    EXPECT_EQ(RemoteAudioFixture::messages(f.sent()),
              (std::vector<std::pair<uint32_t, std::string>>{{3, "<start><mode>0</mode></start>"}}));

    // The list names the default; the chosen endpoint goes back undecoded.
    f.agentSendsList(f.twoEndpoints);
    EXPECT_EQ(NoxaRemoteAudio::endpointID(), f.twoEndpoints[0].deviceId);
    EXPECT_EQ(f.session->remoteAudio()->remoteAudioDevices(), f.twoEndpoints);
    f.session->remoteAudioStart(f.twoEndpoints[1].deviceId);
    EXPECT_EQ(RemoteAudioFixture::messages(f.sent()),
              (std::vector<std::pair<uint32_t, std::string>>{
                  {3, "<start><mode>0</mode><id>" + base64("headset-2") + "</id></start>"}}));
    EXPECT_EQ(NoxaRemoteAudio::endpointID(), base64("headset-2"));
}

// A second format, once streaming, is accepted with message 6. Seventeen zero bytes are refused
// with an empty packet 517 and two log lines, and the decoder made for the good format is kept.
TEST(NoxaRemoteAudioTest, FormatIsAcceptedOrRefusedWithTheReportThatFitsThePlayer) {
    {
        RemoteAudioFixture f;
        f.startStreaming();
        f.agentSendsFormat();
        EXPECT_EQ(RemoteAudioFixture::messages(f.sent()),
                  (std::vector<std::pair<uint32_t, std::string>>{{6, "<PCK_REMOTE_AUDIO_START_AUDIO_SEND/>"}}));
        const auto decoder = f.session->remoteAudio()->audioDecoder();
        ASSERT_TRUE(decoder);

        LogCapture log;
        f.agentSendsMessage(P::kFormat, noxa::Bytes(17, 0));
        const auto refused = f.sent();
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0], (std::pair<uint32_t, noxa::Bytes>{517, {}}));
        EXPECT_TRUE(log.contains("Invalid format data..."));
        EXPECT_TRUE(log.contains("Failed to init audio engine..."));
        EXPECT_EQ(f.session->remoteAudio()->audioDecoder(), decoder) << "the previous decoder stays";
    }
    {
        // No sound system: no player, so the refusal is packet 22.
        RemoteAudioFixture f;
        f.audio = nullptr;
        f.session->remoteAudioStart(std::nullopt);
        f.agentSends(P::kModuleStart);
        f.sent();
        f.agentSendsFormat();
        const auto refused = f.sent();
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0], (std::pair<uint32_t, noxa::Bytes>{22, {}}));
    }
}

// 200 packets of 480 samples at 48 kHz are two seconds. 100 pulls of 3840 bytes (480 stereo frames
// each) are 48000 frames, one second. The first 4800 samples are skipped, and then 440 Hz must be
// strong and at least 100 times the power at 1000 Hz.
TEST(NoxaRemoteAudioTest, TheAgentsToneReachesTheSpeaker) {
    RemoteAudioFixture f;
    f.startStreaming();
    AgentAudioEncoder agent;
    // Two seconds of a 440 Hz tone, then the device pulls one second.
    for (int i = 0; i < 200; ++i) f.agentSendsAudio(agent.tonePacket(440));
    std::vector<float> heard;
    for (int i = 0; i < 100; ++i) {
        const auto pulled = f.audio->pullPlayback();
        ASSERT_TRUE(pulled);
        ASSERT_EQ(pulled->size(), 3840u);
        const auto left = farlink::test::leftChannel(*pulled);
        heard.insert(heard.end(), left.begin(), left.end());
    }
    const std::span<const float> steady(heard.data() + 4800, heard.size() - 4800);
    EXPECT_GT(farlink::test::powerAtHertz(steady, 440), 0.05);
    EXPECT_GT(farlink::test::powerAtHertz(steady, 440), 100 * farlink::test::powerAtHertz(steady, 1000));
}

// Calls the module directly instead of pulling through the backend, so no priming happens. One
// node is played by the first pull, and after that the decoder needs 200 of the ring's 400 nodes:
// 199 give a length of 0, and the 200th gives a full 3840.
TEST(NoxaRemoteAudioTest, UnderrunWaitsForHalfTheRingBeforePlayingAgain) {
    RemoteAudioFixture f;
    f.startStreaming();
    AgentAudioEncoder agent;
    f.agentSendsAudio(agent.tonePacket(440));
    const auto module = f.session->remoteAudio();
    std::vector<uint8_t> buffer(3840);
    uint32_t length = 3840;
    ASSERT_TRUE(f.audio->pullPlayback());  // primes: plays the one node, then finds none
    EXPECT_TRUE(module->audioDecoder()->IsPreBuffering());
    for (int i = 0; i < 199; ++i) f.agentSendsAudio(agent.tonePacket(440));
    module->onRequestAudioData(buffer.data(), length, 3840);
    EXPECT_EQ(length, 0u) << "199 of 400 nodes are not enough";
    f.agentSendsAudio(agent.tonePacket(440));
    // Reset because the previous call wrote 0 into `length`.
    length = 3840;
    module->onRequestAudioData(buffer.data(), length, 3840);
    EXPECT_EQ(length, 3840u);
    EXPECT_FALSE(module->audioDecoder()->IsPreBuffering());
}

// An audio record flagged as having no audio, the agent's stop packet with a payload, message type
// 4 and an unknown type 77 each leave the ring empty, send nothing and keep the stream running.
TEST(NoxaRemoteAudioTest, MessagesThatChangeNothing) {
    RemoteAudioFixture f;
    f.startStreaming();
    AgentAudioEncoder agent;
    const auto busy = [&] { return f.session->remoteAudio()->audioDecoder()->ring()->GetBusyNodeCount(); };
    f.agentSendsAudio(agent.tonePacket(440), false);
    f.agentSends(P::kModuleStop, bytes("<x/>"));
    f.agentSendsMessage(4, {});
    f.agentSendsMessage(77, bytes("junk"));
    EXPECT_EQ(busy(), 0);
    EXPECT_TRUE(f.sent().empty());
    EXPECT_TRUE(f.session->remoteAudioIsRunning());
    EXPECT_TRUE(NoxaRemoteAudio::isActive());
}

TEST(NoxaRemoteAudioTest, ShortOrLyingRecordsAreDropped) {
    RemoteAudioFixture f;
    f.startStreaming();
    AgentAudioEncoder agent;
    const auto packet = agent.tonePacket(440);
    const auto good = viewer::encodeRemoteAudioData(packet, 480, 3840);
    // Builds a bare header whose bytes 8 to 11 carry `length` little-endian, with no payload
    // behind it.
    const auto header = [](uint32_t type, uint32_t length) {
        noxa::Bytes out = viewer::encodeRemoteAudioMessage(type, {});
        out[8] = uint8_t(length);
        out[9] = uint8_t(length >> 8);
        out[10] = uint8_t(length >> 16);
        out[11] = uint8_t(length >> 24);
        return out;
    };
    // These copies alter the good record as the case names describe. Byte 0 makes the Opus length
    // one past the packet, byte 3 makes it near 4 GiB, and byte 11 makes the decoded length huge.
    noxa::Bytes lyingOpus = good;
    lyingOpus[0] = uint8_t(packet.size() + 1);
    noxa::Bytes hugeOpus = good;
    hugeOpus[3] = 0xFF;
    noxa::Bytes hugeDecoded = good;
    hugeDecoded[11] = 0x7F;
    struct Case {
        const char* name;
        noxa::Bytes packet;
    };
    const std::vector<Case> cases = {
        {"no header", {}},
        {"cut header", noxa::Bytes(11, 0)},
        {"payload longer than the packet", header(P::kAudioData, 100)},
        {"payload length near 4 GiB", header(P::kAudioData, 0xFFFFFFF8u)},
        {"audio record cut", viewer::encodeRemoteAudioMessage(P::kAudioData, noxa::ByteView(good).first(15))},
        {"Opus length past the record", viewer::encodeRemoteAudioMessage(P::kAudioData, lyingOpus)},
        {"Opus length near 4 GiB", viewer::encodeRemoteAudioMessage(P::kAudioData, hugeOpus)},
        {"format cut", viewer::encodeRemoteAudioMessage(P::kFormat, noxa::Bytes(3, 0))},
        {"list that is no XML", viewer::encodeRemoteAudioMessage(P::kEndpointList, bytes("<endpoints><endpo"))},
    };
    for (const auto& c : cases) {
        f.agentSends(P::kModuleMessage, c.packet);
        EXPECT_EQ(f.session->remoteAudio()->audioDecoder()->ring()->GetBusyNodeCount(), 0) << c.name;
    }
    // A decoded length beyond the packet's keeps what the decoder made.
    f.agentSends(P::kModuleMessage, viewer::encodeRemoteAudioMessage(P::kAudioData, hugeDecoded));
    const auto* ring = f.session->remoteAudio()->audioDecoder()->ring();
    EXPECT_EQ(ring->GetBusyNodeCount(), 1);
    EXPECT_EQ(ring->GetFirstNode()->size, 3840);
}

TEST(NoxaRemoteAudioTest, EndpointListReading) {
    RemoteAudioFixture f;
    f.session->remoteAudioStart(std::nullopt);
    f.agentSends(P::kModuleStart);
    const auto module = f.session->remoteAudio();
    // Type 19 from the agent is a list too; names decoded, ids kept.
    f.agentSendsList(f.twoEndpoints, P::kListRequest);
    EXPECT_EQ(module->remoteAudioDevices(), f.twoEndpoints);

    // The first entry has a name that decodes to invalid text and so becomes empty, an
    // entity-escaped id, and a negative mode that is kept. An entry whose name is not base64, and
    // an empty entry, both read as default devices.
    const std::string xml =
        "<endpoints><endpoint><name>" + base64("\xff\xfe bad") + "</name><id>a&amp;b</id><mode>-3</mode></endpoint>"
        "<endpoint><name>not base64!</name></endpoint><endpoint/></endpoints>";
    NoxaRemoteAudio::setEndpointID(std::nullopt);
    f.agentSendsMessage(P::kEndpointList, bytes(xml));
    const std::vector<NoxaRemoteAudioDevice> expected = {
        {.isDefault = false, .deviceId = "a&b", .name = "", .mode = -3}, {}, {}};
    EXPECT_EQ(module->remoteAudioDevices(), expected);
    EXPECT_EQ(NoxaRemoteAudio::endpointID(), std::nullopt) << "no default leaves it absent";
    NoxaRemoteAudio::setEndpointID("chosen");
    f.agentSendsMessage(P::kEndpointList, bytes(xml));
    EXPECT_EQ(NoxaRemoteAudio::endpointID(), "chosen") << "and leaves a chosen one as it was";
    // The identifier goes back in the form the list carried it.
    f.sent();
    // The unescaped id is escaped again on the way out, so the agent sees `a&amp;b` as it listed
    // it.
    f.session->remoteAudioStart("a&b");
    EXPECT_EQ(RemoteAudioFixture::messages(f.sent()),
              (std::vector<std::pair<uint32_t, std::string>>{{3, "<start><mode>0</mode><id>a&amp;b</id></start>"}}));
}

// The stop sends packet 514 with the terminate text, clears the active flag, keeps the endpoint
// and shuts the player down. After that, the agent's module start gets no answer until the next
// local start.
TEST(NoxaRemoteAudioTest, StopEndsTheAgentsModuleAndTheNextStartOrReconnectionBeginsAgain) {
    RemoteAudioFixture f;
    f.startStreaming();
    f.session->remoteAudioStop();
    EXPECT_FALSE(f.session->remoteAudioIsRunning());
    const auto stop = f.sent();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0], (std::pair<uint32_t, noxa::Bytes>{514, bytes("<VIEWER_MODULE_TERMINATED/>")}));
    EXPECT_FALSE(NoxaRemoteAudio::isActive());
    EXPECT_EQ(NoxaRemoteAudio::endpointID(), f.twoEndpoints[0].deviceId) << "a stop keeps the endpoint";
    EXPECT_FALSE(f.audio->pullPlayback()) << "the player was shut down";
    // Packets for a stopped module are dropped.
    f.agentSends(P::kModuleStart);
    EXPECT_TRUE(f.sent().empty());

    f.session->remoteAudioStart(std::nullopt);
    EXPECT_EQ(f.sent()[0].first, P::kModuleStart);

    // A reconnection: the new connection's session restarts on the
    // endpoint chosen before, beginning with the module's start.
    NoxaRemoteAudio::setEndpointID(f.twoEndpoints[1].deviceId);
    // The new session is created before the old one is released, as on a reconnection.
    // restartIfActive resends the module start because the stream is still active, and the
    // confirmation then carries the endpoint set beforehand.
    auto reconnected = RemoteAudioSession::create(f.registry, f.sender, [&] { return f.audio; });
    f.session.reset();
    reconnected->restartIfActive();
    EXPECT_EQ(f.sent()[0].first, P::kModuleStart);
    reconnected->processRemotePacket(P::kModuleStart, {});
    EXPECT_EQ(RemoteAudioFixture::messages(f.sent()),
              (std::vector<std::pair<uint32_t, std::string>>{
                  {3, "<start><mode>0</mode><id>" + f.twoEndpoints[1].deviceId + "</id></start>"}}));
    // Stops and drains inside the test so the second session's sends are flushed before the
    // fixture is destroyed.
    reconnected->remoteAudioStop();
    f.main->drain();
}

// With no backend, the start sends nothing. Forcing the active flag shows that the stop still
// sends the module stop and clears the flag.
TEST(NoxaRemoteAudioTest, StopWithoutAPlayerStillEndsRemoteAudio) {
    RemoteAudioFixture f;
    f.audio = nullptr;
    f.session->remoteAudioStart(std::nullopt);
    EXPECT_TRUE(f.sent().empty()) << "nothing to play on, nothing started";
    NoxaRemoteAudio::setIsActive(true);
    f.session->remoteAudioStop();
    const auto stop = f.sent();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].first, P::kModuleStop);
    EXPECT_FALSE(NoxaRemoteAudio::isActive());
}

class CountingObserver final : public viewer::NoxaRemoteAudioObserver {
public:
    void remoteAudioListUpdated(const std::shared_ptr<NoxaRemoteAudio>& module) override { updates.push_back(module); }
    void remoteAudioCannotPlay(const std::shared_ptr<NoxaRemoteAudio>& module) override { cannotPlay.push_back(module); }
    std::vector<std::shared_ptr<NoxaRemoteAudio>> updates;
    std::vector<std::shared_ptr<NoxaRemoteAudio>> cannotPlay;
};

// Adding the same observer twice still gives it one update per list. An observer released before
// any list is skipped.
TEST(NoxaRemoteAudioTest, ObserversHearOfEachListOnceAndDropOutWhenGone) {
    RemoteAudioFixture f;
    auto kept = std::make_shared<CountingObserver>();
    auto gone = std::make_shared<CountingObserver>();
    NoxaRemoteAudio::addObserver(kept);
    NoxaRemoteAudio::addObserver(kept);
    NoxaRemoteAudio::addObserver(gone);
    gone.reset();
    f.startStreaming();
    ASSERT_EQ(kept->updates.size(), 1u);
    EXPECT_EQ(kept->updates[0], f.session->remoteAudio());
}

// The first case gives up at the first refused report and not again. The second gives up once the
// ring has been full for 2000 ms with the pull count unchanged (1990 ms: no, 2000 ms: yes, 2010
// ms: no). In the third, a new pull at 1500 ms restarts the clock, so it gives up only at 3500 ms.
// In the fourth, a report that the ring is not full ends the stretch, and full again from 1600 ms
// is only 1900 ms by 3500 ms.
TEST(RemoteAudioOutputCheckTest, GivesUpOnARefusedOutputOrOneThatTakesNothingFromAFullRing) {
    using Check = viewer::RemoteAudioOutputCheck;
    const platform::SteadyTime t0{};
    const auto at = [&](int milliseconds) { return t0 + std::chrono::milliseconds(milliseconds); };
    struct Step {
        bool refused;
        bool full;
        uint64_t pulls;
        int atMs;
        bool givesUp;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"refused output", {{false, false, 0, 0, false}, {true, false, 0, 10, true}, {true, false, 0, 20, false}}},
        {"full ring, nothing taken for the limit",
         {{false, true, 5, 0, false}, {false, true, 5, 1990, false}, {false, true, 5, 2000, true}, {false, true, 5, 2010, false}}},
        {"full ring that drains: a burst, not a stuck output",
         {{false, true, 5, 0, false}, {false, true, 6, 1500, false}, {false, true, 6, 3000, false}, {false, true, 6, 3500, true}}},
        {"a packet taken ends the stretch",
         {{false, true, 5, 0, false}, {false, false, 5, 1500, false}, {false, true, 5, 1600, false}, {false, true, 5, 3500, false}}},
    };
    for (const auto& c : cases) {
        Check check;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            EXPECT_EQ(check.cannotPlayAfter({.outputRefused = step.refused, .ringFull = step.full, .pulls = step.pulls,
                                             .now = at(step.atMs)}),
                      step.givesUp)
                << c.name << ", step " << i;
        }
    }
    // The notice carries the informative key shown to the user.
    EXPECT_EQ(Check::notice().informative, "REMOTE_AUDIO_NO_OUTPUT");
}

// How many captured lines hold `text`.
size_t linesWith(const LogCapture& log, const std::string& text) {
    const auto lines = log.lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Ten seconds of packets, 10 ms apart on the fake clock, must produce exactly one failure line,
// one cannot-play line, one observer call and one stop packet, for both a refusing output and one
// that is never pulled.
TEST(NoxaRemoteAudioTest, AnOutputThatCannotPlayStopsTheStreamOnceAndQuietly) {
    struct Case {
        const char* name;
        // Makes the output refuse to open, or leaves it open and never pulled.
        bool refuses;
        // The one line the output's failure writes.
        const char* failureLine;
    };
    for (const Case& c : {Case{"refusing output", true, "AudioQueueNewOutput failed"},
                          Case{"output that never drains", false, "Buffer is full..."}}) {
        SCOPED_TRACE(c.name);
        RemoteAudioFixture f;
        auto clock = std::make_shared<platform::FakeClock>();
        platform::Clock::setShared(clock);
        auto observer = std::make_shared<CountingObserver>();
        NoxaRemoteAudio::addObserver(observer);
        f.startStreaming();
        if (c.refuses) f.audio->playbackError = platform::AudioError::BadDevice;
        AgentAudioEncoder agent;
        const auto packet = agent.tonePacket(440);
        LogCapture log;
        // Ten seconds of the agent's stream, one packet per 10 ms.
        for (int i = 0; i < 1000; ++i) {
            f.agentSendsAudio(packet);
            clock->advance(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(linesWith(log, c.failureLine), 1u);
        EXPECT_EQ(linesWith(log, "Error processing audio data packet..."), c.refuses ? 0u : 1u);
        EXPECT_EQ(linesWith(log, "cannot play the remote audio"), 1u);
        EXPECT_EQ(observer->cannotPlay.size(), 1u) << "the technician is told once";
        // The stream is stopped as the technician's stop would: the agent's
        // module gets its stop message, and a reconnection does not restart.
        const auto sent = f.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (std::pair<uint32_t, noxa::Bytes>{514, bytes("<VIEWER_MODULE_TERMINATED/>")}));
        EXPECT_FALSE(f.session->remoteAudioIsRunning());
        EXPECT_FALSE(NoxaRemoteAudio::isActive());
        // The shared clock is cleared each round so the next case and later tests use a fresh one.
        platform::Clock::setShared(nullptr);
    }
}

// 450 packets fill the ring. Each round then pulls one node and adds two packets, so the ring
// stays full while the pull count keeps rising, and the output check never gives up over the ten
// seconds.
TEST(NoxaRemoteAudioTest, AFullRingThatDrainsKeepsTheStream) {
    RemoteAudioFixture f;
    auto clock = std::make_shared<platform::FakeClock>();
    platform::Clock::setShared(clock);
    f.startStreaming();
    AgentAudioEncoder agent;
    const auto packet = agent.tonePacket(440);
    // A burst fills the ring; then the output takes one node per packet,
    // as a working one does, and the ring stays full for ten seconds.
    for (int i = 0; i < 450; ++i) f.agentSendsAudio(packet);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(f.audio->pullPlayback());
        f.agentSendsAudio(packet);
        f.agentSendsAudio(packet);
        clock->advance(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(f.session->remoteAudioIsRunning());
    EXPECT_TRUE(f.sent().empty());
    platform::Clock::setShared(nullptr);
}

}  // namespace
