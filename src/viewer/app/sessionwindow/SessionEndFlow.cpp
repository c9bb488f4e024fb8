/*
 * Drives two timed ends of a session window for ViewerController, working through its view, alerts
 * and close path. The reconnect side looks up a presentation for a reason in SessionWindowRules
 * and shows the overlay. When that presentation counts down, a counter drops on every
 * kCountdownTick, and when it reaches zero the controller is asked to reconnect. The close side
 * records the timeout and an optional URL, shows its alert once, and has a timer call the
 * controller's UpdateCountDown on every tick; endCloseCountdown opens the URL and closes the
 * window. Timer lambdas hold the controller weakly and do nothing once it is gone.
 */
#include "viewer/app/sessionwindow/SessionEndFlow.h"

#include "noxautils/log/Log.h"
#include "noxautils/strings/Util.h"
#include "platform/MainQueue.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/sessionwindow/ViewerControllerParts.h"

namespace viewer {

namespace log = noxa::log;
namespace rules = SessionWindowRules;
namespace parts = controllerparts;

SessionEndFlow::SessionEndFlow(ViewerController& controller) : controller_(controller) {}

// Both timers are cancelled here so that no tick fires for a flow that no longer exists.
SessionEndFlow::~SessionEndFlow() {
    closeCountdownTimer_.cancel();
    reconnectTimer_.cancel();
}

void SessionEndFlow::showReconnectOverlay(int32_t reason) {
    // This is set before the presentation lookup, so reconnectOverlayShown reports true even for a
    // reason that has no presentation and shows nothing.
    reconnectViewShown_ = true;
    const auto presentation = rules::reconnectPresentationFor(reason);
    // A reason without a presentation leaves the stored reason, the view and both timers as they
    // were.
    if (!presentation) return;
    // The reason is kept so that reconnectOverlayButton later looks up the same presentation.
    reconnectReason_ = reason;
    ViewerController::ReconnectOverlay overlay{reason, VuLanguage::get(presentation->textKey),
                                               presentation->imageName, presentation->spinnerVisible,
                                               VuLanguage::get(presentation->buttonKey)};
    // Without a view, only the display is skipped; the countdown below still starts or stops.
    if (controller_.view_) controller_.view_->showReconnectOverlay(overlay);
    if (presentation->countsDown) {
        startReconnectCountdown();
    } else {
        // A presentation that does not count down stops any countdown left running from an earlier
        // reason.
        stopReconnectCountdown();
    }
}

void SessionEndFlow::startReconnectCountdown() {
    // Calling this again starts the count over from kReconnectCountdown instead of running a
    // second timer.
    stopReconnectCountdown();
    reconnectCounter_ = ViewerController::kReconnectCountdown;
    const auto label = [this] {
        if (controller_.view_) {
            controller_.view_->setReconnectCountdownText(
                parts::replaced(VuLanguage::get("connection_lost_temp"), "#seconds#", std::to_string(reconnectCounter_)));
        }
    };
    // The full count shows at once, before the first tick.
    label();
    reconnectTimer_ = platform::MainQueue::shared().every(
        ViewerController::kCountdownTick, [weak = controller_.weak_from_this(), label] {
            const auto self = weak.lock();
            if (!self) return;
            SessionEndFlow& flow = self->endFlow_;
            // The counter drops before the test. With a count of 3, the ticks show 2 and then 1,
            // and the third tick reaches 0 and reconnects, so 0 is never shown.
            if (--flow.reconnectCounter_ != 0) {
                label();
                return;
            }
            // The timer stops before the reconnect so that it cannot fire again during it.
            flow.stopReconnectCountdown();
            self->reconnectViewControllerDidSelectReconnect();
        });
}

void SessionEndFlow::reconnectOverlayButton() {
    // The button looks up the stored reason again; if that reason has no presentation, the button
    // closes the session.
    const auto presentation = rules::reconnectPresentationFor(reconnectReason_);
    if (presentation && presentation->buttonReconnects) {
        controller_.ReconnectSessionClick();
    } else {
        controller_.CloseSessionClick();
    }
}

void SessionEndFlow::startCloseCountdown(int32_t timeout, const std::string& url) {
    // The timeout and the URL are taken on every call, even a repeated one that shows no new
    // alert. An empty URL keeps the earlier choice, and an invalid one turns opening off.
    countdown_.setTimeout(timeout);
    if (!url.empty()) {
        if (noxa::Util::URL_is_valid(url)) {
            urlToOpen_ = url;
            log::info("ViewerController::CloseViewer - ReceivedURL: {}", url);
            openURLOnClosing_ = true;
        } else {
            log::info("ViewerController::CloseViewer - Invalid URL: {}", url);
            openURLOnClosing_ = false;
        }
    }
    // Without a view, nothing is shown and no timer starts, and countdownAlertShown_ stays false,
    // so a later call can still start them.
    if (countdownAlertShown_ || !controller_.view_) return;
    countdownAlertShown_ = true;
    controller_.presentAlert(
        ViewerController::Alert{
            VuLanguage::get("disconnected"),
            parts::replaced(VuLanguage::get("remote_disconnect_in"), "#seconds", std::to_string(timeout)),
            {VuLanguage::get("ok")},
            {}},
        [weak = controller_.weak_from_this()](int64_t) {
            if (const auto held = weak.lock()) held->EndOfTimeout();
        });
    controller_.addSessionEvent(ViewerController::kCloseCountdownStartedEvent);
    closeCountdownTimer_ =
        platform::MainQueue::shared().every(ViewerController::kCountdownTick, [weak = controller_.weak_from_this()] {
            if (const auto held = weak.lock()) held->UpdateCountDown();
        });
}

void SessionEndFlow::tickCloseCountdown() {
    // tick gives a count while time remains and nothing once the time has run out.
    if (const auto seconds = countdown_.tick()) {
        if (controller_.view_) {
            controller_.view_->setAlertInformativeText(
                parts::replaced(VuLanguage::get("remote_disconnect_in"), "#seconds", std::to_string(*seconds)));
        }
        return;
    }
    if (controller_.view_) controller_.view_->setAlertInformativeText(VuLanguage::get("remote_disconnect_now"));
    // Ended by the count, not by the button: the sheet goes without its
    // handler, so the close runs once.
    controller_.dismissAlert();
    endCloseCountdown();
}

void SessionEndFlow::endCloseCountdown() {
    // Without a started close timer there is nothing to end, and the guard returns before any URL
    // opens or the window closes.
    if (!closeCountdownTimer_.isValid()) return;
    log::info("ViewerController::EndOfTimeout - Timeout ended...closing viewer...");
    closeCountdownTimer_.cancel();
    if (openURLOnClosing_) controller_.openOutsideURL(urlToOpen_);
    controller_.addSessionEvent(ViewerController::kCloseCountdownEndedEvent);
    controller_.shouldClose_ = true;
    controller_.HandleCloseViewer();
}

}  // namespace viewer
