/*
 * Controls one remote session window. It sits between the session hub (`viewer_`), the platform
 * window (`view_`) and the helpers it owns: recording, start-up notices, top bar, screen sharing,
 * connection statistics and window features. Calls from other threads reach the view through
 * `onView` and `onMain`, which queue work on the main queue and skip it once the controller or
 * view is gone. `Start` creates the hub and `initViewer` queues `buildSessionInterface`, which
 * reads settings, builds tabs and keyboard, marks the session connected, selects the first tab and
 * starts statistics and notices. Tab selection then drives suspending and resuming the remote
 * desktop, recording moves and session events.
 */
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

// The remote desktop's keyboard translation reports to the session's hub,
// which holds the keyboard gate and the current connection.
class KeyboardRecords final : public KeyboardManagerDelegate {
public:
    // Holds the hub only weakly; each call is forwarded while the hub lives and is silently
    // dropped afterwards.
    explicit KeyboardRecords(std::weak_ptr<Viewer> viewer) : viewer_(std::move(viewer)) {}

    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t value) override {
        if (const auto viewer = viewer_.lock()) viewer->hasNewKeyboardEventAvailableWithCommand(command, value);
    }
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t type, uint32_t data) override {
        if (const auto viewer = viewer_.lock()) viewer->hasNewKeyboardEventAvailableWithCommand(command, type, data);
    }
    void didCapslockStatusChange(uint32_t state) override {
        if (const auto viewer = viewer_.lock()) viewer->didCapslockStatusChange(state);
    }
    void didKeyboardControlModeChanged(bool active) override {
        // The hub receives the mode as the integer 1 or 0.
        if (const auto viewer = viewer_.lock()) viewer->didKeyboardControlModeChanged(active ? 1 : 0);
    }
    void didStartKeyboardControlFailed() override {
        if (const auto viewer = viewer_.lock()) viewer->didStartKeyboardControlFailed();
    }

private:
    const std::weak_ptr<Viewer> viewer_;
};

}  // namespace

// The recording's side effects on the session: the agent's packets, the
// back end's event, the recording file and the top bar.
class ViewerController::RecordingHost final : public RecordingControl::Host {
public:
    // Keeps a plain reference to its controller; the controller creates it in its own initialiser
    // and owns it through `recordingHost_`.
    explicit RecordingHost(ViewerController& controller) : controller_(controller) {}

    void sendRecordingPacket(uint32_t type) override {
        // The packet carries an empty payload; without a connection it is not sent at all.
        if (const auto connection = controller_.getVuConn()) connection->sendPacketWithType(type, noxa::Bytes());
    }
    void releaseVideoComponents() override {
        if (const auto viewer = controller_.viewer_.get()) viewer->releaseVideoComponents();
    }
    // Returns true only once the event is stored with the current wall-clock time; a missing
    // connection or event recorder logs and returns false.
    bool addRecordingStartedEvent() override {
        const auto connection = controller_.getVuConn();
        if (!connection) {
            log::error("ViewerController::startRecording - Error adding event, connection is nil!!");
            return false;
        }
        const auto events = connection->sessionEvents();
        if (!events) {
            log::error("ViewerController::startRecording - Error adding event, event recorder is nil!!");
            return false;
        }
        events->addEvent(SessionEventCodes::RECORDING_STARTED, "", 0, 0.0, platform::Clock::shared()->wallNow());
        return true;
    }
    void setVideoRecording(bool recording) override {
        // The hub's flag changes on the calling thread at once, while the view's indicator follows
        // later on the main thread.
        if (const auto viewer = controller_.viewer_.get()) viewer->setCanRecord(recording);
        controller_.onView([recording](View& view) { view.setVideoRecording(recording); });
    }

private:
    ViewerController& controller_;
};

// Callbacks throughout capture `weak_from_this()`, which locks only while the controller is owned
// by a shared pointer, so the controller is handed out already wrapped in one.
std::shared_ptr<ViewerController> ViewerController::initWithCommunicationManager(
    std::shared_ptr<CommunicationManager> communicationManager, Services services) {
    return std::shared_ptr<ViewerController>(
        new ViewerController(std::move(communicationManager), std::move(services)));
}

// `recording_` receives `*recordingHost_`, which must already be built at that point; `notices_`
// gets its peers from `startupNoticePeers()`, and the top bar reports back through
// `showMainMenuBar`.
ViewerController::ViewerController(std::shared_ptr<CommunicationManager> communicationManager, Services services)
    : communicationManager_(std::move(communicationManager)),
      services_(std::move(services)),
      recordingHost_(std::make_unique<RecordingHost>(*this)),
      recording_(*recordingHost_),
      notices_(startupNoticePeers()),
      topBar_([this](bool show, bool animate) { showMainMenuBar(show, animate); }) {}

ViewerController::~ViewerController() {
    // Stopping both timers ends their repeated or pending calls with the controller.
    SessionDurationCountTimer_.cancel();
    suspendRdTimer_.cancel();
    // A warning still counting would end a session nobody shows any more.
    if (sessionInactivityViewController_) sessionInactivityViewController_->DismissWindow();
}

void ViewerController::setView(std::unique_ptr<View> view) { view_ = std::move(view); }

void ViewerController::initializeFileTransfer() {
    // Without the tab the remote computer's files are not asked for.
    if (!view_ || !tabButtons_.get()[Tab::FileTransfer].enabled) return;
    const auto connection = getVuConn();
    const auto session = sessionData();
    if (!connection || !session) return;
    // The agent's session type is passed on as a signed 32-bit number.
    view_->initializeFileTransfer(connection, static_cast<int32_t>(session->agent()->sessionType));
}

void ViewerController::StopFTPThread() {
    // Called on the close path from any thread; with no main queue left
    // (the process is ending) the tab stops its worker as it goes.
    const auto main = platform::MainQueue::current();
    if (!main) return;
    // The weak capture skips the task when the controller has been released before the main queue
    // runs it.
    main->async([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->view_) self->view_->stopFileTransfer();
    });
}

// The change is dropped without a view; the view is looked up only when the task runs, not when it
// is queued.
void ViewerController::onView(std::function<void(View&)> change) {
    onMain([change = std::move(change)](ViewerController& self) {
        if (self.view_) change(*self.view_);
    });
}

