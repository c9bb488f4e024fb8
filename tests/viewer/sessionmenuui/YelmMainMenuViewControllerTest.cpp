/*
 * Checks the session window's main menu bar offscreen, through fakes for its delegate, data
 * source, connection delegate and preferences. Tests set up the fakes, build the bar with makeBar,
 * open menus through the show methods, tool buttons or synthetic mouse clicks, and read back what
 * the fakes recorded. Menu entries are found by the tag code of their items, through submenus as
 * well. SetUp installs a headless main queue driven by a fake clock, so timed work such as the
 * chat-button blink runs only when a test advances the clock and drains the queue; TearDown
 * destroys the bar before removing that queue.
 */
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {
namespace {

using namespace std::chrono_literals;
using Codes = std::vector<int64_t>;

// Counts record and system-information clicks and keeps action codes, tab indexes and chosen
// terminal session ids in the order reported.
class FakeDelegate : public NoxaMainMenuViewControllerDelegate {
public:
    void didRecordButtonClick() override { ++recordClicks; }
    void didSystemInfoButtonClick() override { ++systemInfoClicks; }
    void mainMenuViewControllerDidSelectAction(int64_t type) override { actions.push_back(type); }
    void mainMenuViewControllerDidSelectTab(int64_t index) override { tabs.push_back(index); }
    void wtsSessionSelected(uint32_t sessionId) override { sessions.push_back(sessionId); }
    int recordClicks = 0, systemInfoClicks = 0;
    Codes actions, tabs;
    std::vector<uint32_t> sessions;
};

// Flags start off except windows; adding to My PCs is always offered.
class FakeDataSource : public NoxaMainMenuViewControllerDataSource {
public:
    bool isPasswordManagerEnabled() const override { return passwordManager; }
    bool isAppletSession() const override { return applet; }
    bool isAddToMyPCsEnabled() const override { return true; }
    bool isWindowsSession() const override { return windows; }
    std::vector<YelmTerminalSession> wtsSessions() const override { return sessions; }
    bool passwordManager = false, applet = false, windows = true;
    std::vector<YelmTerminalSession> sessions;
};

// Remote desktop never reports active. Each connection request is counted, so the setter test can
// see that repeating setConnectionActive(true) does not ask again.
class FakeConnectionDelegate : public NoxaMainMenuViewControllerConnectionDelegate {
public:
    bool mainMenuViewControllerRemoteDesktopActive() override { return false; }
    std::shared_ptr<const YelmMenuConnection> mainMenuViewControllerConnection() override {
        ++connectionQuestions;
        return connection;
    }
    std::shared_ptr<const ServerSessionData> mainMenuViewControllerServerData() override { return session; }
    void mainMenuViewControllerDidDetectNetworkViewClick() override { ++networkClicks; }
    std::shared_ptr<YelmMenuConnection> connection = std::make_shared<YelmMenuConnection>();
    // Shared with the connection models that makeModel builds, so agent changes made in SetUp or a
    // test reach both.
    std::shared_ptr<ServerSessionData> session = std::make_shared<ServerSessionData>();
    int connectionQuestions = 0, networkClicks = 0;
};

// Every menu-item preference reads false and every stored value is empty, except the start tab
// that a test sets in startTab.
class NoPreferences : public YelmMenuPreferences {
public:
    bool readPreferencesWithMainMenuItemType(int64_t) const override { return false; }
    bool unicodeKeyTranslation() const override { return false; }
    int64_t keyboardMappingMode() const override { return 0; }
    std::optional<int64_t> readStartSessionTabForUID(const std::string&) const override { return startTab; }
    std::optional<int64_t> readSizeForUID(const std::string&) const override { return {}; }
    std::optional<int32_t> readColorModeForUID(const std::string&) const override { return {}; }
    std::optional<int64_t> readClipboardStatusForUID(const std::string&) const override { return {}; }
    std::optional<int64_t> readClearClipboardOnEndModeForUID(const std::string&) const override { return {}; }
    std::optional<int64_t> startTab;
};

// Hands the given session data to the connection model, with zero times and no connection drops.
class FakeSource : public NoxaConnectionInfoSource {
public:
    explicit FakeSource(std::shared_ptr<ServerSessionData> data) : data_(std::move(data)) {}
    std::shared_ptr<ServerSessionData> sessionData() override { return data_; }
    platform::WallTime ConnectionStartTime() override { return {}; }
    platform::WallTime ConnectionEndTime() override { return {}; }
    uint32_t NumberOfConnectionDrops() override { return 0; }

private:
    std::shared_ptr<ServerSessionData> data_;
};

// The entry of `code` anywhere in the menu, submenus included.
YelmMenuItemAction* findAction(QMenu* menu, int64_t code) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (auto* item = dynamic_cast<YelmMenuItemAction*>(action); item && item->item().tag() == code) return item;
        if (auto* found = findAction(action->menu(), code)) return found;
    }
    return nullptr;
}

