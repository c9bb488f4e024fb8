// The session window controller's remote system commands, monitors, request
// details, session transfer and problem report.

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

// MARK: - Remote system commands

// Turns the window's switches once the command controller reports an
// action performed.
class ViewerController::CommandActions final : public YelmMainMenuItemActionDispatcherDelegate {
public:
    // Keeps a plain reference to the controller; each action report flips fields on that
    // controller directly.
    explicit CommandActions(ViewerController& controller) : controller_(controller) {}

    // Both the dispatcher and the trailing bool are ignored: a report of the printing or
    // blank-screen type flips the stored flag, and every other action type leaves the controller
    // untouched. Because the flag flips here, a toggle request changes nothing locally until the
    // dispatcher reports the action back.
    void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type,
                                                      bool) override {
        if (type == YelmSessionCommandController::kRemotePrintingAction) {
            controller_.remotePrintingEnabled_ = !controller_.remotePrintingEnabled_;
        } else if (type == YelmSessionCommandController::kBlankScreenAction) {
            // Unlike remote printing, blank screen also has a menu-bar item, so its shown state
            // follows the new flag.
            controller_.blankScreenEnabled_ = !controller_.blankScreenEnabled_;
            // Without a view the flag still flips, so the next toggle asks for the opposite state
            // all the same.
            if (controller_.view_) {
                controller_.view_->setMenuBarItemState("blank_screen_shortcut", controller_.blankScreenEnabled_);
            }
        }
    }

private:
    ViewerController& controller_;
};

// Created lazily on first use. The connection is read once at creation and is not set again by
// later calls, which return the same controller.
YelmSessionCommandController& ViewerController::commandController() {
    if (!commandController_) {
        auto& dispatcher = mainMenuHost()->actionDispatcher();
        commandController_ = std::make_unique<YelmSessionCommandController>(&dispatcher);
        commandController_->setConnection(getVuConn());
        // The delegate is registered only after the command controller exists, so reports from its
        // actions reach CommandActions from the first command on.
        commandActions_ = std::make_shared<CommandActions>(*this);
        dispatcher.addDelegate(commandActions_);
    }
    return *commandController_;
}

void ViewerController::handleCtrlAltDelShortcut() { commandController().executeCommand(SystemCommandRecord::kCtrlAltDel); }

// Tells the hub which kind of end to expect for a command code before the command is sent; codes
// mapped to None, or a missing hub, do nothing.
void ViewerController::expectEnd(uint32_t code) {
    const auto hub = viewer_.get();
    if (!hub) return;
    switch (SystemCommandRules::expectedEndFor(code)) {
        case SystemCommandRules::ExpectedEnd::EmergencyRestart: hub->HandleEmergencyRestart(); break;
        case SystemCommandRules::ExpectedEnd::Shutdown: hub->HandleSystemShutdown(); break;
        case SystemCommandRules::ExpectedEnd::SafeMode: hub->HandleRestartSafeMode(); break;
        case SystemCommandRules::ExpectedEnd::None: break;
    }
}

void ViewerController::showRestartShutdownAlert(int64_t index) {
    log::info("ViewerController::showRestartShutdownAlert - Called...");
    // The panel index selects an entry that carries both the command code and the key of its
    // warning text.
    const auto entry = SystemCommandRules::restartAlertFor(index);
    // An entry with no message key yields an empty message instead of a lookup, and
    // restartAlertText still adds the disk warning when needed.
    const std::string message = entry.messageKey.empty() ? std::string() : VuLanguage::get(entry.messageKey);
    const auto session = sessionData();
    // The encrypted-disk warning is passed in only when a session exists and its agent reports an
    // encrypted disk.
    const bool encrypted = session && session->agent()->serverHasEncryptedDisk;
    const std::string text =
        SystemCommandRules::restartAlertText(message, encrypted, VuLanguage::get("encryted_disk_warning"));
    presentAlert(Alert{VuLanguage::get("event_warning"), text, {VuLanguage::get("yes"), VuLanguage::get("no")},
                       kDialogPicture},
                 [weak = weak_from_this(), code = entry.code](int64_t answer) {
                     const auto self = weak.lock();
                     // Only the first button (yes) acts. The expected end is registered with the
                     // hub before the command goes out, so the hub treats the coming shutdown or
                     // restart as intended.
                     if (!self || answer != kFirstButton) return;
                     self->expectEnd(code);
                     self->commandController().executeCommand(code);
                 });
}

