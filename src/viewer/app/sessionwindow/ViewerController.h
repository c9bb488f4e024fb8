#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputInjector.h"
#include "platform/Locked.h"
#include "platform/ScreenGrabber.h"
#include "platform/Timer.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/sessionwindow/ChatPanel.h"
#include "viewer/app/config/CmdLineArgs.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/FullscreenTopBar.h"
#include "viewer/app/sessionwindow/MenuBarRules.h"
#include "viewer/app/dialogs/CredentialStores.h"
#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/app/sessionwindow/PrivilegesElevationForm.h"
#include "viewer/app/dialogs/ProblemReport.h"
#include "viewer/app/sessionwindow/RecordingControl.h"
#include "viewer/app/sessionwindow/SessionInactivityWarning.h"
#include "viewer/app/hub/SessionWindow.h"
#include "viewer/app/dialogs/SecureLoginRules.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/app/sessionwindow/SessionEndFlow.h"
#include "viewer/app/sessionwindow/SessionWindowView.h"
#include "viewer/app/sessionwindow/StartupNotices.h"
#include "viewer/app/sessionwindow/SystemCommandRules.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/app/sessionwindow/WindowBarsRules.h"
#include "viewer/app/sessionwindow/YelmSessionCommandController.h"
#include "viewer/app/sessionwindow/SessionWindowFeatures.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/input/KeyboardManager.h"
#include "viewer/screen/AdvancedOptionsModel.h"
#include "viewer/screen/RemoteDesktopModel.h"
#include "viewer/screen/ShareScreenSession.h"

namespace viewer {

class ConfigFileModel;
class MainMenuHost;
class NoxaTransferSessionWindowController;
class RequestDetailsSave;
struct CustomError;

// The session window's controller, one per viewer process: the launch
// flavour creates it and calls `Start`; it creates the session's hub
// (`Viewer`), shows the loading view while the hub looks the computer up,
// connects and logs in, builds the session interface when the connection
// is ready, and runs the session's end: the reconnect overlay, the close
// confirmations, the countdown the back end can order, and the end of the
// process after the close report.
//
// Its decisions live in `SessionWindowRules`; what it shows goes to a
// `View`, the window on screen, on the main thread.
//
// Threads: created, started and driven on the main thread. The hub calls
// the `SessionWindow` members from any thread; every change of the window
// and every field below marked "main thread" is made on the main queue.
// The hub and the flags read across threads are `Locked` or atomic.
class ViewerController final : public SessionWindow,
                               public YelmSystemCommandsExecutor,
                               public std::enable_shared_from_this<ViewerController> {
public:
    using Tab = SessionWindowRules::Tab;

    // Session status: connecting from the window's load, connected once
    // the session interface is built, ended when the connection ended.
    static constexpr uint64_t kStatusConnecting = 0;
    static constexpr uint64_t kStatusEnded = 1;
    static constexpr uint64_t kStatusConnected = 2;

    static constexpr platform::Duration kDurationTick = std::chrono::seconds(60);
    static constexpr platform::Duration kCountdownTick = std::chrono::seconds(1);
    // Seconds the reconnect overlay counts down before it reconnects.
    static constexpr int32_t kReconnectCountdown = 10;

    // Session events of the window.
    static constexpr uint32_t kSessionEndEvent = SessionEventCodes::SESSION_END;
    static constexpr uint32_t kCloseCountdownEndedEvent = SessionEventCodes::CLOSE_COUNTDOWN_ENDED;
    static constexpr uint32_t kCloseCountdownStartedEvent = SessionEventCodes::CLOSE_COUNTDOWN_STARTED;

    // Return codes of a dialog's buttons, first to last.
    static constexpr int64_t kFirstButton = 1000;
    static constexpr int64_t kSecondButton = 1001;

    // What the window shows (`SessionWindowView`), and the sheets,
    // overlays and keyboard set-ups it is handed.
    using View = SessionWindowView;
    using Alert = SessionWindowView::Alert;
    using ReconnectOverlay = SessionWindowView::ReconnectOverlay;
    using KeyboardSetup = SessionWindowView::KeyboardSetup;

    // What the process gives every session window.
    struct Services {
        // Where the session's sockets run; outlives the controller.
        platform::NetworkThread& network;
        // Ends the application in order (exit status 0).
        std::function<void()> terminateApplication;
        // The viewer's preferences; none in tests that need none.
        std::shared_ptr<ConfigFileModel> viewerSettings;
        // The technician's own screens, for the monitors model.
        std::shared_ptr<LocalScreens> localScreens = nullptr;
        // The technician's clipboard; none shares nothing.
        std::shared_ptr<LocalClipboard> localClipboard = nullptr;
        // The progress and questions of files pasted from the remote
        // clipboard.
        std::shared_ptr<YelmFileTransferPresenter> clipboardCopyPresenter = nullptr;
        // What sharing the technician's screen captures with and injects
        // the remote user's input through.
        std::function<std::shared_ptr<platform::ScreenGrabber>()> makeScreenGrabber = [] {
            return std::shared_ptr<platform::ScreenGrabber>(platform::makeScreenGrabber());
        };
        std::function<std::shared_ptr<platform::InputInjector>()> makeInputInjector = [] {
            return std::shared_ptr<platform::InputInjector>(platform::makeInputInjector());
        };
        // The credentials vault and the password-management product; none
        // where they are not offered.
        std::shared_ptr<CredentialStores> credentialStores = nullptr;
        // Makes a connection's voice call on its first use; none offers no calls.
        ConnectionFeatures::VoipCallMaker makeVoipCall = {};
        // The port-forwarding rules of the computer in session, which the
        // port-forwarding list edits; none offers no list.
        NoxaTunelSettingsManager* tunnelRules = nullptr;
    };

    // How the application makes a session window for the launch state.
    using Factory = std::function<std::shared_ptr<ViewerController>(std::shared_ptr<CommunicationManager>)>;

    static std::shared_ptr<ViewerController> initWithCommunicationManager(
        std::shared_ptr<CommunicationManager> communicationManager, Services services);
    ~ViewerController() override;
    ViewerController(const ViewerController&) = delete;
    ViewerController& operator=(const ViewerController&) = delete;

    // The window it drives; set once, on the main thread, before it is shown.
    void setView(std::unique_ptr<View> view);

    // Moves the window to the frame saved in the settings, when all four
    // values make a frame; otherwise it keeps its default place.
    void PositionWindowFromIniParameters();
    // Shows the window; the first showing loads it (`windowDidLoad`).
    void showWindow(bool bringToFront);
    void windowDidLoad();
    // Puts the text into the loading label.
    void LoadingViewerTypeLbl(const std::string& text);
    // Starts the session: creates the hub when there is none and hands it
    // the launch values, which starts the back-end lookup. The link form
    // takes the parsed launch arguments.
    void Start(const Viewer::DirectSessionParameters& launch);
    void Start(const CmdLineArgs& arguments, const Viewer::LinkSessionParameters& launch);

    void setCommunicationManager(std::shared_ptr<CommunicationManager> manager);
    // What the session window asks of the application (`AppDelegate`).
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Lists a session window's request ID; true when it was not listed
        // yet. Any thread.
        virtual bool addActiveWindow(const std::string& requestID) = 0;
    };
    // The application delegate, which outlives every session window.
    void setDelegate(Delegate* delegate) { myDelegate_ = delegate; }

