#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Timer.h"

namespace viewer {

// The warning that the technician has left the session idle for longer
// than its inactivity timeout: a text with the timeout and a countdown,
// and two answers. "ok" ends the session now, "cancel" keeps it; when the
// countdown runs out the session ends by itself.
//
// This is the warning's toolkit-free side; the window that shows it is told
// through `Display` and hands back the two buttons.
//
// Threads: main thread only. While its countdown runs, the countdown's
// timer keeps the warning alive, so a warning replaced by a newer one
// still ends the session unless it is dismissed.
class SessionInactivityWarning final : public std::enable_shared_from_this<SessionInactivityWarning> {
public:
    using Texts = std::function<std::string(const std::string& key)>;

    // Why `OnDisconnect` is called.
    static constexpr int32_t kCountdownExpired = 1;
    static constexpr int32_t kConfirmed = 2;

    // What shows the warning.
    class Display {
    public:
        virtual ~Display() = default;
        // Shows the warning over the session window.
        virtual void showInactivityWarning(const std::string& text, const std::string& okTitle,
                                           const std::string& cancelTitle) = 0;
        virtual void setInactivityWarningText(const std::string& text) = 0;
        virtual void dismissInactivityWarning() = 0;
    };

    // `noActivityTime` is the timeout in seconds, `countDown` the seconds
    // the warning waits.
    static std::shared_ptr<SessionInactivityWarning> make(int32_t noActivityTime, int32_t countDown, Texts texts);

    // Called when the session is to end, with `kCountdownExpired` or
    // `kConfirmed`; and when the technician keeps it.
    std::function<void(int32_t reason)> OnDisconnect;
    std::function<void()> OnCancel;

    // Shows the warning on `display` and starts the 1 s countdown; nothing
    // without a display.
    void ShowWindow(std::shared_ptr<Display> display);
    // Stops the countdown and takes the warning off the screen.
    void DismissWindow();
    void OKClick();
    void CancelClick();
    // One second of the countdown: the text counts down to 0, and the tick
    // after that ends the session.
    void CheckTimeToClose();

    int32_t CountDown() const { return CountDown_; }
    int32_t NoActivityTime() const { return NoActivityTime_; }
    bool countdownRunning() const { return TimerToClose_.isValid(); }
    std::string informativeText() const;

    // The language keys and number of the timeout's part of the text.
    struct TimeTexts {
        std::string prefixKey;
        std::string number;
        std::string unitKey;
    };
    static TimeTexts timeTextsFor(int32_t noActivityTime);
    static std::string countdownUnitKeyFor(int32_t countDown);
    // The template "session_inactivity_warning" filled in. The prefix
    // placeholder goes first: the number's placeholder is a part of it.
    static std::string informativeTextFor(int32_t noActivityTime, int32_t countDown, const Texts& texts);

private:
    SessionInactivityWarning(int32_t noActivityTime, int32_t countDown, Texts texts);

    void UpdateInformativeText();

    const int32_t NoActivityTime_;
    int32_t CountDown_;
    const Texts texts_;
    std::shared_ptr<Display> display_;
    platform::Timer TimerToClose_;
};

}  // namespace viewer
