// The hub's side of a connection's end: the reason it ended for, the
// session's end events, and the alerts that end a session.
#include "viewer/app/hub/Viewer.h"

#include <optional>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

namespace log = noxa::log;

// MARK: - End of a connection

void Viewer::onGatewayConnectionEnded(VuViewerGWTCPCom&) { connectionEnded(); }

void Viewer::onGatewayConnectionEnded() { connectionEnded(); }

// Reads the reason that the Handle methods stored before the socket closed, so any reason set
// after this point does not reach the window. Without a window, the end time is still recorded and
// the inactivity timer still stops.
void Viewer::connectionEnded() {
    const ConnectionEndedDef reason = disconnectReason_.get();
    // The exchange clears connectedBefore_, so a second end notification for the same connection
    // is not counted again. A drop is counted only when the connection had been marked connected
    // and the stored reason is kConnectionLost.
    if (connectedBefore_.exchange(false) && reason.reason == ConnectionEndedDef::kConnectionLost) {
        log::info("Viewer::onGatewayConnectionEnded - Number of Connections Drop: {}", ++numberOfConnectionDrops_);
    }
    connectionEndTime_.set(platform::Clock::shared()->wallNow());
    StopSessionInactivityCheckTimer();
    const auto window = GetViewController();
    if (!window) return;
    // The window calculates its connection quality index before it is handed the end reason.
    window->handleCalcConnectionQualityIndex();
    window->HandleConnectionEnded(reason);
}

void Viewer::setDisconnectReason(ConnectionEndedDef reason) { disconnectReason_.set(reason); }

// The reason is always replaced, while close and sinfo_alert_shown keep their stored values when
// passed as nullopt. For example, (kRemoteShutdown, false, true) sets all three fields, but
// (kConnectionLost, false, nullopt) leaves sinfo_alert_shown as it was.
void Viewer::changeReason(int32_t reason, std::optional<bool> close, std::optional<bool> sinfoAlertShown) {
    // The fields are edited inside update rather than through a get followed by a set, so the
    // three fields change in one step on the shared holder.
    disconnectReason_.update([&](ConnectionEndedDef& current) {
        current.reason = reason;
        if (close) current.close = *close;
        if (sinfoAlertShown) current.sinfo_alert_shown = *sinfoAlertShown;
    });
}

void Viewer::closeSessionSocket() {
    // Does nothing when no connection is held.
    if (const auto connection = vuConnection_.get()) connection->CloseSocketConnection();
}

void Viewer::HandleCloseSession() {
    // The reason is stored before the socket closes, so connectionEnded reads kClose. This is the
    // only handler that sets close to true.
    changeReason(ConnectionEndedDef::kClose, true, std::nullopt);
    closeSessionSocket();
}

void Viewer::HandleDisconnectSession() {
    changeReason(ConnectionEndedDef::kDisconnected, false, std::nullopt);
    closeSessionSocket();
}

void Viewer::HandleSessionTimeout() {
    changeReason(ConnectionEndedDef::kInactivityTimeout, false, std::nullopt);
    closeSessionSocket();
}

// Records the reason only; the socket is not closed here.
void Viewer::HandleConnectionLost() { changeReason(ConnectionEndedDef::kConnectionLost, false, std::nullopt); }

void Viewer::HandleAppletClosedByClient() { changeReason(ConnectionEndedDef::kAppletClosed, false, std::nullopt); }

void Viewer::HandleEmergencyRestart() {
    // Leaves the reason as it is and only marks the alert as shown, which makes
    // HandleServerNotAvailable skip both its reason change and its alert.
    disconnectReason_.update([](ConnectionEndedDef& current) { current.sinfo_alert_shown = true; });
}

void Viewer::HandleRestartSafeMode() {
    disconnectReason_.update([](ConnectionEndedDef& current) { current.sinfo_alert_shown = true; });
    addSessionEvent(SessionEventCodes::REMOTE_RESTART_SAFE_MODE);
}

void Viewer::HandleSystemShutdown() {
    // Marking the alert as shown keeps a later server-not-available report from overwriting
    // kRemoteShutdown.
    changeReason(ConnectionEndedDef::kRemoteShutdown, false, true);
    addSessionEvent(SessionEventCodes::REMOTE_SHUTDOWN);
}