void ViewerController::onMain(std::function<void(ViewerController&)> task) {
    // The task is always queued, even from the main thread, so it runs after the current event and
    // in queue order with the other tasks.
    platform::MainQueue::shared().async([weak = weak_from_this(), task = std::move(task)] {
        if (const auto self = weak.lock()) task(*self);
    });
}

int64_t ViewerController::flavour() const {
    const auto manager = communicationManager();
    // Without a communication manager the session counts as `kUndecided`.
    return manager ? manager->SessionType() : CommunicationManager::kUndecided;
}

std::string ViewerController::getRequestID() const {
    const auto session = sessionData();
    // Empty both when there is no session and when the session carries no request ID.
    return session ? session->RequestID().value_or("") : std::string();
}

std::shared_ptr<ServerSessionData> ViewerController::sessionData() const {
    const auto viewer = viewer_.get();
    return viewer ? viewer->sessionData() : nullptr;
}

std::shared_ptr<VuConnection> ViewerController::getVuConn() const {
    const auto viewer = viewer_.get();
    return viewer ? viewer->vuConnection() : nullptr;
}

void ViewerController::setCommunicationManager(std::shared_ptr<CommunicationManager> manager) {
    communicationManager_.set(std::move(manager));
}

// MARK: - Start-up

void ViewerController::showWindow(bool bringToFront) {
    if (!view_) return;
    view_->show(bringToFront);
    // `windowDidLoad` runs only on the first show; later shows only bring the window up.
    if (!windowLoaded_) {
        windowLoaded_ = true;
        windowDidLoad();
    }
}

void ViewerController::windowDidLoad() {
    // The status is "connecting" until `buildSessionInterface` marks it connected.
    setSessionStatus(kStatusConnecting);
    CheckButtonsWithSessionType();
    translateMainMenu();
    updateViewMenuShortcuts();
    // Copies made anywhere reach the remote computer as they happen, not
    // only when the window is next activated.
    if (services_.localClipboard) {
        services_.localClipboard->setOnChange([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->sendLocalClipboard();
        });
    }
    // Each tick adds 60 to `SessionDurationCount_` and refreshes the title; the weak capture stops
    // the work once the controller is gone.
    SessionDurationCountTimer_ = platform::MainQueue::shared().every(kDurationTick, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->HandleSessionDurationCountTimerCall();
    });
}

void ViewerController::LoadingViewerTypeLbl(const std::string& text) {
    if (view_) view_->setLoadingViewerType(text);
}

Viewer::Services ViewerController::hubServices() {
    // No config-file opener is given to the hub, and termination goes back through this controller
    // only while it lives.
    return Viewer::Services{.network = services_.network,
                            .viewerSettings = services_.viewerSettings,
                            .openConfigFile = {},
                            .tunnelRules = services_.tunnelRules,
                            .terminateApplication =
                                [weak = weak_from_this()] {
                                    if (const auto self = weak.lock()) self->terminate();
                                },
                            .localScreens = services_.localScreens,
                            .localClipboard = services_.localClipboard,
                            .clipboardCopyPresenter = services_.clipboardCopyPresenter,
                            .makeVoipCall = services_.makeVoipCall};
}

void ViewerController::Start(const Viewer::DirectSessionParameters& launch) {
    // The hub is created once and reused when `Start` is called again; the always-on-top level
    // then follows the stored preference.
    auto viewer = viewer_.get();
    if (!viewer) {
        viewer =
            Viewer::initWithViewerController(weak_from_this(), communicationManager(), std::nullopt, hubServices());
        viewer_.set(viewer);
    }
    viewer->HandleSessionParameters(launch);
    setAlwaysOnTop(viewer->readPreferencesWithMainMenuItemType(MainMenuActions::kAlwaysOnTop));
}

void ViewerController::Start(const CmdLineArgs& arguments, const Viewer::LinkSessionParameters& launch) {
    auto viewer = viewer_.get();
    if (!viewer) {
        viewer = Viewer::initWithViewerController(weak_from_this(), communicationManager(), arguments, hubServices());
        viewer_.set(viewer);
    }
    // The flavours that start from arguments never name the request here.
    Viewer::LinkSessionParameters parameters = launch;
    // Any request ID in the given parameters is cleared before the hub sees them.
    parameters.requestID = std::string();
    viewer->HandleSessionParameters(parameters);
    // Only this launch path sets the recording policy from the arguments.
    recording_.setLaunchPolicy(arguments.VideoRecording);
    setAlwaysOnTop(viewer->readPreferencesWithMainMenuItemType(MainMenuActions::kAlwaysOnTop));
}

SessionPermissions ViewerController::GetPermissions() const {
    const auto session = sessionData();
    return session ? session->permissions() : SessionPermissions{};
}

void ViewerController::definePermission(const std::string& key, bool value) {
    // An empty key is logged and ignored; without a session a valid key is ignored silently.
    if (key.empty()) {
        log::error("ViewerController::definePermission - Error - Received empty key...");
        return;
    }
    if (const auto session = sessionData()) rules::defineLaunchPermission(*session, key, value);
}

void ViewerController::fillWithConnection(const std::shared_ptr<VuConnection>& connection) {
    // The connection is stored at once on the calling thread, while the command controller
    // receives it later on the main thread.
    connection_.set(connection);
    onMain([connection](ViewerController& self) { self.commandController().setConnection(connection); });
}

void ViewerController::setTvLoadingText(const std::string& text) {
    onView([text](View& view) { view.setLoadingText(text); });
}

void ViewerController::setAppletFlag(bool applet) {
    isApplet_ = applet;
    // The title is rebuilt with the current status so that the applet state shows in it at once.
    updateWindowTitleWithStatus(static_cast<int32_t>(sessionStatus_.load()));
    // Only an applet session can show the technician's screen.
    if (applet) onMain([](ViewerController& self) { self.CollectShareScreenMonitosInformation(); });
}

// MARK: - Sharing the technician's screen

