#include "viewer/app/sessionwindow/ViewerController.h"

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

namespace {

// The remote platform of a Windows computer.
constexpr int64_t kWindowsPlatform = 0;

// Overwrites a secret before it is let go of.
void wipeSecret(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

std::string replaced(std::string text, std::string_view placeholder, const std::string& value) {
    noxa::replaceAll(text, placeholder, value);
    return text;
}

// What the session events ask of the window: each call reaches the
// controller while it lives.
class SessionEventsOwner final : public SessionEventsDispatcher::Owner {
public:
    explicit SessionEventsOwner(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    void setPreferredComServerPort(uint32_t port) override {
        const auto controller = controller_.lock();
        const auto hub = controller ? controller->viewer() : nullptr;
        if (hub) hub->setPreferredComServerPort(port);
    }
    void HandleViewerCloseWithTimeout(int32_t timeout, const std::string& url) override {
        if (const auto controller = controller_.lock()) controller->CloseViewer(timeout, url);
    }
    void HandleTerminateProcess() override {
        if (const auto controller = controller_.lock()) controller->terminateProcess();
    }

private:
    std::weak_ptr<ViewerController> controller_;
};

// The remote desktop's keyboard translation reports to the session's hub,
// which holds the keyboard gate and the current connection.
class KeyboardRecords final : public KeyboardManagerDelegate {
public:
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
    explicit RecordingHost(ViewerController& controller) : controller_(controller) {}

    void sendRecordingPacket(uint32_t type) override {
        if (const auto connection = controller_.getVuConn()) connection->sendPacketWithType(type, noxa::Bytes());
    }
    void releaseVideoComponents() override {
        if (const auto viewer = controller_.viewer_.get()) viewer->releaseVideoComponents();
    }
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
        if (const auto viewer = controller_.viewer_.get()) viewer->setCanRecord(recording);
        controller_.onView([recording](View& view) { view.setVideoRecording(recording); });
    }

private:
    ViewerController& controller_;
};

std::shared_ptr<ViewerController> ViewerController::initWithCommunicationManager(
    std::shared_ptr<CommunicationManager> communicationManager, Services services) {
    return std::shared_ptr<ViewerController>(
        new ViewerController(std::move(communicationManager), std::move(services)));
}

ViewerController::ViewerController(std::shared_ptr<CommunicationManager> communicationManager, Services services)
    : communicationManager_(std::move(communicationManager)),
      services_(std::move(services)),
      recordingHost_(std::make_unique<RecordingHost>(*this)),
      recording_(*recordingHost_),
      topBar_([this](bool show, bool animate) { showMainMenuBar(show, animate); }) {}

ViewerController::~ViewerController() {
    SessionDurationCountTimer_.cancel();
    close_viewer_countdown_timer_.cancel();
    reconnectTimer_.cancel();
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
    view_->initializeFileTransfer(connection, static_cast<int32_t>(session->agent()->sessionType));
}

void ViewerController::StopFTPThread() {
    // Called on the close path from any thread; with no main queue left
    // (the process is ending) the tab stops its worker as it goes.
    const auto main = platform::MainQueue::current();
    if (!main) return;
    main->async([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->view_) self->view_->stopFileTransfer();
    });
}

void ViewerController::onView(std::function<void(View&)> change) {
    onMain([change = std::move(change)](ViewerController& self) {
        if (self.view_) change(*self.view_);
    });
}

void ViewerController::onMain(std::function<void(ViewerController&)> task) {
    platform::MainQueue::shared().async([weak = weak_from_this(), task = std::move(task)] {
        if (const auto self = weak.lock()) task(*self);
    });
}

int64_t ViewerController::flavour() const {
    const auto manager = communicationManager();
    return manager ? manager->SessionType() : CommunicationManager::kUndecided;
}

std::string ViewerController::getRequestID() const {
    const auto session = sessionData();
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
    if (!windowLoaded_) {
        windowLoaded_ = true;
        windowDidLoad();
    }
}

void ViewerController::windowDidLoad() {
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
    SessionDurationCountTimer_ = platform::MainQueue::shared().every(kDurationTick, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->HandleSessionDurationCountTimerCall();
    });
}

void ViewerController::LoadingViewerTypeLbl(const std::string& text) {
    if (view_) view_->setLoadingViewerType(text);
}

Viewer::Services ViewerController::hubServices() {
    return Viewer::Services{.network = services_.network,
                            .viewerSettings = services_.viewerSettings,
                            .openConfigFile = {},
                            .tunnelRules = nullptr,
                            .terminateApplication =
                                [weak = weak_from_this()] {
                                    if (const auto self = weak.lock()) self->terminate();
                                },
                            .localScreens = services_.localScreens,
                            .localClipboard = services_.localClipboard,
                            .clipboardCopyPresenter = services_.clipboardCopyPresenter};
}

void ViewerController::Start(const Viewer::DirectSessionParameters& launch) {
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
    parameters.requestID = std::string();
    viewer->HandleSessionParameters(parameters);
    recording_.setLaunchPolicy(arguments.VideoRecording);
    setAlwaysOnTop(viewer->readPreferencesWithMainMenuItemType(MainMenuActions::kAlwaysOnTop));
}

SessionPermissions ViewerController::GetPermissions() const {
    const auto session = sessionData();
    return session ? session->permissions() : SessionPermissions{};
}

void ViewerController::definePermission(const std::string& key, bool value) {
    if (key.empty()) {
        log::error("ViewerController::definePermission - Error - Received empty key...");
        return;
    }
    if (const auto session = sessionData()) rules::defineLaunchPermission(*session, key, value);
}

void ViewerController::fillWithConnection(const std::shared_ptr<VuConnection>& connection) {
    connection_.set(connection);
    onMain([connection](ViewerController& self) { self.commandController().setConnection(connection); });
}

void ViewerController::setTvLoadingText(const std::string& text) {
    onView([text](View& view) { view.setLoadingText(text); });
}

void ViewerController::setAppletFlag(bool applet) {
    isApplet_ = applet;
    updateWindowTitleWithStatus(static_cast<int32_t>(sessionStatus_.load()));
    // Only an applet session can show the technician's screen.
    if (applet) onMain([](ViewerController& self) { self.CollectShareScreenMonitosInformation(); });
}

// MARK: - Sharing the technician's screen

void ViewerController::CollectShareScreenMonitosInformation() {
    log::info("[ViewerController::CollectShareScreenMonitosInformation] - Called...");
    auto share = ShareScreen::create(services_.makeScreenGrabber());
    share->Initialize();
    auto control = std::make_shared<ControlInjector>(services_.makeInputInjector());
    auto sharing = std::make_shared<ShareScreenSession>(std::move(share), std::move(control),
                                                        std::weak_ptr<PacketSender>(getVuConn()));
    shareScreen_.set(sharing);
    if (const auto viewer = viewer_.get()) viewer->setShareScreenSession(sharing);

    const auto screens = sharing->share()->screensInformation();
    if (screens.empty()) {
        log::info("[ViewerController::CollectShareScreenMonitosInformation] - Zero screens detected for share screen");
        return;
    }
    log::info("[ViewerController::CollectShareScreenMonitosInformation] - Found {} screens", screens.size());
    std::vector<std::string> titles;
    for (size_t i = 0; i < screens.size(); ++i) {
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
    const std::string techName = session ? session->launch()->TechName.value_or("") : std::string();
    switch (sharing->start(index, withControl, techName)) {
        case ShareScreenSession::StartResult::Started:
            log::info("[ViewerController::SelectedMonitorShareScreen] - VuConnection::Starting sharing screen...");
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
                     if (!self || answer != kFirstButton) return;
                     if (const auto sharing = self->shareScreen_.get()) sharing->stop(true);
                     self->remoteDesktopActive_ = true;
                     if (self->view_) {
                         self->view_->selectTab(Tab::RemoteDesktop);
                         self->view_->adjustRemoteDesktopSize();
                     }
                     self->tabViewDidSelect(rules::tabItemOf(Tab::RemoteDesktop));
                 });
}