    // Set when the application may end without asking.
    bool shouldClose() const { return shouldClose_; }
    void setShouldClose(bool close) { shouldClose_ = close; }

    std::string getRequestID() const;
    // The chat peer's nickname; empty without a chat panel.
    std::string GetChatPeerNickname() const {
        const auto chat = chatViewController_.get();
        return chat ? chat->chatPeerNickname() : std::string();
    }
    // The session's chat panel, once the chat gives it one.
    void setChatPanel(std::shared_ptr<ChatPanel> chat) { chatViewController_.set(std::move(chat)); }
    // A chat packet, on the chat queue: the chat panel reads it; a hidden
    // message that changed the UAC flag has the extended privileges checked
    // again on the main thread.
    void HandleNewChatPacket(uint32_t type, noxa::ByteView data) override;
    std::shared_ptr<ServerSessionData> sessionData() const;
    std::shared_ptr<Viewer> viewer() const { return viewer_.get(); }
    // The features the session window composes: a feature with a tab, a
    // toolbar button or a window of its own registers here, before the
    // session interface is built. Main thread.
    SessionWindowFeatures& windowFeatures() { return windowFeatures_; }
    const SessionWindowFeatures& windowFeatures() const { return windowFeatures_; }
    std::shared_ptr<VuConnection> getVuConn() const;
    uint64_t sessionStatus() const { return sessionStatus_; }
    uint64_t SessionDurationCount() const { return SessionDurationCount_; }
    bool remoteCursorEnabled() const { return remoteCursorEnabled_; }
    bool unicodeKeyTranslation() const { return unicodeKeyTranslation_; }
    // The recording policy (`RecordingControl`).
    int32_t videoRecording() const { return recording_.policy(); }
    bool isRecording() const { return recording_.isRecording(); }
    bool videoRecordingBlocked() const { return recording_.blocked(); }
    // The tab buttons the session interface offers; all off before.
    SessionWindowRules::TabButtons tabButtons() const { return tabButtons_.get(); }

    // The connectivity indicator was clicked: the network statistics
    // popover shows the current connection's model. Main thread.
    void didClickShowDisplayButton();

    // The top bar's side of the window: its answers and the action
    // dispatcher its choices go through. Made on first use; main thread.
    std::shared_ptr<MainMenuHost> mainMenuHost();

    // Main thread: the session status, told to the main menu when it
    // changes.
    void setSessionStatus(uint64_t status);
    void HandleSessionDurationCountTimerCall();
    // Opens the tab when its button is offered; while the agent runs as an
    // applet, a tab the remote user blocks shows the block warning instead.
    void selectTab(Tab tab);
    // A feature's tab was chosen: the built-in tabs were left as for a
    // built-in tab other than the remote desktop, whose screen pauses until
    // that tab is chosen again. Main thread.
    void selectFeatureTab();
    // The tab last selected (0-4 by `Tab`, 256 the chat, 512 a feature's
    // tab); -1 before the first.
    int32_t previous_tab() const { return previous_tab_; }
    bool tabBlocked(Tab tab) const { return blocking_.get().tabBlocked(tab); }