void ViewerController::CollectShareScreenMonitosInformation() {
    log::info("[ViewerController::CollectShareScreenMonitosInformation] - Called...");
    // A new grabber, injector and sharing session are built on each call and replace the previous
    // one in `shareScreen_` and in the hub.
    auto share = ShareScreen::create(services_.makeScreenGrabber());
    share->Initialize();
    auto control = std::make_shared<ControlInjector>(services_.makeInputInjector());
    auto sharing = std::make_shared<ShareScreenSession>(std::move(share), std::move(control),
                                                        std::weak_ptr<PacketSender>(getVuConn()));
    shareScreen_.set(sharing);
    if (const auto viewer = viewer_.get()) viewer->setShareScreenSession(sharing);

    const auto screens = sharing->share()->screensInformation();
    // With no screens the sharing session stays registered, but the view gets no list.
    if (screens.empty()) {
        log::info("[ViewerController::CollectShareScreenMonitosInformation] - Zero screens detected for share screen");
        return;
    }
    log::info("[ViewerController::CollectShareScreenMonitosInformation] - Found {} screens", screens.size());
    std::vector<std::string> titles;
    for (size_t i = 0; i < screens.size(); ++i) {
        // Example: two screens named "Left" and "Right" give "#0: Left" and "#1: Right"; a null
        // entry keeps its number with an empty name.
        titles.push_back(fmt::format("#{}: {}", i, screens[i] ? screens[i]->Name : std::string()));
        log::info("[ViewerController::CollectShareScreenMonitosInformation] - Share screen added with tag: {}", i);
    }
    if (view_) view_->setShareScreens(titles);
}

void ViewerController::SelectedMonitorShareScreen(uint32_t index, bool withControl) {
    log::info("[ViewerController::SelectedMonitorShareScreen] - Selected index monitor: {}", index);
    const auto sharing = shareScreen_.get();
    if (!sharing) return;
    const auto session = sessionData();
    // Without a session or technician name the sharing starts with an empty name.
    const std::string techName = session ? session->launch()->TechName.value_or("") : std::string();
    switch (sharing->start(index, withControl, techName)) {
        case ShareScreenSession::StartResult::Started:
            log::info("[ViewerController::SelectedMonitorShareScreen] - VuConnection::Starting sharing screen...");
            // Starting the sharing suspends the remote desktop first;
            // `askToStopSharingForRemoteDesktop` is the way back.
            suspendRD();
            if (const auto connection = getVuConn()) connection->setSharingScreenWasActive(true);
            // Sharing runs, but the remote user's input cannot act on this
            // display: the technician should know before he waits for it.
            if (withControl && !sharing->controlAvailable()) {
                DisplayModalWindowWithOneButton(VuLanguage::get("event_warning"),
                                                VuLanguage::get("share_screen_control_unavailable"),
                                                VuLanguage::get("ok"), {});
            }
            break;
        case ShareScreenSession::StartResult::CaptureUnavailable:
            log::warning("[ViewerController::SelectedMonitorShareScreen] - Couldn't start screen share...showing "
                         "error message");
            DisplayModalWindowWithOneButton(VuLanguage::get("event_warning"),
                                            VuLanguage::get("share_screen_capture_unavailable"), VuLanguage::get("ok"),
                                            {});
            break;
        case ShareScreenSession::StartResult::Refused:
            log::warning("[ViewerController::SelectedMonitorShareScreen] - Selected Monitor is null or the start "
                         "failed... Cannot start screen sharing...");
            break;
    }
}

void ViewerController::StopSharingScreen() {
    if (const auto sharing = shareScreen_.get()) sharing->stop(false);
}

void ViewerController::askToStopSharingForRemoteDesktop() {
    // Only the standalone flavours ask; elsewhere the remote desktop stays
    // closed until the sharing ends.
    const int64_t kind = flavour();
    if (kind != CommunicationManager::kStandalone && kind != CommunicationManager::kReserved) return;
    presentAlert(Alert{VuLanguage::get("exit_share_screen_title"), VuLanguage::get("exit_share_screen"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t answer) {
                     const auto self = weak.lock();
                     // Only the first button acts; any other answer leaves the sharing running and
                     // the remote desktop closed.
                     if (!self || answer != kFirstButton) return;
                     if (const auto sharing = self->shareScreen_.get()) sharing->stop(true);
                     // The flag is set before the tab changes so the statistics queries already
                     // see the remote desktop as active.
                     self->remoteDesktopActive_ = true;
                     if (self->view_) {
                         self->view_->selectTab(Tab::RemoteDesktop);
                         self->view_->adjustRemoteDesktopSize();
                     }
                     // Goes straight to `tabViewDidSelect`, so `selectTab`'s enabled, blocking and
                     // rights checks are not run again here.
                     self->tabViewDidSelect(rules::tabItemOf(Tab::RemoteDesktop));
                 });
}

MonitorList ViewerController::ReturnSharingScreens() const {
    const auto sharing = shareScreen_.get();
    // An empty list when no sharing session exists yet.
    return sharing ? sharing->share()->screensInformation() : MonitorList{};
}

bool ViewerController::IsShareScreenActive() {
    const auto sharing = shareScreen_.get();
    return sharing && sharing->isActive();
}

void ViewerController::scheduleShareScreenNextCapture() {
    if (const auto sharing = shareScreen_.get()) sharing->imagePacketWritten();
}

void ViewerController::setShareScreenImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) {
    if (const auto sharing = shareScreen_.get()) sharing->setImageFormatAndSize(format, width, height);
}

void ViewerController::updateWindowTitleWithStatus(int32_t status) {
    const auto session = sessionData();
    // Without a session the title stays as it is.
    if (!session) return;
    const auto agent = session->agent();
    const std::string computer = agent->ComputerName.value_or("");
    // An empty computer name leaves the one already shown.
    if (!computer.empty()) onView([computer](View& view) { view.setComputerName(computer); });
    const NoxaTitleState state{.sessionStatus = static_cast<uint32_t>(status),
                               .sessionType = flavour(),
                               .deviceName = session->launch()->DeviceName.value_or(""),
                               .requestID = getRequestID(),
                               .isApplet = isApplet_,
                               .isAdmin = agent->UserHasAdmin,
                               .hasPrivileges = agent->RequestedPrivileges,
                               .serverName = computer,
                               .serverDomain = session->lookup()->customerRequest.computerDomain.value_or(""),
                               .sessionDuration = SessionDurationCount_};
    const std::string title = NoxaTitleHelper::applicationTitle(
        state, noxa::Bundle::appVersion(), [](const std::string& key) { return VuLanguage::get(key); });
    onView([title](View& view) { view.setSessionWindowTitle(title); });
}