// Top level only and in order; actions that are not menu items are skipped, so the lists compare
// tag codes alone.
Codes codesOf(QMenu* menu) {
    Codes codes;
    for (QAction* action : menu->actions()) {
        if (auto* item = dynamic_cast<YelmMenuItemAction*>(action)) codes.push_back(item->item().tag());
    }
    return codes;
}

// Sends a left press and then a release at `at`, synchronously; the release carries no held
// buttons. The network button and the tabs need this because where they are pressed matters.
void click(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class YelmMainMenuViewControllerTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(queue);
        // A Windows computer whose agent runs as a service.
        connectionDelegate->session->updateAgent([](AgentValues& agent) { agent.isService = true; });
    }
    // The bar goes first, while its queue is still installed; uninstalling afterwards leaves the
    // next test without one.
    void TearDown() override {
        bar.reset();
        platform::MainQueue::install(nullptr);
    }

    // Titles are the bare keys. The bar is 1000 wide and kBarHeight tall so its tabs get real
    // widths before loading.
    void makeBar(int64_t sessionType = 1) {
        bar = std::make_unique<YelmMainMenuViewController>(
            preferences, sessionType, [](const std::string& key) { return key; });
        bar->setDelegate(delegate);
        bar->setDataSource(dataSource);
        bar->setConnectionDelegate(connectionDelegate);
        bar->resize(1000, YelmMainMenuViewController::kBarHeight);
        bar->show();
        bar->loadViewIfNeeded();
    }

    std::shared_ptr<NoxaConnectionInfoModel> makeModel(uint32_t ping) {
        auto model = NoxaConnectionInfoModel::initWithViewerModel(
            std::make_shared<FakeSource>(connectionDelegate->session));
        model->ping = ping;
        return model;
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> queue = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<FakeDelegate> delegate = std::make_shared<FakeDelegate>();
    std::shared_ptr<FakeDataSource> dataSource = std::make_shared<FakeDataSource>();
    std::shared_ptr<FakeConnectionDelegate> connectionDelegate = std::make_shared<FakeConnectionDelegate>();
    std::shared_ptr<NoPreferences> preferences = std::make_shared<NoPreferences>();
    std::unique_ptr<YelmMainMenuViewController> bar;
};

// Each case opens a menu, finds its entry anywhere in it, checks it is enabled and triggers it;
// the delegate must receive each entry's code, in order.
TEST_F(YelmMainMenuViewControllerTest, ChosenMenuEntryReachesTheDelegateWithItsCode) {
    makeBar();
    bar->setConnectionActive(true);
    bar->setConnectionModel(makeModel(10));
    struct Case {
        // A member-function pointer lets the table name which show method opens the menu.
        void (YelmMainMenuViewController::*open)();
        int64_t code;
    };
    const Case cases[] = {
        {&YelmMainMenuViewController::showSessionOptionsMenu, 33},
        {&YelmMainMenuViewController::showSessionOptionsMenu, 627},
        {&YelmMainMenuViewController::showPreferencesMenu, 64},
        {&YelmMainMenuViewController::showPreferencesMenu, 851},
        {&YelmMainMenuViewController::showRemoteDesktopMenu, 305},
        {&YelmMainMenuViewController::showRemoteDesktopMenu, 4356},
        {&YelmMainMenuViewController::showRemoteDesktopMenu, 21},
    };
    Codes expected;
    for (const auto& c : cases) {
        (bar.get()->*c.open)();
        auto* action = findAction(bar->openedMenu(), c.code);
        ASSERT_NE(action, nullptr) << c.code;
        EXPECT_TRUE(action->isEnabled()) << c.code;
        action->trigger();
        expected.push_back(c.code);
        // Cancelling closes the menu before the next case opens one.
        bar->cancelOpenedMenu();
    }
    EXPECT_EQ(delegate->actions, expected);
}

