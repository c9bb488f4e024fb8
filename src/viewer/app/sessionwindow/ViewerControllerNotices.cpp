// The session window controller's start-up notices and the inactivity
// warning.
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

// MARK: - Start-up notices

std::string ViewerController::getViewerSettings(const std::string& key) const {
    // Returns an empty string when there is no settings service, so an empty result can mean
    // either no service or no value for the key.
    return services_.viewerSettings ? services_.viewerSettings->getValueForKey(key) : std::string();
}

void ViewerController::handleViewerSettingsSave(const std::string& key, const std::string& value) {
    // Without a settings service the value is dropped without notice.
    if (services_.viewerSettings) services_.viewerSettings->setKey(key, value, true);
}

// Builds the callbacks StartupNotices uses to read and save settings, change the window and show
// notices. Most of them capture this directly; only the notice's completion holds a weak pointer,
// because it runs later, when the user answers.
StartupNotices::Peers ViewerController::startupNoticePeers() {
    return {
        .isBackgroundSession =
            [this] {
                const auto session = sessionData();
                // Counts as a background session only when session data exists and its launch data
                // has IsQUIL set.
                return session && session->launch()->IsQUIL;
            },
        .setting = [this](const std::string& key) { return getViewerSettings(key); },
        .saveSetting = [this](const std::string& key, const std::string& value) { handleViewerSettingsSave(key, value); },
        .disableMonitorsAndChat =
            [this] {
                // Both the monitors and chat buttons are turned off together, and only when a view
                // exists.
                if (!view_) return;
                view_->setMonitorsButtonEnabled(false);
                view_->setChatButtonEnabled(false);
            },
        .showNotice =
            [this](const std::string& text, std::function<void(bool)> onOk) {
                if (!view_) return;
                view_->showWarningMessage(text, VuLanguage::get("notice_continue"),
                                          [weak = weak_from_this(), onOk = std::move(onOk)](bool dontShowAgain) {
                                              // The notice's OK reaches the caller only if the
                                              // controller still exists when the user answers; the
                                              // "don't show again" choice is passed through
                                              // unchanged.
                                              if (weak.lock()) onOk(dontShowAgain);
                                          });
            },
        .showShortcutsHelp =
            [this] {
                if (!view_) return;
                const auto session = sessionData();
                view_->showShortcutsMessage(session ? session->lookup()->ViewerOnlineHelpURL.value_or("") : "");
            },
        .later = [this](std::function<void()> task) {
            // Posts the task to the main queue through onMain; the controller reference onMain
            // supplies is ignored.
            onMain([task = std::move(task)](ViewerController&) { task(); });
        }};
}

// MARK: - Inactivity

void ViewerController::UpdateLastActivityTime() {
    // Forwards to the hub when one exists; otherwise the activity is not recorded.
    if (const auto hub = viewer_.get()) hub->UpdateLastActivityTime();
}

// Shows one inactivity warning on the controller's window, while both
// live, and hands the window's buttons back to that warning.
class ViewerController::InactivityWarningDisplay final : public SessionInactivityWarning::Display {
public:
    // Both links are weak, so the display keeps neither the controller nor the warning alive.
    InactivityWarningDisplay(std::weak_ptr<ViewerController> controller,
                             std::weak_ptr<SessionInactivityWarning> warning)
        : controller_(std::move(controller)), warning_(std::move(warning)) {}

    void showInactivityWarning(const std::string& text, const std::string& okTitle,
                               const std::string& cancelTitle) override {
        const auto controller = controller_.lock();
        // Does nothing once the controller is gone or has no view.
        if (!controller || !controller->view_) return;
        controller->view_->showInactivityWarning(
            text, okTitle, cancelTitle,
            [warning = warning_] {
                // The warning is locked only at click time; a warning released in the meantime
                // receives no click.
                if (const auto held = warning.lock()) held->OKClick();
            },
            [warning = warning_] {
                if (const auto held = warning.lock()) held->CancelClick();
            });
    }
    void setInactivityWarningText(const std::string& text) override {
        const auto controller = controller_.lock();
        if (controller && controller->view_) controller->view_->setInactivityWarningText(text);
    }
    void dismissInactivityWarning() override {
        const auto controller = controller_.lock();
        if (controller && controller->view_) controller->view_->dismissInactivityWarning();
    }

private:
    const std::weak_ptr<ViewerController> controller_;
    const std::weak_ptr<SessionInactivityWarning> warning_;
};

// Builds an inactivity warning from the session's inactivity timeout and auto-pause timeout, wires
// its disconnect and cancel outcomes, keeps it on the controller and shows it on the window; it
// returns early when there is no session data.
void ViewerController::ShowSessionInactivityWarning() {
    const auto session = sessionData();
    if (!session) return;
    const auto inactivity = session->inactivity();
    auto warning = SessionInactivityWarning::make(inactivity->sessionInactivityTimeout,
                                                  inactivity->sessionInactivityAutoPauseTimeout,
                                                  [](const std::string& key) { return VuLanguage::get(key); });
    // The hub is held weakly so the callbacks neither keep it alive nor act on it once it is gone.
    const std::weak_ptr<Viewer> hub = viewer_.get();
    // The timeout is handled on the hub first, then recorded as a session event if the controller
    // still exists. A reason equal to kCountdownExpired records the expired event; any other
    // reason records the technician-ended event.
    warning->OnDisconnect = [hub, weak = weak_from_this()](int32_t reason) {
        const auto held = hub.lock();
        if (!held) return;
        held->HandleSessionTimeout();
        if (const auto self = weak.lock()) {
            self->addSessionEvent(reason == SessionInactivityWarning::kCountdownExpired
                                      ? SessionEventCodes::MIVO_EVENT_SESSION_IDLE_TIMEOUT_EXPIRED
                                      : SessionEventCodes::MIVO_EVENT_SESSION_IDLE_TIMEOUT_ENDED_BY_TECH);
        }
    };
    // The cancel event is recorded only while both the hub and the controller exist; the log line
    // is written whenever the hub exists.
    warning->OnCancel = [hub, weak = weak_from_this()] {
        if (!hub.lock()) return;
        if (const auto self = weak.lock()) {
            self->addSessionEvent(SessionEventCodes::MIVO_EVENT_SESSION_IDLE_TIMEOUT_CANCELED_BY_TECH);
        }
        log::info("ViewerController::ShowSessionInactivityWarning - "
                  "MIVO_EVENT_SESSION_IDLE_TIMEOUT_CANCELED_BY_TECH added...");
    };
    // Held by the controller so its callbacks outlive this call; the display below keeps only a
    // weak link to it.
    sessionInactivityViewController_ = warning;
    // Without a window the warning is made but neither shown nor counted
    // down.
    if (view_) warning->ShowWindow(std::make_shared<InactivityWarningDisplay>(weak_from_this(), warning));
}

void ViewerController::showRequireAccessibilityForControlMode() {
    onView([](View& view) { view.showControlModePermissionWarning(); });
}

}  // namespace viewer
