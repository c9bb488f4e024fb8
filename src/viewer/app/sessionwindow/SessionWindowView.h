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
#include "viewer/app/config/ConfigFileModel.h"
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
#include "viewer/widgets/DialogRules.h"

namespace viewer {

class NoxaTransferSessionWindowController;

// The session window on screen as its controller drives it: one member per
// change of what the window shows, on the main thread. The window implements
// it; tests implement it to record what the controller decided.
class SessionWindowView {
public:
    using Tab = SessionWindowRules::Tab;

    // A sheet over the window, of the plain warning style.
    struct Alert {
        std::string message;
        std::string informativeText;
        // Titles, first to last; the first answers `kFirstButton`.
        std::vector<std::string> buttons;
        // The alert picture it names (`noxa::ui::alertIcon`); none: the
        // program's own icon.
        std::string imageName;
        // The message warns: the caution sign, over a question mark too.
        bool warns = false;
    };

    // What the reconnect overlay shows for one reason.
    // Empty optionals keep what the overlay showed before.
    struct ReconnectOverlay {
        int32_t reason = 0;
        std::string text;
        std::optional<std::string> imageName;
        std::optional<bool> spinnerVisible;
        std::string buttonTitle;
    };

    // What the window needs to build the remote desktop's keyboard
    // translation.
    struct KeyboardSetup {
        // Where the key records go; outlives the window.
        KeyboardManagerDelegate* delegate = nullptr;
        // The stored "control_mode" switch, read as a boolean.
        bool controlMode = false;
        uint64_t mappingMode = KeyboardManager::kMacMode;
        bool isWindowsSession = false;
        bool unicodeEnabled = true;
    };

public:
    virtual ~SessionWindowView() = default;
    // Shows the window; `bringToFront` raises it above other
    // applications' windows too.
    virtual void show(bool bringToFront) = 0;
    // Hides the window while the session closes.
    virtual void hideWindow() = 0;
    // Closes the window for good.
    virtual void closeWindow() = 0;
    // The loading view's labels: the launch flavour's tag, and the
    // session's progress.
    virtual void setLoadingViewerType(const std::string& text) = 0;
    virtual void setLoadingText(const std::string& text) = 0;
    // The remote computer's name, once the session knows it.
    virtual void setComputerName(const std::string& name) = 0;
    // The loading view with the spinner restarted; the session's bars
    // and the reconnect overlay hidden.
    virtual void showLoading() = 0;
    // The session's bars and tabs in place of the loading view.
    virtual void showSession() = 0;
    // Hides the tabs, selects the first and disables them all.
    virtual void hideMainView() = 0;
    // The reconnect overlay in place of everything else; its main
    // button and the end of its countdown call back the controller.
    virtual void showReconnectOverlay(const ReconnectOverlay& overlay) = 0;
    virtual void setReconnectCountdownText(const std::string& text) = 0;
    virtual void setTabButtons(const SessionWindowRules::TabButtons& buttons) = 0;
    virtual void selectTab(Tab tab) = 0;

    // The remote screen.
    virtual void resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                            bool first) = 0;
    virtual void drawFrame(std::shared_ptr<const ScreenFrame> frame) = 0;
    virtual void adjustRemoteDesktopSize() = 0;
    virtual void showRemoteCursor(bool visible) = 0;
    // The cursor picture as the agent's bitmap holds it (see
    // `SessionWindow::HandleMouseImage`).
    virtual void setRemoteCursorImage(noxa::Bytes pixels, int32_t width, int32_t height, int32_t hotspotX,
                                      int32_t hotspotY) = 0;
    virtual void moveRemoteCursor(double x, double y) = 0;
    virtual void setCaptureLostWarningVisible(bool visible) = 0;
    // The notice shown while the agent switches to another terminal session.
    virtual void setSwitchingSessionWarningVisible(bool /*visible*/) {}