// The session-options and preferences buttons open menus, the second replacing the first without a
// cancel; record, system information and the network button go straight to their delegates, and
// none of them reports an action code.
TEST_F(YelmMainMenuViewControllerTest, ToolButtonsOpenTheirMenusOrTellTheDelegate) {
    makeBar();
    bar->setConnectionActive(true);
    bar->toolButton(YelmMainMenuViewController::kSessionOptionsCode)->click();
    ASSERT_NE(bar->openedMenu(), nullptr);
    EXPECT_EQ(codesOf(bar->openedMenu()), (Codes{32, 33, 34, 37, 38, 39}));
    bar->toolButton(YelmMainMenuViewController::kPreferencesCode)->click();
    ASSERT_NE(bar->openedMenu(), nullptr);
    EXPECT_EQ(codesOf(bar->openedMenu()), (Codes{48, 50, 51, 53, 54, 56, 64}));
    bar->cancelOpenedMenu();
    bar->toolButton(YelmMainMenuViewController::kRecordCode)->click();
    bar->toolButton(YelmMainMenuViewController::kSystemInfoCode)->click();
    EXPECT_EQ(delegate->recordClicks, 1);
    EXPECT_EQ(delegate->systemInfoClicks, 1);
    click(bar->networkButton(), QPoint(5, 5));
    EXPECT_EQ(connectionDelegate->networkClicks, 1);
    EXPECT_TRUE(delegate->actions.empty());
}

// On the remote desktop tab a click left of the square of side h at its right edge selects tab 1;
// a click inside the square opens the menu instead. With w 120 and h 30, x 89 selects and x 92
// opens.
TEST_F(YelmMainMenuViewControllerTest, RemoteDesktopTabReportsLeftClicksAndOpensItsMenuOnTheRightSquare) {
    makeBar();
    bar->setConnectionActive(true);
    bar->setConnectionModel(makeModel(10));
    auto* remoteDesktop = bar->tabForCode(1);
    ASSERT_NE(remoteDesktop, nullptr);
    ASSERT_TRUE(remoteDesktop->isEnabled());
    const int w = remoteDesktop->width();
    const int h = remoteDesktop->height();
    click(remoteDesktop, QPoint(5, h / 2));
    click(remoteDesktop, QPoint(w - h - 1, h / 2));
    EXPECT_EQ(delegate->tabs, (Codes{1, 1}));
    EXPECT_EQ(bar->openedMenu(), nullptr);

    click(remoteDesktop, QPoint(w - h + 2, h / 2));
    EXPECT_EQ(delegate->tabs, (Codes{1, 1}));
    ASSERT_NE(bar->openedMenu(), nullptr);
    EXPECT_EQ(codesOf(bar->openedMenu()), (Codes{17, 18, 19, 21, 20}));
    bar->cancelOpenedMenu();

    // The other tabs report their index wherever they are clicked.
    auto* fileTransfer = bar->tabForCode(5);
    ASSERT_NE(fileTransfer, nullptr);
    click(fileTransfer, QPoint(fileTransfer->width() - 2, 5));
    EXPECT_EQ(delegate->tabs, (Codes{1, 1, 3}));
}

// Hiding the FTP tab by permission removes code 5 and keeps 1, 4, 6, 7 in that order. The shell
// tab is its title width plus 34 and the remote desktop tab plus 64, truncated. Connecting selects
// remote desktop, which shouldDisplay rejects, while the shell tab is accepted.
TEST_F(YelmMainMenuViewControllerTest, TabsFollowPermissionsAndWidthRule) {
    connectionDelegate->session->updateAgent([this](AgentValues& agent) {
        agent.permissions.HideFTPTab = true;
        agent.permissionsStamp = connectionDelegate->session->nextStamp();
    });
    makeBar();
    Codes codes;
    for (auto* tab : bar->tabs()) codes.push_back(tab->model()->type());
    EXPECT_EQ(codes, (Codes{1, 4, 6, 7}));
    EXPECT_EQ(bar->tabForCode(5), nullptr);
    auto* shell = bar->tabForCode(4);
    EXPECT_EQ(shell->identifier(), "1");
    const double title = QFontMetrics(shell->font()).horizontalAdvance(shell->titleForState(kButtonStateNormal));
    EXPECT_EQ(shell->width(), int(title + 34));
    auto* remoteDesktop = bar->tabForCode(1);
    const double rdTitle =
        QFontMetrics(remoteDesktop->font()).horizontalAdvance(remoteDesktop->titleForState(kButtonStateNormal));
    EXPECT_EQ(remoteDesktop->width(), int(rdTitle + 64));
    // Not connected: no tab is selected and the first is not offered.
    EXPECT_EQ(bar->selectedTab(), nullptr);
    bar->setConnectionActive(true);
    EXPECT_EQ(bar->selectedTab(), remoteDesktop);
    EXPECT_FALSE(bar->shouldDisplay());
    bar->setSelectedTab(shell);
    EXPECT_EQ(bar->selectedTab(), shell);
    EXPECT_TRUE(bar->shouldDisplay());
}

