#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/app/dialogs/AddMyPCsNameController.h"
#include "viewer/app/sessionwindow/ComputerMenuController.h"
#include "viewer/app/dialogs/NoxaAccountAuthController.h"
#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"
#include "viewer/app/dialogs/RestartShutdownPanel.h"
#include "viewer/app/sessionwindow/NoxaNetworkStatisticsViewController.h"
#include "viewer/app/dialogs/NoxaSubmitFeedbackWindow.h"
#include "viewer/app/sessionwindow/SessionInactivityViewController.h"
#include "viewer/app/sessionwindow/NetworkStatisticsPopover.h"
#include "viewer/app/sessionwindow/RemoteScreenPane.h"
#include "viewer/app/sessionwindow/SessionFileTab.h"
#include "viewer/app/sessionwindow/SessionLoginBox.h"
#include "viewer/app/sessionwindow/SessionMenuBar.h"
#include "viewer/app/sessionwindow/SessionNoticesDisplay.h"
#include "viewer/app/sessionwindow/SessionPopovers.h"
#include "viewer/app/dialogs/TransferSessionWindow.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/sessionwindow/SessionFeatureBar.h"
#include "viewer/screenui/ShortcutsMessageController.h"
#include "viewer/portforwarding/NoxaPortForwardingList.h"

class QCloseEvent;
class QLabel;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace viewer {

class AdvancedOptionsWindowController;
class ElidingLabel;
class FTPViewController;
class MappingWindowsWarningController;
class MonitorsViewController;
class NoxaReconnectViewController;
class NoxaCustomMessageController;
class NoxaWindowController;
class NoxaBottomBarViewController;
class NoxaProgressIndicatorView;
class RemoteDesktop;
class YelmMainMenuViewController;

// The session window on screen: the loading view with the flavour's label
// and the session's progress, the session view (top bar with the tab
// buttons, the tabs, the bottom bar) and the reconnect overlay, each in
// the same place. Every decision is the controller's; the window only
// shows what it is told and hands back the technician's choices.
//
// Threads: main thread only.
class ViewerWindow final : public QMainWindow, public ViewerController::View {
public:
    explicit ViewerWindow(std::weak_ptr<ViewerController> controller);
    ~ViewerWindow() override;

    // The remote-desktop tab's view.
    RemoteDesktop* remoteDesktop() const { return remoteDesktop_; }