// HandleServerNotAvailable also tests for kRestartForAdmin by name, so this reason survives it on
// two counts.
void Viewer::HandleRequestAdminPrivileges() { changeReason(ConnectionEndedDef::kRestartForAdmin, false, true); }

void Viewer::addSessionEvent(uint32_t event, const std::string& text) {
    // The event is dropped when no event store exists. It is stamped with the wall clock at the
    // moment of the call.
    if (const auto events = sessionEvents_.get()) events->addEvent(event, text, 0, 0, platform::Clock::shared()->wallNow());
}

double Viewer::ReportsSource::handleCalcSessionQualityIndex() {
    const auto window = viewer_.GetViewController();
    // Reports 0 when no window exists.
    return window ? window->handleCalcSessionQualityIndex() : 0;
}

double Viewer::ReportsSource::handleCalcWeightedSessionQualityIndex() {
    const auto window = viewer_.GetViewController();
    return window ? window->handleCalcWeightedSessionQualityIndex() : 0;
}

std::optional<std::string> Viewer::ReportsSource::sessionEventSummary() {
    const auto events = viewer_.sessionEvents_.get();
    return events ? events->sessionEventSummary() : std::nullopt;
}

void Viewer::ReportsSource::showSessionSurveyAndExit() {
    if (const auto window = viewer_.GetViewController()) window->showSessionSurveyAndExit();
}

void Viewer::ReportsSource::terminateApplication() {
    // Does nothing when the terminate service was never set.
    if (viewer_.services_.terminateApplication) viewer_.services_.terminateApplication();
}

void Viewer::HandleTooManySessionsStatus() {
    log::info("Viewer::HandleTooManySessionsStatus - Called... Too many sessions...");
    // Sets only the flag; the stored disconnect reason is left as it was.
    tooManySessions_ = true;
    alertThenDisconnect("computer_not_available", "please_try_again");
}

void Viewer::HandleSessionDeclinedByUser() {
    // The declined and unable-to-alert cases store the same kDeclined reason; only the alert text
    // differs.
    changeReason(ConnectionEndedDef::kDeclined, false, std::nullopt);
    alertThenDisconnect("information", "the_remote_user_has_not_authorized_the_session");
}

void Viewer::HandleUnableToAlertUser() {
    changeReason(ConnectionEndedDef::kDeclined, false, std::nullopt);
    alertThenDisconnect("information", "unable_to_alert_remote_user");
}

void Viewer::alertThenDisconnect(const std::string& title, const std::string& text) {
    const auto window = GetViewController();
    // With no window there is neither an alert nor a disconnect.
    if (!window) return;
    window->DisplayModalWindowWithOneButton(
        VuLanguage::get(title), VuLanguage::get(text), VuLanguage::get("ok"),
        [weak = weak_from_this()] {
            platform::MainQueue::shared().async([weak] {
                if (const auto self = weak.lock()) self->Disconnect();
            });
        });
}

void Viewer::HandleServerNotAvailable() {
    bool alert = false;
    disconnectReason_.update([&alert](ConnectionEndedDef& current) {
        // A restart for admin, or any earlier alert, wins: the reason stays and no alert is shown,
        // so this alert appears at most once until sinfo_alert_shown is cleared.
        if (current.reason == ConnectionEndedDef::kRestartForAdmin || current.sinfo_alert_shown) return;
        current.reason = ConnectionEndedDef::kComputerNotAvailable;
        current.close = false;
        current.sinfo_alert_shown = true;
        alert = true;
    });
    const auto window = GetViewController();
    // The reason has already changed even when there is no window to show the alert.
    if (!alert || !window) return;
    window->DisplayModalWindowWithOneButton(
        VuLanguage::get("event_warning"), VuLanguage::get("error_connecting_remote_computer_info"),
        VuLanguage::get("ok"), [weakWindow = viewerController_] {
            if (const auto shown = weakWindow.lock()) {
                shown->setIsSinfoNotAvailable(true);
                shown->setSinfoAlertShowed(true);
            }
        });
}

void Viewer::Disconnect() {
    // Goes through socketConnection_, not the vuConnection_ that closeSessionSocket uses. Does
    // nothing when no client is held.
    if (const auto client = socketConnection_.get()) client->disconnect();
}

}  // namespace viewer