// A stored start tab of 803 gives the tab with code 6; 802 names file transfer, which is disabled
// while not connected, so the first tab wins. modelForType reaches tool-button models and returns
// null for an unknown type.
TEST_F(YelmMainMenuViewControllerTest, StoredStartTabIsFirstAvailableWhenUsable) {
    preferences->startTab = 803;
    makeBar();
    EXPECT_EQ(bar->firstAvailableTab(), bar->tabForCode(6));
    preferences->startTab = 802;  // file transfer, disabled while not connected
    EXPECT_EQ(bar->firstAvailableTab(), bar->tabForCode(1));
    EXPECT_EQ(bar->modelForType(17), bar->toolButton(17)->model());
    EXPECT_EQ(bar->modelForType(18)->type(), 18);
    EXPECT_EQ(bar->modelForType(4352), nullptr);
}

// The bar is rebuilt for an applet and for a service agent. Applets get a shorter remote desktop
// menu, entry 274 disabled and entries 608 and 609 enabled; service agents get the reverse.
TEST_F(YelmMainMenuViewControllerTest, AppletSessionsChangeTheRemoteDesktopAndComputerEntries) {
    for (const bool applet : {true, false}) {
        SCOPED_TRACE(applet ? "applet" : "service");
        connectionDelegate->session->updateAgent([applet](AgentValues& agent) { agent.isService = !applet; });
        dataSource->applet = applet;
        makeBar();
        bar->setConnectionActive(true);
        bar->setConnectionModel(makeModel(10));
        bar->showRemoteDesktopMenu();
        EXPECT_EQ(codesOf(bar->openedMenu()), applet ? (Codes{17, 18, 19}) : (Codes{17, 18, 19, 21, 20}));
        EXPECT_EQ(findAction(bar->openedMenu(), 274)->isEnabled(), !applet);
        bar->showSessionOptionsMenu();
        for (int64_t code : {608, 609}) EXPECT_EQ(findAction(bar->openedMenu(), code)->isEnabled(), applet) << code;
        bar->cancelOpenedMenu();
        bar.reset();
    }
}

TEST_F(YelmMainMenuViewControllerTest, VaultEntryFollowsThePasswordManagerAndShortcutsUseTheMapping) {
    // Session type 7 is passed to the constructor; entry 312 stays disabled until the password
    // manager is on, checked at the next show.
    makeBar(7);
    bar->setConnectionActive(true);
    bar->setConnectionModel(makeModel(10));
    bar->showRemoteDesktopMenu();
    EXPECT_FALSE(findAction(bar->openedMenu(), 312)->isEnabled());
    EXPECT_EQ(findAction(bar->openedMenu(), 21)->shortcut(), QKeySequence("Ctrl+Alt+Meta+Backspace"));
    EXPECT_EQ(findAction(bar->openedMenu(), 305)->shortcut(), QKeySequence("Ctrl+Alt+Meta+P"));
    dataSource->passwordManager = true;
    bar->showRemoteDesktopMenu();
    EXPECT_TRUE(findAction(bar->openedMenu(), 312)->isEnabled());
    bar->showPreferencesMenu();
    EXPECT_EQ(findAction(bar->openedMenu(), 801)->shortcut(), QKeySequence("Ctrl+Alt+Shift+2"));
    bar->cancelOpenedMenu();
}