void ViewerController::initViewer() {
    log::info("ViewerController::initViewer - Viewer init...");
    // The interface is built later on the main thread, while the connection count rises at once on
    // the calling thread.
    onMain([](ViewerController& self) { self.buildSessionInterface(); });
    if (const auto viewer = viewer_.get()) viewer->setNumberOfConnections(viewer->NumberOfConnections() + 1);
    const SessionPermissions permissions = GetPermissions();
    const auto session = sessionData();
    log::info("ViewerController::initViewer - Process check active - {}", permissions.IsProcCheckActive ? 1 : 0);
    log::info("ViewerController::initViewer - Service check active - {}", permissions.IsServCheckActive ? 1 : 0);
    log::info("ViewerController::initViewer - Service delayed start allowed - {}",
              session && session->agent()->serverSupportsServiceAutoDelayedStart ? 1 : 0);
}

void ViewerController::buildSessionInterface() {
    // The login is over: no form waits any more.
    HideMasterPasswordView();
    HideRemoteAccountView();
    const auto session = sessionData();
    if (!session) return;
    const auto agent = session->agent();

    // Without a settings store all four stay empty and the rules decide from empty strings.
    std::string cursorSetting;
    std::string unicodeSetting;
    std::string controlModeSetting;
    std::string mappingModeSetting;
    if (services_.viewerSettings) {
        cursorSetting = services_.viewerSettings->getValueForKey(ConfigFileModel::kDisableShowRemoteCursor);
        unicodeSetting = services_.viewerSettings->getValueForKey(ConfigFileModel::kEnableUnicodeKeyTranslation);
        controlModeSetting = services_.viewerSettings->getValueForKey(ConfigFileModel::kControlMode);
        mappingModeSetting = services_.viewerSettings->getValueForKey(ConfigFileModel::kKeyboardMappingMode);
    }
    remoteCursorEnabled_ = rules::remoteCursorEnabled(cursorSetting);
    unicodeKeyTranslation_ = rules::unicodeKeyTranslation(unicodeSetting, agent->ClientSupportsKeyboardMapping);

    // The tab buttons are stored before `initializeFileTransfer` below, which reads `tabButtons_`
    // to check the file-transfer tab.
    const auto buttons = rules::tabButtonsFor(rules::TabContext{.flavour = flavour(),
                                                                .permissions = session->permissions(),
                                                                .platform = agent->sessionType,
                                                                .userHasAdmin = agent->UserHasAdmin,
                                                                .videoRecording = recording_.policy()});
    tabButtons_.set(buttons);
    if (view_) {
        view_->setLoadingText(VuLanguage::get("connecting_loading"));
        view_->showSession();
        view_->setTabButtons(buttons);
        initializeFileTransfer();
        view_->showRemoteCursor(remoteCursorEnabled_);
        // Created on the first build only, so later builds reuse the delegate bound to the hub of
        // that first build.
        if (!keyboardRecords_) keyboardRecords_ = std::make_unique<KeyboardRecords>(viewer_.get());
        view_->setupKeyboard(KeyboardSetup{
            .delegate = keyboardRecords_.get(),
            .controlMode = rules::settingIsTrue(controlModeSetting),
            .mappingMode = rules::keyboardMappingModeFor(agent->sessionType, mappingModeSetting),
            .isWindowsSession = agent->sessionType == parts::kWindowsPlatform,
            .unicodeEnabled = unicodeKeyTranslation_});
    }
    // Sends the saved colour mode, if any, before the computer's view shortcuts and status are
    // updated.
    requestSavedColorMode();
    // The computer is known now: its own size and colour tick.
    updateViewMenuShortcuts();
    // The status is stored before the title is built, so both say "connected".
    setSessionStatus(kStatusConnected);
    updateWindowTitleWithStatus(static_cast<int32_t>(kStatusConnected));
    activateViewOnly();
    CheckVideoRecordingPermission();
    // Every flavour except end-user sessions gets an enabled chat button here; later tab changes
    // may override it.
    if (flavour() != CommunicationManager::kEndUser && view_) view_->setChatButtonEnabled(true);
    if (flavour() == CommunicationManager::kDeviceManagement) checkTabsAndButtonsPermissions();
    windowFeatures_.sessionInterfaceBuilt(SessionWindowContext{
        .flavour = static_cast<int32_t>(flavour()),
        .platform = static_cast<int32_t>(agent->sessionType),
        .sender = std::weak_ptr<PacketSender>(getVuConn()),
        .packets = std::weak_ptr<PacketRegistry>(getVuConn())});
    // The view is offered feature entries only when some window feature registered them.
    if (view_ && !windowFeatures_.empty()) {
        view_->offerFeatureEntries(windowFeatures_.tabEntries(), windowFeatures_.toolbarEntries());
    }
    // Runs after the features are in place, so `tabViewDidSelect` can already tell them the
    // selected tab.
    selectFirstAvailableTab();
    if (services_.viewerSettings &&
        rules::settingIsTrue(services_.viewerSettings->getValueForKey(ConfigFileModel::kOpenSystemDetails))) {
        didSystemInfoButtonClick();
    }
    if (view_ && session->permissions().DisableSafeRestartReconnect) view_->removeSafeRestartOption();
    if (view_) view_->setLockwellButtonEnabled(!session->permissions().DisableLockwell);
    applyVaultAccess();
    startConnectionInfoModel();
    // Starts or continues the start-up notice series; each build of the interface calls it again.
    notices_.showNext();
    log::info("ViewerController::buildSessionInterface - SessionType: {}", flavour());
    log::info("ViewerController::buildSessionInterface - The session is ready (request {})", getRequestID());
}