void ViewerController::showRestartShutdownPanel() {
    if (!view_) return;
    // The panel returns an optional tag; an empty tag (the panel dismissed without a choice) leads
    // to no alert.
    view_->showRestartShutdownPanel([weak = weak_from_this()](std::optional<int64_t> tag) {
        const auto self = weak.lock();
        if (self && tag) self->btnRestartShutdownPanelOkClick(*tag);
    });
}

// The OK button only opens the confirmation alert; the command itself runs only after a yes there.
void ViewerController::btnRestartShutdownPanelOkClick(int64_t tag) { showRestartShutdownAlert(tag); }

void ViewerController::toggleBlankScreen() {
    // Passes the requested new state, the opposite of the current flag. The flag itself changes
    // only when CommandActions receives the dispatcher's report.
    commandController().performActionWithType(YelmSessionCommandController::kBlankScreenAction, !blankScreenEnabled_);
}

void ViewerController::toggleRemotePrinting() {
    commandController().performActionWithType(YelmSessionCommandController::kRemotePrintingAction,
                                              !remotePrintingEnabled_);
}

// When the agent's rights demand elevation, the alert is shown and the block flag stays as it was.
// Otherwise the flag flips, and it is sent to the remote side only if a connection exists.
void ViewerController::toggleKeyboardBlock() {
    const auto session = sessionData();
    // Without a session or agent there is no rights check, and the block toggles directly.
    const auto agent = session ? session->agent() : nullptr;
    if (agent && SystemCommandRules::keyboardBlockNeedsRights(agent->UserHasAdmin, agent->UACEnabled)) {
        showRequestAdminPrivelegesAlert();
    } else {
        remoteInputBlocked_ = !remoteInputBlocked_;
        if (const auto connection = getVuConn()) connection->BlockRemoteInput(remoteInputBlocked_);
    }
    // Runs on both paths, so after the rights alert the menu item is set back to the unchanged
    // flag.
    if (view_) view_->setMenuBarItemState("block_input_shortcut", remoteInputBlocked_);
}

