// The session window's side of its top bar, without a window.

#include "viewer/app/sessionwindow/MainMenuHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/app/ViewerControllerFixture.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"

namespace {

using test::app::RecordingView;
using viewer::MainMenuHost;
using viewer::ViewerController;
using viewer::YelmMainMenuItemActionDispatcher;
using viewer::YelmMainMenuItemActionDispatcherDelegate;

// Adds to RecordingView's log the one call the host makes on status changes, with the flag written
// as 1 or 0.
class MenuView : public RecordingView {
public:
    void setMainMenuConnectionActive(bool active) override {
        calls.push_back(std::string("menuActive:") + (active ? "1" : "0"));
    }
};

// Logs each announced code with a will: or did: prefix, so both the codes and the order of the two
// callbacks are checked.
class Announcements : public YelmMainMenuItemActionDispatcherDelegate {
public:
    void mainMenuItemActionDispatcherWillPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type, bool) override {
        seen.push_back("will:" + std::to_string(type));
    }
    void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type, bool) override {
        seen.push_back("did:" + std::to_string(type));
    }
    std::vector<std::string> seen;
};

class MainMenuHostTest : public test::app::ViewerControllerFixture<MenuView> {};

TEST_F(MainMenuHostTest, OnlyTheCommandControllersActionsAreAnnounced) {
    const auto host = controller->mainMenuHost();
    // Both calls return the same host, so a delegate added to its dispatcher stays attached.
    ASSERT_EQ(host, controller->mainMenuHost());
    auto listener = std::make_shared<Announcements>();
    host->actionDispatcher().addDelegate(listener);
    // Chosen entries go to their handlers; the dispatcher carries what the
    // session's command controller reports, which only the lock (20, by the
    // fallback) reaches; Ctrl+Alt+Del (21) is sent by the window itself.
    for (const int64_t code : {305, 4352, 20, 21, 35, 99999}) host->mainMenuViewControllerDidSelectAction(code);
    // Handlers may post work to the main queue; draining runs it before the log is checked.
    main->drain();
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"will:20", "did:20"}));
}

// Four status sets give two notices; setting connected a second time adds none.
TEST_F(MainMenuHostTest, TheBarHearsOfStatusChangesOnly) {
    controller->setSessionStatus(ViewerController::kStatusConnecting);
    controller->setSessionStatus(ViewerController::kStatusConnected);
    controller->setSessionStatus(ViewerController::kStatusConnected);
    controller->setSessionStatus(ViewerController::kStatusEnded);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"menuActive:1", "menuActive:0"}));
}

// Before Start there is no session, so the queries answer false or null, while a connection object
// still exists.
TEST_F(MainMenuHostTest, AnswersWithoutASessionReadAsNo) {
    const auto host = controller->mainMenuHost();
    EXPECT_FALSE(host->isWindowsSession());
    EXPECT_FALSE(host->isAppletSession());
    EXPECT_EQ(host->mainMenuViewControllerServerData(), nullptr);
    ASSERT_NE(host->mainMenuViewControllerConnection(), nullptr);
    EXPECT_FALSE(host->mainMenuViewControllerConnection()->videoChatIsRunning());
    // Indices outside the tab table change nothing.
    host->mainMenuViewControllerDidSelectTab(0);
    host->mainMenuViewControllerDidSelectTab(6);
    EXPECT_FALSE(controller->isRemoteDesktopActive());
}


// The main menu's entries on a session hub with the viewer's preferences:
// what reaches the window, and what is stored under which key.
class ActionView : public RecordingView {
public:
    // Each override appends a readable token, with booleans written as 1 or 0, so the whole
    // sequence can be compared.
    void setFitToWindow(bool fit) override { actions.push_back(std::string("fit:") + (fit ? "1" : "0")); }
    // The view keeps its own flag so that isViewOnly reflects the toggles, and the host's answer
    // can be checked afterwards.
    void switchViewOnly() override {
        viewOnly = !viewOnly;
        actions.push_back("switchViewOnly");
    }
    bool isViewOnly() const override { return viewOnly; }
    void takeScreenshot() override { actions.push_back("takeScreenshot"); }
    void setAlwaysOnTop(bool onTop) override { actions.push_back(std::string("onTop:") + (onTop ? "1" : "0")); }
    void showRemoteCursor(bool visible) override {
        actions.push_back(std::string("cursor:") + (visible ? "1" : "0"));
    }
    // Logs the colour mode and bandwidth of the model passed in, and keeps the submit callback so
    // a test can answer as the options window would.
    void showAdvancedOptions(const viewer::AdvancedOptionsModel& model,
                             std::function<void(const viewer::AdvancedOptionsModel&)> onSubmit) override {
        actions.push_back("advancedOptions:" + std::to_string(model.colorMode()) + "/" +
                        std::to_string(model.networkBandwidth));
        submit = std::move(onSubmit);
    }
    // Only what the main menu's entries ask; the hub's own messages (its
    // back-end lookup fails here) go to `calls`.
    std::vector<std::string> actions;
    bool viewOnly = false;
    std::function<void(const viewer::AdvancedOptionsModel&)> submit;
};