    // The session's permissions, and one permission word of the launch,
    // applied over them. An unknown word is ignored, an empty one logged.
    SessionPermissions GetPermissions() const;
    void definePermission(const std::string& key, bool value);

    // The remote user blocks (true) or unblocks a feature: codes 0-4 the
    // tabs by `Tab`, 5 the recording. The answer is the feature's new
    // blocked state; a code above 5 is logged and answered false. Any
    // thread.
    bool ChangeTabStatus(uint64_t code, bool block);
    // The one-button warning of a blocked tab or recording. Any thread.
    void displayBlockTabWarning(bool recording);

    // The recording, on the main thread; see `RecordingControl`.
    void CheckVideoRecordingPermission();
    void setCanRecord(bool record) { recording_.setCanRecord(record); }
    bool startRecording() { return recording_.startRecording(); }
    void stopRecording() { recording_.stopRecording(); }
    void pauseRecording() { recording_.pauseRecording(); }
    void resumeRecording() { recording_.resumeRecording(); }
    void didRecordButtonClick() { recording_.didRecordButtonClick(); }
    bool canRecord() const { return recording_.canRecord(); }
    void toggleRecord() override { recording_.toggleRecord(); }
    void selectFirstAvailableTab();

    // A one-button sheet, shown only when both texts have content.
    void DisplayAlertBox(const std::string& message, const std::string& informativeText,
                         const std::string& buttonTitle, std::function<void(int64_t)> completion);

    // The end of the session.
    void handleCustomErrorXML(const std::string& description, bool close);
    void handleErrorMessage(const std::string& message, bool close);
    void HideMainView();
    void ShowReconnectView(int32_t reason);
    void TryNewConnection();
    void ReconnectSessionClick();
    void CloseSessionClick();
    // The window's close button: always asks, never closes at once.
    bool windowShouldClose();
    void showCloseSessionAlert();
    // Ends the session as a confirmed close does, with its close report,
    // but asks nothing on the way: pending file transfers are cancelled and
    // no survey is offered. For an end the desktop orders (a termination
    // signal), when nobody may be there to answer.
    void endSessionWithoutAsking();
    void disconnectSession();
    void HandleCloseViewer();
    // Hides the window and ends the process at once.
    void handleViewerClose(int32_t closeMessageKind);
    // Closes after the session moved to another technician.
    void CloseViewer(int32_t closeMessageKind);
    // Closes after a countdown the back end ordered; a URL with http or
    // https opens when it ends.
    void CloseViewer(int32_t timeout, const std::string& url);
    void UpdateCountDown();
    void EndOfTimeout();
    void connectionClosed();
    void terminateProcess();
    void HandleAppletClosedByClient();
    // The reconnect overlay's choices.
    void reconnectViewControllerDidSelectClose();
    void reconnectViewControllerDidSelectCancel();
    void reconnectViewControllerDidSelectReconnect();
    int32_t close_timeout() const { return endFlow_.closeCountdownRemaining(); }
    int32_t cannotConnectAlertShow() const { return cannotConnect_.value(); }