void ViewerController::showRequestAdminPrivelegesAlert() {
    presentAlert(Alert{VuLanguage::get("wait"), VuLanguage::get("request_administration_privileges_"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t answer) {
                     const auto self = weak.lock();
                     if (!self || answer != kFirstButton) return;
                     // Yes sends the request-admin command through the command controller; no does
                     // nothing.
                     self->commandController().executeCommand(SystemCommandRecord::kRequestAdminRemoteUser);
                 });
}

// Returns true when the caller may go on at once, including when there is no session. A false
// return means an alert is showing and the outcome arrives later through its buttons.
bool ViewerController::checkForExtendedPrevilegesAndRequest() {
    const auto session = sessionData();
    if (!session) return true;
    const auto agent = session->agent();
    const auto decision = SystemCommandRules::checkForExtendedPrevileges(
        {agent->RequestedPrivileges, agent->UserHasAdmin, agent->UACEnabled});
    // When the rule settles the question, the agent is marked as already asked, so later checks do
    // not raise the alert again.
    if (decision.settleRights) session->updateAgent([](AgentValues& values) { values.RequestedPrivileges = true; });
    if (decision.enter) return true;
    // The answer is handled only after this method has returned false.
    presentAlert(Alert{VuLanguage::get("wait"), VuLanguage::get("request_administration_privileges_"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t answer) {
                     const auto self = weak.lock();
                     if (!self) return;
                     if (answer == kFirstButton) {
                         // Yes opens the elevation form; a third or unknown answer does nothing.
                         self->handleRequestAdminPrivilegesRequest();
                     } else if (answer == kSecondButton) {
                         // Not asked again in this session.
                         if (const auto held = self->sessionData()) {
                             held->updateAgent([](AgentValues& values) { values.RequestedPrivileges = true; });
                         }
                         // After a refusal the window returns to the remote desktop tab.
                         self->selectTab(Tab::RemoteDesktop);
                     }
                 });
    return false;
}

// The form is kept in elevationForm_, so repeated requests show the same form until it finishes or
// is cancelled.
void ViewerController::handleRequestAdminPrivilegesRequest() {
    if (!view_) return;
    if (!elevationForm_) {
        std::weak_ptr<ViewerController> weak = weak_from_this();
        // Both callbacks hold the controller weakly. Success tells the hub first and then drops
        // the form; cancel drops the form and returns to the remote desktop tab. In both cases the
        // next request builds a fresh form.
        elevationForm_ = view_->makePrivilegesElevationForm(
            getVuConn(),
            [weak] {
                const auto self = weak.lock();
                if (!self) return;
                if (const auto hub = self->viewer_.get()) hub->HandleRequestAdminPrivileges();
                self->elevationForm_.reset();
            },
            [weak] {
                const auto self = weak.lock();
                if (!self) return;
                self->elevationForm_.reset();
                self->selectTab(Tab::RemoteDesktop);
            });
        // A view that cannot build the form yields null; the request is logged and dropped, and
        // the next call tries again.
        if (!elevationForm_) {
            log::info("ViewerController::handleRequestAdminPrivilegesRequest - The administrator-rights form is not "
                      "available in this window");
            return;
        }
    }
    elevationForm_->showView();
}

void ViewerController::WinStart() {
    // Sends the rule's key events in order. The connection is looked up for each key, so if it
    // disappears partway the remaining keys are skipped.
    for (const auto& key : SystemCommandRules::winStart()) {
        if (const auto connection = getVuConn()) connection->AddKeybEvent(key.flags, key.virtualKey);
    }
}

void ViewerController::WinCharm() {
    for (const auto& key : SystemCommandRules::winCharm()) {
        if (const auto connection = getVuConn()) connection->AddKeybEvent(key.flags, key.virtualKey);
    }
}

void ViewerController::WinAdvanced() {
    for (const auto& key : SystemCommandRules::winAdvanced()) {
        if (const auto connection = getVuConn()) connection->AddKeybEvent(key.flags, key.virtualKey);
    }
}

bool ViewerController::connectionIndicatorViewHoveringEnabled() const {
    // Hovering over the connection indicator works only while the statistics button is hidden;
    // without a view it is off.
    return view_ && view_->statisticsButtonHidden();
}

bool ViewerController::bottomBarViewControllerShouldDisplayPing() const {
    return WindowBarsRules::shouldDisplayPing(flavour());
}

void ViewerController::checkTabsAndButtonsPermissions() {
    // Recomputes the bottom-bar permissions from the current permission set each time it is
    // called.
    if (view_) view_->setBottomBarPermissions(WindowBarsRules::bottomBarPermissions(GetPermissions()));
}

void ViewerController::CheckButtonsWithSessionType() {
    if (view_) view_->hideAtLoad(WindowBarsRules::hiddenAtLoad(flavour()));
}

// MARK: - Monitors

std::shared_ptr<MonitorsModel> ViewerController::monitorsModel() const {
    // The hub is held weakly; once it is gone there is no monitors model, and the callers below
    // treat that as nothing to do.
    const auto viewer = viewer_.get();
    return viewer ? viewer->monitorsModel() : nullptr;
}

std::optional<uint8_t> ViewerController::screenImageFormat() const {
    const auto viewer = viewer_.get();
    return viewer ? viewer->screenImageFormat() : std::nullopt;
}

// Returns a default mapping when there is no monitors model; the monitor part is filled only when
// a current monitor exists.
DesktopMapping ViewerController::desktopMapping() const {
    DesktopMapping mapping;
    const auto monitors = monitorsModel();
    if (!monitors) return mapping;
    mapping.mapVirtual = monitors->MapMouseToVirtualDesktop();
    if (const auto monitor = monitors->getCurrentMonitor()) {
        // The monitor's sizes are text. strtod turns "1920" into 1920.0, and text with no leading
        // number gives 0.0 rather than an error.
        const auto number = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
        mapping.monitor = DesktopMapping::Monitor{.OffsetX = number(monitor->OffsetX),
                                                  .OffsetY = number(monitor->OffsetY),
                                                  .Width = number(monitor->Width),
                                                  .Height = number(monitor->Height)};
    }
    const MyVirtualObject desktop = monitors->VirtualDesktop();
    mapping.desktop = DesktopMapping::VirtualDesktop{.left = double(desktop.left),
                                                     .top = double(desktop.top),
                                                     .width = double(desktop.getWidth()),
                                                     .height = double(desktop.getHeight())};
    return mapping;
}

// Without a session the context is value-initialised, so every flag in it is false.
rules::MonitorButtonContext ViewerController::monitorButtonContext() const {
    const auto session = sessionData();
    if (!session) return {};
    const SessionPermissions permissions = session->permissions();
    return rules::MonitorButtonContext{.supportsMonitorPreview = session->agent()->SupportsMonitorPreview,
                                       .isQUIL = permissions.IsQUIL,
                                       .hideRemoteDesktopTab = permissions.HideRemoteDesktopTab,
                                       .denyRemoteDesktopTab = permissions.DenyRemoteDesktopTab};
}

void ViewerController::HandleMonitorInfo(noxa::ByteView data) {
    const auto monitors = monitorsModel();
    // Empty packets are ignored before they reach the model.
    if (!monitors || data.empty()) return;
    monitors->ProcessMonitorsPacket(data);
    // The count is read after the packet is processed, so the buttons follow the new list.
    const size_t count = monitors->getMonitorsInformation()->size();
    const auto buttons = rules::monitorButtonsOnReport(count, monitorButtonContext());
    // The main-menu button is set twice. The value computed from the count comes after the count
    // itself, so it decides the final state.
    onView([buttons, count](View& view) {
        view.setBottomMonitorButtonEnabled(buttons.bottomBar);
        view.setMonitorsButtonEnabled(buttons.mainMenuOnReport);
        view.setMonitorsCount(count);
        view.setMonitorsButtonEnabled(buttons.mainMenuOnCount);
    });
}

// Sets the count and the main-menu button only; the bottom-bar button is left as it was.
void ViewerController::SetTopMonitorsValue(size_t count) {
    const bool enabled = rules::monitorsButtonOnCount(count, monitorButtonContext());
    onView([count, enabled](View& view) {
        view.setMonitorsCount(count);
        view.setMonitorsButtonEnabled(enabled);
    });
}

// The requested state passes through the rules first, so a session context that forbids the
// buttons can keep them off even when enable is true.
void ViewerController::changeMonitorsButtonsStatus(bool enable) {
    const bool enabled = rules::monitorsButtonOnStatus(enable, monitorButtonContext());
    onView([enabled](View& view) {
        view.setMonitorsButtonEnabled(enabled);
        view.setBottomMonitorButtonEnabled(enabled);
    });
}

void ViewerController::monitorsTopBarButtonClicked() {
    // For QUIL sessions the top-bar button never opens the monitors window.
    if (monitorButtonContext().isQUIL) return;
    if (view_) view_->toggleMonitorsWindow();
}

// The tag is an index into the current monitor list.
void ViewerController::SelectedMonitor2(uint32_t tag) {
    const auto monitors = monitorsModel();
    if (!monitors) return;
    const auto list = monitors->getMonitorsInformation();
    // A button made for an earlier, longer list names no monitor now.
    if (tag >= list->size()) {
        // With two monitors, tags 0 and 1 switch, while tag 2 logs this warning and changes
        // nothing.
        log::warning("ViewerController::SelectedMonitor2 - No monitor {} among {}", tag, list->size());
        return;
    }
    const auto& monitor = (*list)[tag];
    log::info("ViewerController::SelectedMonitor2 - Name: {} Size: {} x {}", monitor->Name, monitor->Width,
              monitor->Height);
    monitors->SwitchToMonitor(monitor);
}

// MARK: - Request details, session transfer, problem report

void ViewerController::didSystemInfoButtonClick() {
    // The brief system-information panel is a feature of the window.
    if (!windowFeatures_.popoverOperation(kSystemInfoButtonOperation, {})) {
        // A false result from the window's features is only logged; the click has no other effect.
        log::info("ViewerController::didSystemInfoButtonClick - No panel on this session window");
    }
}

void ViewerController::saveCustomerDetailsWithModel(const RequestDetailsModel& model) {
    // The model is stored even when the save cannot start for lack of a session or communication
    // manager.
    requestDetailsModel_ = model;
    const auto session = sessionData();
    const auto manager = communicationManager();
    if (!session || !manager) return;
    // The save helper is built once and reused. Its callbacks hold the controller weakly, so a
    // result arriving after the controller is gone is dropped.
    if (!requestDetailsSave_) {
        RequestDetailsSave::Owner owner;
        owner.handleSaveCustomerDetailsResult = [weak = weak_from_this()](bool saved) {
            if (const auto self = weak.lock()) self->handleSaveCustomerDetailsResult(saved);
        };
        owner.setPreferredPort = [weak = weak_from_this()](uint32_t port) {
            const auto self = weak.lock();
            const auto hub = self ? self->viewer() : nullptr;
            if (hub) hub->setPreferredComServerPort(port);
        };
        requestDetailsSave_ = std::make_shared<RequestDetailsSave>(std::move(owner));
    }
    const auto hub = viewer_.get();
    // Without a hub, the default com-server port is used.
    const uint32_t port = hub ? hub->PreferredComServerPort() : Viewer::kDefaultComServerPort;
    // A false return is an immediate failure and gets the failure alert here. The later result
    // goes to handleSaveCustomerDetailsResult.
    if (!requestDetailsSave_->save(*session, model, manager->comserverURL(), port)) {
        presentAlert(Alert{.message = VuLanguage::get("save_viewer_details_failed"),
                           .informativeText = "",
                           .buttons = {VuLanguage::get("ok")},
                           .imageName = kDialogPicture},
                     nullptr);
    }
}

void ViewerController::handleSaveCustomerDetailsResult(bool saved) {
    // Only a successful result shows an alert; a failed later result shows nothing.
    if (!saved) return;
    presentAlert(Alert{.message = VuLanguage::get("saved_viewer_details"),
                       .informativeText = "",
                       .buttons = {VuLanguage::get("ok")},
                       .imageName = kDialogPicture},
                 nullptr);
}

void ViewerController::transferShareSession() {
    const auto manager = communicationManager();
    const auto hub = viewer_.get();
    if (!view_ || !manager) return;
    // The port falls back to the default when the hub is gone. A missing session is passed on as
    // it is.
    auto transfer = std::make_shared<NoxaTransferSessionWindowController>(
        manager->comserverURL(), sessionData(), hub ? hub->PreferredComServerPort() : Viewer::kDefaultComServerPort);
    // Kept in childControllers_ so the transfer controller lives while its window is open.
    childControllers_.push_back(transfer);
    // The callback holds the transfer only weakly, so it does not keep its own controller alive.
    transfer->setOnClose([weak = weak_from_this(), window = std::weak_ptr(transfer)](bool transferred) {
        const auto self = weak.lock();
        if (!self) return;
        const auto closed = window.lock();
        // Removes the closed transfer by pointer identity; when it can no longer be locked, the
        // comparison is against null.
        std::erase_if(self->childControllers_, [&](const auto& child) { return child == closed; });
        // A completed transfer closes this viewer with kind 0.
        if (transferred) self->CloseViewer(0);
    });
    view_->presentTransferSession(transfer);
}

void ViewerController::submitReview() {
    if (!view_) return;
    // The feedback window is passed on weakly, so a window the user closed before the upload
    // finishes is simply skipped later.
    view_->showSubmitFeedback(
        [weak = weak_from_this()](std::weak_ptr<SubmitFeedbackWindow> window, const std::string& description) {
            if (const auto self = weak.lock()) self->submitFeedbackWindow(std::move(window), description);
        });
}

void ViewerController::submitFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window,
                                            const std::string& description) {
    // The window shows progress until the completion clears it.
    if (const auto shown = window.lock()) shown->setIsInProgress(true);
    const auto reporter = noxa::Faultsweep::sharedInstance();
    const auto manager = communicationManager();
    // The reporter's region comes from the endpoints, or an empty name when none is known.
    if (reporter && manager) reporter->setRegionByName(manager->endpoints().region().value_or(""));
    const auto session = sessionData();
    // Request ID and session identifier are optional and passed on as such without a session. The
    // text also carries the local time and the user's description.
    const std::string report = ProblemReport::reportText(
        session ? session->RequestID() : std::nullopt, session ? session->lookup()->SessionUniqueIdentifier : std::nullopt,
        noxa::DateFormatter::nowLocalTimeString(), description);
    // The report text is captured so that, on success, the same text goes to the agent with the
    // new report ID.
    auto completion = [weak = weak_from_this(), window, report](bool success, std::optional<std::string> reportId) {
        // The upload may answer on any thread; what follows is the
        // windows' business, on the main queue.
        platform::MainQueue::shared().async([weak, window, report, success, reportId = std::move(reportId)] {
            const auto self = weak.lock();
            if (!self) return;
            if (const auto shown = window.lock()) shown->setIsInProgress(false);
            if (success) {
                // An upload that succeeded without an ID passes an empty string to both the popup
                // and the agent message.
                self->showSuccessPopupForFeedbackWindow(window, reportId.value_or(""));
                self->sendRequestToAgentWithReportId(reportId.value_or(""), report);
            } else {
                self->showErrorPopupForFeedbackWindow(window);
            }
        });
    };
    if (!reporter) {
        log::error("ViewerController::submitFeedbackWindow - No crash reporter");
        // Without a reporter the completion still runs, so the progress ends and the error popup
        // appears through the same main-queue path.
        completion(false, std::nullopt);
        return;
    }
    reporter->sendLogsWithReportId(std::nullopt, report, noxa::Bundle::appVersion(), std::move(completion));
}

void ViewerController::sendRequestToAgentWithReportId(const std::string& reportId, const std::string& description) {
    // Gets the full report text from submitFeedbackWindow; an empty text sends nothing.
    if (description.empty()) {
        log::error("ViewerController::sendRequestToAgentWithReportId - Missing request description.");
        return;
    }
    if (const auto hub = viewer_.get()) {
        // Sent only while the hub lives; without it the report stays only with the crash reporter.
        hub->SendSystemCommandEx(ProblemReport::kReportCommand, ProblemReport::agentMessage(description, reportId),
                                 false);
    }
}

void ViewerController::showSuccessPopupForFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window,
                                                         const std::string& reportId) {
    const auto shown = window.lock();
    if (!shown) return;
    const std::string text =
        parts::replaced(VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_SUBMIT_SUCCESS_MESSAGE"), "%@", reportId);
    shown->showAlert(VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_TITLE"), text, {VuLanguage::get("BT_OK")},
                     [window](int64_t) {
                         if (const auto ended = window.lock()) ended->close();
                     });
}

// The failure alert offers a retry: yes brings the window back to the front with the user's text,
// and any other answer closes it.
void ViewerController::showErrorPopupForFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window) {
    const auto shown = window.lock();
    if (!shown) return;
    shown->showAlert(VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_TITLE"),
                     VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_SUBMIT_FAILED"),
                     {VuLanguage::get("yes"), VuLanguage::get("no")}, [window](int64_t response) {
                         const auto ended = window.lock();
                         if (!ended) return;
                         if (response == kFirstButton) {
                             ended->makeKey();
                         } else {
                             ended->close();
                         }
                     });
}

