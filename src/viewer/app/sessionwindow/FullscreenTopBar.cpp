/*
 * Decides, for each mouse move, whether the full-screen top bar should show or hide. It keeps at
 * most one pending show timer and one pending hide timer.
 */
#include "viewer/app/sessionwindow/FullscreenTopBar.h"

#include <memory>

#include "platform/MainQueue.h"

namespace viewer {

FullscreenTopBar::FullscreenTopBar(TimerAction onTimer) : onTimer_(std::move(onTimer)) {}

FullscreenTopBar::~FullscreenTopBar() { cancelTimers(); }

void FullscreenTopBar::cancelTimers() {
    showTabTimer_.cancel();
    hideTabTimer_.cancel();
}

platform::Timer FullscreenTopBar::schedule(platform::Duration delay, bool show) {
    // The weak copy of alive_ lets a timer that fires after the bar is destroyed return without
    // touching this; animate is always true here.
    return platform::MainQueue::shared().after(delay, [this, alive = std::weak_ptr<bool>(alive_), show] {
        if (alive.expired()) return;
        if (onTimer_) onTimer_(show, true);
    });
}

void FullscreenTopBar::showHideBarsInFullscreen(double distanceFromTop) {
    // The bar's region reaches from the top edge down to the bar's lower
    // edge as it was when full screen began.
    const double regionBottom = topBarFrameBackup_.y + topBarFrameBackup_.height;
    if (distanceFromTop < regionBottom) {
        if (showPending() || topBarIsShowing_) return;
        showTabTimer_ = schedule(kShowDelay, true);
        topCounter_ = 0;
        return;
    }
    if (hidePending() || !topBarIsShowing_) return;
    ++topCounter_;
    // The counter restarts at 0 only when a show is scheduled; with the bar shown, the 101st move
    // below the region schedules the hide.
    if (topCounter_ >= kMovesBeforeHide) hideTabTimer_ = schedule(kHideDelay, false);
}

bool FullscreenTopBar::setShowing(bool show) {
    if (topBarIsShowing_ == show) return false;
    topBarIsShowing_ = show;
    return true;
}

}  // namespace viewer