    // A sheet; `onEnd` gets the return code of the button that ended
    // it. One sheet at a time: a new one replaces an open one.
    virtual void showAlert(const Alert& alert, std::function<void(int64_t)> onEnd) = 0;
    // Rewrites the open sheet's informative text.
    virtual void setAlertInformativeText(const std::string& text) = 0;
    // Ends the open sheet without running its `onEnd`.
    virtual void endAlert() = 0;
    // Opens an http or https address in the default browser.
    virtual void openURL(const std::string& url) = 0;

    // The keyboard: a new translation for the remote desktop (replacing
    // the one of an earlier connection), control mode paused or
    // resumed, and every held key released.
    virtual void setupKeyboard(const KeyboardSetup& /*setup*/) {}
    virtual void pauseKeyboardControlMode(bool /*pause*/) {}
    virtual void sendDownKeys() {}
    // The remote screen's edge scrolling stopped or started again.
    virtual void pauseSizeScroller() {}
    virtual void resumeSizeScroller() {}
    // The Windows keyboard-mapping warning, whose "don't show again"
    // answer comes back through `receivedDontShowAgain`; and the
    // request for the keyboard that control mode could not take.
    virtual void showKeyboardMappingWarning() {}
    virtual void showControlModePermissionWarning() {}
    // The inactivity warning over the window: its text and the titles
    // of its two buttons, which call `onOk` and `onCancel`. A new one
    // takes the place of an open one.
    virtual void showInactivityWarning(const std::string& /*text*/, const std::string& /*okTitle*/,
                                       const std::string& /*cancelTitle*/, std::function<void()> /*onOk*/,
                                       std::function<void()> /*onCancel*/) {}
    virtual void setInactivityWarningText(const std::string& /*text*/) {}
    virtual void dismissInactivityWarning() {}
    // A start-up notice: the text with an OK button titled `okTitle`
    // and a "don't show again" box; OK calls `onOk` with the box's
    // state. A new notice takes the place of an open one.
    virtual void showWarningMessage(const std::string& /*text*/, const std::string& /*okTitle*/,
                                    std::function<void(bool)> /*onOk*/) {}
    // The main menu's monitors button, for the session's life, and the
    // bottom bar's; the monitors window opened or closed.
    virtual void setMonitorsButtonEnabled(bool /*enabled*/) {}
    virtual void setBottomMonitorButtonEnabled(bool /*enabled*/) {}
    virtual void toggleMonitorsWindow() {}
    // The monitors window closed, when one was made; its pictures and
    // picks belong to a connection that has ended.
    virtual void dismissMonitorsWindow() {}
    // The keyboard shortcuts help sheet, which stores its own "don't
    // show again"; `helpPageURL` is the session's online help.
    virtual void showShortcutsMessage(const std::string& /*helpPageURL*/) {}
    // The mandatory survey's web window, `width` x `height` points,
    // which the technician cannot close, minimise or resize, loading
    // `url`. It reports each page it loaded, a page that failed to load
    // and its closing. False when no such window can be made: the
    // caller then ends the viewer itself.
    using SurveyWindowEvents = viewer::SurveyWindowEvents;
    virtual bool openSurveyWindow(const std::string& /*url*/, double /*width*/, double /*height*/,
                                  SurveyWindowEvents /*events*/) {
        return false;
    }
    // The monitors counter: the number of remote monitors, empty for
    // none; shown from then on.
    virtual void setMonitorsCount(size_t /*count*/) {}
    // The window's title.
    virtual void setSessionWindowTitle(const std::string& /*title*/) {}
    // The top bar: whether the session is connected, and the statistics
    // of the current connection for its connectivity indicator.
    virtual void setMainMenuConnectionActive(bool /*active*/) {}
    virtual void setMainMenuConnectionModel(std::shared_ptr<NoxaConnectionInfoModel> /*model*/) {}
    // The network statistics popover under the top bar's indicator,
    // charting `model`, for `server` (the session's first server).
    virtual void showNetworkStatistics(const ServerInfo& /*server*/,
                                       std::shared_ptr<NoxaConnectionInfoModel> /*model*/) {}
    // The main menu's view choices for the remote desktop: fitted to
    // the window or at the requested size, view-only switched, a
    // screenshot of the picture shown, the window kept above others.
    virtual void setFitToWindow(bool /*fit*/) {}
    virtual void switchViewOnly() {}
    virtual bool isViewOnly() const { return false; }
    virtual void takeScreenshot() {}
    virtual void setAlwaysOnTop(bool /*onTop*/) {}
    // The advanced screen options window over the session window,
    // filled from `model`; a submitted choice goes to `onSubmit`.
    virtual void showAdvancedOptions(const AdvancedOptionsModel& /*model*/,
                                     std::function<void(const AdvancedOptionsModel&)> /*onSubmit*/) {}
    // The top bar's record button shows recording or not; the window's
    // recording status image shown or hidden.
    virtual void setVideoRecording(bool /*recording*/) {}
    virtual void setRecordingStatusShown(bool /*shown*/) {}
    // The interactions menu's record entry as the recording permission
    // leaves it; ignored before that menu is made.
    virtual void setInteractionRecordButton(const RecordingControl::RecordButton& /*button*/) {}
    // The black overlay of a tab the remote user blocks.
    virtual void setTabBlocked(Tab /*tab*/, bool /*blocked*/) {}
    virtual void setChatButtonEnabled(bool /*enabled*/) {}
    // The file-transfer tab: bound to the session connection (on the
    // session interface's build and each time the tab is chosen), and its
    // queue stopped as the connection ends, the running transfer set back
    // to wait for the next connection.
    virtual void initializeFileTransfer(const std::shared_ptr<VuConnection>& /*connection*/,
                                        int32_t /*sessionType*/) {}
    virtual void stopFileTransfer() {}
    // Local files dropped on the window, uploaded into a remote folder.
    virtual void uploadDraggedFiles(const std::vector<std::string>& /*paths*/, const std::string& /*remoteFolder*/) {}
    // Whether transfers wait or run, and cancelling them all.
    virtual bool fileTransfersPending() const { return false; }
    virtual void cancelAllFileTransfers() {}
    // The files received for printing go as the connection ends.
    virtual void removeFileTransferTemporaryFiles() {}
    // The top bar's transfer bar: its value in percent, and whether it
    // shows.
    virtual void setFileTransferProgress(double /*percent*/) {}
    virtual void setFileTransferProgressShown(bool /*shown*/) {}
    // The remote screen takes no input from the technician.
    virtual void setViewOnly() {}
    // The technician's own screens that can be shared, by index, as
    // the share choices title them; the choices call back
    // `SelectedMonitorShareScreen`.
    virtual void setShareScreens(const std::vector<std::string>& /*titles*/) {}
    // Closes every toolbar popover of the window.
    virtual void closeAllPopovers() {}