// MARK: - Bottom bar

void ViewerController::btnComputerClick() {
    if (!view_) return;
    // The menu reads the add-to-my-PCs state each time it opens, so a choice made since is
    // reflected.
    view_->showComputerMenu({.flavour = flavour(), .addToMyPCsEnabled = addToMyPCsEnabled()});
}

bool ViewerController::addToMyPCsEnabled() const {
    // Once the user has gone through the name dialog, that result overrides the start rule for the
    // rest of the window's life.
    if (addToMyPCsChoice_) return *addToMyPCsChoice_;
    const auto session = sessionData();
    // Without a session the entry starts disabled.
    if (!session) return false;
    const auto agent = session->agent();
    return WindowBarsRules::addToMyPCsEnabledAtStart(agent->isService, agent->sessionType);
}

void ViewerController::handleAddToMyPcs() {
    if (!view_) return;
    // A cancelled dialog delivers no name.
    view_->showAddToMyPCsName([weak = weak_from_this()](std::optional<std::string> name) {
        const auto self = weak.lock();
        if (!self) return;
        bool sent = false;
        try {
            const auto viewer = self->viewer_.get();
            // Without a name or hub, nothing is sent and sent stays false.
            if (name && viewer) sent = viewer->SendAddToMyPCsRequest(*name, 0);
        } catch (const std::exception& exception) {
            // A throwing request counts as not sent, so the entry is offered again.
            log::error("ViewerController::handleAddToMyPcs - Exception - {}", exception.what());
        }
        // Once a request went out the entry stays off, in both menus; after
        // a cancel or a refused name it is offered again.
        self->addToMyPCsChoice_ = !sent;
    });
}

