#pragma once

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "viewer/sessionmenu/NoxaMainMenuViewControllerDelegate.h"
#include "viewer/sessionmenu/YelmMainMenuRules.h"
#include "viewer/sessionmenu/YelmMenuItem.h"
#include "viewer/sessionmenu/YelmMenuItemFactory.h"
#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/widgets/NoxaViewController.h"

class QFrame;
class QHBoxLayout;
class QPushButton;
class QResizeEvent;

namespace viewer {


// A drop-down menu entry: the menu's action over a top-bar menu item, whose
// tag (the action code) it reports when chosen.
class YelmMenuItemAction : public QAction {
public:
    YelmMenuItemAction(YelmMenuItem item, QObject* parent);
    YelmMenuItem& item() { return item_; }
    const YelmMenuItem& item() const { return item_; }

private:
    YelmMenuItem item_;
};

// The session window's top bar: the tabs (remote desktop with its
// drop-down arrow, command line, file transfer, system information,
// remote registry), the tool buttons, the connectivity indicator, and the
// remote-desktop, session-options and preferences menus. It performs
// nothing itself: a chosen entry is reported to the delegate by its
// action code, a chosen tab by its index.
//
// Delegate, data source and connection delegate are the session window,
// looked at without being kept alive.
//
// Threads: main thread only; the chat blink's timer runs on the main queue.
class YelmMainMenuViewController : public NoxaViewController {
public:
    // Codes of the tool buttons' models.
    static constexpr int64_t kSessionOptionsCode = 2;
    static constexpr int64_t kPreferencesCode = 3;
    static constexpr int64_t kUploadCode = 5;
    static constexpr int64_t kChatCode = 8;
    static constexpr int64_t kVaultCode = 9;
    static constexpr int64_t kMonitorsCode = 16;
    static constexpr int64_t kSystemInfoCode = 17;
    static constexpr int64_t kNetworkCode = 18;
    static constexpr int64_t kRecordCode = 19;
    static constexpr int64_t kFullscreenCode = 20;
    static constexpr int64_t kLockwellCode = 21;
    static constexpr int64_t kControlModeCode = 22;
    static constexpr platform::Duration kChatBlinkInterval = std::chrono::seconds(1);
    // The height of the bar's tabs.
    static constexpr int kBarHeight = 36;

    YelmMainMenuViewController(std::shared_ptr<const YelmMenuPreferences> configFileModel, int64_t sessionType,
                               LanguageLookup lookup, QWidget* parent = nullptr);
    ~YelmMainMenuViewController() override;