    // Full screen: the window enters or leaves it and reports both
    // steps through the controller's full-screen handlers.
    virtual void toggleFullScreen() {}
    // The top bar's full-screen button image.
    virtual void setFullscreenButtonImage(const std::string& /*imageName*/) {}
    // The remote screen draws for full screen or for the window.
    virtual void setRemoteDesktopFullscreen(bool /*fullscreen*/) {}
    // The top bar's frame measured from the window's top-left corner
    // (in full screen, the screen's).
    virtual FullscreenTopBar::Frame mainMenuFrame() const { return {}; }
    // Slides the top bar into the window or out of it.
    virtual void setTopBarShown(bool /*shown*/, bool /*animate*/) {}
    // Brings the window to the front as the active window.
    virtual void bringToFront() {}
    // Moves and sizes the window at once.
    virtual void setWindowFrame(double /*x*/, double /*y*/, double /*width*/, double /*height*/) {}
    // The window's frame as `setWindowFrame` takes it: outside full screen,
    // the frame it returns to.
    virtual std::optional<ConfigFileModel::WindowFrame> windowFrame() const { return std::nullopt; }

    // The bottom bar: its tool groups by tab, the buttons the
    // permissions govern, what it hides when the window loads.
    virtual void setBottomBarToolGroups(bool /*remoteDesktop*/, bool /*commandLine*/) {}
    virtual void setBottomBarPermissions(const WindowBarsRules::BottomBarPermissions& /*permissions*/) {}
    virtual void hideAtLoad(const WindowBarsRules::HiddenAtLoad& /*hidden*/) {}
    // Whether the bottom bar's statistics button is hidden.
    virtual bool statisticsButtonHidden() const { return true; }
    // The computer menu at the bottom bar's computer button, made on
    // first use for the launch flavour, with its "add to my computers"
    // entry as the session offers it at this opening.
    struct ComputerMenuSetup {
        int64_t flavour = CommunicationManager::kUndecided;
        bool addToMyPCsEnabled = false;
    };
    virtual void showComputerMenu(const ComputerMenuSetup& /*setup*/) {}
    // The sheet asking the computer's name; `onEnd` gets the name
    // entered, or none when the technician cancelled.
    virtual void showAddToMyPCsName(std::function<void(std::optional<std::string>)> /*onEnd*/) {}
    // A new port-forwarding list over the window, editing `rules`.
    virtual void showPortForwardingList(NoxaTunelSettingsManager& /*rules*/) {}
    // The session-transfer window over this one, driven by `controller`.
    virtual void presentTransferSession(std::shared_ptr<NoxaTransferSessionWindowController> /*controller*/) {}
    // A new problem-report window of its own; OK goes to `onSubmit`.
    virtual void showSubmitFeedback(SubmitFeedbackHandler /*onSubmit*/) {}