void ViewerController::handlePortForwardClickEndpoint() {
    if (!view_) return;
    // The rules come from the services given to the controller; when none are present the list is
    // not shown.
    if (services_.tunnelRules == nullptr) {
        log::warning("ViewerController::handlePortForwardClickEndpoint - No port-forwarding rules in this viewer");
        return;
    }
    view_->showPortForwardingList(*services_.tunnelRules);
}

// Drops take the folder of the session selected in the hub's session list: the desktop for drops
// on the remote screen, the documents folder for other targets.
void ViewerController::filesDropped(const std::vector<std::string>& paths, DropTarget target) {
    const auto hub = viewer_.get();
    const auto sessions = hub ? hub->wtsController() : nullptr;
    const auto selected = sessions ? sessions->GetSelectedSession() : std::nullopt;
    if (!selected) return;
    const auto& folder = target == DropTarget::RemoteScreen ? selected->desktopPath : selected->documentsPath;
    // A session that reports no path for that folder ignores the drop.
    if (!folder) return;
    HandleDraggedFiles(paths, *folder);
}

void ViewerController::ftpTopBarDidClick() {
    // Only explains drag and drop; the button itself starts no transfer.
    DisplayModalWindowWithOneButton("", VuLanguage::get("drag_and_drop_info"), VuLanguage::get("ok"), {});
}

void ViewerController::HandleDraggedFiles(const std::vector<std::string>& paths, const std::string& remoteFolder) {
    if (!view_) return;
    // Upload errors are logged here and do not reach the drop handler.
    try {
        view_->uploadDraggedFiles(paths, remoteFolder);
    } catch (const std::exception& exception) {
        log::error("ViewerController::HandleDraggedFiles - Exception: {}", exception.what());
    }
}

}  // namespace viewer