    // SessionWindow
    void HandleConnectingError(const std::string& message, bool isCustomError) override;
    void DisplayCannotConnectWarning() override;
    bool isApplet() override { return isApplet_; }
    void setAppletFlag(bool applet) override;
    void fillWithConnection(const std::shared_ptr<VuConnection>& connection) override;
    void initViewer() override;
    void setTvLoadingText(const std::string& text) override;
    void showMasterPasswordAuthView() override;
    void showRemoteAccountAuthView() override;
    void showTFACodeAuthView() override;
    void HandleConnectionEnded(ConnectionEndedDef reason) override;
    void DisplayModalWindowWithOneButton(const std::string& title, const std::string& text,
                                         const std::string& buttonTitle, std::function<void()> onClick) override;
    void setIsSinfoNotAvailable(bool notAvailable) override { isSinfoNotAvailable_ = notAvailable; }
    void setSinfoAlertShowed(bool shown) override { sinfoAlertShowed_ = shown; }
    void updateWindowTitleWithStatus(int32_t status) override;
    void addBytesReceived(double bytes) override;
    void addBytesSent(double bytes) override;
    void setPing(uint32_t milliseconds) override;
    void handleCalcConnectionQualityIndex() override;
    void ClearConnectionRTTValues() override;
    double handleCalcSessionQualityIndex() override;
    double handleCalcWeightedSessionQualityIndex() override;
    // The statistics of the current connection; none before the first
    // connection is ready.
    std::shared_ptr<NoxaConnectionInfoModel> connectionInfoModel() const { return connectionInfoModel_.get(); }
    // The survey the back end asked for, then the end of the process 1 s
    // later: at once without a survey, after the question of an offered
    // one, or when the mandatory survey's window was submitted, failed or
    // closed. The survey is taken out of the session, so a second call
    // finds none and leaves an open survey window in charge. Any thread.
    void showSessionSurveyAndExit() override;
    static constexpr platform::Duration kTerminateDelay = std::chrono::seconds(1);
    // The warning of an idle session: "ok" or the end of its countdown
    // ends the session as an inactivity timeout (events 4611 and 4612),
    // "cancel" keeps it (4610) and the check stays off until the timeout
    // is changed or the next connection is ready. Main thread.
    void ShowSessionInactivityWarning() override;
    // The warning shown last; none before the first.
    std::shared_ptr<SessionInactivityWarning> sessionInactivityViewController() const {
        return sessionInactivityViewController_;
    }
    // The technician used the window: the hub's inactivity clock starts
    // again. Any thread.
    void UpdateLastActivityTime();
    bool IsShareScreenActive() override;
    void scheduleShareScreenNextCapture() override;
    void AddSessionToActiveSessions() override;
    // The session's events poster, on the back end of the launch: its
    // close order opens the countdown (`CloseViewer`), the end of its final
    // post ends the process (`terminateProcess`).
    std::shared_ptr<SessionEventSink> makeSessionEventsDispatcher(const std::string& userName,
                                                                  const std::string& requestID,
                                                                  const std::string& loginKey) override;
    void StopFTPThread() override;
    // The connection is flushed while its recorder exists: the recording
    // ends as a stop would end it, so the top bar and the agent agree.
    void StopVideoRecording() override { stopRecording(); }
    // Stores the window's frame, which the next session window takes.
    void SaveWindowParametersOnIni() override;
    void RemoveTemporaryFiles() override {
        onView([](View& view) { view.removeFileTransferTemporaryFiles(); });
    }
    // A local folder the technician opened: pasted remote files are looked
    // for there too.
    void watchFolderForPastes(const std::string& folder);
    // The top bar's transfer bar follows the transfer queue: the progress
    // of the element drawn last, shown while the queue has rows.
    void UpdateProgressFTPTabBar(double percent) {
        onView([percent](View& view) { view.setFileTransferProgress(percent); });
    }
    void UpdateProgressStatus(bool shown) {
        onView([shown](View& view) { view.setFileTransferProgressShown(shown); });
    }
    // A session event of one of the window's tabs, dated now; without a
    // connection it has nowhere to go and is dropped.
    void AddEvent(uint32_t event, const std::string& text, int64_t value, double real);
    void AddEvent(uint32_t event, const std::string& text, int64_t value, double real,
                  std::chrono::system_clock::time_point date);
    void ChangeVisibleStatusCaptureLostWarning(bool visible) override;
    void ChangeVisibleStatusSwitchingSession(bool visible) override {
        onView([visible](View& view) { view.setSwitchingSessionWarningVisible(visible); });
    }
    void resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                    bool first) override;
    void HandleImageDraw(std::shared_ptr<const ScreenFrame> frame) override;
    void adjustRemoteDesktopSize() override;
    void handleShowRemoteCursor() override;
    bool GetRemoteCursorStatus() override { return remoteCursorEnabled_; }
    void HandleMouseImage(std::vector<uint8_t> pixels, int32_t width, int32_t height, int32_t hotspotX,
                          int32_t hotspotY) override;
    void HandleMouseMoved(double x, double y) override;

    // The mouse gate: a mouse record goes to the connection for the
    // management and end-user flavours, and for the others only for a macOS
    // computer or once administrator rights are settled.
    void SendMouseOrder(uint32_t order, double x, double y, uint32_t data);

    // Writes the session's row of the console's session-state database, on
    // the main queue.
    void UpdateSessionStatusToConsole(bool connected);

    // The window became, or stopped being, the active one: control mode
    // resumes and the local clipboard goes to the remote computer when it
    // changed meanwhile, or control mode pauses after every held key was
    // released.
    void windowDidBecomeKey();
    void windowDidResignKey();
    // The window became, or stopped being, the main one: the remote
    // screen's edge scrolling follows it while the remote desktop is
    // active, and becoming main counts as technician activity.
    void windowDidBecomeMain();
    void windowDidResignMain();
    // The window came back from the dock: its stay-on-top level returns,
    // a pending suspension of the remote screen is dropped (and the screen
    // resumes on the remote-desktop tab), and the local clipboard goes to
    // the remote computer when it changed meanwhile.
    void windowDidDeminiaturize();
    // The Windows keyboard-mapping warning, on choosing the remote-desktop
    // tab (see `SessionWindowRules::showsKeyboardMappingWarning`), and its
    // "don't show again" answer, stored as "0" or "1".
    void showKeyboardMappingWarning();
    void receivedDontShowAgain(bool ticked);
    void showRequireAccessibilityForControlMode() override;

    // The start-up notices (`StartupNotices`), after each build of the
    // session interface. Main thread.
    static constexpr uint64_t kQuilWarning = StartupNotices::kQuilWarning;
    static constexpr uint64_t kOptionKeyInfo = StartupNotices::kOptionKeyInfo;
    static constexpr uint64_t kShortcutsHelp = StartupNotices::kShortcutsHelp;
    static constexpr uint64_t kWarningsDone = StartupNotices::kWarningsDone;
    void showNextWarning() { notices_.showNext(); }
    bool showOptionKeyInfo() { return notices_.showOptionKeyInfo(); }
    uint64_t warningType() const { return notices_.warningType(); }

    // The menu bar. Its view ticks follow this computer's saved size and
    // colour; its switch takes every key equivalent away so that keys go
    // to the remote computer, or gives them back; the help page opens from
    // the top bar. Entries the window does not carry out itself come to
    // `handleMenuBarShortcut`. Main thread.
    void translateMainMenu();
    void updateViewMenuShortcuts();
    void HandleShortcutsChange();
    bool shortcutsEnabled() const { return shortcuts_enable_; }
    void showViewerShortcuts();
    void handleMenuBarShortcut(MenuBarRules::Handler handler);
    // A new full picture in the format the screen runs in.
    void requestNewImage();

    // The viewer's preferences: one value ("" when unset or without a
    // store), and one saved at once.
    std::string getViewerSettings(const std::string& key) const;
    void handleViewerSettingsSave(const std::string& key, const std::string& value);

    // Full screen and the top bar. The full-screen button only asks the
    // window to toggle; the window's will/did reports do the rest: popovers
    // close, the remote screen is told, events 5125 and 5126 are added and
    // the top bar follows the mouse while the remote desktop is shown.
    void btnFullscreenClick();
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    bool isFullscreen() const { return isFullscreen_; }
    // Brings the window to the front, then keeps it above other windows or
    // not.
    void setAlwaysOnTop(bool onTop);
    void showMainMenuBar(bool show, bool animate);
    // A mouse move over the remote screen, `windowY` points below the
    // window's top edge: in full screen on the remote-desktop tab, the top
    // bar's show and hide rule (`FullscreenTopBar`).
    void onMouseMoved(double windowY);
    const FullscreenTopBar& topBar() const { return topBar_; }
    // The window's popovers report being shown and closed; while one is
    // shown, mouse moves leave the top bar where it is.
    void popoverOpened();
    void popoverClosed();
    bool anyPopoverShown() const { return popoversShown_ > 0; }

    // Minimised for a minute, the remote screen is suspended; back on the
    // remote-desktop tab it resumes.
    static constexpr platform::Duration kSuspendAfterMiniaturize = std::chrono::seconds(60);
    void windowWillMiniaturize();
    void windowDidMiniaturize();
    bool remoteDesktopSuspendPending() const { return suspendRdTimer_.isValid(); }

    // The bottom bar. The computer button opens the computer menu; "add to
    // my computers" asks the computer's name and sends it.
    void btnComputerClick();
    void handleAddToMyPcs();
    // The port-forwarding list of the computer in session, over the window.
    void handlePortForwardClickEndpoint();
    // Local files dropped on the remote screen go to the desktop folder of
    // the chosen terminal session, those dropped on the upload button to
    // its documents folder; without a chosen session they go nowhere.
    enum class DropTarget { RemoteScreen, UploadButton };
    void filesDropped(const std::vector<std::string>& paths, DropTarget target);
    // The upload button tells how it is used: files are dropped on it.
    void ftpTopBarDidClick();
    // Uploads local files into a remote folder through the file tab.
    void HandleDraggedFiles(const std::vector<std::string>& paths, const std::string& remoteFolder);
    // The second question of the close: cancel the transfers and close, or
    // keep the session.
    void askToCancelPendingTransfers();
    // Whether "add to my computers" is offered, in the computer menu and
    // the session-options menu alike: at first as the remote computer
    // allows, then as the naming sheet last ended.
    bool addToMyPCsEnabled() const;

    // The request details: the top bar's system-information button shows
    // them (the last details saved, else the customer request's), for the
    // flavours that offer them (1, 4 and 7). A save posts them; an e-mail
    // that is not an address stops it with a message, and only the latest
    // save's success is shown.
    void didSystemInfoButtonClick();
    void saveCustomerDetailsWithModel(const RequestDetailsModel& model);
    void handleSaveCustomerDetailsResult(bool saved);
    const std::optional<RequestDetailsModel>& requestDetailsModel() const { return requestDetailsModel_; }
    // The session-transfer window (top-bar action 625); it stays among the
    // child controllers until it closes, and a transfer closes the session.
    void transferShareSession();
    const std::vector<std::shared_ptr<NoxaTransferSessionWindowController>>& childControllers() const {
        return childControllers_;
    }
    // The problem report (top-bar action 64): a report window of its own;
    // its OK uploads the logs with the report text and, once the upload
    // succeeded, hands the report to the agent. Everything after the
    // upload runs on the main queue and skips a window closed meanwhile.
    void submitReview();
    void submitFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window, const std::string& description);
    void sendRequestToAgentWithReportId(const std::string& reportId, const std::string& description);
    void showSuccessPopupForFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window, const std::string& reportId);
    void showErrorPopupForFeedbackWindow(std::weak_ptr<SubmitFeedbackWindow> window);
    // The connection indicator of the bottom bar: it follows the mouse
    // only while the statistics button is hidden; a click opens the
    // network statistics.
    bool connectionIndicatorViewHoveringEnabled() const;
    void connectionIndicatorViewDidDetectClick() { didClickShowDisplayButton(); }
    bool bottomBarViewControllerShouldDisplayPing() const;
    bool bottomBarViewControllerRemoteDesktopActive() const { return remoteDesktopActive_; }
    std::shared_ptr<VuConnection> bottomBarViewControllerConnection() const { return getVuConn(); }
    // The bottom-bar buttons by the deny permissions (device-management
    // flavour, when the session interface is built), and what the window
    // hides when it loads.
    void checkTabsAndButtonsPermissions();
    void CheckButtonsWithSessionType();

    // The monitors of the current connection, and what the remote desktop
    // reads of them to place the mouse.
    std::shared_ptr<MonitorsModel> monitorsModel() const;
    DesktopMapping desktopMapping() const;
    std::optional<uint8_t> screenImageFormat() const;
    bool isRemoteDesktopActive() override { return remoteDesktopActive_; }
    // The agent's monitors document: the monitors model reads it, then the
    // monitor buttons and the counter follow the list it leaves (the
    // counter's rule last). From the monitors queue; the window changes
    // are queued onto the main queue in that order.
    void HandleMonitorInfo(noxa::ByteView data) override;
    void HandleMonitorsCountUpdate(size_t count) override { SetTopMonitorsValue(count); }
    // The counter shows `count` (nothing for 0) and the main menu's
    // monitors button follows the count. Any thread.
    void SetTopMonitorsValue(size_t count);
    // The monitors window asks for both monitor buttons to be `enable`;
    // background sessions and a hidden or denied remote desktop keep them
    // off. Any thread.
    void changeMonitorsButtonsStatus(bool enable);
    // The monitors buttons and the counter open or close the monitors
    // window, never in a background session. Main thread.
    void monitorsTopBarButtonClicked();
    void monitorsTopMonitorNumberClicked() { monitorsTopBarButtonClicked(); }
    // The next monitor of the current connection's list.
    void NextMonitor();
    // Shows remote monitor `tag` of the current list; a tag outside the
    // list does nothing.
    void SelectedMonitor2(uint32_t tag);

    // Sharing the technician's screen, in applet sessions only. Made anew
    // each time the agent reports an applet: the local screens are read
    // and offered to the window. Main thread.
    void CollectShareScreenMonitosInformation();
    // The technician chose local screen `index`, view only or with control.
    // Main thread.
    void SelectedMonitorShareScreen(uint32_t index, bool withControl);
    // The agent ended the sharing: it is not told again.
    void StopSharingScreen();
    // Whether the technician's screen is being shared.
    bool CheckIfShareScreenIsActive() { return IsShareScreenActive(); }
    // The technician's screens that can be shared, as the sharing read
    // them; none outside an applet session.
    MonitorList ReturnSharingScreens() const;
    MonitorList GetSharingScreens() override { return ReturnSharingScreens(); }
    void setShareScreenImageFormatAndSize(uint8_t format, uint32_t width, uint32_t height) override;
    void StopShareScreen() override { StopSharingScreen(); }
    // The sharing of the current applet session; none outside one.
    std::shared_ptr<ShareScreenSession> shareScreenSession() const { return shareScreen_.get(); }

    // Remote system commands. The window's sender of packet 8, made on
    // first use with the top bar's action dispatcher; main thread.
    YelmSessionCommandController& commandController();
    void handleCtrlAltDelShortcut();
    // The confirmation of a restart or shut-down by the alert index
    // (`SystemCommandRules::restartAlertFor`); "yes" marks the coming
    // disconnection as expected and sends the command.
    void showRestartShutdownAlert(int64_t index);
    // The restart panel; its OK asks `showRestartShutdownAlert` with the
    // chosen option's tag.
    void showRestartShutdownPanel();
    void btnRestartShutdownPanelOkClick(int64_t tag);
    // The top bar's blank-screen and remote-printing switches, performed by
    // the command controller with the inverse of the current state; the
    // state turns once the dispatcher reports the action performed.
    void toggleBlankScreen();
    void toggleRemotePrinting();
    // The session-options video item, which the video-chat feature
    // answers for.
    void handleVideoChatClick();
    void handleRemoteAudioClick();
    void handleRemoteAudioClickEndpoint();
    // Whether the agent announced voice calls (`VuConnection::SupportsVoIP`).
    bool SupportsVoIP() const;
    bool isBlankScreenEnabled() const { return blankScreenEnabled_; }
    bool remotePrintingEnabled() const { return remotePrintingEnabled_; }
    // Blocks or unblocks the remote user's keyboard and mouse; without the
    // rights to, asks to request them instead.
    void toggleKeyboardBlock();
    bool isRemoteInputBlocked() const { return remoteInputBlocked_; }
    void showRequestAdminPrivelegesAlert();
    // Whether the remote desktop may be entered now; false when an alert
    // about administrator rights was put up and its answer decides.
    bool checkForExtendedPrevilegesAndRequest();
    // Opens the administrator-rights form, or shows the open one again.
    void handleRequestAdminPrivilegesRequest();
    std::shared_ptr<PrivilegesElevationForm> privilegesElevationController() const { return elevationForm_; }
    // The Windows key combinations of the remote-desktop menu.
    void WinStart();
    void WinCharm();
    void WinAdvanced();
    bool GetIsAltActive() const { return false; }

    // The secure-login forms' answers (main thread). Passwords handed on
    // are moved into the login, which wipes them; they are never logged.
    void accountAuthControllerDidConfirm(std::string secret);
    void accountAuthControllerDidCancel();
    void accountAuthControllerDidCallPasswordManager();
    void accountAuthControllerDidOpenLockwell() { handleLockwellOpenRequest(); }
    void remoteAccountAuthControllerDidConfirm(std::string username, std::string password);
    void remoteAccountAuthControllerDidCancel();
    void remoteAccountAuthControllerDidOpenPasswordManager();
    void remoteAccountAuthControllerDidOpenLockwell() { handleLockwellOpenRequest(); }
    void HideMasterPasswordView();
    void HideRemoteAccountView();
    // The login form the login waits on; none once answered or hidden.
    std::optional<SecureLoginRules::Form> waitingLoginForm() const { return waitingLoginForm_; }
    const std::string& authenticationType() const { return authenticationType_; }
    // The entries into the vault and the password-management product.
    void openPasswordManager();
    void openSecretNotes();
    void handleVaultsOpenRequest();
    void handleLockwellOpenRequest();
    // Credentials picked in the password-management product while a form
    // waits for them (`SecureLoginRules::credentialTarget`).
    void didGetCredentialsForLogin(std::string username, std::string password);
    // The agent's credential provider went active or not.
    void didProviderStatusChanged(bool active) override;
    // A monitoring check's result sheet.
    void didQuilChecksReturnWithResult(MonitoringCheckOutcome outcome) override;
    bool passwordManagerActive() const { return passwordManagerActive_; }

    // What the vault and the password manager ask of the session (main
    // thread): system commands, credential injection (`CredentialInjection`),
    // the agent's injection key at the moment of the call, session events.
    void executeSysCmdEx(uint32_t command, const std::string& data) override;
    InjectionStatus unlockWithUsername(CredentialRoad road, std::string_view username, std::string_view password,
                                       std::optional<noxa::ByteView> key) override;
    std::optional<noxa::Bytes> getCredentialInjectionKey() override;
    void addEvent(int32_t type, const std::string& text, int32_t intValue, double doubleValue,
                  std::chrono::system_clock::time_point date) override;

