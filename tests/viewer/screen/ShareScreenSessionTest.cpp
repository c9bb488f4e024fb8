/*
 * Tests ShareScreenSession, which joins a ShareScreen, a ControlInjector over a recording
 * injector, and a PacketSender. It covers how starting can fail, when control records reach the
 * injector, and how written image packets chain the next capture. The fixture shares one scripted
 * 32 × 16 screen placed at x 1920, using a fake clock. Packet type 92 is the start packet, 93 the
 * stop packet, and 1 an image packet.
 */
#include "viewer/screen/ShareScreenSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/RecordingInputInjector.h"
#include "fixtures/ScriptedScreenGrabber.h"
#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;
using farlink::test::RecordingInputInjector;
using farlink::test::ScriptedScreenGrabber;
using noxa::Bytes;
using viewer::ControlRecord;
using viewer::ShareScreen;
using viewer::ShareScreenSession;

// Keeps each sent type and its payload as text. The mutex and condition variable let a test block
// in waitForCount until sends made elsewhere reach a count.
class Sender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, Bytes data) override {
        std::lock_guard lock(mutex_);
        types_.push_back(type);
        texts_.emplace_back(data.begin(), data.end());
        changed_.notify_all();
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }

    std::vector<uint32_t> types() {
        std::lock_guard lock(mutex_);
        return types_;
    }
    std::string lastText() {
        std::lock_guard lock(mutex_);
        return texts_.empty() ? std::string() : texts_.back();
    }
    // Returns false if the count is not reached within the limit.
    bool waitForCount(size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return types_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> types_;
    std::vector<std::string> texts_;
};

// Builds an encoded key-down control record. The injector logs it in its own notation.
Bytes keyRecord(uint32_t sequence, uint32_t virtualKey) {
    ControlRecord record;
    record.sequence = sequence;
    record.kind = ControlRecord::kKey;
    record.value = virtualKey;
    const auto bytes = record.encode();
    return Bytes(bytes.begin(), bytes.end());
}

struct Fixture {
    // With captureAvailable false the grabber reports that capture is unavailable. The screen has
    // id 3, a colour of x × 0x010203 per column, and x 1920, so it lies right of another screen.
    explicit Fixture(bool captureAvailable = true)
        : grabber(std::make_shared<ScriptedScreenGrabber>(captureAvailable)) {
        auto screen = ScriptedScreenGrabber::makeScreen(3, 32, 16, [](uint32_t x, uint32_t) { return x * 0x010203; });
        screen.info.x = 1920;
        grabber->setScreens({screen});
        share = ShareScreen::create(grabber, clock);
        share->Initialize();
        session = std::make_unique<ShareScreenSession>(
            share, std::make_shared<viewer::ControlInjector>(injector), sender);
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<ScriptedScreenGrabber> grabber;
    std::shared_ptr<RecordingInputInjector> injector = std::make_shared<RecordingInputInjector>();
    std::shared_ptr<Sender> sender = std::make_shared<Sender>();
    std::shared_ptr<ShareScreen> share;
    std::unique_ptr<ShareScreenSession> session;

    // Moves the fake clock on, a pass pause at a time, until `count` packets
    // went out: a pass may be waiting for its pause, or for the one before it
    // to finish.
    bool pumpUntil(size_t count) {
        // Bounded at 100 steps with a 50 ms wait each, about 5 s in all, before giving up.
        for (int i = 0; i < 100; ++i) {
            clock->advance(ShareScreen::kPassDelay);
            if (sender->waitForCount(count, 50ms)) return true;
        }
        return false;
    }
};

// No sharing starts and no packet, not even a start packet, is sent.
TEST(ShareScreenSession, WithoutCaptureSharingDoesNotStart) {
    Fixture f(false);
    EXPECT_EQ(f.session->start(0, true, "Tech"), ShareScreenSession::StartResult::CaptureUnavailable);
    EXPECT_FALSE(f.session->isActive());
    EXPECT_TRUE(f.sender->types().empty());
}

// Index 1 is past the only screen, so the start is refused before anything is sent.
TEST(ShareScreenSession, AScreenThatIsNotThereIsRefused) {
    Fixture f;
    EXPECT_EQ(f.session->start(1, false, "Tech"), ShareScreenSession::StartResult::Refused);
    EXPECT_TRUE(f.sender->types().empty());
}

// The key sent before any start and the one sent during view-only sharing are both dropped. With
// control granted, the key and an absolute move are both posted. The move lands at 1952,16, that
// is 1920 + 32 across and 16 down, so it is offset by the screen's x position.
TEST(ShareScreenSession, ControlRecordsActOnlyWhileSharingWithControl) {
    Fixture f;
    uint32_t sequence = 0;
    // Before any sharing, and while sharing for viewing only: dropped.
    f.session->controlPacket(keyRecord(sequence++, 65));
    ASSERT_EQ(f.session->start(0, false, "Tech"), ShareScreenSession::StartResult::Started);
    EXPECT_NE(f.sender->lastText().find("<allow_keyboard_control>0</allow_keyboard_control>"), std::string::npos);
    f.session->controlPacket(keyRecord(sequence++, 65));
    EXPECT_TRUE(f.injector->posted.empty());
    f.session->stop(true);

    ASSERT_EQ(f.session->start(0, true, "Tech"), ShareScreenSession::StartResult::Started);
    EXPECT_NE(f.sender->lastText().find("<allow_mouse_control>1</allow_mouse_control>"), std::string::npos);
    f.session->controlPacket(keyRecord(sequence++, 65));
    ControlRecord move;
    move.sequence = sequence++;
    move.kind = ControlRecord::kMouse;
    move.flags = 0x8001;
    move.value = 0xFFFFFFFF;
    const auto bytes = move.encode();
    f.session->controlPacket(Bytes(bytes.begin(), bytes.end()));
    // On the shared screen, which lies right of another.
    EXPECT_EQ(f.injector->posted, (std::vector<std::string>{"key 38 down", "mouse 1952,16 ---"}));

    // The agent stops: it is not told again, and input stops acting.
    f.session->stop(false);
    // After stop(false) this key is dropped. The sent types show stop(false) adds no 93, unlike
    // the earlier stop(true).
    f.session->controlPacket(keyRecord(sequence++, 65));
    EXPECT_EQ(f.injector->posted.size(), 2u);
    EXPECT_EQ(f.sender->types(), (std::vector<uint32_t>{92, 93, 92}));
}

// The start schedules the first pass, which sends the image packet after the start packet. Only
// imagePacketWritten schedules the next one.
TEST(ShareScreenSession, WrittenPacketsChainTheCapture) {
    Fixture f;
    ASSERT_EQ(f.session->start(0, false, "Tech"), ShareScreenSession::StartResult::Started);
    // The first pass was scheduled by the start; the next by the write.
    ASSERT_TRUE(f.pumpUntil(2));
    f.session->imagePacketWritten();
    ASSERT_TRUE(f.pumpUntil(3));
    EXPECT_EQ(f.sender->types(), (std::vector<uint32_t>{92, 1, 1}));

    // After the stop a write starts nothing (the passes themselves check
    // too: see the capture tests).
    f.session->stop(true);
    // A write after the stop schedules no pass. The only packet added is the 93 from stop(true).
    f.session->imagePacketWritten();
    EXPECT_FALSE(f.session->isActive());
    EXPECT_EQ(f.sender->types(), (std::vector<uint32_t>{92, 1, 1, 93}));
}

}  // namespace