void ViewerController::requestSavedColorMode() {
    const auto viewer = viewer_.get();
    if (!viewer) return;
    const int32_t mode = viewer->readColorModeFromSettings();
    // Nothing is stored: the screen keeps the format the connection already has.
    if (mode == ConfigFileModel::kNoColorMode) return;
    // The store is a text file the user may edit: a value that is no
    // protocol colour mode is not sent.
    if (mode < 0 || mode > 0xFF) {
        log::warning("ViewerController::requestSavedColorMode - Ignored saved colour mode {}", mode);
        return;
    }
    if (const auto connection = viewer->vuConnection()) {
        connection->requestNewImageFormat(static_cast<uint8_t>(mode), "MANUAL");
    }
}

void ViewerController::setSessionStatus(uint64_t status) {
    // The main menu hears only of a change; it is told "connected" for 2.
    if (sessionStatus_.exchange(status) == status) return;
    if (view_) view_->setMainMenuConnectionActive(status == kStatusConnected);
}

void ViewerController::didClickShowDisplayButton() {
    const auto session = sessionData();
    if (!view_ || !session) return;
    const auto servers = session->lookup()->servers;
    // With no server in the lookup the statistics open with a default `ServerInfo`.
    view_->showNetworkStatistics(servers.empty() ? ServerInfo{} : servers.front(), connectionInfoModel());
}

std::shared_ptr<MainMenuHost> ViewerController::mainMenuHost() {
    // Created on the first request and shared with later callers for the controller's lifetime.
    if (!mainMenuHost_) mainMenuHost_ = std::make_shared<MainMenuHost>(*this);
    return mainMenuHost_;
}

void ViewerController::HandleSessionDurationCountTimerCall() {
    // The count only grows, by 60 per tick; the title shows it with whatever status is current.
    SessionDurationCount_ += 60;
    updateWindowTitleWithStatus(static_cast<int32_t>(sessionStatus_.load()));
}

void ViewerController::selectTab(Tab tab) {
    // A disabled tab is ignored without a warning.
    if (!tabButtons_.get()[tab].enabled) return;
    // The remote desktop was set aside for the sharing of the technician's
    // screen: only stopping the sharing brings it back.
    if (tab == Tab::RemoteDesktop && IsShareScreenActive()) {
        askToStopSharingForRemoteDesktop();
        return;
    }
    // A blocked tab shows the warning instead of opening, and a blocked remote desktop also brings
    // up the keyboard-mapping warning.
    if (blocking_.get().warnsInsteadOfOpening(tab, isApplet_)) {
        displayBlockTabWarning(false);
        if (tab == Tab::RemoteDesktop) showKeyboardMappingWarning();
        return;
    }
    // An applet's remote desktop opens only once administrator rights are
    // settled; otherwise the alert's answer decides.
    if (tab == Tab::RemoteDesktop && isApplet_ && !checkForExtendedPrevilegesAndRequest()) return;
    // The registry keeps what the other tabs change of the remote screen.
    if (tab != Tab::RemoteRegistry) remoteDesktopActive_ = tab == Tab::RemoteDesktop;
    if (view_) view_->selectTab(tab);
    if (tab == Tab::FileTransfer) initializeFileTransfer();
    tabViewDidSelect(rules::tabItemOf(tab));
    if (tab != Tab::RemoteDesktop) return;
    // Elsewhere the remote desktop shows at once and the alert, when it
    // comes, decides by itself.
    if (!isApplet_) checkForExtendedPrevilegesAndRequest();
    showKeyboardMappingWarning();
}

void ViewerController::selectFeatureTab() {
    // A feature tab always counts as leaving the remote desktop.
    remoteDesktopActive_ = false;
    tabViewDidSelect(rules::kFeatureTabItem);
}

void ViewerController::tabViewDidSelect(int32_t item) {
    // `exchange` yields the tab being left, which decides the end event before the start event of
    // the new tab.
    const int32_t previous = previous_tab_.exchange(item);
    // Each tab brings its own bottom-bar tools; in full screen the top bar
    // comes back at once.
    if (view_) {
        view_->setBottomBarToolGroups(item == rules::tabItemOf(Tab::RemoteDesktop),
                                      item == rules::tabItemOf(Tab::CommandLine));
    }
    if (isFullscreen_) showMainMenuBar(true, false);
    if (const auto groups = MenuBarRules::groupsForTab(item); groups && view_) view_->setMenuBarGroups(*groups);
    if (const auto left = rules::endEventForTab(previous)) addSessionEvent(*left);
    if (const auto started = rules::startEventForTab(item)) addSessionEvent(*started);
    windowFeatures_.tabSelected(item);
    if (item == rules::tabItemOf(Tab::RemoteDesktop)) {
        resumeRD();
        activateViewOnly();
        const auto monitors = monitorsModel();
        // Without a monitors model the count is 0 and the rules decide the button from that.
        const size_t count = monitors ? monitors->getMonitorsInformation()->size() : 0;
        if (view_) view_->setBottomMonitorButtonEnabled(rules::monitorButtonEnabled(count));
    } else {
        // Every tab other than the remote desktop, the registry included, suspends the remote
        // desktop.
        suspendRD();
    }
    // The registry leaves the recording and the chat button as they are.
    if (item == rules::tabItemOf(Tab::RemoteRegistry)) return;
    // The rules pick one move from the tab, the recording policy and whether recording runs;
    // `None` leaves the recording as it is.
    switch (rules::recordingMoveOnSelect(item, recording_.policy(), recording_.isRecording())) {
        case rules::RecordingMove::Resume:
            log::info("ViewerController::tabViewDidSelect - Resuming recording...");
            recording_.resumeRecording();
            break;
        case rules::RecordingMove::Start:
            log::info("ViewerController::tabViewDidSelect - Resuming recording...");
            recording_.startRecording();
            break;
        case rules::RecordingMove::Pause:
            recording_.pauseRecording();
            break;
        case rules::RecordingMove::Stop:
            recording_.stopRecording();
            break;
        case rules::RecordingMove::None:
            break;
    }
    // An empty answer leaves the chat button in its current state.
    if (const auto chat = rules::chatButtonEnabledOn(item, flavour(), GetPermissions()); chat && view_) {
        view_->setChatButtonEnabled(*chat);
    }
}

