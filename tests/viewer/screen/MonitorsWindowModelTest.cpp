/*
 * Exercises the monitors window model against a fake host and a sender that records what it is
 * given. Each test builds a WindowFixture, which installs a fake clock and a headless main queue
 * and feeds the model a monitors document, then tears them down in reverse order. Timed behaviour
 * is driven by advancing the fake clock and draining the queue. The tests cover the window height
 * chosen for each monitor count, the session events from showing and dismissing, row labels, which
 * picture a row shows, the lock on picking a monitor until an acknowledgement or time-out arrives,
 * and the refresh of a row's preview state.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "fixtures/screen/MonitorsEncoder.h"
#include "platform/MainQueue.h"
#include "viewer/screen/MonitorsWindowModel.h"

namespace {

using noxa::Bytes;
using test::screen::MonitorSpec;
using viewer::MonitorsModel;
using viewer::MonitorsWindowModel;

// Records every packet and session event; both lists are guarded by the one mutex, and changes()
// reads them under the same lock. addSessionEvent always reports success.
class CountingSender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, Bytes data) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(type, std::string(data.begin(), data.end()));
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t event, const std::string&, int64_t) override {
        std::lock_guard lock(mutex);
        events.push_back(event);
        return true;
    }
    // Keeps only monitor-change packets, in the order sent, as text; the tests compare these with
    // device names such as DISPLAY2.
    std::vector<std::string> changes() {
        std::lock_guard lock(mutex);
        std::vector<std::string> texts;
        for (const auto& [type, text] : sent) {
            if (type == MonitorsModel::kMonitorChangePacket) texts.push_back(text);
        }
        return texts;
    }
    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::string>> sent;
    std::vector<uint32_t> events;
};

// Host stub whose answers the tests change between calls: remoteDesktopActive and format feed
// pictureFor, and buttons logs each enable or disable request in order.
class FakeHost : public viewer::MonitorsWindowHost {
public:
    void changeMonitorsButtonsStatus(bool enable) override { buttons.push_back(enable); }
    bool isRemoteDesktopActive() override { return remoteDesktopActive; }
    std::optional<uint8_t> screenImageFormat() override { return format; }
    std::vector<bool> buttons;
    bool remoteDesktopActive = true;
    std::optional<uint8_t> format = 16;
};

// Builds count side-by-side 1024 by 768 monitors. Monitor i has id i, device DISPLAY(i+1) and x
// offset 1024*i, and only monitor 0 is primary, so with two monitors row 1 is DISPLAY2 at offset
// 1024.
std::vector<MonitorSpec> monitors(size_t count) {
    std::vector<MonitorSpec> list;
    for (size_t i = 0; i < count; ++i) {
        MonitorSpec m;
        m.id = std::to_string(i);
        m.name = "Screen " + std::to_string(i);
        m.device = "DISPLAY" + std::to_string(i + 1);
        m.width = "1024";
        m.height = "768";
        m.offsetx = std::to_string(1024 * i);
        m.primary = i == 0;
        list.push_back(m);
    }
    return list;
}

// Members are built in declaration order, so the clock exists before the queue that uses it, and
// the model exists before the window that holds it.
struct WindowFixture {
    explicit WindowFixture(size_t count = 2) {
        // The shared clock and main queue are installed before the monitors packet is processed,
        // so anything the model schedules runs on the fake ones.
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        model->ProcessMonitorsPacket(noxa::bytesOf(test::screen::monitorsDocument(monitors(count))));
    }
    // Stops the preview timer and destroys the window before draining what was left queued. It
    // then uninstalls the queue and restores the system clock so the next test starts from global
    // defaults.
    ~WindowFixture() {
        model->StopPreviewTimer();
        window.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(platform::Clock::system());
    }
    // Moves the fake clock, then runs every task now due; this is how timers such as the
    // acknowledgement time-out fire in these tests.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    // Row i of the model's monitor list; i must be below the monitor count the fixture was built
    // with.
    const viewer::Monitor& row(size_t i) { return *(*model->getMonitorsInformation())[i]; }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<CountingSender> sender = std::make_shared<CountingSender>();
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<MonitorsModel> model = MonitorsModel::initWithConnection(sender);
    std::unique_ptr<MonitorsWindowModel> window = std::make_unique<MonitorsWindowModel>(host, model);
};

// Zero or one monitor gives no height and starts neither the window nor the preview timer. Two
// give 460 and three give 690; six also give 690, so the height stops growing at three.
TEST(MonitorsWindow, HeightFollowsTheCountAndOneMonitorOpensNothing) {
    const std::vector<std::pair<size_t, std::optional<int>>> cases = {
        {0, std::nullopt}, {1, std::nullopt}, {2, 460}, {3, 690}, {6, 690}};
    for (const auto& [count, height] : cases) {
        WindowFixture f(count);
        EXPECT_EQ(f.window->ShowWindow(), height) << count << " monitors";
        EXPECT_EQ(f.window->previewWindowIsVisible(), height.has_value()) << count;
        EXPECT_EQ(f.model->previewTimerRunning(), height.has_value()) << count;
    }
}

// The events in order are the two recorded before the first show, then one 5121 for each
// ShowWindow and one 5122 for each DismissWindow. previewWindowWillClose stops the timer but adds
// no event.
TEST(MonitorsWindow, ShowAndDismissDriveThePollingAndTheEvents) {
    WindowFixture f;
    ASSERT_TRUE(f.window->ShowWindow());
    f.window->previewWindowWillClose();
    EXPECT_FALSE(f.model->previewTimerRunning());
    ASSERT_TRUE(f.window->ShowWindow());
    f.window->DismissWindow();
    EXPECT_FALSE(f.window->previewWindowIsVisible());
    EXPECT_FALSE(f.model->previewTimerRunning());
    f.window->DismissWindow();  // hidden already: still recorded
    const std::vector<uint32_t> expected = {viewer::SessionEventCodes::REMOTE_MONITORS_COUNT,
                                            viewer::SessionEventCodes::REMOTE_MONITORS,
                                            5121,
                                            5121,
                                            5122,
                                            5122};
    EXPECT_EQ(f.sender->events, expected);
}

// A label is the index, "#: " and the name, with " [ Primary ]" only for the primary row; a
// default Monitor has an empty name.
TEST(MonitorsWindow, RowLabels) {
    WindowFixture f(3);
    EXPECT_EQ(MonitorsWindowModel::rowLabel(0, f.row(0)), "0#: Screen 0 [ Primary ]");
    EXPECT_EQ(MonitorsWindowModel::rowLabel(2, f.row(2)), "2#: Screen 2");
    viewer::Monitor unnamed;
    EXPECT_EQ(MonitorsWindowModel::rowLabel(1, unnamed), "1#: ");
}

// With format 16 and remote desktop active, row 0 is Live. Row 1 waits until a 2 by 2 preview of 4
// bytes per pixel is stored. Format 15, or an inactive remote desktop, turns row 0 back to
// PleaseWait.
TEST(MonitorsWindow, PictureSourceOfARow) {
    WindowFixture f;
    using Source = MonitorsWindowModel::PictureSource;
    EXPECT_EQ(f.window->pictureFor(f.row(0)), Source::Live);
    EXPECT_EQ(f.window->pictureFor(f.row(1)), Source::PleaseWait);
    const Bytes pixels(4 * 2 * 2, 7);
    (*f.model->getMonitorsInformation())[1]->storePreview(pixels, 2, 2);
    EXPECT_EQ(f.window->pictureFor(f.row(1)), Source::Stored);
    f.host->format = 15;
    EXPECT_EQ(f.window->pictureFor(f.row(0)), Source::PleaseWait);
    f.host->format = 17;
    f.host->remoteDesktopActive = false;
    EXPECT_EQ(f.window->pictureFor(f.row(0)), Source::PleaseWait);
}

// Indices outside 0..count-1 are refused and leave nothing picked. A valid pick sends the row's
// device (row 1 is DISPLAY2), disables the buttons, and blocks further picks until
// UpdateMonitorsState(true) re-enables them.
TEST(MonitorsWindow, PickLocksUntilTheAcknowledgement) {
    WindowFixture f;
    EXPECT_FALSE(f.window->shouldSelectRow(-1, 2));
    EXPECT_FALSE(f.window->shouldSelectRow(2, 2));
    EXPECT_EQ(f.window->selectedIndex(), MonitorsWindowModel::kNotPicked);

    EXPECT_TRUE(f.window->shouldSelectRow(1, 2));
    EXPECT_EQ(f.window->selectedIndex(), 1u);
    EXPECT_FALSE(f.window->canSelectMonitors());
    EXPECT_FALSE(f.window->shouldSelectRow(0, 2)) << "second pick before the acknowledgement";
    EXPECT_EQ(f.sender->changes(), (std::vector<std::string>{"DISPLAY2"}));

    f.window->UpdateMonitorsState(true);
    EXPECT_TRUE(f.window->canSelectMonitors());
    EXPECT_EQ(f.host->buttons, (std::vector<bool>{false, true}));
    // The time-out of the answered pick does nothing later.
    f.advance(MonitorsWindowModel::kAckTimeout);
    EXPECT_EQ(f.host->buttons.size(), 2u);
    EXPECT_TRUE(f.window->shouldSelectRow(0, 2));
}

// Without an answer the lock holds until exactly kAckTimeout has passed: one millisecond short it
// is still locked. At the full time-out the buttons are re-enabled, and a new pick of row 0 sends
// DISPLAY1.
TEST(MonitorsWindow, MissingAcknowledgementUnlocksAfterTheTimeOut) {
    WindowFixture f;
    ASSERT_TRUE(f.window->shouldSelectRow(1, 2));
    f.advance(MonitorsWindowModel::kAckTimeout - std::chrono::milliseconds(1));
    EXPECT_FALSE(f.window->canSelectMonitors());
    f.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(f.window->canSelectMonitors());
    EXPECT_EQ(f.host->buttons, (std::vector<bool>{false, true}));
    EXPECT_TRUE(f.window->shouldSelectRow(0, 2));
    EXPECT_EQ(f.sender->changes(), (std::vector<std::string>{"DISPLAY2", "DISPLAY1"}));
}

// refreshRow refuses an index that is not below the count, which covers any index when the count
// is 0, and leaves the row untouched. A valid refresh clears the updating flag and stamps
// LastUpdate with the clock's current time.
TEST(MonitorsWindow, RefreshingARowRenewsItsPreviewState) {
    WindowFixture f;
    auto second = (*f.model->getMonitorsInformation())[1];
    second->setPreviewUpdating(true);
    // The clock moves without a drain, so LastUpdate must match this later time rather than the
    // fixture's start.
    f.clock->advance(std::chrono::seconds(3));
    EXPECT_FALSE(f.window->refreshRow(2, 2));
    EXPECT_FALSE(f.window->refreshRow(1, 0));
    EXPECT_TRUE(second->PreviewUpdating());
    EXPECT_TRUE(f.window->refreshRow(1, 2));
    EXPECT_FALSE(second->PreviewUpdating());
    EXPECT_EQ(second->LastUpdate(), f.clock->now());
}

}  // namespace
