// The session window controller's end of a connection and of the session:
// flushing, the reconnect overlay, the close questions and countdowns.

#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/sessionwindow/ViewerControllerParts.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/dialogs/NoxaTransferSessionWindowController.h"
#include "viewer/app/config/ProcessCommSQLiteHelper.h"
#include "viewer/app/sessionwindow/SessionSurvey.h"
#include "viewer/app/dialogs/RequestDetailsSave.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/backend/SessionEventsDispatcher.h"
#include "viewer/input/KeyboardSheetsModel.h"
#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/sessionmenu/CustomError.h"
#include "viewer/sessionmenu/MainMenuActions.h"
#include "viewer/sessionmenu/NoxaTitleHelper.h"
namespace viewer {

namespace log = noxa::log;
namespace rules = SessionWindowRules;
namespace parts = controllerparts;

namespace {

// The chat packet of the hidden control messages.
constexpr uint32_t kChatHiddenMessagePacket = 102;

// What the session events ask of the window: each call reaches the
// controller while it lives.
class SessionEventsOwner final : public SessionEventsDispatcher::Owner {
public:
    // Holds the controller weakly so the events dispatcher does not keep it alive; once it is gone
    // each request does nothing.
    explicit SessionEventsOwner(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    void setPreferredComServerPort(uint32_t port) override {
        const auto controller = controller_.lock();
        const auto hub = controller ? controller->viewer() : nullptr;
        // The port is stored on the hub, where the later lookups of the preferred port read it.
        if (hub) hub->setPreferredComServerPort(port);
    }
    void HandleViewerCloseWithTimeout(int32_t timeout, const std::string& url) override {
        // Starts the close countdown with the server's timeout and URL.
        if (const auto controller = controller_.lock()) controller->CloseViewer(timeout, url);
    }
    void HandleTerminateProcess() override {
        // Goes through terminateProcess, so close reports and the start/stop event are still sent
        // once.
        if (const auto controller = controller_.lock()) controller->terminateProcess();
    }

private:
    std::weak_ptr<ViewerController> controller_;
};

}  // namespace

// MARK: - End of the connection

void ViewerController::HandleConnectionEnded(ConnectionEndedDef ended) {
    // Recorded first, before the work moves to the main queue.
    shouldClose_ = ended.close;
    log::info("ViewerController::HandleConnectionEnded - Reason: {}", ended.reason);
    HideMasterPasswordView();
    HideRemoteAccountView();
    // The rest runs on the main queue with the controller, in this order: stop the bandwidth
    // timer, mark and title the window as ended, close the monitors window, hide the main view.
    onMain([reason = ended.reason](ViewerController& self) {
        if (const auto model = self.connectionInfoModel_.get()) model->unscheduleBandwidthTimer();
        self.setSessionStatus(kStatusEnded);
        self.updateWindowTitleWithStatus(static_cast<int32_t>(kStatusEnded));
        if (self.view_) self.view_->dismissMonitorsWindow();
        self.HideMainView();
        if (const auto connection = self.getVuConn()) {
            // The connection is flushed before any end event is added, and the window's features
            // are told once the flush is done.
            connection->FlushConnectionData();
            self.windowFeatures_.connectionFlushed();
            // Only the reasons the rule selects add a session-end event.
            if (rules::endOfConnectionFor(reason).addsSessionEndEvent) {
                self.addSessionEvent(kSessionEndEvent);
                log::info("ViewerController::HandleConnectionEnded - Added Session End Event...");
            }
            const auto events = connection->sessionEvents();
            // Pending events are posted with a flag telling whether this is a close. For a close
            // the process then ends when the post is answered, and this method neither terminates
            // nor shows the reconnect view.
            if (events && events->HasPendingEventsToSend()) {
                // The final post's answer ends the process through the hub.
                connection->DispatchEvents(reason == ConnectionEndedDef::kClose);
            } else if (reason == ConnectionEndedDef::kClose) {
                // A close with nothing left to post ends the process at once.
                self.terminateProcess();
                return;
            }
        } else if (reason == ConnectionEndedDef::kClose) {
            // Without a connection there is nothing to flush, but a close
            // still ends the process.
            self.terminateProcess();
            return;
        }
        // Every other reason, with or without pending events, leads to the reconnect overlay.
        if (reason != ConnectionEndedDef::kClose) self.ShowReconnectView(reason);
    });
}

std::shared_ptr<SessionEventSink> ViewerController::makeSessionEventsDispatcher(const std::string& userName,
                                                                                const std::string& requestID,
                                                                                const std::string& loginKey) {
    // Without a communication manager the com server stays at the settings' default; without a hub
    // the default port is used.
    SessionEventsDispatcher::Settings settings;
    const auto manager = communicationManager();
    if (manager) settings.comServer = manager->comserverURL();
    const auto hub = viewer_.get();
    settings.port = hub ? hub->PreferredComServerPort() : Viewer::kDefaultComServerPort;
    settings.userName = userName;
    settings.requestID = requestID;
    settings.loginKey = loginKey;
    // Passes an owner that holds only a weak reference, so the dispatcher does not keep this
    // controller alive.
    return SessionEventsDispatcher::initWithViewer(std::make_shared<SessionEventsOwner>(weak_from_this()),
                                                   std::move(settings));
}

// A bare event: empty text, zero values, stamped with the current wall time.
void ViewerController::addSessionEvent(uint32_t event) { AddEvent(event, "", 0, 0.0); }

void ViewerController::AddEvent(uint32_t event, const std::string& text, int64_t value, double real) {
    // Uses the shared clock's wall time as the event date.
    AddEvent(event, text, value, real, platform::Clock::shared()->wallNow());
}

void ViewerController::AddEvent(uint32_t event, const std::string& text, int64_t value, double real,
                                std::chrono::system_clock::time_point date) {
    const auto connection = getVuConn();
    const auto events = connection ? connection->sessionEvents() : nullptr;
    // Events are dropped without notice when there is no connection or no event sink.
    if (events) events->addEvent(event, text, value, real, date);
}

void ViewerController::HideMainView() {
    onView([](View& view) { view.hideMainView(); });
}

void ViewerController::ShowReconnectView(int32_t reason) {
    log::info("ViewerController::ShowReconnectView - Showing reconnect view");
    // The overlay is shown on the main queue, with the reason passed along.
    onMain([reason](ViewerController& self) { self.endFlow_.showReconnectOverlay(reason); });
}

void ViewerController::TryNewConnection() {
    log::info("ViewerController::TryNewConnection - Trying new connection");
    // The loading view appears even when there is no hub to retry.
    if (const auto viewer = viewer_.get()) viewer->RetryConnection();
    onView([](View& view) { view.showLoading(); });
}

void ViewerController::ReconnectSessionClick() {
    log::info("ViewerController::ReconnectSessionClick - Reconnecting");
    TryNewConnection();
}

void ViewerController::CloseSessionClick() {
    log::info("ViewerController::CloseSessionClick - Called...");
    // Acts only while the reconnect overlay is up, so stray calls from elsewhere are ignored.
    if (!endFlow_.reconnectOverlayShown()) return;
    // The countdown is stopped first, so no reconnection starts while the session closes.
    endFlow_.stopReconnectCountdown();
    shouldClose_ = true;
    HandleCloseViewer();
}

void ViewerController::reconnectViewControllerDidSelectClose() { endFlow_.reconnectOverlayButton(); }

void ViewerController::reconnectViewControllerDidSelectCancel() { CloseSessionClick(); }

void ViewerController::reconnectViewControllerDidSelectReconnect() { TryNewConnection(); }

// MARK: - Closing

bool ViewerController::windowShouldClose() {
    // Always refuses the window's own close; the window closes only through the alert's yes path.
    showCloseSessionAlert();
    return false;
}

// Yes closes at once only when no file transfers are pending; otherwise a second question about
// cancelling them comes first.
void ViewerController::showCloseSessionAlert() {
    if (!view_) return;
    presentAlert(Alert{VuLanguage::get("close_viewer"), VuLanguage::get("end_the_current_session"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t code) {
                     const auto self = weak.lock();
                     if (!self || code != kFirstButton) return;
                     // Exceptions from the close path are logged and leave the window open.
                     try {
                         if (self->view_ && self->view_->fileTransfersPending()) {
                             self->askToCancelPendingTransfers();
                             return;
                         }
                         self->shouldClose_ = true;
                         self->HandleCloseViewer();
                     } catch (const std::exception& exception) {
                         log::error("ViewerController::showCloseSessionAlert - Exception: {}", exception.what());
                     }
                 });
}

void ViewerController::endSessionWithoutAsking() {
    log::info("ViewerController::endSessionWithoutAsking - Ending the session without asking...");
    // showSessionSurveyAndExit reads this flag and skips the survey.
    endingWithoutQuestions_ = true;
    // The session already ended and its report went; only the survey
    // window kept the process.
    if (surveyWindowOpen_) {
        // With the survey window open the session has already ended, so the process ends directly.
        terminate();
        return;
    }
    // A reconnection must not start while the session ends.
    endFlow_.stopReconnectCountdown();
    // Pending transfers are cancelled without asking, unlike in the close alert.
    if (view_ && view_->fileTransfersPending()) view_->cancelAllFileTransfers();
    shouldClose_ = true;
    HandleCloseViewer();
}

void ViewerController::askToCancelPendingTransfers() {
    presentAlert(Alert{VuLanguage::get("event_warning"), VuLanguage::get("cancel_ftp_pending_warning"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, kDialogPicture},
                 [weak = weak_from_this()](int64_t code) {
                     const auto self = weak.lock();
                     // "No" keeps the session and its transfers running.
                     if (!self || code != kFirstButton) return;
                     // The transfers are cancelled before the close starts.
                     if (self->view_) self->view_->cancelAllFileTransfers();
                     self->shouldClose_ = true;
                     self->HandleCloseViewer();
                 });
}

void ViewerController::disconnectSession() {
    log::info("ViewerController::disconnectSession - Called...");
    if (!view_) return;
    presentAlert(Alert{VuLanguage::get("are_you_sure"), VuLanguage::get("disconnect_confirm"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, kDialogPicture},
                 [weak = weak_from_this()](int64_t code) {
                     const auto self = weak.lock();
                     if (!self || code != kFirstButton) return;
                     // Cleared so the coming connection end is not treated as a close.
                     self->shouldClose_ = false;
                     if (const auto viewer = self->viewer_.get()) viewer->HandleDisconnectSession();
                 });
}

void ViewerController::HandleNewChatPacket(uint32_t type, noxa::ByteView data) {
    const auto chat = chatViewController_.get();
    if (!chat) return;
    const auto session = sessionData();
    // The UAC state is read before the chat handles the packet, to detect a change it causes.
    const bool uacBefore = session && session->agent()->UACEnabled;
    chat->HandleNewChatPacket(type, data);
    // Only a hidden control packet that flips UAC triggers the check: false before and true after
    // on packet 102 does, while any other packet type does not.
    if (type != kChatHiddenMessagePacket || !session || session->agent()->UACEnabled == uacBefore) return;
    // The check runs later on the main queue because it may present an alert.
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->checkForExtendedPrevilegesAndRequest();
    });
}

void ViewerController::HandleCloseViewer() {
    // The duration timer is cancelled, held keys are released and the window is hidden before the
    // session ends.
    SessionDurationCountTimer_.cancel();
    if (view_) view_->sendDownKeys();
    if (view_) view_->hideWindow();
    if (!getVuConn()) {
        // With no connection there is no end to wait for, so the process ends here.
        terminateProcess();
        return;
    }
    // The chat peer is told the session ended before the hub closes it.
    if (const auto chat = chatViewController_.get()) chat->SendCloseSessionMsg(ChatPanel::kSessionEnded);
    // The end comes back through `HandleConnectionEnded` with reason 0.
    if (const auto viewer = viewer_.get()) viewer->HandleCloseSession();
}

void ViewerController::handleViewerClose(int32_t kind) {
    if (view_) view_->sendDownKeys();
    if (view_) view_->hideWindow();
    // The close message is sent only when there are both a connection and a chat.
    if (const auto chat = chatViewController_.get(); getVuConn() && chat) chat->SendCloseSessionMsg(kind);
    terminateProcess();
}

// The order is: chat message, released keys, the start/stop event where the product gets it, the
// close reports (once), then the hub's close or disconnect, and finally the window closes.
void ViewerController::CloseViewer(int32_t kind) {
    if (const auto chat = chatViewController_.get()) chat->SendCloseSessionMsg(kind);
    if (view_) view_->sendDownKeys();
    // The start/stop event goes out before the close reports are marked sent, so a later
    // terminateProcess does not send it again.
    if (CommunicationManager::reportsToLaunchingProduct(flavour())) {
        if (const auto viewer = viewer_.get()) viewer->sendStartStopEvent(false);
    }
    sendCloseReports();
    if (getVuConn()) {
        log::info("ViewerController::CloseViewer - VuConnection is not null...disposing objects...: {}",
                  shouldClose_ ? 1 : 0);
        // With a connection, the hub closes the session and the end comes back through
        // HandleConnectionEnded.
        if (const auto viewer = viewer_.get()) viewer->HandleCloseSession();
    } else {
        if (const auto viewer = viewer_.get()) viewer->Disconnect();
        log::info("ViewerController::CloseViewer - VuConnection is null...disposing objects...");
        // Marks that this close was started without a connection.
        shouldCloseFromClose_ = true;
    }
    connectionClosed();
}

void ViewerController::connectionClosed() {
    if (view_) view_->closeWindow();
}

void ViewerController::CloseViewer(int32_t timeout, const std::string& url) {
    // Only logs; the value itself is corrected by normalisedTimeout, so timeouts below 1 go on as
    // the rule's default.
    if (timeout < 1) {
        log::info("ViewerController::CloseViewer - [CloseViewer] - Invalid timeout value, using default...");
    } else {
        log::info("ViewerController::CloseViewer - [CloseViewer] - Timeout Value: {}", timeout);
    }
    onMain([timeout = rules::CloseCountdown::normalisedTimeout(timeout), url](ViewerController& self) {
        // The countdown starts on the main queue and keeps the URL for when it ends.
        self.endFlow_.startCloseCountdown(timeout, url);
    });
}

void ViewerController::UpdateCountDown() { endFlow_.tickCloseCountdown(); }

void ViewerController::EndOfTimeout() { endFlow_.endCloseCountdown(); }

// Sends the start/stop event only while close reports are unsent, so it goes out at most once
// together with CloseViewer.
void ViewerController::terminateProcess() {
    log::info("ViewerController::terminateProcess - Called...");
    // The close report's answer (or its absence) leads to the survey and
    // the end of the process.
    if (CommunicationManager::reportsToLaunchingProduct(flavour())) {
        if (const auto viewer = viewer_.get(); viewer && !closeReportsSent_) viewer->sendStartStopEvent(false);
    }
    // Without a hub no report can be sent, so the process ends at once.
    if (!viewer_.get()) {
        terminate();
        return;
    }
    sendCloseReports();
}

void ViewerController::sendCloseReports() {
    // The first caller swaps the flag to true and sends; every later caller sees true and returns.
    if (closeReportsSent_.exchange(true)) return;
    if (const auto viewer = viewer_.get()) viewer->CallCloseViewer();
}

void ViewerController::HandleAppletClosedByClient() {
    if (const auto viewer = viewer_.get()) viewer->HandleAppletClosedByClient();
}

void ViewerController::showSessionSurveyAndExit() {
    // Runs on the main queue, so the survey flags are read and written in one place.
    onMain([](ViewerController& self) {
        std::optional<SessionSurveyData> survey;
        if (const auto session = self.sessionData()) {
            // The survey data is taken and cleared in the session, so a second call finds none.
            survey = session->lookup()->sessionSurveyData;
            session->updateLookup([](LookupValues& lookup) { lookup.sessionSurveyData.reset(); });
        }
        const auto plan = SessionSurvey::planFor(survey, self.surveyWindowOpen_);
        // Nobody may be there to answer a survey.
        if (self.endingWithoutQuestions_) {
            self.terminateAfterSurvey();
            return;
        }
        switch (plan.step) {
            case SessionSurvey::Step::End:
                self.terminateAfterSurvey();
                return;
            case SessionSurvey::Step::LeaveToWindow:
                // The open survey window ends the process itself through its events.
                return;
            case SessionSurvey::Step::OpenWindow: {
                // Each survey window event that ends the survey calls the same weakly held end.
                const auto end = [weak = self.weak_from_this()] {
                    if (const auto held = weak.lock()) held->terminateAfterSurvey();
                };
                View::SurveyWindowEvents events{
                    .didNavigate =
                        [end](const std::string& url) {
                            // Navigation ends the survey only on a submission URL; other pages
                            // keep the window open.
                            if (SessionSurvey::isSubmission(url)) end();
                        },
                    .didFailToNavigate = end,
                    .willClose = end};
                // A missing view or a window that fails to open leaves the flag false and the
                // process ends.
                self.surveyWindowOpen_ =
                    self.view_ && self.view_->openSurveyWindow(plan.url, plan.width, plan.height, std::move(events));
                if (!self.surveyWindowOpen_) {
                    log::warning("ViewerController::showSessionSurveyAndExit - No survey window, closing");
                    self.terminateAfterSurvey();
                }
                return;
            }
            case SessionSurvey::Step::Ask: {
                // An empty question from the plan falls back to the default text.
                const std::string question =
                    plan.question.empty() ? VuLanguage::get("Rask_TEXT_VIEWER_ANSWER_SESSION_SURVEY_DEFAULT_QUESTION")
                                          : plan.question;
                self.presentAlert(Alert{question,
                                        VuLanguage::get("Rask_TEXT_VIEWER_QUESTION"),
                                        {VuLanguage::get("yes"), VuLanguage::get("no")},
                                        {}},
                                  [weak = self.weak_from_this(), url = plan.url](int64_t code) {
                                      const auto held = weak.lock();
                                      if (!held) return;
                                      if (code == kFirstButton) {
                                          held->openOutsideURL(url);
                                      } else {
                                          log::info("ViewerController::showSessionSurveyAndExit - "
                                                    "Session survery cancelled...");
                                      }
                                      // Either answer ends the process; yes first opens the survey
                                      // URL outside the viewer.
                                      held->terminateAfterSurvey();
                                  });
                return;
            }
        }
    });
}

void ViewerController::terminateAfterSurvey() {
    // The end waits kTerminateDelay on the main queue, and is skipped if the controller is gone by
    // then.
    platform::MainQueue::shared().after(kTerminateDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->terminate();
    });
}

void ViewerController::terminate() {
    // The flag is set even when no terminate service is given and nothing else happens.
    shouldClose_ = true;
    if (services_.terminateApplication) services_.terminateApplication();
}

}  // namespace viewer