// `suspendRD` and `resumeRD` are a pair: keyboard control is paused while the remote desktop is
// suspended and resumed with it.
void ViewerController::suspendRD() {
    log::info("ViewerController::suspendRD - Suspending RD");
    if (const auto viewer = viewer_.get()) viewer->suspendRD();
    if (view_) view_->pauseKeyboardControlMode(true);
}

void ViewerController::resumeRD() {
    log::info("ViewerController::resumeRD - Resuming RD");
    if (const auto viewer = viewer_.get()) viewer->resumeRD();
    if (view_) view_->pauseKeyboardControlMode(false);
}

void ViewerController::activateViewOnly() {
    // The view is switched to view-only only when the rules say so; nothing here turns it back.
    if (!rules::activatesViewOnly(flavour(), GetPermissions())) return;
    log::info("ViewerController::activateViewOnly - View only is active, hidding buttons");
    if (view_) view_->setViewOnly();
}

void ViewerController::CheckVideoRecordingPermission() {
    const auto shown = recording_.CheckVideoRecordingPermission(GetPermissions());
    // Only the parts the recording control reports are applied; an empty part leaves the view
    // unchanged.
    if (shown.statusImageShown && view_) view_->setRecordingStatusShown(*shown.statusImageShown);
    if (shown.button && view_) view_->setInteractionRecordButton(*shown.button);
}

bool ViewerController::ChangeTabStatus(uint64_t code, bool block) {
    std::optional<bool> blocked;
    // The change is applied inside `update`, and `blocked` stays empty when the code is unknown.
    blocking_.update([&](rules::FeatureBlocking& state) { blocked = state.change(code, block); });
    if (!blocked) {
        log::error("ViewerController::ChangeTabStatus - Error, unknow tab value: {}", code);
        return false;
    }
    static constexpr const char* kFeatures[] = {"Remote Desktop tab", "System Shell tab", "File transfer tab",
                                               "System Info tab",    "Remote registry tab",
                                               "Video recording feature"};
    log::info("ViewerController::ChangeTabStatus - {} blocked: {}", kFeatures[code], block ? 1 : 0);
    // The recording code goes to the recording control only; every other code is a tab, and the
    // remote desktop is also suspended or resumed.
    onMain([code, block](ViewerController& self) {
        if (code == rules::kRecordingBlockCode) {
            self.recording_.setBlocked(block);
            return;
        }
        const Tab tab = static_cast<Tab>(code);
        if (tab == Tab::RemoteDesktop) {
            if (block) {
                self.suspendRD();
            } else {
                self.resumeRD();
            }
        }
        if (self.view_) self.view_->setTabBlocked(tab, block);
    });
    // Returns what the blocking state reported for the change, not simply the requested `block`.
    return *blocked;
}

void ViewerController::displayBlockTabWarning(bool recording) {
    const std::string text =
        recording ? VuLanguage::get("video_recording_disabled") : VuLanguage::get("tab_is_disable_warning");
    DisplayModalWindowWithOneButton(VuLanguage::get("event_warning"), text, VuLanguage::get("ok"), {});
}

void ViewerController::selectFirstAvailableTab() {
    const auto session = sessionData();
    // `kNoStoredValue` stands when there is no session or settings store, leaving the choice to
    // the rules.
    int64_t storedStartTab = ConfigFileModel::kNoStoredValue;
    if (session && services_.viewerSettings) {
        // The stored start tab is looked up by the server UID, or by an empty UID when the launch
        // has none.
        storedStartTab = services_.viewerSettings->readStartSessionTabForUID(session->launch()->serverUID.value_or(""));
    }
    // When the rules find no tab, nothing is selected.
    if (const auto tab = rules::firstAvailableTab(tabButtons_.get(), storedStartTab)) selectTab(*tab);
}

void ViewerController::AddSessionToActiveSessions() {
    // Sessions outside the listed flavours report to the console database instead of the list of
    // active windows.
    if (!CommunicationManager::isListedSession(flavour())) {
        UpdateSessionStatusToConsole(true);
        return;
    }
    const std::string requestID = getRequestID();
    if (myDelegate_ && myDelegate_->addActiveWindow(requestID)) {
        log::info("ViewerController::AddSessionToActiveSessions - Added request id: {}", requestID);
    }
}

void ViewerController::UpdateSessionStatusToConsole(bool connected) {
    // Only a connected session is written; a disconnect changes nothing here.
    if (!connected) return;
    // The start is reported on the network thread; the shared database file
    // is opened on the main thread instead, where no packet waits on it.
    onMain([requestID = getRequestID()](ViewerController&) {
        ProcessCommSQLiteHelper database;
        if (!database.CheckIfAllFoldersExists()) return;
        // The row of this request gets status "1" and this process's ID; nothing is written when
        // the folders are missing.
        database.UpdateSpecificRow(requestID, {"status", "pid"}, {"1", std::to_string(::getpid())});
    });
}

// MARK: - Connection statistics

// Tells the statistics model, on the main thread at each of its ticks, what
// the window knows of the connection and the selected tab.
class ViewerController::ConnectionInfoQueries final : public NoxaConnectionInfoModelDelegate {
public:
    explicit ConnectionInfoQueries(ViewerController& owner) : owner_(owner) {}
    void connectionModel(NoxaConnectionInfoModel&, const NoxaConnectionInfoModelUpdate&) override {}
    bool answersSessionQueries() const override { return true; }
    // No connection gives no facts; otherwise the facts are read fresh from the connection on each
    // query.
    std::optional<NoxaConnectionFacts> connectionModelConnection(NoxaConnectionInfoModel&) override {
        const auto viewer = owner_.viewer_.get();
        const auto connection = viewer ? viewer->vuConnection() : nullptr;
        if (!connection) return std::nullopt;
        NoxaConnectionFacts facts;
        facts.sessionCipher = connection->SessionCipher();
        facts.isPeer2Peer = connection->isPeer2Peer();
        facts.supportsVideoChat = connection->SupportsVideoChat();
        facts.supportsRemoteAudio = connection->SupportsRemoteAudio();
        facts.currentCandidate = connection->GetCurrentConnectionData();
        facts.sessionEvents = connection->sessionEvents();
        return facts;
    }
    bool connectionModelRemoteDesktopActive(NoxaConnectionInfoModel&) override {
        // The statistics read the same flag that tab selection and the sharing answer set.
        return owner_.remoteDesktopActive_;
    }

private:
    ViewerController& owner_;
};