MonitorList ViewerController::ReturnSharingScreens() const {
    const auto sharing = shareScreen_.get();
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
    if (!session) return;
    const auto agent = session->agent();
    const std::string computer = agent->ComputerName.value_or("");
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
        if (!keyboardRecords_) keyboardRecords_ = std::make_unique<KeyboardRecords>(viewer_.get());
        view_->setupKeyboard(KeyboardSetup{
            .delegate = keyboardRecords_.get(),
            .controlMode = rules::settingIsTrue(controlModeSetting),
            .mappingMode = rules::keyboardMappingModeFor(agent->sessionType, mappingModeSetting),
            .isWindowsSession = agent->sessionType == kWindowsPlatform,
            .unicodeEnabled = unicodeKeyTranslation_});
    }
    requestSavedColorMode();
    // The computer is known now: its own size and colour tick.
    updateViewMenuShortcuts();
    setSessionStatus(kStatusConnected);
    updateWindowTitleWithStatus(static_cast<int32_t>(kStatusConnected));
    activateViewOnly();
    CheckVideoRecordingPermission();
    if (flavour() != CommunicationManager::kEndUser && view_) view_->setChatButtonEnabled(true);
    if (flavour() == CommunicationManager::kDeviceManagement) checkTabsAndButtonsPermissions();
    windowFeatures_.sessionInterfaceBuilt(SessionWindowContext{
        .flavour = static_cast<int32_t>(flavour()),
        .platform = static_cast<int32_t>(agent->sessionType),
        .sender = std::weak_ptr<PacketSender>(getVuConn())});
    if (view_ && !windowFeatures_.empty()) {
        view_->offerFeatureEntries(windowFeatures_.tabEntries(), windowFeatures_.toolbarEntries());
    }
    selectFirstAvailableTab();
    startConnectionInfoModel();
    showNextWarning();
    log::info("ViewerController::buildSessionInterface - SessionType: {}", flavour());
    log::info("ViewerController::buildSessionInterface - The session is ready (request {})", getRequestID());
}

void ViewerController::requestSavedColorMode() {
    const auto viewer = viewer_.get();
    if (!viewer) return;
    const int32_t mode = viewer->readColorModeFromSettings();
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
    view_->showNetworkStatistics(servers.empty() ? ServerInfo{} : servers.front(), connectionInfoModel());
}

std::shared_ptr<MainMenuHost> ViewerController::mainMenuHost() {
    if (!mainMenuHost_) mainMenuHost_ = std::make_shared<MainMenuHost>(*this);
    return mainMenuHost_;
}

void ViewerController::HandleSessionDurationCountTimerCall() {
    SessionDurationCount_ += 60;
    updateWindowTitleWithStatus(static_cast<int32_t>(sessionStatus_.load()));
}

void ViewerController::selectTab(Tab tab) {
    if (!tabButtons_.get()[tab].enabled) return;
    // The remote desktop was set aside for the sharing of the technician's
    // screen: only stopping the sharing brings it back.
    if (tab == Tab::RemoteDesktop && IsShareScreenActive()) {
        askToStopSharingForRemoteDesktop();
        return;
    }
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

void ViewerController::tabViewDidSelect(int32_t item) {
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
    if (item == rules::tabItemOf(Tab::RemoteDesktop)) {
        resumeRD();
        activateViewOnly();
        const auto monitors = monitorsModel();
        const size_t count = monitors ? monitors->getMonitorsInformation()->size() : 0;
        if (view_) view_->setBottomMonitorButtonEnabled(rules::monitorButtonEnabled(count));
    } else {
        suspendRD();
    }
    // The registry leaves the recording and the chat button as they are.
    if (item == rules::tabItemOf(Tab::RemoteRegistry)) return;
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
    if (const auto chat = rules::chatButtonEnabledOn(item, flavour(), GetPermissions()); chat && view_) {
        view_->setChatButtonEnabled(*chat);
    }
}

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
    if (!rules::activatesViewOnly(flavour(), GetPermissions())) return;
    log::info("ViewerController::activateViewOnly - View only is active, hidding buttons");
    if (view_) view_->setViewOnly();
}

void ViewerController::CheckVideoRecordingPermission() {
    const auto shown = recording_.CheckVideoRecordingPermission(GetPermissions());
    if (shown.statusImageShown && view_) view_->setRecordingStatusShown(*shown.statusImageShown);
    if (shown.button && view_) view_->setInteractionRecordButton(*shown.button);
}

bool ViewerController::ChangeTabStatus(uint64_t code, bool block) {
    std::optional<bool> blocked;
    blocking_.update([&](rules::FeatureBlocking& state) { blocked = state.change(code, block); });
    if (!blocked) {
        log::error("ViewerController::ChangeTabStatus - Error, unknow tab value: {}", code);
        return false;
    }
    static constexpr const char* kFeatures[] = {"Remote Desktop tab", "System Shell tab", "File transfer tab",
                                               "System Info tab",    "Remote registry tab",
                                               "Video recording feature"};
    log::info("ViewerController::ChangeTabStatus - {} blocked: {}", kFeatures[code], block ? 1 : 0);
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
    return *blocked;
}

void ViewerController::displayBlockTabWarning(bool recording) {
    const std::string text =
        recording ? VuLanguage::get("video_recording_disabled") : VuLanguage::get("tab_is_disable_warning");
    DisplayModalWindowWithOneButton(VuLanguage::get("event_warning"), text, VuLanguage::get("ok"), {});
}

void ViewerController::selectFirstAvailableTab() {
    const auto session = sessionData();
    int64_t storedStartTab = ConfigFileModel::kNoStoredValue;
    if (session && services_.viewerSettings) {
        storedStartTab = services_.viewerSettings->readStartSessionTabForUID(session->launch()->serverUID.value_or(""));
    }
    if (const auto tab = rules::firstAvailableTab(tabButtons_.get(), storedStartTab)) selectTab(*tab);
}

void ViewerController::AddSessionToActiveSessions() {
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
    if (!connected) return;
    // The start is reported on the network thread; the shared database file
    // is opened on the main thread instead, where no packet waits on it.
    onMain([requestID = getRequestID()](ViewerController&) {
        ProcessCommSQLiteHelper database;
        if (!database.CheckIfAllFoldersExists()) return;
        database.UpdateSpecificRow(requestID, {"status", "pid"}, {"1", std::to_string(::getpid())});
    });
}

// MARK: - Alerts

void ViewerController::presentAlert(const Alert& alert, std::function<void(int64_t)> onEnd) {
    if (!view_) return;
    // A new sheet replaces the open one without its handler: a replaced
    // one-button dialog must not keep later ones out.
    oneButtonDialogShowing_ = false;
    view_->showAlert(alert, std::move(onEnd));
}

void ViewerController::dismissAlert() {
    if (!view_) return;
    oneButtonDialogShowing_ = false;
    view_->endAlert();
}

void ViewerController::DisplayAlertBox(const std::string& message, const std::string& informativeText,
                                       const std::string& buttonTitle, std::function<void(int64_t)> completion) {
    if (message.empty() || informativeText.empty()) return;
    onMain([alert = Alert{message, informativeText, {buttonTitle}, {}},
            completion = std::move(completion)](ViewerController& self) mutable {
        self.presentAlert(alert, std::move(completion));
    });
}

void ViewerController::DisplayModalWindowWithOneButton(const std::string& title, const std::string& text,
                                                       const std::string& buttonTitle, std::function<void()> onClick) {
    if (oneButtonDialogShowing_) return;
    onMain([alert = Alert{title, text, {buttonTitle}, {}}, onClick = std::move(onClick)](ViewerController& self) {
        if (!self.view_ || self.oneButtonDialogShowing_) return;
        self.view_->show(true);
        self.presentAlert(alert, [weak = self.weak_from_this(), onClick](int64_t code) {
            if (code == kFirstButton && onClick) onClick();
            if (const auto held = weak.lock()) held->oneButtonDialogShowing_ = false;
        });
        self.oneButtonDialogShowing_ = true;
    });
}

// MARK: - Connecting errors

void ViewerController::HandleConnectingError(const std::string& message, bool isCustomError) {
    if (message.empty()) {
        DisplayCannotConnectWarning();
    } else if (isCustomError) {
        handleCustomErrorXML(message, true);
    } else {
        handleErrorMessage(message, true);
    }
}

void ViewerController::handleCustomErrorXML(const std::string& description, bool close) {
    const auto error = CustomError::fromErrorText(description);
    if (!error) {
        log::error("ViewerController::handleCustomErrorXML - Empty XML error");
        return;
    }
    log::error("ViewerController::handleCustomErrorXML - Error: {}. Closing: {}", error->ErrorMsg, close ? 1 : 0);
    onMain([error = *error, close](ViewerController& self) { self.showErrorDialog(error, close); });
}

