#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "console/launch/VornApplicationsLauncher.h"
#include "console/legacy/ConsoleController.h"
#include "console/legacyui/ConsoleControllerPanes.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace console {

class NoxaAlert;
class VornLaunchedApplicationsController;
class VornLaunchedApplicationsViewController;
class LogindSleepWatcher;

// What the classic window stands on besides the session data.
struct ConsoleWindowServices {
    ConsoleController::Services controller;
    // The panes; none: every place stays empty.
    std::shared_ptr<ConsoleControllerPanes> panes;
    // The viewer launcher's machine; none: launches are logged and dropped.
    std::optional<LauncherServices> launcher;
    // Log out before the computer sleeps (logind's PrepareForSleep on the
    // system bus).
    bool watchSleep = true;
};

// The classic console window: a top row of buttons (home, history, admin
// area, inbox, support chat, application switcher, options, log off) with
// the clock, the request and device panes side by side with the main web
// pane in their place when it shows, the application switcher's panel and,
// at the bottom, the sessions bar with the launched viewers' strip. Its
// decisions are the `ConsoleController`'s; this class only shows them and
// hands clicks back.
//
// Only the classic sign-in window opens it, through `initWithUserData`.
//
// Threads: main thread only.
class ConsoleWindow final : public QMainWindow, public ConsoleControllerView {
public:
    // Builds the window with its panes, sets it up (its pollers start) and
    // returns it unshown; the sign-in window keeps and shows it.
    static std::unique_ptr<ConsoleWindow> initWithUserData(std::shared_ptr<UserData> userData,
                                                           std::weak_ptr<LegacyLoginController> loginController,
                                                           ConsoleWindowServices services);
    ~ConsoleWindow() override;

    // ConsoleControllerView.
    void setText(ConsoleElement element, const std::string& text) override;
    void setVisible(ConsoleElement element, bool visible) override;
    void setEnabled(ConsoleElement element, bool enabled) override;
    void setChecked(ConsoleElement element, bool checked) override;
    void setLogOffAtEdge(bool atEdge) override;
    void showLeftTab(int index) override;
    void showRightTab(int index) override;
    void showSessions(const std::vector<ConsoleSessionsBarCollectionViewObject>& sessions) override;
    void showAlert(const ConsoleAlert& alert, std::function<void(int button)> done) override;
    void closeWindow() override;
    void openInBrowser(const std::string& url) override;
    void openFolder(const std::filesystem::path& folder) override;
    void loadWebView(const std::string& url) override;
    void loadAppSwitch(const std::string& url) override;
    void openChatWindow(const std::string& url, const std::string& title, const std::string& closeAddress) override;
    void showVideoUploaderSettings() override;

    // For tests and the sign-in window.
    ConsoleController& controller() { return *controller_; }
    VornLaunchedApplicationsController* launchedApplicationsController() { return launchedApplications_.get(); }
    QWidget* element(ConsoleElement element) const;
    QMenu* optionsMenu() const { return mOptions_; }
    QListWidget* sessionsBar() const { return sessionsBar_; }
    NoxaAlert* currentAlert() const { return currentAlert_; }
    bool closedByController() const { return closedByController_; }
    int leftTab() const;
    int rightTab() const;
    ConsoleWebView* webView() const { return webview_.get(); }
    ConsoleWebView* appSwitchView() const { return wvAppSwitch_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ConsoleWindow(std::shared_ptr<UserData> userData, std::weak_ptr<LegacyLoginController> loginController,
                  ConsoleWindowServices services);
    void build(const std::shared_ptr<UserData>& userData);
    QWidget* buildTopBar();
    QWidget* buildSplitView(const std::shared_ptr<UserData>& userData);
    QWidget* buildAppSwitchPanel();
    QWidget* buildBottomBar();
    QPushButton* topButton(ConsoleElement element, void (ConsoleController::*action)());

    ConsoleWindowServices services_;
    std::shared_ptr<ConsoleController> controller_;
    std::shared_ptr<MyComputersPane> devicesPane_;
    std::shared_ptr<RequestsCoordinatorPane> requestsPane_;
    std::unique_ptr<VornLaunchedApplicationsController> launchedApplications_;
    std::unique_ptr<ConsoleWebView> webview_;
    std::unique_ptr<ConsoleWebView> wvAppSwitch_;
    std::map<ConsoleElement, QWidget*> elements_;
    std::map<ConsoleElement, QAction*> menuItems_;
    QMenu* mOptions_ = nullptr;
    QStackedWidget* leftTabView_ = nullptr;
    QStackedWidget* rightTabView_ = nullptr;
    QListWidget* sessionsBar_ = nullptr;
    VornLaunchedApplicationsViewController* launchedApplicationsViewController_ = nullptr;
    QWidget* logOffSpacer_ = nullptr;
    QPointer<NoxaAlert> currentAlert_;
    LogindSleepWatcher* sleepWatcher_ = nullptr;
    bool closedByController_ = false;
};

}  // namespace console
