#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "ScreenTestSupport.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "viewer/screen/ImageFlow.h"

namespace {

namespace fs = std::filesystem;
namespace image = viewer::image;
using namespace std::chrono_literals;

// A session window that allows recording until told otherwise.
class RecordingWindow : public viewer::ImageFlowWindow {
public:
    bool canRecord() override { return allowed; }
    void toggleRecord() override {
        ++toggles;
        allowed = !allowed;
    }
    viewer::RecordingOwner recordingOwner() override { return {"REQ7", "key7", 1}; }
    void HandleImageDraw(std::shared_ptr<const viewer::ScreenFrame>) override { ++frames; }

    std::atomic<bool> allowed{true};
    std::atomic<int> toggles{0};
    std::atomic<int> frames{0};
};

// An image flow of a 16 × 8 red screen on a fake clock, whose recorders
// are handed to the test as the screen session would take them.
class RecordingFlow {
public:
    RecordingFlow() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        flow = viewer::ImageFlow::create(
            std::weak_ptr<viewer::PacketSender>(), [] { return false; }, {window, nullptr, nullptr, {}});
        flow->setRecorderSink([this](std::shared_ptr<viewer::SessionRecorder> recorder) {
            std::lock_guard lock(mutex);
            handed.push_back(std::move(recorder));
        });
    }
    ~RecordingFlow() {
        flow->stopDrawThread();
        main->drain();
        flow.reset();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(platform::Clock::system());
    }

    // The first block; the draw loop's first frame comes 0.1 s later.
    bool firstImage() {
        flow->ProcessImagePacket(1, stream.packet(0, 0, 16, 8, image::kFormatRaw332, true, noxa::Bytes(128, 0xE0)));
        main->drain();
        return drawTick(100ms);
    }
    // Moves the clock and waits for the draw loop's next frame, which
    // re-arms the loop from the new time.
    // One draw tick (with or without a new frame); the next is armed when
    // this answers.
    bool drawTick(platform::Duration by = 1s) {
        const uint64_t before = flow->drawTicks();
        clock->advance(by);
        if (!waitFor([&] { return flow->drawTicks() > before; })) return false;
        main->drain();
        return true;
    }
    bool waitFor(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(10)); }
    size_t handedCount() {
        std::lock_guard lock(mutex);
        return handed.size();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    test::screen::ImageStream stream{16, 8};
    std::shared_ptr<viewer::ImageFlow> flow;
    std::mutex mutex;
    std::vector<std::shared_ptr<viewer::SessionRecorder>> handed;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ImageFlowRecording, DrawLoopStartsTheRecorderAndItsTimerFeedsItOnceASecond) {
    LogCapture log;
    RecordingFlow f;
    ASSERT_TRUE(f.firstImage());
    ASSERT_TRUE(f.waitFor([&] { return f.flow->flvRecorder() != nullptr && f.handedCount() == 1; }));
    const auto recorder = f.flow->flvRecorder();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->magicId(), "20260101000000100");
    EXPECT_EQ(recorder->requestId(), "REQ7");
    EXPECT_EQ(recorder->videoFilePath(),
              platform::Paths::documents() / "Farlink Files" / "Console" / "FLV" / "FLV_20260101000000100_REQ7.mp4");
    EXPECT_TRUE(log.contains("Starting flv recorder timer..."));

    for (int32_t frames = 1; frames <= 3; ++frames) {
        ASSERT_TRUE(f.drawTick());
        ASSERT_TRUE(f.waitFor([&] { return recorder->frameCount() == frames; })) << frames;
    }

    // The session's stop, then recording no longer allowed: the timer goes
    // at the next draw tick and the recorder takes nothing more.
    f.handed[0]->setTimeToDie(true);
    f.handed[0]->releaseVideoComponents();
    f.window->allowed = false;
    ASSERT_TRUE(f.drawTick());
    ASSERT_TRUE(f.waitFor([&] { return log.contains("Stopped flv Recorder timer successfully"); }));
    EXPECT_EQ(recorder->frameCount(), 3);
    EXPECT_TRUE(fs::exists(recorder->videoFilePath()));
    EXPECT_TRUE(fs::exists(recorder->previewFilePath()));
    const std::string metadata = readText(recorder->metadataFilePath());
    EXPECT_NE(metadata.find("\nIdRequest=REQ7\nRequestKey=key7\nIdVideo=20260101000000100\nBlockSize=0\nWidth=16\n"
                            "Height=8\n"),
              std::string::npos)
        << metadata;

    // Allowed again: a new recording gets a new recorder.
    f.window->allowed = true;
    ASSERT_TRUE(f.drawTick());
    ASSERT_TRUE(f.waitFor([&] { return f.handedCount() == 2; }));
    EXPECT_NE(f.flow->flvRecorder(), recorder);
    EXPECT_NE(f.flow->flvRecorder()->magicId(), recorder->magicId());
}

TEST(ImageFlowRecording, AFolderThatCannotBeMadeSwitchesRecordingOff) {
    fs::create_directories(platform::Paths::documents());
    std::ofstream(platform::Paths::documents() / "Farlink Files") << "not a folder";
    LogCapture log;
    RecordingFlow f;
    ASSERT_TRUE(f.firstImage());
    ASSERT_TRUE(f.waitFor([&] { return f.window->toggles == 1; }));
    EXPECT_FALSE(f.window->allowed);
    EXPECT_TRUE(log.contains("Error meeting requirements for video recording..."));
    EXPECT_EQ(f.flow->flvRecorder(), nullptr);
    EXPECT_EQ(f.handedCount(), 0u);
}

TEST(ImageFlowRecording, NothingIsRecordedWhileRecordingIsNotAllowed) {
    LogCapture log;
    RecordingFlow f;
    f.window->allowed = false;
    ASSERT_TRUE(f.firstImage());
    // A drawn frame means the tick before it has done all its work, the
    // recorder check included.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.drawTick());
    EXPECT_EQ(f.flow->flvRecorder(), nullptr);
    EXPECT_FALSE(log.contains("flv recorder timer"));
    EXPECT_FALSE(fs::exists(platform::Paths::documents() / "Farlink Files"));
}

}  // namespace