void ViewerController::handleErrorMessage(const std::string& message, bool close) {
    if (message.empty()) {
        log::error("ViewerController::handleErrorMessage - Empty error message");
        return;
    }
    log::error("ViewerController::handleErrorMessage - Error: {}. Closing: {}", message, close ? 1 : 0);
    CustomError error;
    error.ErrorMsg = message;
    onMain([error = std::move(error), close](ViewerController& self) { self.showErrorDialog(error, close); });
}

void ViewerController::showErrorDialog(const CustomError& error, bool close) {
    if (!view_) return;
    const auto buttons = CustomErrorButtons::forError(error);
    const bool yesNo = buttons.kind == CustomErrorButtons::Kind::yesNo;
    Alert alert{error.ErrorMsg, "", {}, "btn-warning"};
    if (yesNo) {
        alert.buttons = {VuLanguage::get("yes"), VuLanguage::get("no")};
    } else {
        alert.buttons = {VuLanguage::get("ok")};
    }
    presentAlert(alert, [weak = weak_from_this(), buttons, yesNo, close](int64_t code) {
        const auto self = weak.lock();
        if (!self) return;
        if (!yesNo) {
            self->openOutsideURL(buttons.okURL);
        } else {
            self->openOutsideURL(code == kFirstButton ? buttons.yesURL : buttons.noURL);
        }
        if (close) self->HandleCloseViewer();
    });
}

void ViewerController::openOutsideURL(const std::string& url) {
    if (url.empty()) return;
    if (!noxa::Util::URL_is_valid(url)) {
        log::info("ViewerController::openOutsideURL - Invalid URL: {}", url);
        return;
    }
    if (view_) view_->openURL(url);
}

void ViewerController::DisplayCannotConnectWarning() {
    log::info("ViewerController::DisplayCannotConnectWarning - Warning: can't connect.");
    onMain([](ViewerController& self) {
        if (!self.cannotConnect_.nextShowsAlert()) {
            if (const auto viewer = self.viewer_.get()) viewer->HandleConnectionLost();
            self.ShowReconnectView(ConnectionEndedDef::kConnectionLost);
            return;
        }
        self.DisplayAlertBox(VuLanguage::get("error_"), VuLanguage::get("we_were_unable_to_connect_to_this_pc"),
                             VuLanguage::get("ok"), [weak = self.weak_from_this()](int64_t code) {
                                 const auto held = weak.lock();
                                 if (!held || code != kFirstButton) return;
                                 if (const auto viewer = held->viewer_.get()) viewer->HandleConnectionLost();
                                 held->ShowReconnectView(ConnectionEndedDef::kConnectionLost);
                             });
    });
}

// MARK: - Secure-login forms

void ViewerController::showMasterPasswordAuthView() {
    onMain([](ViewerController& self) {
        self.authenticationType_ = SecureLoginRules::kMasterPasswordType;
        self.setupLoginForm(SecureLoginRules::Form::MasterPassword);
    });
}

void ViewerController::showRemoteAccountAuthView() {
    onMain([](ViewerController& self) {
        self.authenticationType_ = SecureLoginRules::kRemoteAccountType;
        self.setupLoginForm(SecureLoginRules::Form::RemoteAccount);
    });
}

void ViewerController::showTFACodeAuthView() {
    // The authentication type stays that of the form before.
    onMain([](ViewerController& self) { self.setupLoginForm(SecureLoginRules::Form::TwoFactor); });
}

void ViewerController::setupLoginForm(SecureLoginRules::Form form) {
    using Form = SecureLoginRules::Form;
    if (form != Form::RemoteAccount) accountForm_ = form;
    waitingLoginForm_ = form;
    const SessionPermissions permissions = GetPermissions();
    const bool vaultButton =
        form != Form::TwoFactor && SecureLoginRules::passwordManagerButtonShown(flavour(), permissions.isVaultDisabled());
    if (!view_) return;
    if (form != Form::TwoFactor) view_->setLockwellButtonEnabled(!permissions.DisableLockwell);
    view_->showLoginForm(form, vaultButton);
}

void ViewerController::HideMasterPasswordView() {
    onMain([](ViewerController& self) {
        if (self.waitingLoginForm_ != SecureLoginRules::Form::RemoteAccount) self.waitingLoginForm_.reset();
        if (self.view_) self.view_->hideLoginForm(self.accountForm_.value_or(SecureLoginRules::Form::MasterPassword));
    });
}

void ViewerController::HideRemoteAccountView() {
    onMain([](ViewerController& self) {
        if (self.waitingLoginForm_ == SecureLoginRules::Form::RemoteAccount) self.waitingLoginForm_.reset();
        if (self.view_) self.view_->hideLoginForm(SecureLoginRules::Form::RemoteAccount);
    });
}

void ViewerController::accountAuthControllerDidConfirm(std::string secret) {
    const auto form = accountForm_.value_or(SecureLoginRules::Form::MasterPassword);
    if (waitingLoginForm_ != SecureLoginRules::Form::RemoteAccount) waitingLoginForm_.reset();
    if (view_) view_->hideLoginForm(form);
    if (const auto connection = getVuConn()) {
        if (form == SecureLoginRules::Form::TwoFactor) {
            connection->HandleTFAAuthOkClick(std::move(secret));
        } else {
            connection->HandleMasterPasswordAuthOkClick(std::move(secret));
        }
    }
    wipeSecret(secret);
}

void ViewerController::accountAuthControllerDidCancel() {
    const auto connection = getVuConn();
    if (!connection) return;
    waitingLoginForm_.reset();
    connection->HandleMasterPasswordAuthCancelClick();
}

void ViewerController::remoteAccountAuthControllerDidConfirm(std::string username, std::string password) {
    if (waitingLoginForm_ == SecureLoginRules::Form::RemoteAccount) waitingLoginForm_.reset();
    if (view_) view_->hideLoginForm(SecureLoginRules::Form::RemoteAccount);
    if (const auto connection = getVuConn()) {
        connection->HandleRemoteAuthOkClick(std::move(username), std::move(password));
    }
    wipeSecret(username);
    wipeSecret(password);
}

void ViewerController::remoteAccountAuthControllerDidCancel() {
    const auto connection = getVuConn();
    if (!connection) {
        handleViewerClose(0);
        return;
    }
    waitingLoginForm_.reset();
    connection->HandleRemoteAuthCancelClick();
}

VaultRequest ViewerController::vaultRequest(VaultScreen screen, bool injecting) const {
    VaultRequest request;
    request.screen = screen;
    request.injecting = injecting;
    request.requestID = getRequestID();
    if (const auto session = sessionData()) {
        const auto launch = session->launch();
        request.username = launch->Username.value_or("");
        request.loginKey = launch->LoginKey.value_or("");
    }
    return request;
}

void ViewerController::openVault(VaultRequest request, std::function<void(VaultChoice)> onChoice) {
    const auto& stores = services_.credentialStores;
    if (!stores) {
        log::info("ViewerController::openVault - The credentials vault is not available in this window");
        return;
    }
    stores->openVault(request, std::move(onChoice));
}

void ViewerController::accountAuthControllerDidCallPasswordManager() {
    openVault(vaultRequest(VaultScreen::MasterPasswords, true), [weak = weak_from_this()](VaultChoice choice) {
        const auto self = weak.lock();
        const auto connection = self ? self->getVuConn() : nullptr;
        if (connection && choice.masterPassword) {
            connection->HandleMasterPasswordAuthOkClick(std::move(*choice.masterPassword));
        }
        for (auto* secret : {&choice.masterPassword, &choice.username, &choice.password}) {
            if (*secret) wipeSecret(**secret);
        }
    });
}

void ViewerController::remoteAccountAuthControllerDidOpenPasswordManager() {
    openVault(vaultRequest(VaultScreen::OperatingSystemCredentials, false),
              [weak = weak_from_this()](VaultChoice choice) {
                  const auto self = weak.lock();
                  const auto connection = self ? self->getVuConn() : nullptr;
                  if (connection && choice.username) {
                      connection->HandleRemoteAuthOkClick(std::move(*choice.username),
                                                          std::move(choice.password).value_or(""));
                  }
                  for (auto* secret : {&choice.masterPassword, &choice.username, &choice.password}) {
                      if (*secret) wipeSecret(**secret);
                  }
              });
}

void ViewerController::openPasswordManager() {
    openVault(vaultRequest(SecureLoginRules::passwordManagerScreen(authenticationType_), true), {});
}

void ViewerController::openSecretNotes() { openVault(vaultRequest(VaultScreen::SecureNotes, true), {}); }

