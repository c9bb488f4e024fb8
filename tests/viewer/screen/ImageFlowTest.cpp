/*
 * Tests for the image flow, driven by fakes that record what it does. Flow is a bare flow with
 * only a sender and a cache-support switch, used for the decoder and block-cache paths whose
 * results are read straight after each call. FlowOnClock adds a window, a processor-use source, a
 * fake clock and a headless main queue, so that draw-loop, frame-rate and status tests can step
 * time and run queued work themselves. Its constructor installs the shared clock and queue before
 * creating the flow. Its destructor stops the flow's timers and thread, drains the queue, and only
 * then drops the flow and restores the globals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ScreenTestSupport.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/screen/ImageFlow.h"
#include "noxautils/ByteOrder.h"
#include "platform/MainQueue.h"
#include "viewer/session/ServerSessionData.h"

namespace {

using noxa::Bytes;
namespace image = viewer::image;

// Records every packet and session event under one mutex, since the flow may call it from the
// image thread or the main queue while the test reads.
class FakeSender : public viewer::PacketSender {
public:
    // The payload is moved in under the lock, so the list keeps one entry per call in call order.
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(type, std::move(data));
    }
    // Always answers false; no test here varies it.
    bool isPeer2Peer() const override { return false; }
    // Every event is kept with its text and number and reported as accepted; tests read the number
    // of the first event as the first-image delay in milliseconds.
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t number) override {
        std::lock_guard lock(mutex);
        events.push_back({event, text, number});
        return true;
    }
    // Returns copies filtered by type, so the caller reads them after the lock is released.
    std::vector<std::pair<uint32_t, Bytes>> sentOfType(uint32_t type) {
        std::lock_guard lock(mutex);
        std::vector<std::pair<uint32_t, Bytes>> result;
        for (const auto& packet : sent) {
            if (packet.first == type) result.push_back(packet);
        }
        return result;
    }

    struct Event {
        uint32_t event;
        std::string text;
        int64_t number;
    };
    std::mutex mutex;
    std::vector<std::pair<uint32_t, Bytes>> sent;
    std::vector<Event> events;
};

// The lambda passed to create captures this, so a Flow must stay where it was built. Members are
// initialised in declaration order, so sender and cacheSupported exist before create runs.
struct Flow {
    std::shared_ptr<FakeSender> sender = std::make_shared<FakeSender>();
    // Atomic because the flow reads it through the support callback; tests flip it between
    // packets.
    std::atomic<bool> cacheSupported{true};
    std::shared_ptr<viewer::ImageFlow> flow =
        viewer::ImageFlow::create(sender, [this] { return cacheSupported.load(); });
    test::screen::ImageStream stream{16, 8};

    // A whole-frame 16 × 8 raw 3-3-2 block, one byte per pixel (128 = 16 × 8); the first test
    // shows 0xE0 decodes to 255, 0, 0.
    Bytes redBlock() { return stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)); }
};

TEST(ImageFlow, MakesTheDecoderOnTheFirstImagePacket) {
    Flow f;
    // Cache replies and disposal before any image find no decoder and make
    // none.
    f.flow->processCacheFlushResponse(Bytes{1, 0, 0, 0});
    // Disposal with no decoder is likewise a no-op; neither call may create the decoder.
    f.flow->disposeCache();
    EXPECT_EQ(f.flow->ImgDecoder(), nullptr);
    // The optional image time stays empty until a decoder has stamped one.
    EXPECT_FALSE(f.flow->LastImageReceivedTime());

    f.flow->ProcessImagePacket(1, f.redBlock());
    const auto decoder = f.flow->ImgDecoder();
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(f.flow->LastImageReceivedTime()) << "the decoder stamps the image time through its session";
    EXPECT_TRUE(test::screen::samePicture(test::screen::flatPicture(16, 8, 255, 0, 0),
                                          test::screen::wholeFrame(*decoder->ImagePtr())));

    // The same decoder takes the next packets: its sequence goes on.
    f.flow->ProcessImagePacket(1, f.redBlock());
    EXPECT_EQ(f.flow->ImgDecoder(), decoder);
    // Two packets through one decoder leave its last sequence number at 2.
    EXPECT_EQ(decoder->LastSeqNumber(), 2u);
}

TEST(ImageFlow, BlockCacheFollowsTheAgentsSupportAndItsReplies) {
    Flow f;
    f.cacheSupported = false;
    f.flow->ProcessImagePacket(1, f.redBlock());
    // With support off, the decoder made for this packet has no cache controller.
    EXPECT_EQ(f.flow->ImgDecoder()->cacheController(), nullptr);

    f.cacheSupported = true;
    // The support switch is asked again on a later packet, so turning it on now yields a
    // controller.
    f.flow->ProcessImagePacket(1, f.redBlock());
    const auto cache = f.flow->ImgDecoder()->cacheController();
    ASSERT_NE(cache, nullptr);
    // The single full-frame block is the one cached block.
    EXPECT_EQ(cache->blockCount(), 1u);
    // This flush reply empties the cache; the same call before any decoder, in the first test,
    // changed nothing.
    f.flow->processCacheFlushResponse(Bytes{2, 0, 0, 0});
    EXPECT_EQ(cache->blockCount(), 0u);

    // Block id 7 goes out as four little-endian bytes {7, 0, 0, 0} under kCacheFlushRequestPacket.
    // The empty request sends nothing, so exactly one packet is recorded.
    f.flow->ImgDecoder()->sendFlushCacheRequest({7});
    f.flow->ImgDecoder()->sendFlushCacheRequest({});
    ASSERT_EQ(f.sender->sent.size(), 1u) << "an empty request is not sent";
    EXPECT_EQ(f.sender->sent[0].first, viewer::ImageFlow::kCacheFlushRequestPacket);
    EXPECT_EQ(f.sender->sent[0].second, (Bytes{7, 0, 0, 0}));
}

// The session window's side: every call on the main queue, recorded.
class FakeWindow : public viewer::ImageFlowWindow {
public:
    // Atomic like wantsMonitors: the test writes it while the image thread may be reading it.
    bool IsScreenSharingActive() override { return sharing; }
    void setShareScreenImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) override {
        shareRequests.push_back({format, width, height});
    }
    // Fixed at 1280 × 800; the size-record test expects a width and height of 0xFFFFFFFF to size
    // the buffer to this.
    std::pair<uint32_t, uint32_t> mainScreenSize() override { return {1280, 800}; }
    void HandleCaptureStatus(bool lost) override { captureStatus.push_back(lost); }
    // Only the image size is kept; the last two arguments are ignored.
    void HandleImageReset(uint32_t width, uint32_t height, uint32_t, uint32_t) override {
        resets.push_back({width, height});
    }
    // Frames are held as shared pointers, so each keeps its own pixels while later ticks draw.
    // FrameCopier reuses only frames that have been let go of.
    void HandleImageDraw(std::shared_ptr<const viewer::ScreenFrame> frame) override { frames.push_back(frame); }
    void HandleAdjustRemoteDesktopImageSize() override { ++adjusts; }
    void HandleShowRemoteCursor() override { ++cursorShown; }
    bool needsDefaultMonitors() override {
        // Asked on the image thread after each decode, before the size
        // check: a hook there holds the image thread at that point.
        if (afterDecode) afterDecode();
        return wantsMonitors;
    }
    void ProcessMonitorsXML(const std::string& text) override { monitors.push_back(text); }

    // Atomics because the test thread writes them while the image thread reads them.
    std::atomic<bool> sharing{false};
    std::atomic<bool> wantsMonitors{false};
    // Not atomic: it is set before the image thread starts and cleared only after that thread is
    // joined.
    std::function<void()> afterDecode;
    // These plain containers are filled by main-queue work. Tests read them only after draining or
    // running the queue on their own thread.
    std::vector<std::array<uint32_t, 3>> shareRequests;
    std::vector<bool> captureStatus;
    std::vector<std::pair<uint32_t, uint32_t>> resets;
    std::vector<std::shared_ptr<const viewer::ScreenFrame>> frames;
    int adjusts = 0;
    int cursorShown = 0;
    std::vector<std::string> monitors;
};

// Processor use as the test sets it.
class FakeProcessorUse : public viewer::ProcessorUse {
public:
    // Counts every call before taking the lock. Tests compare calls with controller ticks to show
    // each tick takes exactly one sample.
    std::optional<double> sample() override {
        ++calls;
        std::lock_guard lock(mutex);
        return value;
    }
    // Replaces the value later samples return; nullopt stands for an unmeasured reading.
    void set(std::optional<double> next) {
        std::lock_guard lock(mutex);
        value = next;
    }

    std::atomic<int> calls{0};
    std::mutex mutex;
    std::optional<double> value;
};

// An image flow with its window on a fake clock and a headless main queue.
class FlowOnClock {
public:
    // The flow is created after the fake clock and queue are installed, so its timers and posted
    // work land on them.
    FlowOnClock() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // In the order window, processorUse, firstImageStart and session: no login-end source and
        // an empty session.
        flow = viewer::ImageFlow::create(sender, [] { return true; }, {window, processor, nullptr, {}});
    }
    // Timers and draw thread stop first, then queued work drains. The queue is uninstalled and the
    // real clock restored only after the flow is gone.
    ~FlowOnClock() {
        flow->stopCpuControllerTimer();
        flow->stopDrawThread();
        flow->disposeCache();
        main->drain();
        flow.reset();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(platform::Clock::system());
    }

    // Moves the fake clock, then runs every main-queue task that has come due.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    // Runs the queue until enough frames arrive; false after ten real seconds.
    bool waitFrames(size_t count) {
        return main->runUntil([&] { return window->frames.size() >= count; }, std::chrono::seconds(10));
    }
    // One draw tick after `by`; the next one is armed when this answers.
    bool drawTick(platform::Duration by) {
        // Counts draw ticks rather than frames, because a tick with nothing new hands over no
        // frame.
        const uint64_t before = flow->drawTicks();
        clock->advance(by);
        if (!main->runUntil([&] { return flow->drawTicks() > before; }, std::chrono::seconds(10))) return false;
        main->drain();
        return true;
    }
    // One controller tick: the timer fires, the sample is taken and the
    // timer re-armed.
    bool tick() {
        // Advancing by exactly one controller interval makes one timer firing due.
        const uint64_t before = flow->cpuControllerTicks();
        clock->advance(viewer::ImageFlow::kCpuControllerInterval);
        return main->runUntil([&] { return flow->cpuControllerTicks() > before; }, std::chrono::seconds(10));
    }
    // Rebuilds a picture with its rows reversed, for comparison with test pictures.
    test::screen::Picture frameOf(size_t index) const {
        // The frame's row 0 is the top row; a picture's the bottom row.
        const auto& frame = *window->frames.at(index);
        test::screen::Picture picture;
        picture.width = frame.width;
        picture.height = frame.height;
        const size_t row = size_t(frame.width) * 4;
        // y-- > 0 visits rows height − 1 down to 0 without unsigned wrap-around; for height 8,
        // rows 7 to 0.
        for (uint32_t y = frame.height; y-- > 0;) {
            picture.pixels.insert(picture.pixels.end(), frame.pixels.begin() + y * row,
                                  frame.pixels.begin() + (y + 1) * row);
        }
        return picture;
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<FakeSender> sender = std::make_shared<FakeSender>();
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeProcessorUse> processor = std::make_shared<FakeProcessorUse>();
    std::shared_ptr<viewer::ImageFlow> flow;
};

// A 16-byte size record: width at bytes 0–3 and height at 4–7, both little-endian, and the format
// at byte 8, the rest zero. For 32, 16, 6 it begins 20 00 00 00 10 00 00 00 06.
Bytes formatRecord(uint32_t width, uint32_t height, uint8_t format) {
    Bytes record(16, 0);
    noxa::storeLE32(record.data(), width);
    noxa::storeLE32(record.data() + 4, height);
    record[8] = format;
    return record;
}

// Four same-size packets give two resets: one for the first image and one for the packet after the
// flag. The flag is used once and then cleared.
TEST(ImageFlowDraw, ResetFlagMakesTheNextImageANewSizeOnce) {
    FlowOnClock f;
    test::screen::ImageStream stream(16, 8);
    const auto packet = [&] {
        return stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0));
    };
    f.flow->ProcessImagePacket(1, packet());
    f.flow->ProcessImagePacket(1, packet());
    f.flow->setShouldResetImage(true);
    f.flow->ProcessImagePacket(1, packet());
    f.flow->ProcessImagePacket(1, packet());
    f.main->drain();
    EXPECT_EQ(f.window->resets, (std::vector<std::pair<uint32_t, uint32_t>>{{16, 8}, {16, 8}}));
}

TEST(ImageFlowDraw, FirstBlockStartsTheLoopThatSlowsDownWhenImagesStop) {
    FlowOnClock f;
    test::screen::ImageStream stream(16, 8);
    const auto red = test::screen::flatPicture(16, 8, 255, 0, 0);
    // The clock stands 40 ms after start when the first block arrives, which is the delay the
    // event reports.
    f.advance(std::chrono::milliseconds(40));
    f.flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)));
    f.main->drain();
    ASSERT_EQ(f.sender->events.size(), 1u);
    EXPECT_EQ(f.sender->events[0].event, viewer::ImageFlow::kFirstImageEvent);
    EXPECT_EQ(f.sender->events[0].number, 40) << "the first-image delay in milliseconds";
    EXPECT_EQ(f.window->resets, (std::vector<std::pair<uint32_t, uint32_t>>{{16, 8}}));
    EXPECT_EQ(f.window->cursorShown, 1);

    // 99 ms after the block nothing is drawn; one more millisecond reaches the 0.1 s first-frame
    // delay.
    f.advance(std::chrono::milliseconds(99));
    EXPECT_TRUE(f.window->frames.empty()) << "the first frame comes 0.1 s after the first block";
    f.clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(f.waitFrames(1));
    EXPECT_TRUE(test::screen::samePicture(red, f.frameOf(0)));
    EXPECT_EQ(f.window->adjusts, 1) << "the first frame after a size reset adjusts the view";

    // 1/15 s is about 66.67 ms. SleepTimer must equal exactly this cast to platform::Duration.
    const auto frameInterval =
        std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(1.0 / 15));
    EXPECT_EQ(f.flow->SleepTimer(), frameInterval);
    const uint64_t firstTicks = f.flow->drawTicks();
    // One millisecond short of the interval no tick has run; the last millisecond brings exactly
    // one.
    f.advance(frameInterval - std::chrono::milliseconds(1));
    EXPECT_EQ(f.flow->drawTicks(), firstTicks);
    ASSERT_TRUE(f.drawTick(std::chrono::milliseconds(1)));
    EXPECT_EQ(f.window->frames.size(), 1u) << "a tick with nothing new hands over nothing";

    // Ticks at 1/15 s until 0.9 s pass without a block, then every 0.25 s.
    const auto sinceBlock = [&] { return f.clock->now() - *f.flow->LastImageReceivedTime(); };
    // Each fast tick finds at most kIdleAfter plus one interval since the block. Once more than
    // kIdleAfter has passed, the timer switches to kIdleDrawInterval.
    while (f.flow->SleepTimer() == frameInterval) {
        ASSERT_LE(sinceBlock(), viewer::ImageFlow::kIdleAfter + frameInterval);
        ASSERT_TRUE(f.drawTick(f.flow->SleepTimer()));
    }
    EXPECT_EQ(f.window->frames.size(), 1u);
    EXPECT_GT(sinceBlock(), viewer::ImageFlow::kIdleAfter);
    EXPECT_EQ(f.flow->SleepTimer(), viewer::ImageFlow::kIdleDrawInterval);

    // A block brings the rate back; the first-block work is not repeated.
    const auto blue = test::screen::flatPicture(16, 8, 0, 0, 255);
    f.flow->ProcessImagePacket(
        1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, test::screen::encodeRaw332(blue)));
    size_t drawn = f.window->frames.size();
    // One idle interval after the new block, the loop draws it and returns to the fast rate.
    f.clock->advance(viewer::ImageFlow::kIdleDrawInterval);
    ASSERT_TRUE(f.waitFrames(drawn + 1));
    EXPECT_TRUE(test::screen::samePicture(blue, f.frameOf(drawn)));
    ASSERT_EQ(f.window->frames[drawn]->changed.size(), 1u) << "only the block changed";
    EXPECT_EQ(f.window->frames[drawn]->changed[0], (viewer::FrameRect{0, 0, 16, 8}));
    EXPECT_EQ(f.flow->SleepTimer(), frameInterval);
    // The first-image event is not sent again.
    EXPECT_EQ(f.sender->events.size(), 1u);

    // Stopped, the loop draws nothing more.
    f.flow->stopDrawThread();
    // After the stop, two seconds of fake time bring no frame.
    drawn = f.window->frames.size();
    f.advance(std::chrono::seconds(2));
    EXPECT_EQ(f.window->frames.size(), drawn);
}

TEST(ImageFlowDraw, TickBetweenDecoderResizeAndWindowResetKeepsTheLoopGoing) {
    FlowOnClock f;
    test::screen::ImageStream stream(16, 8);
    f.flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)));
    f.advance(viewer::ImageFlow::kFirstDrawDelay);
    ASSERT_TRUE(f.waitFrames(1));

    // The image thread decodes a block of a new size and is held before it
    // resets the window; a draw tick runs meanwhile.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // Spins on yield with a ten-second real limit, so a failure cannot hang the run.
    f.window->afterDecode = [&] {
        held = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    };
    stream.setImageSize(32, 8);
    const auto green = test::screen::flatPicture(32, 8, 0, 255, 0);
    const Bytes packet =
        stream.packet(0, 0, 32, 8, image::kFormatRaw332, true, test::screen::encodeRaw332(green));
    // Decoding runs on its own thread so the test can run a draw tick while the flow is held in
    // the hook.
    std::thread rd([&] { f.flow->ProcessImagePacket(1, packet); });
    ASSERT_TRUE(f.main->runUntil([&] { return held.load(); }, std::chrono::seconds(10)));
    const uint64_t ticks = f.flow->drawTicks();
    // Advancing by the current SleepTimer makes exactly the next draw tick due.
    f.clock->advance(f.flow->SleepTimer());
    const bool ticked = f.main->runUntil([&] { return f.flow->drawTicks() > ticks; }, std::chrono::seconds(10));
    // Released and joined before any assertion: a failed assertion would otherwise leave a
    // joinable std::thread, whose destruction calls std::terminate.
    release = true;
    rd.join();
    f.window->afterDecode = nullptr;
    ASSERT_TRUE(ticked);
    EXPECT_EQ(f.window->frames.size(), 1u) << "the tick in between draws nothing";

    // The next tick draws the new size.
    f.main->drain();
    // A second frame proves the held tick did not end the loop, and it shows the 32 × 8 picture.
    f.clock->advance(f.flow->SleepTimer());
    ASSERT_TRUE(f.waitFrames(2)) << "the draw loop ended at the size change";
    EXPECT_TRUE(test::screen::samePicture(green, f.frameOf(1)));
    EXPECT_EQ(f.window->resets, (std::vector<std::pair<uint32_t, uint32_t>>{{16, 8}, {32, 8}}));
}

TEST(ImageFlowDraw, FirstImageDelayCountsFromTheEndOfTheLoginIntoTheSessionRecord) {
    FlowOnClock f;
    const auto session = std::make_shared<viewer::ServerSessionData>();
    std::optional<platform::WallTime> loginEnd;
    // A second flow on the same fake clock with a login-end source and a session record. The
    // designated initialisers name the option fields set positionally elsewhere.
    auto flow = viewer::ImageFlow::create(f.sender, [] { return true; },
                                          {.window = f.window,
                                           .processorUse = f.processor,
                                           .firstImageStart = [&] { return loginEnd; },
                                           .session = session});
    // The connection stands 5 s before the login ends; the first image
    // comes 1.234 s after that.
    f.advance(std::chrono::seconds(5));
    // Login ends at 5 s. The block at 6.234 s gives 1234 ms, counted from login end and not from
    // the clock's start.
    loginEnd = f.clock->wallNow();
    f.advance(std::chrono::milliseconds(1234));
    test::screen::ImageStream stream(16, 8);
    flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)));
    EXPECT_EQ(session->FirstImageTime.load(), 1234.0);
    ASSERT_EQ(f.sender->events.size(), 1u);
    EXPECT_EQ(f.sender->events[0].number, 1234);

    // Measured once: later blocks leave it.
    f.advance(std::chrono::seconds(1));
    flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)));
    EXPECT_EQ(session->FirstImageTime.load(), 1234.0);
    // FlowOnClock's destructor stops only its own flow, so this flow's draw loop is stopped here.
    flow->stopDrawThread();
    f.main->drain();
}

// One frame-rate case: mode, sampled use, number of controller ticks and expected rate.
struct RateCase {
    const char* name;
    bool cpuSaveMode;
    std::optional<double> use;
    int ticks;
    int expectedFPS;
};

// Prints only the case name in gtest messages.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class ImageFlowFrameRate : public testing::TestWithParam<RateCase> {};

TEST_P(ImageFlowFrameRate, FollowsTheProcessorUse) {
    const RateCase& c = GetParam();
    FlowOnClock f;
    f.processor->set(c.use);
    // Save mode starts the controller from a rate of 4, so three ticks at use 50 reach 7.
    // Otherwise the timer starts at 15.
    if (c.cpuSaveMode) {
        f.flow->ActivateCPUSaveMode();
    } else {
        f.flow->startCpuControllerTimer();
    }
    for (int i = 0; i < c.ticks; ++i) ASSERT_TRUE(f.tick()) << "tick " << i;
    EXPECT_EQ(f.flow->dynamicFPS(), c.expectedFPS);
    EXPECT_EQ(f.processor->calls, c.ticks);

    // Stopped, the controller samples no more.
    f.flow->stopCpuControllerTimer();
    f.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.processor->calls, c.ticks);
}

// The rate moves by one per tick and stays within 10 to 30. Use 125 reaches 10 after 5 of 12
// ticks; use 105 reaches 30 after 15 of 20. Use 115, or no reading, leaves 15.
INSTANTIATE_TEST_SUITE_P(
    ImageFlow, ImageFlowFrameRate,
    testing::Values(RateCase{"high_use_lowers_to_10_and_stays", false, 125.0, 12, 10},
                    RateCase{"low_use_raises_to_30_and_stays", false, 105.0, 20, 30},
                    RateCase{"use_between_the_thresholds_changes_nothing", false, 115.0, 8, 15},
                    RateCase{"unmeasured_use_changes_nothing", false, std::nullopt, 3, 15},
                    RateCase{"cpu_save_mode_starts_at_4", true, 50.0, 3, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// The mean covers up to the last eight samples. Above 120 the rate drops by one; below 110 it
// rises by one.
TEST(ImageFlowFrameRate, AveragesTheLastEightSamples) {
    FlowOnClock f;
    f.flow->startCpuControllerTimer();
    // 2 samples of 300, then 0s: the mean stays above 120 for the first
    // four ticks (300, 300, 200, 150) and drops below 110 after.
    f.processor->set(300.0);
    ASSERT_TRUE(f.tick());
    ASSERT_TRUE(f.tick());
    f.processor->set(0.0);
    ASSERT_TRUE(f.tick());
    ASSERT_TRUE(f.tick());
    EXPECT_DOUBLE_EQ(f.flow->cpuAverage(), 150.0);
    EXPECT_EQ(f.flow->dynamicFPS(), 11);
    // The fifth mean is 600 / 5 = 120, not above 120, so the rate stays at 11.
    ASSERT_TRUE(f.tick());  // 120: neither
    EXPECT_EQ(f.flow->dynamicFPS(), 11);
    // The means 100, 85.7 and 75 are each below 110, so the rate rises from 11 to 14.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.tick());
    // The ring is full: (300 + 300 + 6 × 0) / 8.
    EXPECT_DOUBLE_EQ(f.flow->cpuAverage(), 75.0);
    EXPECT_EQ(f.flow->dynamicFPS(), 14);
}

// A text containing ERROR_STARTED reports lost, even with ERROR_ENDED after it. ERROR_ENDED alone
// reports recovered; any other text reports nothing.
TEST(ImageFlowStatus, CaptureStatusTexts) {
    FlowOnClock f;
    const std::pair<const char*, std::vector<bool>> cases[] = {
        {"ERROR_STARTED", {true}},
        {"capture ERROR_ENDED now", {false}},
        {"ERROR_STARTED ERROR_ENDED", {true}},
        {"OK", {}},
    };
    for (const auto& [text, expected] : cases) {
        f.window->captureStatus.clear();
        f.flow->ProcessCaptureStatusPacket(94, noxa::bytesOf(std::string_view(text)));
        f.main->drain();
        EXPECT_EQ(f.window->captureStatus, expected) << text;
    }
    f.window->captureStatus.clear();
    // An empty packet reports nothing either.
    f.flow->ProcessCaptureStatusPacket(94, {});
    f.main->drain();
    EXPECT_TRUE(f.window->captureStatus.empty());
}

TEST(ImageFlowStatus, DefaultMonitorListLeavesOutTheScreensOwnSize) {
    EXPECT_EQ(viewer::ImageFlow::defaultMonitorsXML(800, 600),
              "<response><name>Default</name><monitors><monitor><id>0</id><name>Default Monitor</name>"
              "<device>\\\\.\\DISPLAY1</device><width>800</width><height>600</height><offsetx>0</offsetx>"
              "<offsety>0</offsety><primary>true</primary><resolutions>"
              "  <resolution><width>640</width><height>480</height></resolution>"
              "  <resolution><width>1024</width><height>768</height></resolution>"
              "<resolution><width>800</width><height>600</height></resolution></resolutions></monitor></monitors>"
              "</response>");
    // For 800 × 480 neither a width-640 entry nor an 800 × 600 entry appears, while the indented
    // 1024 × 768 entry stays.
    const std::string narrow = viewer::ImageFlow::defaultMonitorsXML(800, 480);
    EXPECT_EQ(narrow.find("<width>640</width>"), std::string::npos);
    EXPECT_EQ(narrow.find("<width>800</width><height>600</height>"), std::string::npos);
    EXPECT_NE(narrow.find("  <resolution><width>1024</width><height>768</height></resolution>"), std::string::npos);

    // The flow hands it over while the monitors model has none.
    FlowOnClock f;
    // The stream's first two values are the screen size the default list is built from, 800 × 600;
    // blocks stay 16 × 8.
    test::screen::ImageStream stream(800, 600, 16, 8);
    // The list is handed over only while the window asks for it, so two packets yield one string.
    f.window->wantsMonitors = true;
    f.flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)));
    f.window->wantsMonitors = false;
    f.flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, Bytes(128, 0xE0)));
    f.main->drain();
    EXPECT_EQ(f.window->monitors, std::vector<std::string>{viewer::ImageFlow::defaultMonitorsXML(800, 600)});
}

TEST(ImageFlowStatus, SizeRecordSizesTheDecodersBufferThroughItsOwnSizing) {
    FlowOnClock f;
    test::screen::ImageStream stream(16, 8);
    // A format-6 size record alone creates the decoder and sizes its buffer to 32 × 16.
    f.flow->ProcessImagePacket(1, formatRecord(32, 16, 6));
    const auto decoder = f.flow->ImgDecoder();
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(decoder->ImagePtr(), nullptr);
    EXPECT_EQ(decoder->ImagePtr()->width(), 32u);
    EXPECT_EQ(decoder->CurrentWidth(), 32u) << "the decoder knows the buffer's size";
    EXPECT_EQ(f.flow->captureImgWidth(), 32u);

    // A block of another image size gets a buffer of its own size again.
    const auto green = test::screen::flatPicture(16, 8, 0, 255, 0);
    f.flow->ProcessImagePacket(
        1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, test::screen::encodeRaw332(green)));
    EXPECT_TRUE(test::screen::samePicture(green, test::screen::wholeFrame(*decoder->ImagePtr())));

    // -1: the local main screen's size; a size past the decoder's limit
    // changes nothing.
    f.flow->ProcessImagePacket(1, formatRecord(0xFFFFFFFF, 0xFFFFFFFF, 6));
    EXPECT_EQ(decoder->ImagePtr()->width(), 1280u);
    EXPECT_EQ(decoder->ImagePtr()->height(), 800u);
    f.flow->ProcessImagePacket(1, formatRecord(100000, 100000, 6));
    EXPECT_EQ(decoder->ImagePtr()->width(), 1280u);

    // While sharing, the record is the remote side's request for the
    // shared picture.
    f.window->sharing = true;
    // While sharing, the record is passed on as format, width and height, and the decoder's buffer
    // keeps its size.
    f.flow->ProcessImagePacket(1, formatRecord(640, 480, 3));
    f.main->drain();
    EXPECT_EQ(f.window->shareRequests, (std::vector<std::array<uint32_t, 3>>{{3, 640, 480}}));
    EXPECT_EQ(decoder->ImagePtr()->width(), 1280u);
}

}  // namespace
