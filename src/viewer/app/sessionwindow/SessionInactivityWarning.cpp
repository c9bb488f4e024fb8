/*
 * Holds the inactivity warning's state and drives it through its Display. ShowWindow shows the
 * text and starts a one-second repeating timer that holds the warning. Each tick lowers CountDown_
 * and refreshes the text; once the count was already below 1, the tick dismisses the warning and
 * reports kCountdownExpired. The ok and cancel clicks dismiss first and then report kConfirmed or
 * call OnCancel. The text is built by static functions from language keys and the two numbers.
 */
#include "viewer/app/sessionwindow/SessionInactivityWarning.h"

#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

constexpr int32_t kMinute = 60;
constexpr int32_t kHour = 3600;
constexpr int32_t kDay = 86400;
// Minutes from which the timeout reads in days.
constexpr int32_t kMinutesPerDay = 1440;

}  // namespace

std::shared_ptr<SessionInactivityWarning> SessionInactivityWarning::make(int32_t noActivityTime, int32_t countDown,
                                                                         Texts texts) {
    // The constructor is private, so make_shared cannot reach it; shared ownership is needed for
    // shared_from_this in ShowWindow.
    return std::shared_ptr<SessionInactivityWarning>(
        new SessionInactivityWarning(noActivityTime, countDown, std::move(texts)));
}

SessionInactivityWarning::SessionInactivityWarning(int32_t noActivityTime, int32_t countDown, Texts texts)
    : NoActivityTime_(noActivityTime), CountDown_(countDown), texts_(std::move(texts)) {}

void SessionInactivityWarning::ShowWindow(std::shared_ptr<Display> display) {
    if (!display) return;
    noxa::log::info("SessionInactivityWarning::ShowWindow - Showing warning...");
    display_ = std::move(display);
    // Without Texts, the raw keys "ok" and "cancel" become the button titles.
    display_->showInactivityWarning(informativeText(), texts_ ? texts_("ok") : "ok",
                                    texts_ ? texts_("cancel") : "cancel");
    // Cancelling first keeps a second ShowWindow from leaving the earlier timer ticking as well.
    TimerToClose_.cancel();
    // The timer holds the warning: it counts on after the window has
    // moved on to a newer warning, until it is dismissed.
    TimerToClose_ = platform::MainQueue::shared().every(std::chrono::seconds(1),
                                                        [self = shared_from_this()] { self->CheckTimeToClose(); });
}

void SessionInactivityWarning::DismissWindow() {
    TimerToClose_.cancel();
    // Assigning an empty timer drops the lambda and its shared_ptr, which lets the warning go.
    TimerToClose_ = {};
    // display_ is moved out before the call, so it is already null, and a second DismissWindow
    // does nothing on the display.
    if (const auto display = std::move(display_)) display->dismissInactivityWarning();
}

void SessionInactivityWarning::OKClick() {
    DismissWindow();
    // The warning is dismissed before the callback runs, so the callback sees the countdown
    // stopped.
    if (OnDisconnect) OnDisconnect(kConfirmed);
}

void SessionInactivityWarning::CancelClick() {
    DismissWindow();
    if (OnCancel) OnCancel();
}

void SessionInactivityWarning::CheckTimeToClose() {
    // The test uses the value before the decrement. Starting from 2, the first tick shows 1, the
    // second shows 0, and the third ends the session with CountDown_ at -1; starting from 0, the
    // first tick ends it.
    const int32_t left = CountDown_;
    CountDown_ = left - 1;
    if (left < 1) {
        DismissWindow();
        if (OnDisconnect) OnDisconnect(kCountdownExpired);
        return;
    }
    UpdateInformativeText();
}

void SessionInactivityWarning::UpdateInformativeText() {
    if (display_) display_->setInactivityWarningText(informativeText());
}

std::string SessionInactivityWarning::informativeText() const {
    return informativeTextFor(NoActivityTime_, CountDown_, texts_);
}

// For 90 s it gives the singular minute with no number, and for 45 s it gives "0" minutes. For
// 3600 s it gives the singular hour, for 9000 s it gives 2 hours, and for 86400 s it gives "1"
// with the plural days key.
SessionInactivityWarning::TimeTexts SessionInactivityWarning::timeTextsFor(int32_t t) {
    const int32_t minutes = t / kMinute;
    if (minutes <= 59) {
        if (t >= kMinute && t < 2 * kMinute) {
            return {"session_inactivity_minute_prefix", "", "session_inactivity_minute"};
        }
        return {"session_inactivity_minutes_prefix", std::to_string(minutes), "session_inactivity_minutes"};
    }
    if (minutes >= kMinutesPerDay) {
        return {"session_inactivity_days_prefix", std::to_string(t / kDay), "session_inactivity_days"};
    }
    if (t >= kHour && t < 2 * kHour) return {"session_inactivity_hour_prefix", "", "session_inactivity_hour"};
    return {"session_inactivity_hours_prefix", std::to_string(t / kHour), "session_inactivity_hours"};
}

std::string SessionInactivityWarning::countdownUnitKeyFor(int32_t countDown) {
    // Only exactly 1 takes the singular; 0 and negative counts take the plural.
    return countDown == 1 ? "session_pause_session_second" : "session_pause_session_seconds";
}

std::string SessionInactivityWarning::informativeTextFor(int32_t noActivityTime, int32_t countDown,
                                                         const Texts& texts) {
    // Without Texts, each key stands in as its own text.
    const auto text = [&texts](const std::string& key) { return texts ? texts(key) : key; };
    const TimeTexts time = timeTextsFor(noActivityTime);
    std::string result = text("session_inactivity_warning");
    noxa::replaceAll(result, "#inactivity_time_preffix", text(time.prefixKey));
    noxa::replaceAll(result, "#inactivity_time", time.number);
    // "#time_unit" never matches inside "#auto_pause_time_unit", because that '#' comes before
    // "auto", so these two replacements can run in either order.
    noxa::replaceAll(result, "#time_unit", text(time.unitKey));
    noxa::replaceAll(result, "#auto_pause_countdown", std::to_string(countDown));
    noxa::replaceAll(result, "#auto_pause_time_unit", text(countdownUnitKeyFor(countDown)));
    return result;
}

}  // namespace viewer