void ViewerController::handleVaultsOpenRequest() {
    // A credential picked here with the administrator-rights form open
    // fills that form.
    openVault(vaultRequest(VaultScreen::OperatingSystemCredentials, true), [weak = weak_from_this()](VaultChoice choice) {
        const auto self = weak.lock();
        if (self && self->elevationForm_ && choice.username) {
            self->elevationForm_->setUsername(*choice.username, choice.password.value_or(""));
        }
        for (auto* secret : {&choice.masterPassword, &choice.username, &choice.password}) {
            if (*secret) wipeSecret(**secret);
        }
    });
}

void ViewerController::handleLockwellOpenRequest() {
    const auto& stores = services_.credentialStores;
    if (!stores) {
        log::info("ViewerController::handleLockwellOpenRequest - The password manager is not available in this window");
        return;
    }
    const auto flags =
        SecureLoginRules::pickerFlags(waitingLoginForm_.has_value(), elevationForm_ != nullptr, passwordManagerActive_);
    LockwellRequest request;
    if (const auto session = sessionData()) request.technicianUsername = session->launch()->Username.value_or("");
    if (const auto manager = communicationManager()) request.clientName = manager->detailedAppName();
    request.ssoLogin = GetPermissions().EnableLockwellSSOLogin;
    request.loginContext = flags.loginContext;
    request.autoFill = flags.autoFill;
    stores->openLockwell(request);
}

void ViewerController::didGetCredentialsForLogin(std::string username, std::string password) {
    using Target = SecureLoginRules::CredentialTarget;
    const Target target = SecureLoginRules::credentialTarget({waitingLoginForm_, elevationForm_ != nullptr});
    switch (target) {
        case Target::RemoteAccountLogin:
            remoteAccountAuthControllerDidConfirm(std::move(username), std::move(password));
            break;
        case Target::MasterPasswordLogin:
            accountAuthControllerDidConfirm(std::move(password));
            break;
        case Target::ElevationForm:
            elevationForm_->setUsername(username, password);
            break;
        case Target::None:
            log::info("ViewerController::didGetCredentialsForLogin - No form waits for credentials");
            break;
    }
    wipeSecret(username);
    wipeSecret(password);
    if (const auto& stores = services_.credentialStores) stores->closeLockwellPicker();
}

void ViewerController::didProviderStatusChanged(bool active) {
    passwordManagerActive_ = active;
    if (view_) view_->setVaultButtonEnabled(SecureLoginRules::vaultButtonEnabled(active, flavour()));
    if (const auto& stores = services_.credentialStores) stores->setLockwellAutoFill(active);
}

// MARK: - Connection statistics

// Tells the statistics model, on the main thread at each of its ticks, what
// the window knows of the connection and the selected tab.
class ViewerController::ConnectionInfoQueries final : public NoxaConnectionInfoModelDelegate {
public:
    explicit ConnectionInfoQueries(ViewerController& owner) : owner_(owner) {}
    void connectionModel(NoxaConnectionInfoModel&, const NoxaConnectionInfoModelUpdate&) override {}
    bool answersSessionQueries() const override { return true; }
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
        return owner_.remoteDesktopActive_;
    }

private:
    ViewerController& owner_;
};

void ViewerController::startConnectionInfoModel() {
    const auto viewer = viewer_.get();
    if (!viewer) return;
    if (const auto previous = connectionInfoModel_.get()) previous->unscheduleBandwidthTimer();
    auto model = NoxaConnectionInfoModel::initWithViewerModel(makeViewerConnectionInfoSource(viewer));
    model->scheduleBandwidthTimer();
    if (!connectionInfoQueries_) connectionInfoQueries_ = std::make_shared<ConnectionInfoQueries>(*this);
    model->addDelegate(connectionInfoQueries_);
    connectionInfoModel_.set(model);
    if (view_) view_->setMainMenuConnectionModel(std::move(model));
}

void ViewerController::addBytesReceived(double bytes) {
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
    return model ? model->handleCalcSessionQualityIndex() : 0;
}

double ViewerController::handleCalcWeightedSessionQualityIndex() {
    const auto model = connectionInfoModel_.get();
    return model ? model->handleCalcWeightedSessionQualityIndex() : 0;
}

// MARK: - End of the connection

void ViewerController::HandleConnectionEnded(ConnectionEndedDef ended) {
    shouldClose_ = ended.close;
    log::info("ViewerController::HandleConnectionEnded - Reason: {}", ended.reason);
    HideMasterPasswordView();
    HideRemoteAccountView();
    onMain([reason = ended.reason](ViewerController& self) {
        if (const auto model = self.connectionInfoModel_.get()) model->unscheduleBandwidthTimer();
        self.setSessionStatus(kStatusEnded);
        self.updateWindowTitleWithStatus(static_cast<int32_t>(kStatusEnded));
        self.HideMainView();
        if (const auto connection = self.getVuConn()) {
            connection->FlushConnectionData();
            self.windowFeatures_.connectionFlushed();
            if (rules::endOfConnectionFor(reason).addsSessionEndEvent) {
                self.addSessionEvent(kSessionEndEvent);
                log::info("ViewerController::HandleConnectionEnded - Added Session End Event...");
            }
            const auto events = connection->sessionEvents();
            if (events && events->HasPendingEventsToSend()) {
                // The final post's answer ends the process through the hub.
                connection->DispatchEvents(reason == ConnectionEndedDef::kClose);
            } else if (reason == ConnectionEndedDef::kClose) {
                self.terminateProcess();
                return;
            }
        } else if (reason == ConnectionEndedDef::kClose) {
            // Without a connection there is nothing to flush, but a close
            // still ends the process.
            self.terminateProcess();
            return;
        }
        if (reason != ConnectionEndedDef::kClose) self.ShowReconnectView(reason);
    });
}

std::shared_ptr<SessionEventSink> ViewerController::makeSessionEventsDispatcher(const std::string& userName,
                                                                                const std::string& requestID,
                                                                                const std::string& loginKey) {
    SessionEventsDispatcher::Settings settings;
    const auto manager = communicationManager();
    if (manager) settings.comServer = manager->comserverURL();
    const auto hub = viewer_.get();
    settings.port = hub ? hub->PreferredComServerPort() : Viewer::kDefaultComServerPort;
    settings.userName = userName;
    settings.requestID = requestID;
    settings.loginKey = loginKey;
    return SessionEventsDispatcher::initWithViewer(std::make_shared<SessionEventsOwner>(weak_from_this()),
                                                   std::move(settings));
}

void ViewerController::addSessionEvent(uint32_t event) {
    const auto connection = getVuConn();
    const auto events = connection ? connection->sessionEvents() : nullptr;
    if (events) events->addEvent(event, "", 0, 0.0, platform::Clock::shared()->wallNow());
}

void ViewerController::HideMainView() {
    onView([](View& view) { view.hideMainView(); });
}

void ViewerController::ShowReconnectView(int32_t reason) {
    log::info("ViewerController::ShowReconnectView - Showing reconnect view");
    onMain([reason](ViewerController& self) {
        self.reconnectViewShown_ = true;
        const auto presentation = rules::reconnectPresentationFor(reason);
        if (!presentation) return;
        self.reconnectReason_ = reason;
        ReconnectOverlay overlay{reason, VuLanguage::get(presentation->textKey), presentation->imageName,
                                 presentation->spinnerVisible, VuLanguage::get(presentation->buttonKey)};
        if (self.view_) self.view_->showReconnectOverlay(overlay);
        if (presentation->countsDown) {
            self.startReconnectCountdown();
        } else {
            self.stopReconnectCountdown();
        }
    });
}

void ViewerController::startReconnectCountdown() {
    stopReconnectCountdown();
    reconnectCounter_ = kReconnectCountdown;
    const auto label = [this] {
        if (view_) {
            view_->setReconnectCountdownText(
                replaced(VuLanguage::get("connection_lost_temp"), "#seconds#", std::to_string(reconnectCounter_)));
        }
    };
    label();
    reconnectTimer_ = platform::MainQueue::shared().every(kCountdownTick, [weak = weak_from_this(), label] {
        const auto self = weak.lock();
        if (!self) return;
        if (--self->reconnectCounter_ != 0) {
            label();
            return;
        }
        self->stopReconnectCountdown();
        self->reconnectViewControllerDidSelectReconnect();
    });
}

void ViewerController::stopReconnectCountdown() { reconnectTimer_.cancel(); }

void ViewerController::TryNewConnection() {
    log::info("ViewerController::TryNewConnection - Trying new connection");
    if (const auto viewer = viewer_.get()) viewer->RetryConnection();
    onView([](View& view) { view.showLoading(); });
}