private:
    friend class MainMenuHost;

    ViewerController(std::shared_ptr<CommunicationManager> communicationManager, Services services);

    std::shared_ptr<CommunicationManager> communicationManager() const { return communicationManager_.get(); }
    int64_t flavour() const;
    // Runs `change` on the view on the main queue, while both live.
    void onView(std::function<void(View&)> change);
    // What the monitor buttons' rules read of the session.
    SessionWindowRules::MonitorButtonContext monitorButtonContext() const;
    // Choosing the remote desktop while the technician's screen is shared:
    // the question whether to stop sharing, which opens the remote desktop
    // when the answer is yes.
    void askToStopSharingForRemoteDesktop();
    // Runs `task` on the main queue while the controller lives.
    void onMain(std::function<void(ViewerController&)> task);
    Viewer::Services hubServices();
    // The session interface, once the connection is ready.
    void buildSessionInterface();
    // Binds the file-transfer tab to the current connection when the
    // session offers the tab. Main thread.
    void initializeFileTransfer();
    // The colour mode saved for this computer, asked of the agent at the
    // start of each connection; none saved, none asked.
    void requestSavedColorMode();
    // Every sheet of the window goes through these two, so that replacing
    // or ending a sheet also ends a one-button dialog's hold.
    void presentAlert(const Alert& alert, std::function<void(int64_t)> onEnd);
    void dismissAlert();
    void showErrorDialog(const CustomError& error, bool close);
    // Opens `url` when it is an http or https address; logs and drops
    // anything else.
    void openOutsideURL(const std::string& url);
    void addSessionEvent(uint32_t event);
    // The vault button and the secure-notes entry are offered exactly while
    // the password manager is active in a flavour that has the vault.
    void applyVaultAccess();
    // Hands the local clipboard to the shared clipboard, which sends it
    // when it changed since it last looked and its status lets it. Main
    // thread.
    void sendLocalClipboard();
    // What the tab view does on every selection of an item.
    void tabViewDidSelect(int32_t item);
    void suspendRD();
    void resumeRD();
    void activateViewOnly();
    // The saved always-on-top preference (menu code 48).
    bool storedAlwaysOnTop() const;
    // The close report and the stop message, once per process.
    void sendCloseReports();
    void terminate();
    // Ends the process `kTerminateDelay` from now.
    void terminateAfterSurvey();

    platform::Locked<std::shared_ptr<CommunicationManager>> communicationManager_;
    const Services services_;
    Delegate* myDelegate_ = nullptr;
    platform::Locked<std::shared_ptr<Viewer>> viewer_;
    // A new statistics model for each ready connection, and what answers
    // its questions about this window.
    class ConnectionInfoQueries;
    void startConnectionInfoModel();
    platform::Locked<std::shared_ptr<NoxaConnectionInfoModel>> connectionInfoModel_;
    std::shared_ptr<ConnectionInfoQueries> connectionInfoQueries_;
    platform::Locked<std::shared_ptr<VuConnection>> connection_;
    platform::Locked<SessionWindowRules::TabButtons> tabButtons_;
    std::atomic<bool> shouldClose_{false};
    std::atomic<bool> shouldCloseFromClose_{false};
    std::atomic<bool> isApplet_{false};
    // Set once the naming sheet ended: off after a sent request.
    std::optional<bool> addToMyPCsChoice_;
    std::atomic<bool> isSinfoNotAvailable_{false};
    std::atomic<bool> sinfoAlertShowed_{false};
    std::atomic<bool> remoteCursorEnabled_{false};
    std::atomic<bool> unicodeKeyTranslation_{true};
    // The recording's packets, events and top-bar image.
    class RecordingHost;
    const std::unique_ptr<RecordingHost> recordingHost_;
    RecordingControl recording_;
    platform::Locked<SessionWindowRules::FeatureBlocking> blocking_;
    std::atomic<int32_t> previous_tab_{SessionWindowRules::kNoTabItem};
    std::atomic<uint64_t> sessionStatus_{kStatusConnecting};
    std::atomic<uint64_t> SessionDurationCount_{0};
    std::atomic<bool> closeReportsSent_{false};
    std::atomic<bool> remoteDesktopActive_{false};
    platform::Locked<std::shared_ptr<ShareScreenSession>> shareScreen_;
    // Whether a one-button dialog is showing: a second request meanwhile is
    // dropped, so that messages do not stack.
    std::atomic<bool> oneButtonDialogShowing_{false};

    // Remote system commands and the secure-login forms; main thread.
    class CommandActions;
    std::unique_ptr<YelmSessionCommandController> commandController_;
    std::shared_ptr<CommandActions> commandActions_;
    bool blankScreenEnabled_ = false;
    bool remotePrintingEnabled_ = false;
    bool remoteInputBlocked_ = false;
    std::shared_ptr<PrivilegesElevationForm> elevationForm_;
    std::string authenticationType_;
    // Whether the master-password form is a two-factor form; none before
    // the first of them.
    std::optional<SecureLoginRules::Form> accountForm_;
    std::optional<SecureLoginRules::Form> waitingLoginForm_;
    std::atomic<bool> passwordManagerActive_{false};
    void setupLoginForm(SecureLoginRules::Form form);
    void openVault(const VaultRequest& request, std::function<void(const YelmCoordinatorResult&)> onResult);
    VaultRequest vaultRequest(VaultScreen screen, VaultList list, bool injecting);
    // Where an injection goes now: the administrator-rights form while it
    // is open, else the agent.
    CredentialInjection::Targets injectionTargets();
    // The session hub's expectation before a confirmed restart or shut-down.
    void expectEnd(uint32_t code);

    // Where the remote desktop's key records go; made with the first
    // session interface and kept longer than the window that uses it.
    std::unique_ptr<KeyboardManagerDelegate> keyboardRecords_;

    // Main thread.
    std::shared_ptr<MainMenuHost> mainMenuHost_;
    platform::Locked<std::shared_ptr<ChatPanel>> chatViewController_;
    std::unique_ptr<View> view_;
    // Main thread.
    SessionWindowFeatures windowFeatures_;
    bool windowLoaded_ = false;
    bool shortcuts_enable_ = true;
    bool keyboardMappingWarningShown_ = false;
    // The start-up notices and where their series stands.
    StartupNotices::Peers startupNoticePeers();
    StartupNotices notices_;
    // Shows the inactivity warnings on `view_`.
    class InactivityWarningDisplay;
    std::shared_ptr<SessionInactivityWarning> sessionInactivityViewController_;
    // The mandatory survey's window is open and ends the process.
    bool surveyWindowOpen_ = false;
    // The session ends without questions: no survey at its end.
    bool endingWithoutQuestions_ = false;
    platform::Timer SessionDurationCountTimer_;
    SessionWindowRules::CannotConnectCounter cannotConnect_;
    // The reconnect overlay and the back end's close countdown.
    friend class SessionEndFlow;
    SessionEndFlow endFlow_{*this};
    // Full screen, the top bar and the minimised window.
    bool isFullscreen_ = false;
    FullscreenTopBar topBar_;
    int32_t popoversShown_ = 0;
    platform::Timer suspendRdTimer_;
    // The request details last saved, and the save in progress.
    std::optional<RequestDetailsModel> requestDetailsModel_;
    std::shared_ptr<RequestDetailsSave> requestDetailsSave_;
    // The open session-transfer windows.
    std::vector<std::shared_ptr<NoxaTransferSessionWindowController>> childControllers_;
};

}  // namespace viewer