// Builds a real controller on the base's network and settings, gives it an ActionView, and starts
// a direct session for server SRV-1 so that per-computer keys have a UID.
class MainMenuActionsTest : public viewertest::ViewerTestBase {
protected:
    // The per-computer key of a setting: its name and the upper-case MD5
    // of the computer's server UID ("SRV-1").
    static std::string forComputer(const std::string& name) { return name + "1222D6C7065970240905C1B912798DC6"; }

    void SetUp() override {
        ViewerTestBase::SetUp();
        controller = ViewerController::initWithCommunicationManager(
            manager, ViewerController::Services{
                         .network = *network, .terminateApplication = [] {}, .viewerSettings = settings});
        auto owned = std::make_unique<ActionView>();
        view = owned.get();
        controller->setView(std::move(owned));
        controller->Start(viewer::Viewer::DirectSessionParameters{
            .userName = "tech", .loginKey = "k", .requestKey = "r", .requestID = "77", .serverID = "SRV-1"});
        host = controller->mainMenuHost();
        // Messages from Start are dropped so tests see only what their own entries cause.
        view->calls.clear();
    }
    void TearDown() override {
        // Any hub the controller still holds is disconnected before the host and controller are
        // released and the base is torn down.
        if (const auto hub = controller->viewer()) hub->Disconnect();
        host.reset();
        controller.reset();
        ViewerTestBase::TearDown();
    }
    void choose(int64_t code) { host->mainMenuViewControllerDidSelectAction(code); }
    std::string stored(const std::string& key) { return settingsStore->string(key).value_or("<none>"); }

    std::shared_ptr<ViewerController> controller;
    std::shared_ptr<MainMenuHost> host;
    ActionView* view = nullptr;
};

// Each row lists a code's expected view tokens, collected after a drain. Code 48 appears twice
// because it toggles, on and then off.
TEST_F(MainMenuActionsTest, EntriesReachTheirViewHandlers) {
    const std::vector<std::pair<int64_t, std::vector<std::string>>> cases = {
        {4352, {"fit:0"}},
        {4359, {"fit:0"}},
        {4360, {"fit:1"}},
        {276, {"switchViewOnly"}},
        {305, {"takeScreenshot"}},
        {48, {"onTop:1"}},
        {48, {"onTop:0"}},
        {4373, {"advancedOptions:14/4"}},
        // No action, titles, unknown codes and features not offered yet.
        {35, {}},
        {17, {}},
        {99999, {}},
        {20, {}},
        {34, {}},
        {56, {}},
    };
    for (const auto& [code, expected] : cases) {
        // Tokens are cleared for every row, so each expectation holds one code's output.
        view->actions.clear();
        choose(code);
        main->drain();
        EXPECT_EQ(view->actions, expected) << code;
    }
    // The single 276 left the view in view-only mode, and the host reads that state from the view.
    EXPECT_TRUE(host->isViewOnly());
}

// Some entries store their own code as the value (size, clear_clipboard_on_end,
// start_session_tab); the others store a flag or a level.
TEST_F(MainMenuActionsTest, ChoicesAreStoredUnderTheirExactKeys) {
    choose(4355);
    choose(4929);
    choose(4946);
    choose(802);
    choose(5009);
    choose(54);
    choose(275);
    EXPECT_EQ(stored(forComputer("size")), "4355");
    EXPECT_EQ(stored(forComputer("clipboard_status")), "1");
    EXPECT_EQ(stored(forComputer("clear_clipboard_on_end")), "4946");
    EXPECT_EQ(stored(forComputer("start_session_tab")), "802");
    EXPECT_EQ(stored("Disablkeyboard_mapping_modeeShowRemoteCursor"), "2");
    EXPECT_EQ(stored("pref_open_system_details"), "1");
    EXPECT_EQ(stored("DisableShowRemoteCursor"), "0");
    // Choosing 275 stored 0 under DisableShowRemoteCursor, and the controller then reports the
    // remote cursor as enabled.
    EXPECT_TRUE(controller->remoteCursorEnabled());
    // Each of these three stores "1" after one choice.
    for (const auto& [code, key] : std::vector<std::pair<int64_t, std::string>>{
             {48, "preferences_always_top"}, {49, "preferences_auto_hide_bars"}, {55, "pref_confirm_session_end"}}) {
        choose(code);
        EXPECT_EQ(stored(key), "1") << code;
    }
    // Second round: 275 sets the cursor key to 1, 54 sets its flag to 0, and 5008 stores 1 under
    // the key that 5009 had set to 2.
    choose(275);
    choose(5008);
    choose(54);
    EXPECT_EQ(stored("DisableShowRemoteCursor"), "1");
    EXPECT_EQ(stored("Disablkeyboard_mapping_modeeShowRemoteCursor"), "1");
    EXPECT_EQ(stored("pref_open_system_details"), "0");
    // Draining delivers the queued cursor messages, one per 275 choice: on, then off.
    main->drain();
    std::vector<std::string> cursor;
    for (const auto& action : view->actions) {
        if (action.rfind("cursor:", 0) == 0) cursor.push_back(action);
    }
    EXPECT_EQ(cursor, (std::vector<std::string>{"cursor:1", "cursor:0"}));

    // The high colour level keeps the stored image quality: true colour of
    // the second quality becomes mode 12.
    settings->saveColorModeForUID(16, "SRV-1");
    choose(4371);
    EXPECT_EQ(stored(forComputer("colormode")), "12");
    // The options window's answer is stored the same way.
    choose(4373);
    // 4373 must have handed the view a callback before the test answers through it.
    ASSERT_TRUE(view->submit);
    viewer::AdvancedOptionsModel grey;
    grey.currentColor = viewer::AdvancedOptionsModel::kGrey;
    // Submitting a grey answer stores colour mode 13 for this computer.
    view->submit(grey);
    EXPECT_EQ(stored(forComputer("colormode")), "13");
}