void ViewerController::ReconnectSessionClick() {
    log::info("ViewerController::ReconnectSessionClick - Reconnecting");
    TryNewConnection();
}

void ViewerController::CloseSessionClick() {
    log::info("ViewerController::CloseSessionClick - Called...");
    if (!reconnectViewShown_) return;
    stopReconnectCountdown();
    shouldClose_ = true;
    HandleCloseViewer();
}

void ViewerController::reconnectViewControllerDidSelectClose() {
    const auto presentation = rules::reconnectPresentationFor(reconnectReason_);
    if (presentation && presentation->buttonReconnects) {
        ReconnectSessionClick();
    } else {
        CloseSessionClick();
    }
}

void ViewerController::reconnectViewControllerDidSelectCancel() { CloseSessionClick(); }

void ViewerController::reconnectViewControllerDidSelectReconnect() { TryNewConnection(); }

// MARK: - Closing

bool ViewerController::windowShouldClose() {
    showCloseSessionAlert();
    return false;
}

void ViewerController::showCloseSessionAlert() {
    if (!view_) return;
    presentAlert(Alert{VuLanguage::get("close_viewer"), VuLanguage::get("end_the_current_session"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t code) {
                     const auto self = weak.lock();
                     if (!self || code != kFirstButton) return;
                     // No file transfers run yet that would need a
                     // second question.
                     self->shouldClose_ = true;
                     self->HandleCloseViewer();
                 });
}

void ViewerController::disconnectSession() {
    log::info("ViewerController::disconnectSession - Called...");
    if (!view_) return;
    presentAlert(Alert{VuLanguage::get("are_you_sure"), VuLanguage::get("disconnect_confirm"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, "IconQuestion.png"},
                 [weak = weak_from_this()](int64_t code) {
                     const auto self = weak.lock();
                     if (!self || code != kFirstButton) return;
                     self->shouldClose_ = false;
                     if (const auto viewer = self->viewer_.get()) viewer->HandleDisconnectSession();
                 });
}

void ViewerController::HandleCloseViewer() {
    SessionDurationCountTimer_.cancel();
    if (view_) view_->sendDownKeys();
    if (view_) view_->hideWindow();
    if (!getVuConn()) {
        terminateProcess();
        return;
    }
    if (chatViewController_) chatViewController_->SendCloseSessionMsg(ChatPanel::kSessionEnded);
    // The end comes back through `HandleConnectionEnded` with reason 0.
    if (const auto viewer = viewer_.get()) viewer->HandleCloseSession();
}

void ViewerController::handleViewerClose(int32_t kind) {
    if (view_) view_->sendDownKeys();
    if (view_) view_->hideWindow();
    if (getVuConn() && chatViewController_) chatViewController_->SendCloseSessionMsg(kind);
    terminateProcess();
}

void ViewerController::CloseViewer(int32_t kind) {
    if (chatViewController_) chatViewController_->SendCloseSessionMsg(kind);
    if (view_) view_->sendDownKeys();
    if (CommunicationManager::reportsToLaunchingProduct(flavour())) {
        if (const auto viewer = viewer_.get()) viewer->sendStartStopEvent(false);
    }
    sendCloseReports();
    if (getVuConn()) {
        log::info("ViewerController::CloseViewer - VuConnection is not null...disposing objects...: {}",
                  shouldClose_ ? 1 : 0);
        if (const auto viewer = viewer_.get()) viewer->HandleCloseSession();
    } else {
        if (const auto viewer = viewer_.get()) viewer->Disconnect();
        log::info("ViewerController::CloseViewer - VuConnection is null...disposing objects...");
        shouldCloseFromClose_ = true;
    }
    connectionClosed();
}

void ViewerController::connectionClosed() {
    if (view_) view_->closeWindow();
}

void ViewerController::CloseViewer(int32_t timeout, const std::string& url) {
    if (timeout < 1) {
        log::info("ViewerController::CloseViewer - [CloseViewer] - Invalid timeout value, using default...");
    } else {
        log::info("ViewerController::CloseViewer - [CloseViewer] - Timeout Value: {}", timeout);
    }
    onMain([timeout = rules::CloseCountdown::normalisedTimeout(timeout), url](ViewerController& self) {
        self.countdown_.setTimeout(timeout);
        if (!url.empty()) {
            if (noxa::Util::URL_is_valid(url)) {
                self.urlToOpen_ = url;
                log::info("ViewerController::CloseViewer - ReceivedURL: {}", url);
                self.openURLOnClosing_ = true;
            } else {
                log::info("ViewerController::CloseViewer - Invalid URL: {}", url);
                self.openURLOnClosing_ = false;
            }
        }
        if (self.countdownAlertShown_ || !self.view_) return;
        self.countdownAlertShown_ = true;
        self.presentAlert(
            Alert{VuLanguage::get("disconnected"),
                  replaced(VuLanguage::get("remote_disconnect_in"), "#seconds", std::to_string(timeout)),
                  {VuLanguage::get("ok")},
                  {}},
            [weak = self.weak_from_this()](int64_t) {
                if (const auto held = weak.lock()) held->EndOfTimeout();
            });
        self.addSessionEvent(kCloseCountdownStartedEvent);
        self.close_viewer_countdown_timer_ =
            platform::MainQueue::shared().every(kCountdownTick, [weak = self.weak_from_this()] {
                if (const auto held = weak.lock()) held->UpdateCountDown();
            });
    });
}

void ViewerController::UpdateCountDown() {
    if (const auto seconds = countdown_.tick()) {
        if (view_) {
            view_->setAlertInformativeText(
                replaced(VuLanguage::get("remote_disconnect_in"), "#seconds", std::to_string(*seconds)));
        }
        return;
    }
    if (view_) view_->setAlertInformativeText(VuLanguage::get("remote_disconnect_now"));
    // Ended by the count, not by the button: the sheet goes without its
    // handler, so the close runs once.
    dismissAlert();
    EndOfTimeout();
}

void ViewerController::EndOfTimeout() {
    if (!close_viewer_countdown_timer_.isValid()) return;
    log::info("ViewerController::EndOfTimeout - Timeout ended...closing viewer...");
    close_viewer_countdown_timer_.cancel();
    if (openURLOnClosing_) openOutsideURL(urlToOpen_);
    addSessionEvent(kCloseCountdownEndedEvent);
    shouldClose_ = true;
    HandleCloseViewer();
}

void ViewerController::terminateProcess() {
    log::info("ViewerController::terminateProcess - Called...");
    // The close report's answer (or its absence) leads to the survey and
    // the end of the process.
    if (CommunicationManager::reportsToLaunchingProduct(flavour())) {
        if (const auto viewer = viewer_.get(); viewer && !closeReportsSent_) viewer->sendStartStopEvent(false);
    }
    if (!viewer_.get()) {
        terminate();
        return;
    }
    sendCloseReports();
}

void ViewerController::sendCloseReports() {
    if (closeReportsSent_.exchange(true)) return;
    if (const auto viewer = viewer_.get()) viewer->CallCloseViewer();
}

void ViewerController::HandleAppletClosedByClient() {
    if (const auto viewer = viewer_.get()) viewer->HandleAppletClosedByClient();
}

void ViewerController::showSessionSurveyAndExit() {
    onMain([](ViewerController& self) {
        std::optional<SessionSurveyData> survey;
        if (const auto session = self.sessionData()) {
            survey = session->lookup()->sessionSurveyData;
            session->updateLookup([](LookupValues& lookup) { lookup.sessionSurveyData.reset(); });
        }
        const auto plan = SessionSurvey::planFor(survey, self.surveyWindowOpen_);
        switch (plan.step) {
            case SessionSurvey::Step::End:
                self.terminateAfterSurvey();
                return;
            case SessionSurvey::Step::LeaveToWindow:
                return;
            case SessionSurvey::Step::OpenWindow: {
                const auto end = [weak = self.weak_from_this()] {
                    if (const auto held = weak.lock()) held->terminateAfterSurvey();
                };
                View::SurveyWindowEvents events{
                    .didNavigate =
                        [end](const std::string& url) {
                            if (SessionSurvey::isSubmission(url)) end();
                        },
                    .didFailToNavigate = end,
                    .willClose = end};
                self.surveyWindowOpen_ =
                    self.view_ && self.view_->openSurveyWindow(plan.url, plan.width, plan.height, std::move(events));
                if (!self.surveyWindowOpen_) {
                    log::warning("ViewerController::showSessionSurveyAndExit - No survey window, closing");
                    self.terminateAfterSurvey();
                }
                return;
            }
            case SessionSurvey::Step::Ask: {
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
                                      held->terminateAfterSurvey();
                                  });
                return;
            }
        }
    });
}