    // The restart panel as a sheet: `onEnd` gets the tag of the option
    // chosen with OK, or none after Cancel.
    virtual void showRestartShutdownPanel(std::function<void(std::optional<int64_t>)> /*onEnd*/) {}
    // The restart panel offers no restart into safe mode from now on.
    virtual void removeSafeRestartOption() {}
    // The tabs and toolbar buttons the session window's features
    // offer, once the session interface is built; an entry already
    // shown is kept as it is.
    virtual void offerFeatureEntries(const std::vector<SessionTabEntry>& /*tabs*/,
                                     const std::vector<SessionToolbarEntry>& /*toolbar*/) {}
    // The check mark of a menu-bar entry ("block_input_shortcut",
    // "blank_screen_shortcut").
    virtual void setMenuBarItemState(const std::string& /*item*/, bool /*on*/) {}
    // A menu-bar entry offered or greyed out.
    virtual void setMenuBarItemEnabled(const std::string& /*item*/, bool /*enabled*/) {}
    // The menu bar's groups for the selected tab; its switchable key
    // equivalents taken away or given back; the shortcuts help page
    // opened (`helpPageURL` is the session's online help).
    virtual void setMenuBarGroups(const MenuBarRules::Groups& /*groups*/) {}
    virtual void setMenuBarShortcutsEnabled(bool /*enabled*/) {}
    virtual void showViewerShortcuts(const std::string& /*helpPageURL*/) {}
    // Titles the menu bar, the application menu with `appName`.
    virtual void translateMainMenu(const std::string& /*appName*/) {}
    // The form asking for administrator rights over `connection`; none
    // where the window has no such form.
    virtual std::shared_ptr<PrivilegesElevationForm> makePrivilegesElevationForm(
        const std::shared_ptr<VuConnection>& /*connection*/, std::function<void()> /*onRequestSent*/,
        std::function<void()> /*onRequestCancelled*/) {
        return nullptr;
    }

    // The secure-login forms in the login box, in place of the loading
    // view; each form reports back through the controller's
    // `accountAuthController...` and `remoteAccountAuthController...`
    // operations. Showing a form again reuses it.
    virtual void showLoginForm(SecureLoginRules::Form /*form*/, bool /*passwordManagerButtonShown*/) {}
    // The login box hidden, with the forms of the master-password kind
    // or the remote-account form; the loading view comes back.
    virtual void hideLoginForm(SecureLoginRules::Form /*form*/) {}
    // The top bar's password-management and vault buttons.
    virtual void setLockwellButtonEnabled(bool /*enabled*/) {}
    virtual void setVaultButtonEnabled(bool /*enabled*/) {}
};

}  // namespace viewer