// 853 and 848 set the live session timeout to 1800 and 0 seconds, and 856 then stores the current
// value as the default.
TEST_F(MainMenuActionsTest, InactivityEntriesSetTheTimeoutAndItsDefault) {
    const auto session = controller->sessionData();
    ASSERT_NE(session, nullptr);
    choose(853);
    EXPECT_EQ(session->inactivity()->sessionInactivityTimeout, 1800);
    choose(856);
    EXPECT_EQ(stored("session_inactivity_timeout"), "1800");
    choose(848);
    EXPECT_EQ(session->inactivity()->sessionInactivityTimeout, 0);
    choose(856);
    EXPECT_EQ(stored("session_inactivity_timeout"), "0");
    // The hub takes 5 to 60 minutes only; anything else turns it off.
    const auto hub = controller->viewer();
    // Trace: 5 minutes gives 300 seconds and 60 gives 3600, while 4, 61 and -5 all give 0.
    for (const auto& [minutes, seconds] : std::vector<std::pair<int64_t, int32_t>>{
             {5, 300}, {4, 0}, {60, 3600}, {61, 0}, {-5, 0}}) {
        hub->handleSessionInactivityTimeoutChange(minutes);
        EXPECT_EQ(session->inactivity()->sessionInactivityTimeout, seconds) << minutes;
    }
}

// The recording shortcut decides as the record button does: it stops a
// recording by hand, and leaves alone one the launch made automatic.
struct RecordingShortcutCase {
    // recordingAfter is whether canRecord still holds after the shortcut runs under this launch
    // policy.
    int32_t launchPolicy;
    bool recordingAfter;
};

// The controller is built in the test body because the launch arguments come from the parameter.
class RecordingShortcutTest : public viewertest::ViewerTestBase,
                              public testing::WithParamInterface<RecordingShortcutCase> {
protected:
    void TearDown() override {
        if (const auto hub = controller->viewer()) hub->Disconnect();
        controller.reset();
        ViewerTestBase::TearDown();
    }
    std::shared_ptr<ViewerController> controller;
};

TEST_P(RecordingShortcutTest, StopsOnlyWhatTheTechnicianMayStop) {
    controller = ViewerController::initWithCommunicationManager(
        manager,
        ViewerController::Services{.network = *network, .terminateApplication = [] {}, .viewerSettings = settings});
    controller->setView(std::make_unique<RecordingView>());
    viewer::CmdLineArgs arguments;
    arguments.VideoRecording = GetParam().launchPolicy;
    // The launch policy must come back unchanged from videoRecording before the shortcut is tried.
    controller->Start(arguments, {});
    ASSERT_EQ(controller->videoRecording(), GetParam().launchPolicy);
    controller->setCanRecord(true);  // a recording runs
    // With Allow the shortcut stops the recording, and with Always it leaves it running.
    controller->handleMenuBarShortcut(viewer::MenuBarRules::Handler::StartRecord);
    EXPECT_EQ(controller->canRecord(), GetParam().recordingAfter);
}

// One row per policy: Allow ends with no recording, and Always keeps it.
INSTANTIATE_TEST_SUITE_P(Policies, RecordingShortcutTest,
                         testing::Values(RecordingShortcutCase{viewer::CmdLineArgs::kVideoRecordingAllow, false},
                                         RecordingShortcutCase{viewer::CmdLineArgs::kVideoRecordingAlways, true}));

}  // namespace