// Four sessions go in and three entries come out, the first titled "Console", the second disabled.
// Triggering the third reports session 5 through wtsSessionSelected, not as an action, and the
// next show checks it and not the first.
TEST_F(YelmMainMenuViewControllerTest, TerminalSessionListReportsTheChosenSession) {
    dataSource->sessions = {{1, "Console", 0}, {2, "", 0}, {3, "Other", 2}, {5, "RDP", 4}};
    makeBar();
    bar->setConnectionActive(true);
    bar->setConnectionModel(makeModel(10));
    bar->showRemoteDesktopMenu();
    QMenu* list = findAction(bar->openedMenu(), 274)->menu();
    ASSERT_NE(list, nullptr);
    const auto entries = list->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Console");
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_TRUE(entries[2]->isEnabled());
    entries[2]->trigger();
    EXPECT_EQ(delegate->sessions, (std::vector<uint32_t>{5}));
    EXPECT_TRUE(delegate->actions.empty());

    bar->showRemoteDesktopMenu();
    const auto again = findAction(bar->openedMenu(), 274)->menu()->actions();
    EXPECT_FALSE(again[0]->isChecked());
    EXPECT_TRUE(again[2]->isChecked());
    bar->cancelOpenedMenu();
}

// A ping of 300 gives value 3 only while connected. A null model or an inactive connection shows
// 0, yet connectionModel() still returns the last model set.
TEST_F(YelmMainMenuViewControllerTest, IndicatorFollowsPingWhileConnected) {
    makeBar();
    auto model = makeModel(300);
    bar->setConnectionModel(model);
    EXPECT_EQ(bar->networkButton()->connectionValue(), 0);
    bar->setConnectionActive(true);
    EXPECT_EQ(bar->networkButton()->connectionValue(), 3);
    bar->setConnectionModel(nullptr);
    EXPECT_EQ(bar->networkButton()->connectionValue(), 0);
    EXPECT_EQ(bar->connectionModel(), model);
    bar->setConnectionActive(false);
    EXPECT_EQ(bar->networkButton()->connectionValue(), 0);
}

// Repeating the same value changes nothing: a second setConnectionActive(true) asks no new
// connection, and setting the same model again keeps 4 even though its ping rose from 100 to 1000.
TEST_F(YelmMainMenuViewControllerTest, SettersIgnoreUnchangedValues) {
    makeBar();
    EXPECT_EQ(bar->recordImageName(), "btn-recording-not");
    bar->setVideoRecording(true);
    EXPECT_EQ(bar->recordImageName(), "btn-recording");
    bar->setVideoRecording(false);
    EXPECT_EQ(bar->recordImageName(), "btn-recording-not");

    bar->setConnectionActive(true);
    const int questions = connectionDelegate->connectionQuestions;
    bar->setConnectionActive(true);
    EXPECT_EQ(connectionDelegate->connectionQuestions, questions);

    auto model = makeModel(100);
    bar->setConnectionModel(model);
    EXPECT_EQ(bar->networkButton()->connectionValue(), 4);
    model->ping = 1000;
    bar->setConnectionModel(model);
    EXPECT_EQ(bar->networkButton()->connectionValue(), 4);
}

// Stopping shows white even before any start. While running, each interval swaps the tint, so the
// first and third readings match; after stopping, ten more seconds leave it white.
TEST_F(YelmMainMenuViewControllerTest, ChatBlinkAlternatesAndStopsWhite) {
    makeBar();
    const QColor white(Qt::white);
    bar->stopChatButtonAnimation();
    EXPECT_EQ(bar->chatButtonTint(), white);

    bar->startChatButtonAnimation();
    EXPECT_TRUE(bar->chatAnimationRunning());
    std::vector<QColor> tints;
    for (int i = 0; i < 3; ++i) {
        // Each step advances the fake clock by one blink interval and drains the queue so the due
        // blink runs.
        clock->advance(YelmMainMenuViewController::kChatBlinkInterval);
        queue->drain();
        tints.push_back(bar->chatButtonTint());
    }
    EXPECT_NE(tints[0], tints[1]);
    EXPECT_EQ(tints[0], tints[2]);
    bar->stopChatButtonAnimation();
    EXPECT_FALSE(bar->chatAnimationRunning());
    EXPECT_EQ(bar->chatButtonTint(), white);
    clock->advance(10s);
    queue->drain();
    EXPECT_EQ(bar->chatButtonTint(), white);
}

}  // namespace
}  // namespace viewer