void ViewerController::terminateAfterSurvey() {
    platform::MainQueue::shared().after(kTerminateDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->terminate();
    });
}

void ViewerController::terminate() {
    shouldClose_ = true;
    if (services_.terminateApplication) services_.terminateApplication();
}

// MARK: - Remote screen

void ViewerController::ChangeVisibleStatusCaptureLostWarning(bool visible) {
    onView([visible](View& view) { view.setCaptureLostWarningVisible(visible); });
}

void ViewerController::resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                                  bool first) {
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
    onView([visible = remoteCursorEnabled_.load()](View& view) { view.showRemoteCursor(visible); });
}

void ViewerController::SendMouseOrder(uint32_t order, double x, double y, uint32_t data) {
    const auto session = sessionData();
    const auto connection = getVuConn();
    if (!session || !connection) return;
    const auto agent = session->agent();
    if (!Viewer::canSendMouseOrder(flavour(), agent->sessionType, agent->RequestedPrivileges)) return;
    connection->SendMouseOrder(order, x, y, data);
}

void ViewerController::HandleMouseImage(std::vector<uint8_t> pixels, int32_t width, int32_t height, int32_t hotspotX,
                                        int32_t hotspotY) {
    onView([pixels = std::move(pixels), width, height, hotspotX, hotspotY](View& view) mutable {
        view.setRemoteCursorImage(std::move(pixels), width, height, hotspotX, hotspotY);
    });
}

void ViewerController::HandleMouseMoved(double x, double y) {
    onView([x, y](View& view) { view.moveRemoteCursor(x, y); });
}

// MARK: - Keyboard

void ViewerController::windowDidBecomeKey() {
    UpdateLastActivityTime();
    if (view_) view_->pauseKeyboardControlMode(false);
    sendLocalClipboard();
    windowFeatures_.windowDidBecomeKey();
}

void ViewerController::windowDidDeminiaturize() {
    setAlwaysOnTop(storedAlwaysOnTop());
    suspendRdTimer_.cancel();
    if (previous_tab_ == rules::tabItemOf(Tab::RemoteDesktop)) resumeRD();
    // The processor-load controller starts again from its saving rate.
    if (const auto hub = viewer()) hub->restartCPUSaveMode();
    sendLocalClipboard();
}

void ViewerController::sendLocalClipboard() {
    const auto hub = viewer();
    if (const auto clipboard = hub ? hub->clipboardManager() : nullptr) clipboard->HandleSendLocalClipboard();
}

void ViewerController::watchFolderForPastes(const std::string& folder) {
    const auto hub = viewer();
    if (const auto clipboard = hub ? hub->clipboardManager() : nullptr) clipboard->watchFolder(folder);
}

void ViewerController::windowDidResignKey() {
    if (!view_) return;
    view_->sendDownKeys();
    view_->pauseKeyboardControlMode(true);
}

void ViewerController::windowDidBecomeMain() {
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
    if (!rules::showsKeyboardMappingWarning(session->agent()->sessionType, dontShow, keyboardMappingWarningShown_)) {
        return;
    }
    keyboardMappingWarningShown_ = true;
    view_->showKeyboardMappingWarning();
}

void ViewerController::receivedDontShowAgain(bool ticked) {
    if (services_.viewerSettings) {
        services_.viewerSettings->setKey(ConfigFileModel::kWindowsKeyboardMappingDontShow, ticked ? "1" : "0", true);
    }
}

// MARK: - Start-up notices

std::string ViewerController::getViewerSettings(const std::string& key) const {
    return services_.viewerSettings ? services_.viewerSettings->getValueForKey(key) : std::string();
}

void ViewerController::handleViewerSettingsSave(const std::string& key, const std::string& value) {
    if (services_.viewerSettings) services_.viewerSettings->setKey(key, value, true);
}

void ViewerController::showNextWarning() {
    const auto session = sessionData();
    const bool isQUIL = session && session->launch()->IsQUIL;
    switch (warningType_) {
        case kQuilWarning:
            log::info("ViewerController::showNextWarning - QUIL Session - {}", isQUIL ? 1 : 0);
            if (isQUIL) {
                if (view_) {
                    view_->setMonitorsButtonEnabled(false);
                    view_->setChatButtonEnabled(false);
                }
                if (showQUILWarning()) return;
            }
            break;
        case kOptionKeyInfo:
            if (showOptionKeyInfo()) return;
            break;
        case kShortcutsHelp:
            if (isQUIL && showShortcutsMessage()) return;
            break;
        default:
            break;
    }
    if (warningType_ >= kWarningsDone) return;
    ++warningType_;
    // The next notice is decided once the current event has been handled.
    onMain([](ViewerController& self) { self.showNextWarning(); });
}

bool ViewerController::showQUILWarning() {
    warningType_ = kQuilWarning;
    return showWarningMessage(VuLanguage::get("QUIL.Warning.Message"), ConfigFileModel::kQuilWarningDontShow);
}

bool ViewerController::showOptionKeyInfo() {
    warningType_ = kOptionKeyInfo;
    return showWarningMessage(VuLanguage::get("OPTION_KEY_INFO"), ConfigFileModel::kOptionKeyInfoShowAgain);
}

bool ViewerController::showWarningMessage(const std::string& text, const std::string& settingsKey) {
    const std::string stored = getViewerSettings(settingsKey);
    if (noxa::hasContent(stored) && rules::settingIsTrue(stored)) return false;
    log::info("ViewerController::showWarningMessage - Showing Option Key Info message...");
    const uint64_t message = ++warningMessage_;
    if (view_) {
        view_->showWarningMessage(text, VuLanguage::get("ok"), [weak = weak_from_this(), message](bool dontShowAgain) {
            if (const auto self = weak.lock()) self->onDidSelectedAffirmativeButton(message, dontShowAgain);
        });
    }
    return true;
}

void ViewerController::onDidSelectedAffirmativeButton(uint64_t message, bool dontShowAgain) {
    if (message == warningMessage_) {
        const std::string value = dontShowAgain ? "1" : "0";
        if (warningType_ == kQuilWarning) handleViewerSettingsSave(ConfigFileModel::kQuilWarningDontShow, value);
        if (warningType_ == kOptionKeyInfo) handleViewerSettingsSave(ConfigFileModel::kOptionKeyInfoShowAgain, value);
    }
    ++warningType_;
}

bool ViewerController::showShortcutsMessage() {
    if (ShortcutsMessageModel::shouldShow(getViewerSettings(ShortcutsMessageModel::kShowKey)) && view_) {
        const auto session = sessionData();
        view_->showShortcutsMessage(session ? session->lookup()->ViewerOnlineHelpURL.value_or("") : "");
    }
    return true;
}

// MARK: - Inactivity

void ViewerController::UpdateLastActivityTime() {
    if (const auto hub = viewer_.get()) hub->UpdateLastActivityTime();
}

// Shows one inactivity warning on the controller's window, while both
// live, and hands the window's buttons back to that warning.
class ViewerController::InactivityWarningDisplay final : public SessionInactivityWarning::Display {
public:
    InactivityWarningDisplay(std::weak_ptr<ViewerController> controller,
                             std::weak_ptr<SessionInactivityWarning> warning)
        : controller_(std::move(controller)), warning_(std::move(warning)) {}