void ViewerController::startConnectionInfoModel() {
    const auto viewer = viewer_.get();
    if (!viewer) return;
    // The old model's bandwidth timer stops before the new model replaces it, so only one timer
    // ticks.
    if (const auto previous = connectionInfoModel_.get()) previous->unscheduleBandwidthTimer();
    auto model = NoxaConnectionInfoModel::initWithViewerModel(makeViewerConnectionInfoSource(viewer));
    model->scheduleBandwidthTimer();
    // One query delegate serves every model this controller creates.
    if (!connectionInfoQueries_) connectionInfoQueries_ = std::make_shared<ConnectionInfoQueries>(*this);
    model->addDelegate(connectionInfoQueries_);
    connectionInfoModel_.set(model);
    if (view_) view_->setMainMenuConnectionModel(std::move(model));
}

void ViewerController::addBytesReceived(double bytes) {
    // The byte counts and ping below are dropped when no model has been started.
    if (const auto model = connectionInfoModel_.get()) model->addBytesReceived(bytes);
}

void ViewerController::addBytesSent(double bytes) {
    if (const auto model = connectionInfoModel_.get()) model->addBytesSent(bytes);
}

void ViewerController::setPing(uint32_t milliseconds) {
    if (const auto model = connectionInfoModel_.get()) model->ping = milliseconds;
}

void ViewerController::handleCalcConnectionQualityIndex() {
    if (const auto model = connectionInfoModel_.get()) model->handleCalcConnectionQualityIndex();
}

void ViewerController::ClearConnectionRTTValues() {
    if (const auto model = connectionInfoModel_.get()) model->clearConnectionRTTValues();
}

double ViewerController::handleCalcSessionQualityIndex() {
    const auto model = connectionInfoModel_.get();
    // Without a model the quality index reads 0.
    return model ? model->handleCalcSessionQualityIndex() : 0;
}

double ViewerController::handleCalcWeightedSessionQualityIndex() {
    const auto model = connectionInfoModel_.get();
    return model ? model->handleCalcWeightedSessionQualityIndex() : 0;
}

// MARK: - Remote screen

void ViewerController::ChangeVisibleStatusCaptureLostWarning(bool visible) {
    onView([visible](View& view) { view.setCaptureLostWarningVisible(visible); });
}

void ViewerController::resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                                  bool first) {
    // All sizes and the first-frame flag are copied into the task, because the view runs it later.
    onView([=](View& view) { view.resetImage(width, height, screenWidth, screenHeight, first); });
}

void ViewerController::HandleImageDraw(std::shared_ptr<const ScreenFrame> frame) {
    // The draw loop calls on the main thread already.
    if (view_ && frame) view_->drawFrame(std::move(frame));
}

void ViewerController::adjustRemoteDesktopSize() {
    onView([](View& view) { view.adjustRemoteDesktopSize(); });
}

void ViewerController::handleShowRemoteCursor() {
    // The cursor setting is read when the call is made, not when the view applies it.
    onView([visible = remoteCursorEnabled_.load()](View& view) { view.showRemoteCursor(visible); });
}

void ViewerController::SendMouseOrder(uint32_t order, double x, double y, uint32_t data) {
    const auto session = sessionData();
    const auto connection = getVuConn();
    if (!session || !connection) return;
    const auto agent = session->agent();
    // Orders are dropped without a session or connection, and when the hub refuses this flavour,
    // platform and rights.
    if (!Viewer::canSendMouseOrder(flavour(), agent->sessionType, agent->RequestedPrivileges)) return;
    connection->SendMouseOrder(order, x, y, data);
}

void ViewerController::HandleMouseImage(std::vector<uint8_t> pixels, int32_t width, int32_t height, int32_t hotspotX,
                                        int32_t hotspotY) {
    // `mutable` lets the captured pixel buffer be moved once more, into the view.
    onView([pixels = std::move(pixels), width, height, hotspotX, hotspotY](View& view) mutable {
        view.setRemoteCursorImage(std::move(pixels), width, height, hotspotX, hotspotY);
    });
}

void ViewerController::HandleMouseMoved(double x, double y) {
    onView([x, y](View& view) { view.moveRemoteCursor(x, y); });
}

// MARK: - Keyboard

void ViewerController::windowDidBecomeKey() {
    // Becoming the key window counts as activity, resumes keyboard control and sends the local
    // clipboard.
    UpdateLastActivityTime();
    if (view_) view_->pauseKeyboardControlMode(false);
    sendLocalClipboard();
    windowFeatures_.windowDidBecomeKey();
}

void ViewerController::windowDidDeminiaturize() {
    // Restores the stored level that `windowWillMiniaturize` cleared, and stops a pending suspend.
    setAlwaysOnTop(storedAlwaysOnTop());
    suspendRdTimer_.cancel();
    // The remote desktop resumes only when it was the last selected tab.
    if (previous_tab_ == rules::tabItemOf(Tab::RemoteDesktop)) resumeRD();
    // The processor-load controller starts again from its saving rate.
    if (const auto hub = viewer()) hub->restartCPUSaveMode();
    sendLocalClipboard();
}

void ViewerController::sendLocalClipboard() {
    const auto hub = viewer();
    // Nothing is sent without a hub or clipboard manager.
    if (const auto clipboard = hub ? hub->clipboardManager() : nullptr) clipboard->HandleSendLocalClipboard();
}

void ViewerController::watchFolderForPastes(const std::string& folder) {
    const auto hub = viewer();
    if (const auto clipboard = hub ? hub->clipboardManager() : nullptr) clipboard->watchFolder(folder);
}

void ViewerController::windowDidResignKey() {
    if (!view_) return;
    // The view sends its held keys before keyboard control is paused.
    view_->sendDownKeys();
    view_->pauseKeyboardControlMode(true);
}

void ViewerController::windowDidBecomeMain() {
    // The size scroller is resumed and paused only while the remote desktop is active.
    if (view_ && isRemoteDesktopActive()) view_->resumeSizeScroller();
    UpdateLastActivityTime();
    windowFeatures_.windowDidBecomeMain();
}

