// The full-screen top bar's show and hide rule on the fake clock, with
// synthetic mouse moves.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/app/sessionwindow/FullscreenTopBar.h"

namespace {

using namespace std::chrono_literals;
using viewer::FullscreenTopBar;

// The bar is 36 points high at the window's top; below 36 is outside it.
constexpr double kInside = 10;
constexpr double kOutside = 200;

// The fake clock and headless main queue are installed before the bar is built, so the bar's
// timers run only when advance() drains the queue. The callback logs each request as "show" or
// "hide", with "+animate" when animated, then feeds it back through setShowing as the window
// would.
class FullscreenTopBarTest : public testing::Test {
protected:
    void SetUp() override {
        // The main queue was built on this same clock, so a delay the bar schedules comes due only
        // when this clock is moved.
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        bar = std::make_unique<FullscreenTopBar>([this](bool show, bool animate) {
            moves.push_back(std::string(show ? "show" : "hide") + (animate ? "+animate" : ""));
            bar->setShowing(show);
        });
        // The region tests depend on this frame: at y 0 with height 36, the sensitive band is
        // every y below 36.
        bar->setTopBarFrameBackup({.x = 0, .y = 0, .width = 1024, .height = 36});
    }
    void TearDown() override {
        // The bar is destroyed before the last drain, so a timer still queued runs with no bar to
        // act on; the queue and clock are uninstalled only after that drain.
        bar.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }
    // Time moves first and due work runs second, so a timer fires on exactly the advance that
    // reaches its deadline.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    // Each scenario starts from a hidden bar without going through the callback, and with no
    // recorded moves, so expectations see only the scenario's own moves.
    void hideBar() {
        bar->setShowing(false);
        moves.clear();
    }

    // The same clock drives the queue below.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<FullscreenTopBar> bar;
    std::vector<std::string> moves;
};

// Trace: the first move at 0 ms arms the show, and the moves at 300 ms do not re-arm it. It
// therefore fires at 300 + 199 + 1 = 500 ms, not at 800 ms.
TEST_F(FullscreenTopBarTest, MovingAlongTheTopEdgeShowsTheBarHalfASecondLaterOnce) {
    hideBar();
    bar->showHideBarsInFullscreen(kInside);
    EXPECT_TRUE(bar->showPending());
    // Further moves in the region schedule nothing more.
    advance(300ms);
    bar->showHideBarsInFullscreen(kInside);
    // y 0 is on the top edge and still counts as inside the region.
    bar->showHideBarsInFullscreen(0);
    advance(199ms);
    EXPECT_TRUE(moves.empty());
    advance(1ms);
    EXPECT_EQ(moves, std::vector<std::string>{"show+animate"});
    EXPECT_TRUE(bar->topBarIsShowing());
    // Shown: moves in the region do nothing.
    bar->showHideBarsInFullscreen(kInside);
    advance(1s);
    EXPECT_EQ(moves.size(), 1u);
}

// The counter is zero once the bar shows, and each move below the bar raises it. Only the move
// that takes it past 100 arms a hide 100 ms later.
TEST_F(FullscreenTopBarTest, TheHundredAndFirstMoveBelowTheBarHidesItATenthOfASecondLater) {
    hideBar();
    bar->showHideBarsInFullscreen(kInside);
    advance(500ms);
    ASSERT_TRUE(bar->topBarIsShowing());
    EXPECT_EQ(bar->topCounter(), 0);
    for (int i = 0; i < 100; ++i) bar->showHideBarsInFullscreen(kOutside);
    advance(1s);
    EXPECT_TRUE(bar->topBarIsShowing()) << "100 moves keep the bar";
    EXPECT_FALSE(bar->hidePending());
    bar->showHideBarsInFullscreen(kOutside);
    EXPECT_TRUE(bar->hidePending());
    // Moves while the hide is pending are not counted.
    bar->showHideBarsInFullscreen(kOutside);
    // The count stays at 101 because the extra move made while the hide was pending was ignored.
    EXPECT_EQ(bar->topCounter(), 101);
    advance(99ms);
    EXPECT_TRUE(bar->topBarIsShowing());
    advance(1ms);
    EXPECT_FALSE(bar->topBarIsShowing());
    EXPECT_EQ(moves, (std::vector<std::string>{"show+animate", "hide+animate"}));
}

// While the bar is hidden, a move at y equal to the frame's bottom neither arms a show nor counts,
// and a move just above it arms the show.
TEST_F(FullscreenTopBarTest, TheRegionEndsAtTheBarsLowerEdgeAndHiddenMovesBelowDoNothing) {
    hideBar();
    // Exactly at the lower edge is outside the region.
    bar->showHideBarsInFullscreen(36);
    EXPECT_FALSE(bar->showPending());
    EXPECT_EQ(bar->topCounter(), 0);
    bar->showHideBarsInFullscreen(35.9);
    EXPECT_TRUE(bar->showPending());
}

TEST_F(FullscreenTopBarTest, ABarBelowTheTopEdgeWidensTheRegion) {
    hideBar();
    // Moving the frame down to y 20 brings y 50, which the default frame leaves outside, into the
    // region.
    bar->setTopBarFrameBackup({.x = 0, .y = 20, .width = 1024, .height = 36});
    bar->showHideBarsInFullscreen(50);
    EXPECT_TRUE(bar->showPending());
}

// A pending show is cut off two ways: by cancelTimers(), and by destroying the bar while its timer
// is still queued.
TEST_F(FullscreenTopBarTest, CancelledTimersAndAGoneBarDoNothing) {
    hideBar();
    bar->showHideBarsInFullscreen(kInside);
    bar->cancelTimers();
    advance(1s);
    EXPECT_TRUE(moves.empty());
    bar->showHideBarsInFullscreen(kInside);
    bar.reset();
    advance(1s);
    EXPECT_TRUE(moves.empty());
}

// setShowing returns true only when the state actually changes; a new bar starts out shown.
TEST_F(FullscreenTopBarTest, SetShowingReportsOnlyChanges) {
    EXPECT_TRUE(bar->topBarIsShowing()) << "shown outside full screen";
    EXPECT_FALSE(bar->setShowing(true));
    EXPECT_TRUE(bar->setShowing(false));
    EXPECT_FALSE(bar->setShowing(false));
}

}  // namespace
