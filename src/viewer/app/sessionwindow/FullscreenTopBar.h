#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace viewer {

// The session window's top bar in full screen: it slides away and comes
// back when the mouse lingers at the top edge. This class holds the bar's
// state and makes the show and hide decisions for each mouse move; the
// window moves the bar when told.
//
// A move inside the bar's region schedules the show half a second later
// (once: further moves there schedule nothing more). Moves below it are
// counted from that show; the 101st schedules the hide a tenth of a second
// later. Each decision is one comparison, a counter and at most one timer,
// so it can run on every mouse move.
//
// Threads: main thread only; the timers run on the main queue and follow
// the installed clock.
class FullscreenTopBar {
public:
    static constexpr platform::Duration kShowDelay = std::chrono::milliseconds(500);
    static constexpr platform::Duration kHideDelay = std::chrono::milliseconds(100);
    // Moves outside the bar's region after which the shown bar hides.
    static constexpr int32_t kMovesBeforeHide = 101;

    // A rectangle in window coordinates, origin at the top left.
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    // `onTimer` runs when a scheduled show or hide falls due, with the
    // wanted state and whether to animate it; it normally calls the
    // window controller's `showMainMenuBar`.
    using TimerAction = std::function<void(bool show, bool animate)>;
    explicit FullscreenTopBar(TimerAction onTimer);
    ~FullscreenTopBar();
    FullscreenTopBar(const FullscreenTopBar&) = delete;
    FullscreenTopBar& operator=(const FullscreenTopBar&) = delete;

    // The bar's frame, taken once per entry into full screen.
    void setTopBarFrameBackup(const Frame& frame) { topBarFrameBackup_ = frame; }
    const Frame& topBarFrameBackup() const { return topBarFrameBackup_; }

    // One mouse move, `distanceFromTop` points below the window's top edge.
    void showHideBarsInFullscreen(double distanceFromTop);

    // Records the bar's new position; false (nothing changed) when it is
    // already there.
    bool setShowing(bool show);
    bool topBarIsShowing() const { return topBarIsShowing_; }

    int32_t topCounter() const { return topCounter_; }
    bool showPending() const { return showTabTimer_.isValid(); }
    bool hidePending() const { return hideTabTimer_.isValid(); }
    // Drops a pending show or hide.
    void cancelTimers();

private:
    platform::Timer schedule(platform::Duration delay, bool show);

    TimerAction onTimer_;
    // Outside full screen the bar is shown.
    bool topBarIsShowing_ = true;
    Frame topBarFrameBackup_;
    int32_t topCounter_ = 0;
    platform::Timer showTabTimer_;
    platform::Timer hideTabTimer_;
    // Lets timers that fire after this object went do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace viewer
