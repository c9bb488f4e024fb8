#pragma once

#include <cstdint>
#include <string>

#include "platform/Timer.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"

namespace viewer {

class ViewerController;

// Two ends of a session that run over time in the session window: the
// reconnect overlay after a lost connection, with its countdown to the next
// try, and the countdown the back end can order before the window closes,
// with the address opened at its end. Each keeps its own state; what it
// shows goes through the controller's window, and its end through the
// controller's close.
//
// Threads: main thread only; the controller's entry points queue onto it.
class SessionEndFlow {
public:
    explicit SessionEndFlow(ViewerController& controller);
    ~SessionEndFlow();
    SessionEndFlow(const SessionEndFlow&) = delete;
    SessionEndFlow& operator=(const SessionEndFlow&) = delete;

    // The reconnect overlay for `reason`: shown, and counting down when
    // the reason's presentation does.
    void showReconnectOverlay(int32_t reason);
    bool reconnectOverlayShown() const { return reconnectViewShown_; }
    // The overlay's main button: it reconnects or closes, as the reason's
    // presentation says.
    void reconnectOverlayButton();
    void stopReconnectCountdown() { reconnectTimer_.cancel(); }

    // The back end's close order: its sheet once, with `timeout` seconds
    // counting down; `url` (http or https) opens when it ends.
    void startCloseCountdown(int32_t timeout, const std::string& url);
    void tickCloseCountdown();
    void endCloseCountdown();
    int32_t closeCountdownRemaining() const { return countdown_.remaining(); }

private:
    void startReconnectCountdown();

    ViewerController& controller_;
    // The reconnect overlay: whether it was shown, its reason and countdown.
    bool reconnectViewShown_ = false;
    int32_t reconnectReason_ = 0;
    int32_t reconnectCounter_ = 0;
    platform::Timer reconnectTimer_;
    // The back end's close order: its sheet, count and address.
    SessionWindowRules::CloseCountdown countdown_;
    bool countdownAlertShown_ = false;
    platform::Timer closeCountdownTimer_;
    bool openURLOnClosing_ = false;
    std::string urlToOpen_;
};

}  // namespace viewer