    // ViewerController::View
    void show(bool bringToFront) override;
    void hideWindow() override;
    void closeWindow() override;
    void setLoadingViewerType(const std::string& text) override;
    void setLoadingText(const std::string& text) override;
    void setComputerName(const std::string& name) override;
    void showLoading() override;
    void showSession() override;
    void hideMainView() override;
    void showReconnectOverlay(const ViewerController::ReconnectOverlay& overlay) override;
    void setReconnectCountdownText(const std::string& text) override;
    void setTabButtons(const SessionWindowRules::TabButtons& buttons) override;
    void selectTab(ViewerController::Tab tab) override;
    void resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                    bool first) override;
    void drawFrame(std::shared_ptr<const ScreenFrame> frame) override;
    void adjustRemoteDesktopSize() override;
    void showRemoteCursor(bool visible) override;
    void setRemoteCursorImage(noxa::Bytes pixels, int32_t width, int32_t height, int32_t hotspotX,
                              int32_t hotspotY) override;
    void moveRemoteCursor(double x, double y) override;
    // From the window's features (ViewerWindowFeatures.cpp).
    std::shared_ptr<PrivilegesElevationForm> makePrivilegesElevationForm(
        const std::shared_ptr<VuConnection>& connection, std::function<void()> onRequestSent,
        std::function<void()> onRequestCancelled) override;
    void setCaptureLostWarningVisible(bool visible) override;
    void setSwitchingSessionWarningVisible(bool visible) override;
    void showAlert(const ViewerController::Alert& alert, std::function<void(int64_t)> onEnd) override;
    void setAlertInformativeText(const std::string& text) override;
    void endAlert() override;
    void openURL(const std::string& url) override;
    void setupKeyboard(const ViewerController::KeyboardSetup& setup) override;
    void pauseKeyboardControlMode(bool pause) override;
    void sendDownKeys() override;
    void pauseSizeScroller() override;
    void resumeSizeScroller() override;
    void showKeyboardMappingWarning() override;
    void showControlModePermissionWarning() override;
    void showInactivityWarning(const std::string& text, const std::string& okTitle, const std::string& cancelTitle,
                               std::function<void()> onOk, std::function<void()> onCancel) override;
    void setInactivityWarningText(const std::string& text) override;
    void dismissInactivityWarning() override;
    void showWarningMessage(const std::string& text, const std::string& okTitle,
                            std::function<void(bool)> onOk) override;
    void setMonitorsButtonEnabled(bool enabled) override;
    void setBottomMonitorButtonEnabled(bool enabled) override;
    void toggleMonitorsWindow() override { HandleMonitorsClick(); }
    void dismissMonitorsWindow() override;
    void showShortcutsMessage(const std::string& helpPageURL) override;
    bool openSurveyWindow(const std::string& url, double width, double height, SurveyWindowEvents events) override;
    // Makes the survey's web window; the program installs it, so that only
    // what shows web pages links the web engine. Without one no survey
    // window opens.
    using SurveyWindowMaker = SessionNoticesDisplay::SurveyWindowMaker;
    static void setSurveyWindowMaker(SurveyWindowMaker maker);
    // The survey's web window, once opened.
    NoxaWindowController* surveyWindow() const { return notices_->surveyWindow(); }
    void setMenuBarItemState(const std::string& item, bool on) override { menuBar_->setItemState(item, on); }
    void setMenuBarItemEnabled(const std::string& item, bool enabled) override {
        menuBar_->setItemEnabled(item, enabled);
    }
    void setMenuBarGroups(const MenuBarRules::Groups& groups) override { menuBar_->setGroups(groups); }
    void setMenuBarShortcutsEnabled(bool enabled) override { menuBar_->setShortcutsEnabled(enabled); }
    void showViewerShortcuts(const std::string& helpPageURL) override;
    void translateMainMenu(const std::string& appName) override { menuBar_->translate(appName); }
    void setMonitorsCount(size_t count) override;
    void setSessionWindowTitle(const std::string& title) override;
    void setMainMenuConnectionActive(bool active) override;
    void setMainMenuConnectionModel(std::shared_ptr<NoxaConnectionInfoModel> model) override;
    void showNetworkStatistics(const ServerInfo& server, std::shared_ptr<NoxaConnectionInfoModel> model) override;
    void setFitToWindow(bool fit) override;
    void switchViewOnly() override;
    bool isViewOnly() const override;
    void takeScreenshot() override;
    void setAlwaysOnTop(bool onTop) override;
    void showAdvancedOptions(const AdvancedOptionsModel& model,
                             std::function<void(const AdvancedOptionsModel&)> onSubmit) override;
    void setVideoRecording(bool recording) override;
    void setRecordingStatusShown(bool shown) override;
    void setInteractionRecordButton(const RecordingControl::RecordButton& button) override;
    void setTabBlocked(ViewerController::Tab tab, bool blocked) override;
    void setChatButtonEnabled(bool enabled) override;
    void initializeFileTransfer(const std::shared_ptr<VuConnection>& connection, int32_t sessionType) override;
    bool fileTransfersPending() const override;
    void uploadDraggedFiles(const std::vector<std::string>& paths, const std::string& remoteFolder) override;
    void cancelAllFileTransfers() override;
    void stopFileTransfer() override;
    void removeFileTransferTemporaryFiles() override;
    void setFileTransferProgress(double percent) override;
    void setFileTransferProgressShown(bool shown) override;
    void setViewOnly() override;
    void setShareScreens(const std::vector<std::string>& titles) override;
    void closeAllPopovers() override {
        popovers_->closeAllPopovers();
        if (computerMenu_) computerMenu_->CloseAll();
    }
    void toggleFullScreen() override;
    void setFullscreenButtonImage(const std::string& imageName) override;
    void setRemoteDesktopFullscreen(bool fullscreen) override;
    FullscreenTopBar::Frame mainMenuFrame() const override;
    void setTopBarShown(bool shown, bool animate) override;
    void bringToFront() override;
    void setWindowFrame(double x, double y, double width, double height) override;
    std::optional<ConfigFileModel::WindowFrame> windowFrame() const override;
    void setBottomBarToolGroups(bool remoteDesktop, bool commandLine) override;
    void setBottomBarPermissions(const WindowBarsRules::BottomBarPermissions& permissions) override;
    void hideAtLoad(const WindowBarsRules::HiddenAtLoad& hidden) override;
    bool statisticsButtonHidden() const override;
    void showComputerMenu(const ViewerController::View::ComputerMenuSetup& setup) override;
    void showAddToMyPCsName(std::function<void(std::optional<std::string>)> onEnd) override;
    void showPortForwardingList(NoxaTunelSettingsManager& rules) override;
    void removeSafeRestartOption() override;
    void showRestartShutdownPanel(std::function<void(std::optional<int64_t>)> onEnd) override;
    void showLoginForm(SecureLoginRules::Form form, bool passwordManagerButtonShown) override;
    void hideLoginForm(SecureLoginRules::Form form) override;
    void setLockwellButtonEnabled(bool enabled) override;
    void setVaultButtonEnabled(bool enabled) override;
    // The login box with the secure-login forms, the loading view it
    // replaces, the forms once made, and the restart panel once opened.
    QWidget* authBox() const { return authBox_; }
    QWidget* loadingBox() const { return loadingBox_; }
    NoxaAccountAuthController* noxaAccountView() const { return loginBox_->noxaAccountView(); }
    NoxaRemoteAccountAuthController* remoteAccountView() const { return loginBox_->remoteAccountView(); }
    RestartShutdownPanel* restartPanel() const { return restartPanel_; }
    void presentTransferSession(std::shared_ptr<NoxaTransferSessionWindowController> controller) override;
    void showSubmitFeedback(SubmitFeedbackHandler onSubmit) override;
    void offerFeatureEntries(const std::vector<SessionTabEntry>& tabs,
                             const std::vector<SessionToolbarEntry>& toolbar) override {
        featureBar_->offer(tabs, toolbar);
    }
    // The features' tabs and toolbar buttons.
    SessionFeatureBar& featureBar() const { return *featureBar_; }