    void setDelegate(std::weak_ptr<NoxaMainMenuViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setDataSource(std::weak_ptr<const NoxaMainMenuViewControllerDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    void setConnectionDelegate(std::weak_ptr<NoxaMainMenuViewControllerConnectionDelegate> delegate) {
        connectionDelegate_ = std::move(delegate);
    }

    // Each acts on a change only.
    void setVideoRecording(bool recording);
    void setConnectionActive(bool active);
    // A model becomes the indicator's source; none sets the indicator to 0
    // and keeps the stored model.
    void setConnectionModel(std::shared_ptr<NoxaMainMenuConnectionInfo> model);
    bool videoRecording() const { return videoRecording_; }
    bool connectionActive() const { return connectionActive_; }
    const std::shared_ptr<NoxaMainMenuConnectionInfo>& connectionModel() const { return connectionModel_; }

    // The tabs that exist, in bar order.
    std::vector<YelmMainMenuTabButton*> tabs() const;
    // Whether the bar stays shown in full screen: not on the remote desktop.
    bool shouldDisplay() const;
    void setSelectedTab(YelmMainMenuTabButton* tab);
    YelmMainMenuTabButton* selectedTab() const;
    // The model of the first entry holding the code; none without one.
    std::shared_ptr<YelmMenuItemModel> modelForType(int64_t type) const;
    // The stored start tab when usable, else the first enabled, shown tab.
    YelmMainMenuTabButton* firstAvailableTab() const;
    static int64_t menuItemTypeByTabModel(int64_t tabCode) {
        return YelmMainMenuRules::menuItemTypeByTabModel(tabCode);
    }

    // What the session allows of each tab, in bar order (remote desktop,
    // command line, file transfer, system information, remote registry).
    // Once told, it decides which tabs show and which are enabled in place
    // of the tabs' own models, so that the bar and the window agree.
    struct TabState {
        bool enabled = false;
        bool hidden = false;
    };
    using TabStates = std::array<TabState, YelmMainMenuRules::kTabs.size()>;
    void setTabStates(const TabStates& states);

    // The strip after the tabs where the session window puts the entries
    // of its features and its transfer bar.
    QHBoxLayout* entriesLayout() const { return entriesLayout_; }
    QWidget* entriesView() const { return entriesView_; }
    // The button that lists the tool buttons the bar has no room for;
    // hidden while every one fits.
    QPushButton* overflowButton() const { return overflowButton_; }
    // The menu it opens, while shown.
    QMenu* overflowMenu() const { return overflowMenu_; }
    void showOverflowMenu();

    // Rebuilds the tabs and gives every tool button a fresh model.
    void reload();
    void reloadTopBar() {}
    // Closes the drop-down menu being shown.
    void cancelOpenedMenu();

    void startChatButtonAnimation();
    void stopChatButtonAnimation();
    bool chatAnimationRunning() const { return chatButtonAnimationTimer_.isValid(); }

    // The widgets, for the session window (which wires the buttons it
    // handles) and for tests.
    YelmMainMenuTabButton* tabForCode(int64_t code) const;
    YelmMainMenuButton* toolButton(int64_t code) const;
    NoxaConnectionIndicatorView* networkButton() const { return networkButton_; }
    QMenu* openedMenu() const { return openedMenu_; }
    QString recordImageName() const { return recordImageName_; }
    QColor chatButtonTint() const { return chatButtonTint_; }

    // Opens the menus as their buttons do.
    void showRemoteDesktopMenu();
    void showSessionOptionsMenu();
    void showPreferencesMenu();
    // Opens the drop-down of a submenu code (e.g. the shared clipboard's
    // modes) under `anchor`, for the other menus that offer the same
    // choices; its entries act as the top bar's do.
    QMenu* showMenuOfCode(int64_t code, QWidget* anchor);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void loadView() override;
    void onViewDidLoad() override;
    void applyTheme() override;

private:
    class IndicatorListener;
    class ModelListener;

    YelmMainMenuTabButton* makeTab(size_t index, std::shared_ptr<YelmMenuItemModel> model);
    // Hides the tool buttons that do not fit after the tabs and entries.
    void fitToolButtons();
    void remoteDesktopTabClick();
    void tabClick(int64_t index);
    void updateButton(YelmMainMenuButton* button, int64_t type);
    void rebuildFactory();
    YelmMainMenuInputs menuInputs() const;
    QMenu* buildMenu(int64_t code);
    void fillMenu(QMenu* menu, int64_t code, const YelmMainMenuInputs& inputs);
    void fillTerminalSessions(QMenu* menu);
    void presentMenu(QMenu* menu, QWidget* button);
    void prepareMenu(QMenu* menu);
    void validateMenu(QMenu* menu);
    void handleMenuItem(int64_t tag);
    void animate();
    void refreshRecordImages();
    void updateIndicatorFromModel();
    std::shared_ptr<NoxaMainMenuViewControllerDataSource const> dataSource() const { return dataSource_.lock(); }

    bool connectionActive_ = false;
    bool videoRecording_ = false;
    bool restoreChatColor_ = false;
    std::weak_ptr<NoxaMainMenuViewControllerDelegate> delegate_;
    std::weak_ptr<const NoxaMainMenuViewControllerDataSource> dataSource_;
    std::weak_ptr<NoxaMainMenuViewControllerConnectionDelegate> connectionDelegate_;
    std::shared_ptr<NoxaMainMenuConnectionInfo> connectionModel_;
    std::shared_ptr<const YelmMenuPreferences> configFileModel_;
    const int64_t sessionType_;
    const LanguageLookup lookup_;

    // Tabs in bar order (none for a hidden tab), then tool buttons.
    std::array<YelmMainMenuTabButton*, YelmMainMenuRules::kTabs.size()> tabButtons_{};
    std::vector<YelmMainMenuButton*> toolButtons_;
    std::shared_ptr<YelmMenuItemModel> networkModel_;
    QHBoxLayout* tabsContainerView_ = nullptr;
    QWidget* entriesView_ = nullptr;
    QHBoxLayout* entriesLayout_ = nullptr;
    QPushButton* overflowButton_ = nullptr;
    QPointer<QMenu> overflowMenu_;
    // The window's entries that the strip has no room to show.
    std::vector<QPointer<QPushButton>> clippedEntries_;
    std::optional<TabStates> tabStates_;
    QWidget* buttonsContainerView_ = nullptr;
    QFrame* leadingSeparator_ = nullptr;
    QFrame* trailingSeparator_ = nullptr;
    NoxaConnectionIndicatorView* networkButton_ = nullptr;
    std::unique_ptr<IndicatorListener> indicatorListener_;
    std::shared_ptr<ModelListener> modelListener_;
    std::unique_ptr<YelmMenuItemFactory> menuModelsFactory_;
    QPointer<QMenu> openedMenu_;
    platform::Timer chatButtonAnimationTimer_;
    QColor chatButtonTint_ = Qt::white;
    QString recordImageName_;
    // The terminal session chosen last, checked in the change-session list.
    std::optional<uint32_t> lastSelectedSessionId_;
};

}  // namespace viewer
