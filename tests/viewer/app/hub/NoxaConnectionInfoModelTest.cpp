/*
 * Tests for the connection info model: its score tables, drop factor and statistics text, the
 * quality index built over 15-second intervals, the tick-driven rates and delegate updates, the
 * bounded sample histories and the popover texts. The fixture installs a fake clock and a headless
 * main queue before it creates the model from a fake source and schedules the bandwidth timer.
 * Each tick moves the clock 250 ms and then runs the main queue and the model's own queue in turn.
 * The Listener acts as the delegate that supplies connection facts, and the RecordingSink keeps
 * every session event the model sends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/screen/ScreenBlockEncoder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/app/hub/NoxaNetworkStatisticsTexts.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/screen/ImageFlow.h"

namespace {

using namespace std::chrono_literals;
using viewer::NoxaByteSampleHistory;
using viewer::NoxaConnectionFacts;
using viewer::NoxaConnectionInfoModel;
using viewer::NoxaConnectionInfoModelUpdate;
using viewer::NoxaTimeSeriesEntry;
using viewer::RemoteConnectionData;

// Each override hands back a public field, so a test sets the start, end, drop count or session
// record directly and the model reads it on its next call.
class FakeSource : public viewer::NoxaConnectionInfoSource {
public:
    std::shared_ptr<viewer::ServerSessionData> sessionData() override { return data; }
    platform::WallTime ConnectionStartTime() override { return start; }
    platform::WallTime ConnectionEndTime() override { return end; }
    uint32_t NumberOfConnectionDrops() override { return drops; }

    // The session record shared with the model; tests write connectionTime and
    // totalSessionDuration into it, and the model writes the accumulated duration back.
    std::shared_ptr<viewer::ServerSessionData> data = std::make_shared<viewer::ServerSessionData>();
    platform::WallTime start{};
    platform::WallTime end{};
    uint32_t drops = 0;
};

// One recorded addEvent call; its time point is dropped because no test compares it.
struct Event {
    uint32_t type;
    std::string text;
    int64_t intValue;
    double doubleValue;
};

// Both addEvent and eventsOf take the mutex, so an append and a filtered read never overlap.
class RecordingSink : public viewer::SessionEventSink {
public:
    void start() override {}
    void stop(bool) override {}
    void addEvent(uint32_t event, const std::string& text, int64_t intValue, double doubleValue,
                  std::chrono::system_clock::time_point) override {
        std::lock_guard lock(mutex);
        events.push_back({event, text, intValue, doubleValue});
    }
    // When false, the model sends no network statistics events, but its intervals still restart on
    // schedule.
    bool SendNetworkStatisticsEvents() override { return allowNetworkStatistics; }
    // Returns copies of the events of one type, in the order they were recorded.
    std::vector<Event> eventsOf(uint32_t type) {
        std::lock_guard lock(mutex);
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.type == type) out.push_back(e);
        return out;
    }

    std::mutex mutex;
    std::vector<Event> events;
    bool allowNetworkStatistics = true;
};

// The main menu's part: answers the session questions and records updates.
class Listener : public viewer::NoxaConnectionInfoModelDelegate {
public:
    // Every update is kept; the first one arrives from addDelegate itself and carries the history
    // so far.
    void connectionModel(NoxaConnectionInfoModel&, const NoxaConnectionInfoModelUpdate& update) override {
        updates.push_back(update);
    }
    bool answersSessionQueries() const override { return answers; }
    // An empty optional stands for no connection yet, which the model reports as an active gateway
    // connection with the label "Secure".
    std::optional<NoxaConnectionFacts> connectionModelConnection(NoxaConnectionInfoModel&) override {
        return connection;
    }
    bool connectionModelRemoteDesktopActive(NoxaConnectionInfoModel&) override { return remoteDesktopActive; }

    std::vector<NoxaConnectionInfoModelUpdate> updates;
    bool answers = true;
    std::optional<NoxaConnectionFacts> connection;
    bool remoteDesktopActive = true;
};

// The first image reaches the session record as in a session: the image flow
// measures it from the end of the login, `milliseconds` before now.
void showFirstImage(const std::shared_ptr<viewer::ServerSessionData>& session, int64_t milliseconds) {
    // The login end lies `milliseconds` before the fake clock's present, so the image flow
    // measures exactly that time to the first image.
    const auto loginEnd = platform::Clock::shared()->wallNow() - std::chrono::milliseconds(milliseconds);
    // The flow gets no packet sender, a predicate that always answers false, and a login-end
    // callback that returns the fixed loginEnd; the session record receives the measurement.
    const auto flow = viewer::ImageFlow::create(
        std::weak_ptr<viewer::PacketSender>(), [] { return false; },
        {{}, nullptr, [loginEnd] { return std::optional(loginEnd); }, session});
    // A 16×8 raw-332 image needs one byte per pixel, so the payload holds 128 bytes.
    test::screen::ImageStream stream(16, 8);
    flow->ProcessImagePacket(viewer::ImageFlow::kImagePacket,
                             stream.packet(0, 0, 16, 8, viewer::image::kFormatRaw332, true, noxa::Bytes(128, 0xE0)));
    // Stops the flow's draw thread before the flow goes out of scope at the end of the function.
    flow->stopDrawThread();
}

double rawSum(const std::vector<NoxaTimeSeriesEntry>& entries) {
    return std::accumulate(entries.begin(), entries.end(), 0.0,
                           [](double sum, const NoxaTimeSeriesEntry& e) { return sum + e.rawValue; });
}

class ConnectionInfoModelTest : public testing::Test {
protected:
    // The shared clock and main queue must be installed before the model is created. The source's
    // start is set from the fake clock so that later durations count from the same present.
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        source->start = clock->wallNow();
        model = NoxaConnectionInfoModel::initWithViewerModel(source);
        model->scheduleBandwidthTimer();
    }
    // The timer is unscheduled before the model is released. The queue is drained after the
    // release so pending tasks run before the queue and clock are uninstalled.
    void TearDown() override {
        model->unscheduleBandwidthTimer();
        model.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // One 0.25 s tick, its queue work and its update's delivery.
    void tick() {
        // The first drain runs the timer work that falls due at the new time. waitForQueue lets
        // the model's queue finish that tick, and the second drain delivers the update it posted
        // back to the main queue.
        clock->advance(250ms);
        main->drain();
        model->waitForQueue();
        main->drain();
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) tick();
    }

    // isPeer2Peer is true only for kDirectPeer, and sessionEvents points at the sink so that the
    // model's events are recorded.
    NoxaConnectionFacts facts(uint32_t kind) {
        NoxaConnectionFacts f;
        f.sessionCipher = 3;
        f.isPeer2Peer = kind == RemoteConnectionData::kDirectPeer;
        f.currentCandidate = RemoteConnectionData("gw.example.net", 443, kind);
        f.sessionEvents = sink;
        return f;
    }

    // The main queue is built on the same fake clock, so advancing the clock is what makes its
    // timers fall due.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<NoxaConnectionInfoModel> model;
};

// ---- Score tables and the index ----------------------------------------------

TEST(ConnectionQualityScores, FollowTheirTablesAtEveryBoundary) {
    struct Case {
        double input;
        int32_t connection, firstImage, roundTrip;
    };
    // Connection time and first image in ms; the round trip takes the same
    // number as ms of the 80th percentile.
    const Case cases[] = {
        {0, 5, 0, 5},       {199, 5, 5, 5},     {200, 5, 5, 4},     {999, 5, 5, 2},     {1000, 5, 4, 2},
        {1199, 5, 4, 2},    {1200, 5, 4, 1},    {1499, 5, 4, 1},    {1500, 5, 4, 0},    {2999, 5, 4, 0},
        {3000, 5, 3, 0},    {4999, 5, 2, 0},    {5000, 4, 1, 0},    {6999, 4, 1, 0},    {7000, 4, 0, 0},
        {7999, 4, 0, 0},    {8000, 3, 0, 0},    {9999, 3, 0, 0},    {10000, 2, 0, 0},   {11999, 2, 0, 0},
        {12000, 1, 0, 0},   {14999, 1, 0, 0},   {15000, 0, 0, 0},
    };
    // Each input is read by all three tables. For example, 1200 gives a connection score of 5, a
    // first-image score of 4 and a round-trip score of 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(NoxaConnectionInfoModel::connectionTimeScore(static_cast<int64_t>(c.input)), c.connection);
        EXPECT_EQ(NoxaConnectionInfoModel::firstImageScore(c.input), c.firstImage);
        EXPECT_EQ(NoxaConnectionInfoModel::roundTripScore(static_cast<int32_t>(c.input)), c.roundTrip);
    }
    // Round-trip boundaries that fall between table rows: 499 scores 4, 500 and 799 score 3, and
    // 800 scores 2.
    EXPECT_EQ(NoxaConnectionInfoModel::roundTripScore(499), 4);
    EXPECT_EQ(NoxaConnectionInfoModel::roundTripScore(500), 3);
    EXPECT_EQ(NoxaConnectionInfoModel::roundTripScore(799), 3);
    EXPECT_EQ(NoxaConnectionInfoModel::roundTripScore(800), 2);
}

TEST(ConnectionQualityScores, DropFactorSteps) {
    // The factor steps down every two drops from two onwards: 0–1 give 1.0, 2–3 give 0.8, 4–5 give
    // 0.6, and 6 or more, even 100, give 0.4.
    const std::pair<uint32_t, double> cases[] = {{0, 1.0}, {1, 1.0}, {2, 0.8}, {3, 0.8}, {4, 0.6},
                                                 {5, 0.6}, {6, 0.4}, {100, 0.4}};
    for (const auto& [drops, factor] : cases) EXPECT_EQ(NoxaConnectionInfoModel::dropFactor(drops), factor) << drops;
}

TEST(ConnectionQualityScores, NetworkStatisticsText) {
    // The four arguments land in mxd, mnd, dl and ul in that order, each printed with two
    // decimals, so 0.125 appears as 0.12. The pl element stays 0.
    EXPECT_EQ(NoxaConnectionInfoModel::networkStatisticsText(612, 9999, 1.5, 0.125),
              "<ns><mxd>612.00</mxd>\n<mnd>9999.00</mnd>\n<pl>0</pl>\n<dl>1.50</dl>\n<ul>0.12</ul>\n</ns>");
}

// ---- A connection's index, end to end through the intervals -----------------

struct IndexCase {
    const char* name;
    uint32_t ping;  // ms, every tick
    int64_t connectionTime;
    int64_t firstImageTime;
    std::optional<uint32_t> candidateKind;
    uint32_t drops;
    // The index that the event carries as its double value, while eventValue is its rounded
    // integer: 3.5999… gives 4 and 4.85 gives 5.
    double index;
    int64_t eventValue;
    double sessionQuality;
    double weightedQuality;
    const char* json;
};

// Parameterised over IndexCase on top of the model fixture, so every case gets a fresh clock,
// queue, source and model.
class ConnectionQualityIndexTest : public ConnectionInfoModelTest, public testing::WithParamInterface<IndexCase> {};

// With no connection facts, the listener leaves connection empty; the index is still computed for
// the session values but no event is sent.
TEST_P(ConnectionQualityIndexTest, NineIntervalsGiveTheIndexItsEventAndTheSessionValues) {
    const auto& c = GetParam();
    auto listener = std::make_shared<Listener>();
    if (c.candidateKind) listener->connection = facts(*c.candidateKind);
    model->addDelegate(listener);
    model->ping = c.ping;
    source->data->connectionTime = c.connectionTime;
    showFirstImage(source->data, c.firstImageTime);
    // Setting both agent flags yields the "ECDHE-AES-256-HMAC-SHA256" part of the cm field in the
    // event's JSON.
    source->data->updateAgent([](viewer::AgentValues& agent) {
        agent.sessionECDHEKX = true;
        agent.sessionCipherAuth = true;
    });
    // Seeded at 100 so that the later check shows an addition rather than an overwrite: 100 plus
    // the 600 s from start to end gives 700.
    source->data->totalSessionDuration = 100;
    source->drops = c.drops;

    // Intervals end on the first tick more than 15 s after the previous end:
    // 61 ticks each.
    ticks(61 * 8);
    if (c.candidateKind) {
        // One statistics event per completed interval, but only when a connection is known.
        ASSERT_EQ(sink->eventsOf(viewer::SessionEventCodes::NETWORK_STATISTICS).size(), 8u);
    }
    source->end = source->start + 600s;
    // Eight intervals are not enough: no index event is sent, the duration stays 100 and the
    // session quality is 0.
    model->handleCalcConnectionQualityIndex();
    EXPECT_TRUE(sink->eventsOf(viewer::SessionEventCodes::CONNECTION_QUALITY_INDEX).empty()) << "8 intervals";
    EXPECT_EQ(source->data->totalSessionDuration, 100u);
    EXPECT_EQ(model->handleCalcSessionQualityIndex(), 0);

    // The ninth interval completes the set, and the next calculation adds the duration and sends
    // the event.
    ticks(61);
    model->handleCalcConnectionQualityIndex();
    EXPECT_EQ(source->data->totalSessionDuration, 700u);
    const auto events = sink->eventsOf(viewer::SessionEventCodes::CONNECTION_QUALITY_INDEX);
    if (c.candidateKind) {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].doubleValue, c.index);
        EXPECT_EQ(events[0].intValue, c.eventValue);
        EXPECT_EQ(events[0].text, c.json);
    } else {
        EXPECT_TRUE(events.empty()) << "no connection, no event";
    }
    // The weighted value is the index cut to hundredths, times the drop factor: 3.5999… becomes
    // 3.59 × 0.8, and 4.85 becomes 4.84 × 0.4.
    EXPECT_DOUBLE_EQ(model->handleCalcSessionQualityIndex(), c.sessionQuality);
    EXPECT_DOUBLE_EQ(model->handleCalcWeightedSessionQualityIndex(), c.weightedQuality);

    // The connection's values were used up.
    model->handleCalcConnectionQualityIndex();
    EXPECT_EQ(source->data->totalSessionDuration, 700u);
}

// Cases are named after their `name` field. Gateway: a 600 ms round trip scores 3, 4000 ms of
// connection scores 5 and a 500 ms first image scores 5. Direct: 150 ms scores 5, 5000 ms scores 4
// and 999 ms scores 5. The rtt percentiles are equal because the ping never changes, and gwip
// appears only in the gateway case.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionQualityIndexTest,
    testing::Values(
        // 3 x 0.7 + (5 x 0.15 + 5 x 0.15): 300 and 359 in the session
        // collections, 3 drops.
        IndexCase{"Gateway", 600, 4000, 500, RemoteConnectionData::kThroughGateway, 3, 3.5999999999999996, 4,
                  3.00 * 0.8, 3.59 * 0.8,
                  "{\"rtt_p30\":600,\"rtt_p50\":600,\"rtt_p70\":600,\"rtt_p80\":600,\"rtt_p90\":600,\"rtt_p95\":600,"
                  "\"rtt_p99\":600,\"ttfi\":5,\"cst\":4000.00,\"dur\":4000,\"cm\":\"GW TCP <-> TCP | "
                  "ECDHE-AES-256-HMAC-SHA256\",\"gwip\":\"gw.example.net\"}"},
        // 5, 4, 5 give 4.85: 400 and 484, 6 drops.
        IndexCase{"Direct", 150, 5000, 999, RemoteConnectionData::kDirectPeer, 6, 4.85, 5, 4.00 * 0.4, 4.84 * 0.4,
                  "{\"rtt_p30\":150,\"rtt_p50\":150,\"rtt_p70\":150,\"rtt_p80\":150,\"rtt_p90\":150,\"rtt_p95\":150,"
                  "\"rtt_p99\":150,\"ttfi\":5,\"cst\":5000.00,\"dur\":5000,\"cm\":\"P2P TCP | "
                  "ECDHE-AES-256-HMAC-SHA256\"}"},
        // A first image at 0 ms scores 0: 5 x 0.7 + (5 x 0.15 + 0).
        IndexCase{"NoConnection", 150, 100, 0, std::nullopt, 0, 4.25, 4, 4.00, 4.25, ""}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// ---- Ticks, rates and the statistics event -----------------------------------

TEST_F(ConnectionInfoModelTest, TheFirstNetworkStatisticsEventComesOnTheFirstTickAfter15Seconds) {
    auto listener = std::make_shared<Listener>();
    listener->connection = facts(RemoteConnectionData::kThroughGateway);
    model->addDelegate(listener);
    model->ping = 40;
    // 59 ticks bring the clock to 14.75 s at 40 ms; the next tick, at 70 ms, lands exactly on 15.0
    // s.
    ticks(59);
    model->ping = 70;
    tick();  // 15.0 s: not yet more than 15 s
    EXPECT_TRUE(sink->eventsOf(viewer::SessionEventCodes::NETWORK_STATISTICS).empty());
    tick();
    const auto events = sink->eventsOf(viewer::SessionEventCodes::NETWORK_STATISTICS);
    ASSERT_EQ(events.size(), 1u);
    // mxd and mnd are the largest and smallest round trips of the interval, 70 and 40. No bytes
    // moved, so both rates are 0.00.
    EXPECT_EQ(events[0].text,
              "<ns><mxd>70.00</mxd>\n<mnd>40.00</mnd>\n<pl>0</pl>\n<dl>0.00</dl>\n<ul>0.00</ul>\n</ns>");
    EXPECT_EQ(events[0].intValue, 0);
    EXPECT_EQ(events[0].doubleValue, 0);

    // A back end that does not take them gets none, but the interval still
    // restarts.
    sink->allowNetworkStatistics = false;
    // One more full interval with statistics refused leaves the count at one.
    ticks(61);
    EXPECT_EQ(sink->eventsOf(viewer::SessionEventCodes::NETWORK_STATISTICS).size(), 1u);
}

TEST_F(ConnectionInfoModelTest, NoListenerNoStatistics) {
    // Without a delegate no event is sent, yet every tick still records a ping sample: 200 ticks
    // give 200 samples.
    ticks(200);
    EXPECT_TRUE(sink->events.empty());
    EXPECT_EQ(model->pingSamples().size(), 200u) << "the samples are still kept";
}

TEST_F(ConnectionInfoModelTest, RatesSmoothDecayAndDropToZeroOnASampleOfNow) {
    auto listener = std::make_shared<Listener>();
    model->addDelegate(listener);
    // 1000 bytes in 0.25 s is 4000 B/s. Smoothing keeps 0.875 of the old rate and adds 0.125 of
    // the new one, giving 500. Ticks with no bytes then decay the rate by 0.95 each.
    model->addBytesReceived(1000);
    tick();  // 1000 bytes, newest 0.25 s old: 0 x 0.875 + 4000 x 0.125
    EXPECT_DOUBLE_EQ(model->downloadBandwidth(), 500);
    EXPECT_DOUBLE_EQ(model->uploadBandwidth(), 0);
    tick();
    EXPECT_DOUBLE_EQ(model->downloadBandwidth(), 500 * 0.95);
    tick();
    EXPECT_DOUBLE_EQ(model->downloadBandwidth(), 500 * 0.95 * 0.95);

    // A sample stamped at the same instant as the tick makes the measured span zero, and the rate
    // drops to 0 instead of being divided by nothing.
    model->addBytesReceived(10);
    model->handleBandwithTimerTick();  // same instant as the sample
    model->waitForQueue();
    EXPECT_EQ(model->downloadBandwidth(), 0);

    // One smoothed rate per tick: three ticks plus the manual one make four, from 500 down to 0.
    const auto rates = model->downloadBandwidthSamples();
    ASSERT_EQ(rates.size(), 4u);
    EXPECT_DOUBLE_EQ(rates[0].rawValue, 500);
    EXPECT_EQ(rates[3].rawValue, 0);
}

TEST_F(ConnectionInfoModelTest, TicksHandOnlyNewSamplesAndCurrentSpeedCoversOneSecond) {
    auto listener = std::make_shared<Listener>();
    model->addDelegate(listener);
    // addDelegate delivers the history at once, even while it is still empty.
    ASSERT_EQ(listener->updates.size(), 1u) << "the (empty) history at once";
    model->addBytesSent(100);
    model->addBytesSent(200);
    model->addBytesReceived(7);
    tick();
    ASSERT_EQ(listener->updates.size(), 2u);
    // Each addBytesSent call is its own sample, so two calls give two; every tick adds one ping
    // sample and one benchmark sample.
    EXPECT_EQ(listener->updates[1].bytesSendSamples.size(), 2u);
    EXPECT_EQ(listener->updates[1].bytesReceivedSamples.size(), 1u);
    EXPECT_EQ(listener->updates[1].pingSamples.size(), 1u);
    EXPECT_EQ(listener->updates[1].downloadBenchmarkSamples.size(), 1u);
    tick();
    // Updates carry only samples that are new since the previous tick, so the second tick has no
    // send samples.
    EXPECT_TRUE(listener->updates[2].bytesSendSamples.empty());
    // The current speeds sum the samples of the last second, 100 + 200 and 7. The samples were
    // taken before the first tick; 0.5 s of ticks plus 501 ms puts them more than a second old.
    EXPECT_EQ(model->currentUploadSpeed(), 300u);
    EXPECT_EQ(model->currentDownloadSpeed(), 7u);
    for (const auto& update : {listener->updates[1], listener->updates[2]}) {
        EXPECT_EQ(update.currentUploadSpeed, 300u) << "the update carries the last second's sums";
        EXPECT_EQ(update.currentDownloadSpeed, 7u);
    }
    clock->advance(501ms);
    EXPECT_EQ(model->currentUploadSpeed(), 0u) << "older than a second";
}

TEST_F(ConnectionInfoModelTest, ALateListenerGetsTheWholeHourOnceBeforeAnyTick) {
    auto first = std::make_shared<Listener>();
    model->addDelegate(first);
    // Four ticks a second for an hour: 14400 ticks.
    const int hourTicks = 3600 * 4;
    for (int i = 0; i < hourTicks; ++i) {
        // The round trips cycle through 0–299.
        model->ping = static_cast<uint32_t>(i % 300);
        model->addBytesSent(10);
        model->addBytesReceived(25);
        tick();
    }
    // Bytes posted but not yet handed reach the late listener with the next
    // tick only, as they reach everyone.
    model->addBytesReceived(1);

    auto late = std::make_shared<Listener>();
    late->answers = false;
    model->addDelegate(late);
    ASSERT_EQ(late->updates.size(), 1u);
    const auto& history = late->updates[0];
    // Each tick gives one ping and one benchmark sample, while the byte sums keep every posted
    // byte: 10 and 25 per tick.
    EXPECT_EQ(history.pingSamples.size(), size_t(hourTicks));
    EXPECT_EQ(rawSum(history.bytesSendSamples), 10.0 * hourTicks);
    EXPECT_EQ(rawSum(history.bytesReceivedSamples), 25.0 * hourTicks);
    EXPECT_EQ(history.downloadBenchmarkSamples.size(), size_t(hourTicks));
    ASSERT_FALSE(history.bytesSendSamples.empty());
    // The first byte samples are taken before the first tick, so they are older than the first
    // ping sample.
    EXPECT_LT(history.bytesSendSamples.front().timestamp, history.pingSamples.front().timestamp)
        << "the history starts with the session";

    tick();
    ASSERT_EQ(late->updates.size(), 2u);
    EXPECT_EQ(rawSum(late->updates[1].bytesReceivedSamples), 1.0);
    EXPECT_EQ(late->updates[1].pingSamples.size(), 1u);
    // The first listener got its initial history, 14400 tick updates and one more; the late one
    // got its history and that last update, exactly 14400 fewer.
    EXPECT_EQ(first->updates.size(), late->updates.size() + hourTicks);
}

// The update has been built but still waits on the main queue when the late listener registers.
// Its 5 bytes reach the listener through the history alone, and the drain adds no second copy.
TEST_F(ConnectionInfoModelTest, AnUpdateInFlightAtRegistrationIsNotDeliveredTwice) {
    model->addBytesSent(5);
    model->handleBandwithTimerTick();
    model->waitForQueue();  // its update now waits on the main queue
    auto late = std::make_shared<Listener>();
    model->addDelegate(late);
    main->drain();
    ASSERT_EQ(late->updates.size(), 1u);
    EXPECT_EQ(rawSum(late->updates[0].bytesSendSamples), 5.0);
}

// With no connection facts, the labels show a gateway connection, no peer-to-peer link and the
// cipher label "Secure". A direct peer with the ECDHE agent flag switches them after one tick.
TEST_F(ConnectionInfoModelTest, LabelsFollowTheConnection) {
    auto listener = std::make_shared<Listener>();
    model->addDelegate(listener);
    EXPECT_TRUE(model->isGatewayConnectionActive()) << "no connection yet";
    EXPECT_FALSE(model->isPeer2PeerConnection());
    EXPECT_EQ(model->connectionCipherString(), "Secure");

    listener->connection = facts(RemoteConnectionData::kDirectPeer);
    source->data->updateAgent([](viewer::AgentValues& agent) { agent.sessionECDHEKX = true; });
    tick();
    EXPECT_FALSE(model->isGatewayConnectionActive());
    EXPECT_TRUE(model->isPeer2PeerConnection());
    EXPECT_EQ(model->connectionCipherString(), "ECDHE-AES-256");

    // A listener that goes away takes its answers with it.
    listener.reset();
    tick();
    EXPECT_FALSE(model->serverConnection());
}

// Video chat support comes from the connection facts. The Windows-session, applet and port-mapping
// answers follow the agent values, and the second change is read without a tick in between; the
// new permissionsStamp goes with the changed permission.
TEST_F(ConnectionInfoModelTest, RemoteSideAnswersFollowTheSessionAndItsConnection) {
    auto listener = std::make_shared<Listener>();
    model->addDelegate(listener);
    EXPECT_FALSE(model->videoChatSupported()) << "no connection yet";
    EXPECT_FALSE(model->remoteAudioSupported());

    auto connection = facts(RemoteConnectionData::kThroughGateway);
    connection.supportsVideoChat = true;
    listener->connection = connection;
    source->data->updateAgent([](viewer::AgentValues& agent) {
        agent.sessionType = 0;
        agent.isService = false;
    });
    tick();
    EXPECT_TRUE(model->videoChatSupported());
    EXPECT_FALSE(model->remoteAudioSupported());
    EXPECT_TRUE(model->isWindowsSession());
    EXPECT_TRUE(model->isApplet());
    EXPECT_TRUE(model->portMappingSupported());

    source->data->updateAgent([&](viewer::AgentValues& agent) {
        agent.sessionType = 1;
        agent.isService = true;
        agent.permissions.DisablePortForward = true;
        agent.permissionsStamp = source->data->nextStamp();
    });
    EXPECT_FALSE(model->isWindowsSession());
    EXPECT_FALSE(model->isApplet());
    EXPECT_FALSE(model->portMappingSupported());
}

// ---- The bounded history ------------------------------------------------------

TEST(ByteSampleHistory, ADayOfBusySocketStaysBoundedAndKeepsItsTotals) {
    // A busy day: 12 reads every tick and a handOver after each one. The byte count and timestamp
    // order must survive the history's bounding.
    NoxaByteSampleHistory history;
    const int seconds = 24 * 3600;
    const int readsPerTick = 12;  // 48 reads a second
    double total = 0;
    size_t largest = 0;
    for (int tickIndex = 0; tickIndex < seconds * 4; ++tickIndex) {
        const double tickTime = tickIndex * 0.25;
        for (int r = 0; r < readsPerTick; ++r) {
            history.append(NoxaTimeSeriesEntry::initWithTimestamp(tickTime + r * 0.01, 1500));
            total += 1500;
        }
        history.handOver();
        largest = std::max(largest, history.entryCount());
    }
    // At most the recent samples plus one entry per elapsed second.
    EXPECT_LE(largest, NoxaByteSampleHistory::kMaxRecentSamples + size_t(seconds));
    const auto all = history.all();
    EXPECT_EQ(all.size(), history.entryCount());
    // The total is unchanged, so older reads are summed rather than discarded.
    EXPECT_EQ(rawSum(all), total);
    EXPECT_EQ(all.front().timestamp, 0.0);
    for (size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].timestamp, all[i].timestamp) << i;
    // The newest samples are kept as they came.
    EXPECT_EQ(all.back().rawValue, 1500);
}

// Four samples a second, 10 to 40 ms, so each folded second averages 25.
TEST(TickSampleHistory, AFullDayStaysBoundedWithOlderTicksAveragedPerSecond) {
    viewer::NoxaTickSampleHistory history;
    const int seconds = 24 * 3600;
    // Round trips of 10, 20, 30 and 40 ms in every second.
    for (int tickIndex = 0; tickIndex < seconds * 4; ++tickIndex) {
        history.append(NoxaTimeSeriesEntry::initWithTimestamp(tickIndex * 0.25, 10.0 * (tickIndex % 4 + 1)));
    }
    const size_t recent = viewer::NoxaTickSampleHistory::kMaxRecentSamples;
    // recent / 4 is the number of seconds the unfolded ticks cover, at four ticks a second; every
    // earlier second becomes one averaged entry.
    const size_t foldedSeconds = size_t(seconds) - recent / 4;
    ASSERT_EQ(history.size(), foldedSeconds + recent);
    const auto all = history.all();
    ASSERT_EQ(all.size(), history.size());
    EXPECT_EQ(all.front().timestamp, 0.0);
    EXPECT_EQ(all.front().rawValue, 25.0) << "the mean of its second";
    EXPECT_EQ(all[foldedSeconds - 1].rawValue, 25.0);
    for (size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].timestamp, all[i].timestamp) << i;
    // The newest hour is kept as it came.
    EXPECT_EQ(all[foldedSeconds].rawValue, 10.0);
    EXPECT_EQ(history.back().rawValue, 40.0);
    EXPECT_EQ(history.back().timestamp, (seconds * 4 - 1) * 0.25);
}

// Two days of bytes and pings; the entry counts taken an hour into the second day must not grow by
// the end.
TEST(SampleHistories, ALongSessionHoldsAFlatAmountCoveringWhatAChartShows) {
    NoxaByteSampleHistory bytes;
    viewer::NoxaTickSampleHistory pings;
    const int day = 24 * 3600;
    size_t bytesAfterADay = 0;
    size_t pingsAfterADay = 0;
    for (int tickIndex = 0; tickIndex < 2 * day * 4; ++tickIndex) {
        const double tickTime = tickIndex * 0.25;
        bytes.append(NoxaTimeSeriesEntry::initWithTimestamp(tickTime, 1500));
        bytes.append(NoxaTimeSeriesEntry::initWithTimestamp(tickTime + 0.01, 1500));
        bytes.handOver();
        pings.append(NoxaTimeSeriesEntry::initWithTimestamp(tickTime, 20));
        // The snapshot is taken on the tick at one day plus one hour.
        if (tickIndex == (day + 3600) * 4) {
            bytesAfterADay = bytes.entryCount();
            pingsAfterADay = pings.size();
        }
    }
    EXPECT_EQ(bytes.entryCount(), bytesAfterADay) << "a second day adds nothing";
    EXPECT_EQ(pings.size(), pingsAfterADay);
    EXPECT_LE(bytes.entryCount(), NoxaByteSampleHistory::kMaxRecentSamples + NoxaByteSampleHistory::kMaxFoldedSeconds);
    EXPECT_LE(pings.size(), viewer::NoxaTickSampleHistory::kMaxRecentSamples +
                                viewer::NoxaTickSampleHistory::kMaxFoldedSeconds);
    // What stays is the newest, a day of seconds and more: all a chart keeps.
    const double newest = (2 * day * 4 - 1) * 0.25;
    for (const auto& all : {bytes.all(), pings.all()}) {
        EXPECT_LE(newest - all.front().timestamp, day + 3600.0);
        // The oldest kept entry is at least kMaxEntries seconds back and at most a day and an hour
        // back. The newest is within 0.02 s, since each tick's second byte sample comes 0.01 s
        // after it.
        EXPECT_GE(newest - all.front().timestamp, double(viewer::NoxaTimeSeriesDataProcessor::kMaxEntries));
        EXPECT_NEAR(all.back().timestamp, newest, 0.02);
    }
}

}  // namespace

// ---- The popover's texts ----------------------------------------------------------

namespace {

using viewer::NoxaNetworkStatisticsTexts;

TEST(NetworkStatisticsTexts, ModeAddressValuesAndExtremes) {
    viewer::VuLanguage::setStrings({{"network.statistics.popover.label.notapply", "n/a"},
                                    {"network.statistics.popover.response", "Response"},
                                    {"network.statistics.popover.download", "Download"},
                                    {"network.statistics.popover.upload", "Upload"}});
    viewer::ServerInfo server;
    server.GatewayIP = "198.51.100.7";
    server.GatewayTCPPort = "443";
    EXPECT_EQ(NoxaNetworkStatisticsTexts::modeText(true), "P2P TCP");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::modeText(false), "GW TCP <-> TCP");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::addressText(true, server), "198.51.100.7:443");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::addressText(false, server), "n/a");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::pingValueText(0), "Response - 0 ms");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::pingValueText(41.7), "Response - 42 ms");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::downloadValueText(5), "Download - 5 B/s");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::uploadValueText(0), "Upload - 0 B/s");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::pingExtremeText(199.4), "199 ms");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::rateExtremeText(5.7), "5 B/s");
    EXPECT_EQ(NoxaNetworkStatisticsTexts::rateExtremeText(0), "0 B/s");
    viewer::VuLanguage::setStrings({});
}

}  // namespace