    // Opens or closes the monitors window of the current connection's
    // monitors.
    void HandleMonitorsClick();

    // For tests: the pages and widgets the technician sees.
    QStackedWidget* pages() const { return pages_; }
    QWidget* loadingPage() const { return loadingPage_; }
    QWidget* sessionPage() const { return sessionPage_; }
    NoxaProgressIndicatorView* loadingSpinner() const { return spinner_; }
    QWidget* reconnectPage() const { return reconnectPage_; }
    QLabel* loadingLabel() const { return loadingLabel_; }
    QLabel* reconnectText() const { return reconnectText_; }
    QPushButton* reconnectButton() const { return reconnectButton_; }
    NoxaReconnectViewController* reconnectView() const { return reconnectView_; }
    QTabWidget* tabView() const { return tabView_; }
    QLabel* switchingSessionWarning() const { return switchingSessionWarning_; }
    // The file-transfer tab's content.
    FTPViewController* fileTransfer() const { return fileTab_ ? fileTab_->view() : nullptr; }
    // The top bar's tab; null for a tab the session hides.
    QPushButton* tabButton(ViewerController::Tab tab) const;
    QProgressBar* fileTransferProgressBar() const { return fileTab_ ? fileTab_->progressBar() : nullptr; }
    // The black overlay over a tab's page, shown while the remote user
    // blocks the feature.
    QWidget* blockedOverlay(ViewerController::Tab tab) const { return blockedOverlays_[static_cast<size_t>(tab)]; }
    QLabel* recordingStatus() const { return recordingStatus_; }
    QMessageBox* openAlert() const { return alert_; }
    // The monitor counter beside the tabs.
    QPushButton* monitorsButton() const { return monitorsButton_; }
    // The technician's screens to share, view only or with control: each
    // button opens its popover.
    QPushButton* shareScreenButton(bool withControl) const {
        return withControl ? shareScreenControlButton_ : shareScreenButton_;
    }
    MonitorsPopover* shareScreenPopover(bool withControl) const { return popovers_->shareScreenPopover(withControl); }
    // The bottom bar's session button, which opens the session popover.
    QPushButton* sessionButton() const;
    // The toolbar popovers.
    SessionPopovers& popovers() const { return *popovers_; }
    // While a popover is shown the full-screen bars stay as they are.
    bool hasPopoverVisible() const { return popovers_->hasPopoverVisible(); }
    YelmMainMenuViewController* mainMenu() const { return mainMenu_; }
    // Whether the top bar is shown or on its way in; and its slide in full
    // screen.
    bool topBarShown() const { return topBarShown_; }
    QPropertyAnimation* topBarSlide() const { return topBarSlide_; }
    static constexpr int kTopBarSlideMilliseconds = 250;
    // The network statistics popover and its content, once opened.
    QWidget* networkStatisticsPopover() const { return networkStatistics_->popover(); }
    NoxaNetworkStatisticsViewController* networkStatistics() const { return networkStatistics_->statistics(); }
    MonitorsViewController* monitorsWindow() const { return screen_->monitorsWindow(); }
    // The advanced screen options window, once opened.
    AdvancedOptionsWindowController* advancedOptions() const { return screen_->advancedOptions(); }
    MappingWindowsWarningController* mappingWarning() const { return notices_->mappingWarning(); }
    // The inactivity warning while it is shown.
    SessionInactivityViewController* inactivityWarning() const { return notices_->inactivityWarning(); }
    // The start-up notice shown last, and the shortcuts help once made.
    NoxaCustomMessageController* warningMessage() const { return notices_->warningMessage(); }
    ShortcutsMessageController* shortcutsMessage() const { return notices_->shortcutsMessage(); }
    // The menu bar with its shortcut groups.
    SessionMenuBar& sessionMenuBar() const { return *menuBar_; }
    // The bar under the tabs, the computer menu and the naming sheet of
    // "add to my computers", each once made.
    NoxaBottomBarViewController* bottomBar() const { return noxaBottomBar_; }
    // The remote computer's name beside the bottom bar.
    ElidingLabel* computerLabel() const { return computerLabel_; }
    ComputerMenuController* computerMenu() const { return computerMenu_.get(); }
    AddMyPCsNameController* addMyPCsName() const { return addMyPCsName_; }
    // The port-forwarding list last opened, while it is open.
    NoxaPortForwardingList* portForwardingList() const { return portForwardingList_; }
    // The last transfer window and the last report window, while they are
    // open.
    TransferSessionWindow* transferSession() const { return transferSession_; }
    NoxaSubmitFeedbackWindow* submitFeedback() const { return submitFeedback_; }
    // The image the full-screen button shows.
    const std::string& fullscreenButtonImage() const { return fullscreenButtonImage_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildLoadingPage();
    QWidget* buildSessionPage();
    QWidget* buildReconnectPage();
    // The menu-bar entries the window carries out itself; the others go to
    // the controller.
    void menuBarAction(MenuBarRules::Handler handler);
    YelmMainMenuViewController* buildMainMenu(QWidget* page);

    // The top bar's control-mode button.
    void btnControlModeClick();
    // Reports entering and leaving full screen and minimising, after a
    // change of the window's state from `old`.
    void reportWindowState(ViewerController& controller, Qt::WindowStates old);

    const std::weak_ptr<ViewerController> controller_;
    QStackedWidget* pages_;
    QWidget* loadingPage_ = nullptr;
    QLabel* loadingViewerType_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    NoxaProgressIndicatorView* spinner_ = nullptr;
    QWidget* sessionPage_ = nullptr;
    // The session's top bar with its menus.
    YelmMainMenuViewController* mainMenu_ = nullptr;
    QPropertyAnimation* topBarSlide_ = nullptr;
    bool topBarShown_ = true;
    // The tabs' states last told, which the end of a session keeps hidden.
    std::optional<SessionWindowRules::TabButtons> tabStates_;
    std::array<QWidget*, SessionWindowRules::kTabCount> blockedOverlays_{};
    QLabel* recordingStatus_ = nullptr;
    QTabWidget* tabView_ = nullptr;
    // The remote screen's glue, and its view.
    std::unique_ptr<RemoteScreenPane> screen_;
    RemoteDesktop* remoteDesktop_ = nullptr;
    // The file-transfer tab, its transfer bar and menus.
    std::unique_ptr<SessionFileTab> fileTab_;
    QPushButton* monitorsButton_ = nullptr;
    // Shown once the applet session offers the technician's screens.
    QPushButton* shareScreenButton_ = nullptr;
    QPushButton* shareScreenControlButton_ = nullptr;
    SessionFeatureBar* featureBar_ = nullptr;
    // Made before the pages: their buttons open its popovers.
    std::unique_ptr<SessionPopovers> popovers_;
    // The notices, sheets and survey over the window.
    std::unique_ptr<SessionNoticesDisplay> notices_;
    std::unique_ptr<SessionMenuBar> menuBar_;
    QWidget* bottomBar_ = nullptr;
    NoxaBottomBarViewController* noxaBottomBar_ = nullptr;
    // The network statistics popover, which answers the bottom bar's
    // connection indicator.
    std::unique_ptr<NetworkStatisticsPopover> networkStatistics_;
    // Its popup window is a window of its own, not a child of this one.
    std::unique_ptr<ComputerMenuController> computerMenu_;
    QPointer<AddMyPCsNameController> addMyPCsName_;
    QPointer<NoxaPortForwardingList> portForwardingList_;
    bool safeRestartRemoved_ = false;
    // The loading page's boxes, and the login forms in the second.
    QWidget* loadingBox_ = nullptr;
    QWidget* authBox_ = nullptr;
    std::unique_ptr<SessionLoginBox> loginBox_;
    QPointer<RestartShutdownPanel> restartPanel_;
    QPointer<TransferSessionWindow> transferSession_;
    QPointer<NoxaSubmitFeedbackWindow> submitFeedback_;
    std::string fullscreenButtonImage_ = "btn-fullsize";
    // Set while our own toggle changes the window's state: its will-step
    // is reported already.
    bool fullScreenAnnounced_ = false;
    ElidingLabel* computerLabel_ = nullptr;
    QLabel* captureLostWarning_ = nullptr;
    QLabel* switchingSessionWarning_ = nullptr;
    QWidget* reconnectPage_ = nullptr;
    NoxaReconnectViewController* reconnectView_ = nullptr;
    QLabel* reconnectText_ = nullptr;
    QPushButton* reconnectButton_ = nullptr;
    // The open sheet and whether its end runs its handler.
    QMessageBox* alert_ = nullptr;
    // Whether the window may really close (the controller closed it).
    bool closing_ = false;
};

}  // namespace viewer
