#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "console/app/ConsoleAppInterfaces.h"
#include "console/appui/NoxaMainViewTabController.h"
#include "console/widgets/NoxaTabView.h"

class QVBoxLayout;

namespace console {

class ConfigIniManager;
class NoxaButton;
class NoxaConsoleAppController;
class NoxaTitlebarController;

// The window behind the main window controller: its close button asks the
// quit question instead of closing it.
class NoxaMainWindow : public QMainWindow {
public:
    explicit NoxaMainWindow(std::function<void()> askQuit) : askQuit_(std::move(askQuit)) {}
    // Closes the window for real (logout and quit).
    void closeForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> askQuit_;
    bool closing_ = false;
};

// The technician's main window: a vertical tab bar on the left with the
// tabs the account may see, the selected tab's view beside it, and the
// title-bar buttons (support chat, logout, application switcher) at the
// top right. It follows the application controller's sign-in, logout and
// counters, routes internal paths to the tab that owns them and remembers
// the last tab when the technician asked for that.
//
// Threads: main thread only.
class NoxaMainWindowController : public MainWindow,
                                 public NoxaConsoleAppControllerObserver,
                                 public NoxaTabViewDelegate,
                                 public std::enable_shared_from_this<NoxaMainWindowController> {
public:
    // Where the tabs come from.
    struct TabFactories {
        // The tabs that other parts of the console make (requests, devices,
        // settings); none, or a null result, shows an empty panel.
        std::function<std::unique_ptr<NoxaMainViewTabController>(int64_t tag)> outside;
        // The web tabs (history, inbox, online technicians), by default
        // pages of the web engine.
        std::function<std::unique_ptr<NoxaMainViewTabController>(int64_t tag)> web;
        // Shows the application switcher under the button; by default the
        // web engine's switcher page in a popover.
        std::function<void(NoxaMainWindowController& owner, QWidget* button)> switcher;
        // Readies the window, before it is first shown, for the web tabs'
        // pages: they draw through the toolkit's accelerated path, and a
        // shown window that gains such a view is made anew by the toolkit
        // (on a desktop it vanishes and comes back). None: nothing to ready.
        std::function<void(QWidget& content)> readyWindow;
    };

    // The kit draws tab images at 48 points with 14 points around them.
    static constexpr int kTabButtonWidth = 76;
    static constexpr int kTabButtonHeight = 64;
    static constexpr int kTabBarWidth = kTabButtonWidth + 16;

    // Makes the window and loads it: registers as observer, builds the tabs
    // with the stored default tab selected and the title-bar buttons.
    static std::shared_ptr<NoxaMainWindowController> create(NoxaConsoleAppController& appController,
                                                            ConfigIniManager& settings, TabFactories factories);
    NoxaMainWindowController(NoxaConsoleAppController& appController, ConfigIniManager& settings,
                             TabFactories factories);
    ~NoxaMainWindowController() override;

    NoxaMainWindow* window() const { return window_.get(); }
    NoxaConsoleAppController& appController() const { return appController_; }
    NoxaTabView* leftTabView() const { return leftTabView_; }
    QWidget* childViewHolder() const { return childViewHolder_; }
    NoxaTitlebarController* titleController() const { return titleController_; }

    void createTabsWithSelectesTab(int64_t tag);
    void showTabWithTag(int64_t tag);
    NoxaMainViewTabController* tabWithTag(int64_t tag) const;

    // MainWindow.
    void showWindow() override;
    void closeWindow() override;
    void makeKeyWindow() override;
    bool checkAppPathOwnershipAndProcessIfCan(const std::string& path) override;
    void reloadTabs() override;

    // NoxaConsoleAppControllerObserver.
    void userLogedOut() override;
    void newUserData(const std::shared_ptr<UserData>& userData) override;
    void processNotifications(const NoxaNotificationInfo& info) override;
    void sessionListUpdated() override {}

    // NoxaTabViewDelegate.
    void selectedTabWithTag(NoxaTabView& tabView, int64_t tag) override;

    void onButtonHelp();
    void onButtonLogout();
    void onButtonSwitcher();

    // "Quenda Steerwell Console - [v.<version>]".
    static std::string windowCaption();

private:
    void windowDidLoad();
    void createTitleButtonBar();
    NoxaButton* createTitleBarButtonWithIcon(const std::string& image, void (NoxaMainWindowController::*action)(),
                                             const std::string& tooltipKey);
    std::unique_ptr<NoxaMainViewTabController> makeTab(int64_t tag);

    NoxaConsoleAppController& appController_;
    ConfigIniManager& settings_;
    TabFactories factories_;
    std::unique_ptr<NoxaMainWindow> window_;
    NoxaTabView* leftTabView_ = nullptr;
    QWidget* childViewHolder_ = nullptr;
    QVBoxLayout* childLayout_ = nullptr;
    NoxaTitlebarController* titleController_ = nullptr;
    QPointer<QWidget> shownView_;
    std::map<int64_t, std::unique_ptr<NoxaMainViewTabController>> tabsControllers_;
};

}  // namespace console