void ViewerController::windowDidResignMain() {
    if (view_ && isRemoteDesktopActive()) view_->pauseSizeScroller();
}

void ViewerController::showKeyboardMappingWarning() {
    const auto session = sessionData();
    if (!session || !view_) return;
    const std::string dontShow = services_.viewerSettings ? services_.viewerSettings->getValueForKey(
                                                                ConfigFileModel::kWindowsKeyboardMappingDontShow)
                                                          : std::string();
    // `keyboardMappingWarningShown_` limits the warning to once per controller; the rules also
    // read the platform and the "don't show" setting.
    if (!rules::showsKeyboardMappingWarning(session->agent()->sessionType, dontShow, keyboardMappingWarningShown_)) {
        return;
    }
    keyboardMappingWarningShown_ = true;
    view_->showKeyboardMappingWarning();
}

void ViewerController::receivedDontShowAgain(bool ticked) {
    if (services_.viewerSettings) {
        // The box state is stored as "1" or "0".
        services_.viewerSettings->setKey(ConfigFileModel::kWindowsKeyboardMappingDontShow, ticked ? "1" : "0", true);
    }
}

// MARK: - Window, full screen and top bar

void ViewerController::PositionWindowFromIniParameters() {
    if (!services_.viewerSettings || !view_) return;
    const auto frame = services_.viewerSettings->readWindowParams();
    // No stored frame leaves the window where it is.
    if (frame) view_->setWindowFrame(frame->x, frame->y, frame->width, frame->height);
}

void ViewerController::SaveWindowParametersOnIni() {
    // The settings store and the view are checked when the save runs, not when it is queued.
    const auto save = [](ViewerController& self) {
        if (self.services_.viewerSettings && self.view_) {
            self.services_.viewerSettings->saveWindowParams(self.view_->windowFrame());
        }
    };
    // The flush at a close runs on the main thread just before the process
    // ends, where a task queued for later would be lost; with no main queue
    // left the process is ending and nothing is saved.
    const auto main = platform::MainQueue::current();
    if (!main) return;
    if (main->isCurrent()) {
        save(*this);
    } else {
        onMain(save);
    }
}

bool ViewerController::storedAlwaysOnTop() const {
    const auto viewer = viewer_.get();
    // Without a hub the stored preference reads as false.
    return viewer && viewer->readPreferencesWithMainMenuItemType(MainMenuActions::kAlwaysOnTop);
}

void ViewerController::setAlwaysOnTop(bool onTop) {
    if (!view_) return;
    // The window is always brought to the front first, even when the level is being cleared.
    view_->bringToFront();
    view_->setAlwaysOnTop(onTop);
}

void ViewerController::btnFullscreenClick() {
    if (view_) view_->toggleFullScreen();
}

void ViewerController::windowWillEnterFullScreen() {
    // The window's own full screen hides the desktop's panels; only the
    // popovers are set aside here.
    if (view_) view_->closeAllPopovers();
}

void ViewerController::windowDidEnterFullScreen() {
    isFullscreen_ = true;
    if (view_) {
        view_->setFullscreenButtonImage("btn-restore");
        view_->setRemoteDesktopFullscreen(true);
    }
    addSessionEvent(SessionEventCodes::FULL_SCREEN_ENTERED);
    // The bar's frame is saved before the bar is shown or hidden for full screen.
    if (view_) topBar_.setTopBarFrameBackup(view_->mainMenuFrame());
    // The bar stays in full screen on every tab but the remote desktop.
    showMainMenuBar(previous_tab_ != rules::tabItemOf(Tab::RemoteDesktop), true);
}

void ViewerController::windowWillExitFullScreen() { showMainMenuBar(true, false); }

void ViewerController::windowDidExitFullScreen() {
    isFullscreen_ = false;
    // A show or hide pending from the last moves would act on the window.
    topBar_.cancelTimers();
    if (view_) {
        view_->setFullscreenButtonImage("btn-fullsize");
        view_->setRemoteDesktopFullscreen(false);
    }
    addSessionEvent(SessionEventCodes::FULL_SCREEN_LEFT);
}

void ViewerController::showMainMenuBar(bool show, bool animate) {
    // The view is told only when `setShowing` reports a change.
    if (!topBar_.setShowing(show)) return;
    if (view_) view_->setTopBarShown(show, animate);
}

void ViewerController::onMouseMoved(double windowY) {
    // Pointer moves show or hide the bar only in full screen on the remote desktop, and not while
    // a popover is open.
    if (!isFullscreen_ || previous_tab_ != rules::tabItemOf(Tab::RemoteDesktop)) return;
    if (anyPopoverShown()) return;
    topBar_.showHideBarsInFullscreen(windowY);
}

void ViewerController::popoverOpened() { ++popoversShown_; }

void ViewerController::popoverClosed() {
    // An unmatched close never takes the count below zero.
    if (popoversShown_ > 0) --popoversShown_;
}

void ViewerController::windowWillMiniaturize() {
    // A minimised window does not stay above the others.
    if (view_) view_->setAlwaysOnTop(false);
}

void ViewerController::windowDidMiniaturize() {
    // Only one delayed suspend is pending at a time; `windowDidDeminiaturize` cancels it.
    suspendRdTimer_.cancel();
    suspendRdTimer_ = platform::MainQueue::shared().after(kSuspendAfterMiniaturize, [weak = weak_from_this()] {
        // After `kSuspendAfterMiniaturize` the remote desktop is suspended, unless the controller
        // is gone by then.
        if (const auto self = weak.lock()) self->suspendRD();
    });
}

// The video chat and remote audio buttons act through the window features' menu entries.
void ViewerController::handleVideoChatClick() { windowFeatures_.chooseMenuEntry(kVideoChatMenuEntry); }
void ViewerController::handleRemoteAudioClick() { windowFeatures_.chooseMenuEntry(kRemoteAudioMenuEntry); }
void ViewerController::handleRemoteAudioClickEndpoint() {
    windowFeatures_.chooseMenuEntry(kRemoteAudioEndpointMenuEntry);
}

}  // namespace viewer