    void showInactivityWarning(const std::string& text, const std::string& okTitle,
                               const std::string& cancelTitle) override {
        const auto controller = controller_.lock();
        if (!controller || !controller->view_) return;
        controller->view_->showInactivityWarning(
            text, okTitle, cancelTitle,
            [warning = warning_] {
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

void ViewerController::ShowSessionInactivityWarning() {
    const auto session = sessionData();
    if (!session) return;
    const auto inactivity = session->inactivity();
    auto warning = SessionInactivityWarning::make(inactivity->sessionInactivityTimeout,
                                                  inactivity->sessionInactivityAutoPauseTimeout,
                                                  [](const std::string& key) { return VuLanguage::get(key); });
    const std::weak_ptr<Viewer> hub = viewer_.get();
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
    warning->OnCancel = [hub, weak = weak_from_this()] {
        if (!hub.lock()) return;
        if (const auto self = weak.lock()) {
            self->addSessionEvent(SessionEventCodes::MIVO_EVENT_SESSION_IDLE_TIMEOUT_CANCELED_BY_TECH);
        }
        log::info("ViewerController::ShowSessionInactivityWarning - "
                  "MIVO_EVENT_SESSION_IDLE_TIMEOUT_CANCELED_BY_TECH added...");
    };
    sessionInactivityViewController_ = warning;
    // Without a window the warning is made but neither shown nor counted
    // down.
    if (view_) warning->ShowWindow(std::make_shared<InactivityWarningDisplay>(weak_from_this(), warning));
}

void ViewerController::showRequireAccessibilityForControlMode() {
    onView([](View& view) { view.showControlModePermissionWarning(); });
}

// MARK: - Window, full screen and top bar

void ViewerController::PositionWindowFromIniParameters() {
    if (!services_.viewerSettings || !view_) return;
    const auto frame = services_.viewerSettings->readWindowParams();
    if (frame) view_->setWindowFrame(frame->x, frame->y, frame->width, frame->height);
}

bool ViewerController::storedAlwaysOnTop() const {
    const auto viewer = viewer_.get();
    return viewer && viewer->readPreferencesWithMainMenuItemType(MainMenuActions::kAlwaysOnTop);
}

void ViewerController::setAlwaysOnTop(bool onTop) {
    if (!view_) return;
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
    if (!topBar_.setShowing(show)) return;
    if (view_) view_->setTopBarShown(show, animate);
}

void ViewerController::onMouseMoved(double windowY) {
    if (!isFullscreen_ || previous_tab_ != rules::tabItemOf(Tab::RemoteDesktop)) return;
    if (anyPopoverShown()) return;
    topBar_.showHideBarsInFullscreen(windowY);
}

void ViewerController::popoverOpened() { ++popoversShown_; }

void ViewerController::popoverClosed() {
    if (popoversShown_ > 0) --popoversShown_;
}

void ViewerController::windowWillMiniaturize() {
    // A minimised window does not stay above the others.
    if (view_) view_->setAlwaysOnTop(false);
}

void ViewerController::windowDidMiniaturize() {
    suspendRdTimer_.cancel();
    suspendRdTimer_ = platform::MainQueue::shared().after(kSuspendAfterMiniaturize, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->suspendRD();
    });
}

// MARK: - Bottom bar

void ViewerController::btnComputerClick() {
    if (!view_) return;
    View::ComputerMenuSetup setup{.flavour = flavour()};
    if (const auto session = sessionData()) {
        const auto agent = session->agent();
        setup.agentIsService = agent->isService;
        setup.platform = agent->sessionType;
    }
    view_->showComputerMenu(setup);
}

void ViewerController::handleAddToMyPcs() {
    if (!view_) return;
    view_->showAddToMyPCsName([weak = weak_from_this()](std::optional<std::string> name) {
        const auto self = weak.lock();
        if (!self) return;
        bool sent = false;
        try {
            const auto viewer = self->viewer_.get();
            if (name && viewer) sent = viewer->SendAddToMyPCsRequest(*name, 0);
        } catch (const std::exception& exception) {
            log::error("ViewerController::handleAddToMyPcs - Exception - {}", exception.what());
        }
        // Once a request went out the entry stays off; after a cancel or a
        // refused name it is offered again.
        if (self->view_) self->view_->setAddToMyPCsEnabled(!sent);
    });
}

// MARK: - Remote system commands

// Turns the window's switches once the command controller reports an
// action performed.
class ViewerController::CommandActions final : public YelmMainMenuItemActionDispatcherDelegate {
public:
    explicit CommandActions(ViewerController& controller) : controller_(controller) {}

    void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type,
                                                      bool) override {
        if (type == YelmSessionCommandController::kRemotePrintingAction) {
            controller_.remotePrintingEnabled_ = !controller_.remotePrintingEnabled_;
        } else if (type == YelmSessionCommandController::kBlankScreenAction) {
            controller_.blankScreenEnabled_ = !controller_.blankScreenEnabled_;
            if (controller_.view_) {
                controller_.view_->setMenuBarItemState("blank_screen_shortcut", controller_.blankScreenEnabled_);
            }
        }
    }

private:
    ViewerController& controller_;
};

YelmSessionCommandController& ViewerController::commandController() {
    if (!commandController_) {
        auto& dispatcher = mainMenuHost()->actionDispatcher();
        commandController_ = std::make_unique<YelmSessionCommandController>(&dispatcher);
        commandController_->setConnection(getVuConn());
        commandActions_ = std::make_shared<CommandActions>(*this);
        dispatcher.addDelegate(commandActions_);
    }
    return *commandController_;
}

void ViewerController::handleCtrlAltDelShortcut() { commandController().executeCommand(SystemCommandRecord::kCtrlAltDel); }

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
    const auto entry = SystemCommandRules::restartAlertFor(index);
    const std::string message = entry.messageKey.empty() ? std::string() : VuLanguage::get(entry.messageKey);
    const auto session = sessionData();
    const bool encrypted = session && session->agent()->serverHasEncryptedDisk;
    const std::string text =
        SystemCommandRules::restartAlertText(message, encrypted, VuLanguage::get("encryted_disk_warning"));
    presentAlert(Alert{VuLanguage::get("event_warning"), text, {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this(), code = entry.code](int64_t answer) {
                     const auto self = weak.lock();
                     if (!self || answer != kFirstButton) return;
                     self->expectEnd(code);
                     self->commandController().executeCommand(code);
                 });
}

void ViewerController::showRestartShutdownPanel() {
    if (!view_) return;
    view_->showRestartShutdownPanel([weak = weak_from_this()](std::optional<int64_t> tag) {
        const auto self = weak.lock();
        if (self && tag) self->btnRestartShutdownPanelOkClick(*tag);
    });
}

void ViewerController::btnRestartShutdownPanelOkClick(int64_t tag) { showRestartShutdownAlert(tag); }

void ViewerController::toggleBlankScreen() {
    commandController().performActionWithType(YelmSessionCommandController::kBlankScreenAction, !blankScreenEnabled_);
}

void ViewerController::toggleRemotePrinting() {
    commandController().performActionWithType(YelmSessionCommandController::kRemotePrintingAction,
                                              !remotePrintingEnabled_);
}

void ViewerController::toggleKeyboardBlock() {
    const auto session = sessionData();
    const auto agent = session ? session->agent() : nullptr;
    if (agent && SystemCommandRules::keyboardBlockNeedsRights(agent->UserHasAdmin, agent->UACEnabled)) {
        showRequestAdminPrivelegesAlert();
    } else {
        remoteInputBlocked_ = !remoteInputBlocked_;
        if (const auto connection = getVuConn()) connection->BlockRemoteInput(remoteInputBlocked_);
    }
    if (view_) view_->setMenuBarItemState("block_input_shortcut", remoteInputBlocked_);
}

void ViewerController::showRequestAdminPrivelegesAlert() {
    presentAlert(Alert{VuLanguage::get("wait"), VuLanguage::get("request_administration_privileges_"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t answer) {
                     const auto self = weak.lock();
                     if (!self || answer != kFirstButton) return;
                     self->commandController().executeCommand(SystemCommandRecord::kRequestAdminRemoteUser);
                 });
}

bool ViewerController::checkForExtendedPrevilegesAndRequest() {
    const auto session = sessionData();
    if (!session) return true;
    const auto agent = session->agent();
    const auto decision = SystemCommandRules::checkForExtendedPrevileges(
        {agent->RequestedPrivileges, agent->UserHasAdmin, agent->UACEnabled});
    if (decision.settleRights) session->updateAgent([](AgentValues& values) { values.RequestedPrivileges = true; });
    if (decision.enter) return true;
    presentAlert(Alert{VuLanguage::get("wait"), VuLanguage::get("request_administration_privileges_"),
                       {VuLanguage::get("yes"), VuLanguage::get("no")}, {}},
                 [weak = weak_from_this()](int64_t answer) {
                     const auto self = weak.lock();
                     if (!self) return;
                     if (answer == kFirstButton) {
                         self->handleRequestAdminPrivilegesRequest();
                     } else if (answer == kSecondButton) {
                         // Not asked again in this session.
                         if (const auto held = self->sessionData()) {
                             held->updateAgent([](AgentValues& values) { values.RequestedPrivileges = true; });
                         }
                         self->selectTab(Tab::RemoteDesktop);
                     }
                 });
    return false;
}

void ViewerController::handleRequestAdminPrivilegesRequest() {
    if (!view_) return;
    if (!elevationForm_) {
        std::weak_ptr<ViewerController> weak = weak_from_this();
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
        if (!elevationForm_) {
            log::info("ViewerController::handleRequestAdminPrivilegesRequest - The administrator-rights form is not "
                      "available in this window");
            return;
        }
    }
    elevationForm_->showView();
}

void ViewerController::WinStart() {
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
    return view_ && view_->statisticsButtonHidden();
}

bool ViewerController::bottomBarViewControllerShouldDisplayPing() const {
    return WindowBarsRules::shouldDisplayPing(flavour());
}

void ViewerController::checkTabsAndButtonsPermissions() {
    if (view_) view_->setBottomBarPermissions(WindowBarsRules::bottomBarPermissions(GetPermissions()));
}

void ViewerController::CheckButtonsWithSessionType() {
    if (view_) view_->hideAtLoad(WindowBarsRules::hiddenAtLoad(flavour()));
}

// MARK: - Monitors

std::shared_ptr<MonitorsModel> ViewerController::monitorsModel() const {
    const auto viewer = viewer_.get();
    return viewer ? viewer->monitorsModel() : nullptr;
}

std::optional<uint8_t> ViewerController::screenImageFormat() const {
    const auto viewer = viewer_.get();
    return viewer ? viewer->screenImageFormat() : std::nullopt;
}

DesktopMapping ViewerController::desktopMapping() const {
    DesktopMapping mapping;
    const auto monitors = monitorsModel();
    if (!monitors) return mapping;
    mapping.mapVirtual = monitors->MapMouseToVirtualDesktop();
    if (const auto monitor = monitors->getCurrentMonitor()) {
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
    if (!monitors || data.empty()) return;
    monitors->ProcessMonitorsPacket(data);
    const size_t count = monitors->getMonitorsInformation()->size();
    const auto buttons = rules::monitorButtonsOnReport(count, monitorButtonContext());
    onView([buttons, count](View& view) {
        view.setBottomMonitorButtonEnabled(buttons.bottomBar);
        view.setMonitorsButtonEnabled(buttons.mainMenuOnReport);
        view.setMonitorsCount(count);
        view.setMonitorsButtonEnabled(buttons.mainMenuOnCount);
    });
}

void ViewerController::SetTopMonitorsValue(size_t count) {
    const bool enabled = rules::monitorsButtonOnCount(count, monitorButtonContext());
    onView([count, enabled](View& view) {
        view.setMonitorsCount(count);
        view.setMonitorsButtonEnabled(enabled);
    });
}

void ViewerController::changeMonitorsButtonsStatus(bool enable) {
    const bool enabled = rules::monitorsButtonOnStatus(enable, monitorButtonContext());
    onView([enabled](View& view) {
        view.setMonitorsButtonEnabled(enabled);
        view.setBottomMonitorButtonEnabled(enabled);
    });
}

void ViewerController::monitorsTopBarButtonClicked() {
    if (monitorButtonContext().isQUIL) return;
    if (view_) view_->toggleMonitorsWindow();
}

void ViewerController::SelectedMonitor2(uint32_t tag) {
    const auto monitors = monitorsModel();
    if (!monitors) return;
    const auto list = monitors->getMonitorsInformation();
    // A button made for an earlier, longer list names no monitor now.
    if (tag >= list->size()) {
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
    const int64_t kind = flavour();
    const bool requestDetailsEnabled = kind == CommunicationManager::kStandalone ||
                                       kind == CommunicationManager::kReserved ||
                                       kind == CommunicationManager::kSecondBrand;
    if (!view_) return;
    if (!requestDetailsEnabled) {
        log::info("ViewerController::didSystemInfoButtonClick - No request details for this session");
        return;
    }
    if (!requestDetailsModel_) {
        const auto session = sessionData();
        if (session) requestDetailsModel_ = session->requestDetailsModel();
    }
    view_->showRequestDetails(requestDetailsModel_.value_or(RequestDetailsModel{}),
                              [weak = weak_from_this()](const RequestDetailsModel& model) {
                                  if (const auto self = weak.lock()) self->saveCustomerDetailsWithModel(model);
                              });
}

void ViewerController::saveCustomerDetailsWithModel(const RequestDetailsModel& model) {
    requestDetailsModel_ = model;
    const auto session = sessionData();
    const auto manager = communicationManager();
    if (!session || !manager) return;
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
    const uint32_t port = hub ? hub->PreferredComServerPort() : Viewer::kDefaultComServerPort;
    if (!requestDetailsSave_->save(*session, model, manager->comserverURL(), port)) {
        presentAlert(Alert{.message = VuLanguage::get("save_viewer_details_failed"),
                           .informativeText = "",
                           .buttons = {VuLanguage::get("ok")},
                           .imageName = ""},
                     nullptr);
    }
}

void ViewerController::handleSaveCustomerDetailsResult(bool saved) {
    if (!saved) return;
    presentAlert(Alert{.message = VuLanguage::get("saved_viewer_details"),
                       .informativeText = "",
                       .buttons = {VuLanguage::get("ok")},
                       .imageName = ""},
                 nullptr);
}

void ViewerController::transferShareSession() {
    const auto manager = communicationManager();
    const auto hub = viewer_.get();
    if (!view_ || !manager) return;
    auto transfer = std::make_shared<NoxaTransferSessionWindowController>(
        manager->comserverURL(), sessionData(), hub ? hub->PreferredComServerPort() : Viewer::kDefaultComServerPort);
    childControllers_.push_back(transfer);
    transfer->setOnClose([weak = weak_from_this(), window = std::weak_ptr(transfer)](bool transferred) {
        const auto self = weak.lock();
        if (!self) return;
        const auto closed = window.lock();
        std::erase_if(self->childControllers_, [&](const auto& child) { return child == closed; });
        if (transferred) self->CloseViewer(0);
    });
    view_->presentTransferSession(transfer);
}

void ViewerController::submitReview() {
    if (!view_) return;
    view_->showSubmitFeedback(
        [weak = weak_from_this()](std::weak_ptr<SubmitFeedbackWindow> window, const std::string& description) {
            if (const auto self = weak.lock()) self->submitFeedbackWindow(std::move(window), description);
        });
}

void ViewerController::submitFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window,
                                            const std::string& description) {
    if (const auto shown = window.lock()) shown->setIsInProgress(true);
    const auto reporter = noxa::Faultsweep::sharedInstance();
    const auto manager = communicationManager();
    if (reporter && manager) reporter->setRegionByName(manager->endpoints().region().value_or(""));
    const auto session = sessionData();
    const std::string report = ProblemReport::reportText(
        session ? session->RequestID() : std::nullopt, session ? session->lookup()->SessionUniqueIdentifier : std::nullopt,
        noxa::DateFormatter::nowLocalTimeString(), description);
    auto completion = [weak = weak_from_this(), window, report](bool success, std::optional<std::string> reportId) {
        // The upload may answer on any thread; what follows is the
        // windows' business, on the main queue.
        platform::MainQueue::shared().async([weak, window, report, success, reportId = std::move(reportId)] {
            const auto self = weak.lock();
            if (!self) return;
            if (const auto shown = window.lock()) shown->setIsInProgress(false);
            if (success) {
                self->showSuccessPopupForFeedbackWindow(window, reportId.value_or(""));
                self->sendRequestToAgentWithReportId(reportId.value_or(""), report);
            } else {
                self->showErrorPopupForFeedbackWindow(window);
            }
        });
    };
    if (!reporter) {
        log::error("ViewerController::submitFeedbackWindow - No crash reporter");
        completion(false, std::nullopt);
        return;
    }
    reporter->sendLogsWithReportId(std::nullopt, report, noxa::Bundle::appVersion(), std::move(completion));
}

void ViewerController::sendRequestToAgentWithReportId(const std::string& reportId, const std::string& description) {
    if (description.empty()) {
        log::error("ViewerController::sendRequestToAgentWithReportId - Missing request description.");
        return;
    }
    if (const auto hub = viewer_.get()) {
        hub->SendSystemCommandEx(ProblemReport::kReportCommand, ProblemReport::agentMessage(description, reportId),
                                 false);
    }
}

void ViewerController::showSuccessPopupForFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window,
                                                         const std::string& reportId) {
    const auto shown = window.lock();
    if (!shown) return;
    const std::string text =
        replaced(VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_SUBMIT_SUCCESS_MESSAGE"), "%@", reportId);
    shown->showAlert(VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_TITLE"), text, {VuLanguage::get("BT_OK")},
                     [window](int64_t) {
                         if (const auto ended = window.lock()) ended->close();
                     });
}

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

}  // namespace viewer
