/*
 * Checks the session window's pure decision functions with fixed inputs and no window or
 * controller. These cover the tab buttons by flavour, permissions and computer, the first tab to
 * open, how stored setting texts are read, what a connection's end reason triggers and what the
 * reconnect overlay shows, the alert throttle, the close countdown, the keyboard-mapping choices
 * and the monitors-button rules. shape turns a TabButtons into a short string so that each table
 * row states all five tabs and the recording icon in one value.
 */
#include <gtest/gtest.h>

#include <string>

#include "viewer/app/sessionwindow/SessionWindowRules.h"

namespace {

namespace rules = viewer::SessionWindowRules;
using rules::Tab;

// "e" enabled and shown, "h" enabled and hidden, "-" disabled and shown,
// "x" disabled and hidden; in index order (remote desktop, command line,
// file transfer, system information, remote registry), then the recording
// icon.
std::string shape(const rules::TabButtons& b) {
    std::string text;
    // The letter comes from the enabled and hidden flags; for example, an enabled, hidden tab
    // gives 'h'.
    for (const auto& tab : b.tabs) text += tab.enabled ? (tab.hidden ? 'h' : 'e') : (tab.hidden ? 'x' : '-');
    // " rec" is added only when the icon is shown, so "eeeee" and "eeeee rec" differ only in the
    // icon.
    return text + (b.recordingIconShown ? " rec" : "");
}

// name becomes the test's suffix, context is handed to tabButtonsFor, and expected is the shape
// string.
struct TabCase {
    const char* name;
    rules::TabContext context;
    std::string expected;
};

class TabButtonsTest : public testing::TestWithParam<TabCase> {};

TEST_P(TabButtonsTest, FollowTheFlavourThePermissionsAndTheComputer) {
    EXPECT_EQ(shape(rules::tabButtonsFor(GetParam().context)), GetParam().expected);
}

// All five deny flags are set; the hide flags are left at their defaults.
viewer::SessionPermissions denyAll() {
    viewer::SessionPermissions p;
    p.DenyRemoteDesktopTab = p.DenySystemShellTab = p.DenyFTPTab = p.DenySystemInfoTab = p.DenyRegEditTab = true;
    return p;
}

viewer::SessionPermissions hideAll() {
    viewer::SessionPermissions p;
    p.HideRemoteDesktopTab = p.HideSystemShellTab = p.HideFTPTab = p.HideSystemInfoTab = p.HideRegEditTab = true;
    return p;
}

// The agent's file switch; the rows show that the managed flavours follow it and the reserved
// flavour 4 ignores it.
viewer::SessionPermissions agentFilesOff() {
    viewer::SessionPermissions p;
    p.DisableFileTranfer = true;
    return p;
}

// The back end's file switch; the rows show that flavour 4 follows it and the managed flavours do
// not.
viewer::SessionPermissions backEndFilesOff() {
    viewer::SessionPermissions p;
    p.DisableFileTransferAccess = true;
    return p;
}

// In each context the third value and the fourth flag decide the registry tab, which stays enabled
// only with 0 and true. For managed flavours the last value decides the recording icon: 2 shows
// it, while 0 and -1 do not. Flavour 4 shows the icon with -1 and ignores deny and hide for every
// tab, but still needs 0 for the registry. Flavour 2 under denyAll keeps only the first and third
// tabs enabled and shown.
INSTANTIATE_TEST_SUITE_P(
    Flavours, TabButtonsTest,
    testing::Values(
        TabCase{"managed_windows_admin", {0, {}, 0, true, -1}, "eeeee"},
        TabCase{"managed_registry_needs_windows", {0, {}, 1, true, -1}, "eeee-"},
        TabCase{"managed_registry_needs_admin", {0, {}, 0, false, -1}, "eeee-"},
        TabCase{"managed_recording_icon", {3, {}, 0, true, 2}, "eeeee rec"},
        TabCase{"managed_no_recording_icon_when_denied", {6, {}, 0, true, 0}, "eeeee"},
        TabCase{"managed_deny", {5, denyAll(), 0, true, -1}, "-----"},
        TabCase{"managed_hide", {1, hideAll(), 0, true, -1}, "hhhhh"},
        TabCase{"managed_files_follow_the_agent", {7, agentFilesOff(), 0, true, -1}, "ee-ee"},
        TabCase{"managed_ignores_the_back_ends_file_switch", {7, backEndFilesOff(), 0, true, -1}, "eeeee"},
        TabCase{"end_user", {2, denyAll(), 0, true, 0}, "exexx rec"},
        TabCase{"reserved_ignores_deny_and_hide", {4, denyAll(), 0, true, -1}, "eeeee rec"},
        TabCase{"reserved_files_follow_the_back_end", {4, backEndFilesOff(), 0, true, -1}, "ee-ee rec"},
        TabCase{"reserved_registry_needs_windows_admin", {4, hideAll(), 2, true, -1}, "eeee- rec"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored values 801 to 803 pick the tabs at index 1 to 3. 799 and 805 fall outside and give
// the first offered tab.
TEST(SessionWindowRules, FirstTabIsTheStoredStartTabWhenOfferedElseTheFirstOffered) {
    rules::TabButtons all;
    for (auto& tab : all.tabs) tab = {true, false};
    EXPECT_EQ(rules::firstAvailableTab(all, 802), Tab::FileTransfer);
    EXPECT_EQ(rules::firstAvailableTab(all, 803), Tab::SystemInfo);
    EXPECT_EQ(rules::firstAvailableTab(all, 801), Tab::CommandLine);
    EXPECT_EQ(rules::firstAvailableTab(all, 799), Tab::RemoteDesktop);
    EXPECT_EQ(rules::firstAvailableTab(all, 805), Tab::RemoteDesktop);

    rules::TabButtons some = all;
    // The first tab is disabled and the stored one is enabled but hidden, so 802 falls through to
    // the command line, the first tab that is enabled and shown.
    some[Tab::RemoteDesktop] = {false, false};
    some[Tab::FileTransfer] = {true, true};
    EXPECT_EQ(rules::firstAvailableTab(some, 802), Tab::CommandLine);

    // A default TabButtons offers no tab, so there is no first tab.
    rules::TabButtons none;
    EXPECT_EQ(rules::firstAvailableTab(none, 800), std::nullopt);
}

TEST(SessionWindowRules, SettingsReadAsTheWindowExpects) {
    // The remote cursor is on only for the exact text "0"; an empty text, "1" and "yes" leave it
    // off.
    EXPECT_FALSE(rules::remoteCursorEnabled(""));
    EXPECT_TRUE(rules::remoteCursorEnabled("0"));
    EXPECT_FALSE(rules::remoteCursorEnabled("1"));
    EXPECT_FALSE(rules::remoteCursorEnabled("yes"));

    // An empty setting turns translation on whatever the flag. "1" follows the flag, and "0" turns
    // it off.
    EXPECT_TRUE(rules::unicodeKeyTranslation("", false));
    EXPECT_TRUE(rules::unicodeKeyTranslation("1", true));
    EXPECT_FALSE(rules::unicodeKeyTranslation("1", false));
    EXPECT_FALSE(rules::unicodeKeyTranslation("0", true));
}

TEST(SessionWindowRules, ReasonsDecideTheEndEventAndTheOverlay) {
    struct {
        int32_t reason;
        bool event;
        bool overlay;
    } const cases[] = {{0, true, false}, {1, true, true},  {2, false, true}, {3, true, true},
                       {4, false, true}, {5, false, true}, {6, false, true}, {7, false, true},
                       {8, true, true},  {9, true, true},  {42, true, true}};
    for (const auto& c : cases) {
        const auto end = rules::endOfConnectionFor(c.reason);
        EXPECT_EQ(end.addsSessionEndEvent, c.event) << c.reason;
        EXPECT_EQ(end.showsReconnectOverlay, c.overlay) << c.reason;
    }
}

TEST(SessionWindowRules, OverlayPresentationByReason) {
    // Reasons 0 and 10 have no presentation, so the overlay keeps whatever it showed.
    EXPECT_FALSE(rules::reconnectPresentationFor(0));
    EXPECT_FALSE(rules::reconnectPresentationFor(10));
    const auto lost = rules::reconnectPresentationFor(7);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->textKey, "connection_lost_temp");
    EXPECT_EQ(lost->imageName, "icon-reconnecting");
    EXPECT_EQ(lost->spinnerVisible, true);
    EXPECT_EQ(lost->buttonKey, "shutdown_session");
    EXPECT_TRUE(lost->countsDown);
    // The server being unavailable keeps the image and spinner of before.
    const auto unavailable = rules::reconnectPresentationFor(4);
    EXPECT_FALSE(unavailable->imageName);
    EXPECT_FALSE(unavailable->spinnerVisible);
    // Only for these reasons does the button reconnect rather than shut the session down.
    for (int32_t reason : {2, 8}) {
        EXPECT_TRUE(rules::reconnectPresentationFor(reason)->buttonReconnects) << reason;
        EXPECT_EQ(rules::reconnectPresentationFor(reason)->buttonKey, "reconnect") << reason;
    }
    EXPECT_EQ(rules::reconnectPresentationFor(9)->textKey, "session_desconnected");
    EXPECT_FALSE(rules::reconnectPresentationFor(9)->countsDown);
}

// The alert shows on the first report and then on every third, so reports 1, 4 and 7 of seven show
// it.
TEST(SessionWindowRules, CannotConnectShowsTheAlertEveryThirdReport) {
    rules::CannotConnectCounter counter;
    std::string seen;
    for (int i = 0; i < 7; ++i) seen += counter.nextShowsAlert() ? 'A' : 'o';
    EXPECT_EQ(seen, "AooAooA");
}

TEST(SessionWindowRules, CountdownShowsTheTimeoutTwiceThenCountsToTheEnd) {
    // A zero or negative timeout becomes 15; a positive one is kept.
    EXPECT_EQ(rules::CloseCountdown::normalisedTimeout(0), 15);
    EXPECT_EQ(rules::CloseCountdown::normalisedTimeout(-3), 15);
    EXPECT_EQ(rules::CloseCountdown::normalisedTimeout(4), 4);
    // After setTimeout(3), ticks give 3, 2 and 1, and the fourth gives no value, which marks the
    // end of the countdown.
    rules::CloseCountdown countdown;
    countdown.setTimeout(3);
    EXPECT_EQ(countdown.tick(), 3);
    EXPECT_EQ(countdown.tick(), 2);
    EXPECT_EQ(countdown.tick(), 1);
    EXPECT_EQ(countdown.tick(), std::nullopt);
}

TEST(SessionWindowRules, KeyboardMappingModeIsWindowsOnlyForAWindowsComputerThatStoredTwo) {
    struct Case {
        int64_t platform;
        const char* stored;
        uint64_t mode;
    };
    // Mode 2 needs platform 0 and a text whose leading number is 2 after leading blanks. "2x"
    // still gives 2, while "12", "two" and an empty text give 1. Platforms 1 and 2 always give 1.
    for (const Case& c : {Case{0, "2", 2}, Case{0, " 2", 2}, Case{0, "2x", 2}, Case{0, "1", 1}, Case{0, "", 1},
                          Case{0, "two", 1}, Case{0, "12", 1}, Case{1, "2", 1}, Case{2, "2", 1}}) {
        EXPECT_EQ(rules::keyboardMappingModeFor(c.platform, c.stored), c.mode) << c.platform << " '" << c.stored << "'";
    }
}

TEST(SessionWindowRules, MappingWarningShowsOnceForWindowsUnlessDismissedForGood) {
    struct Case {
        int64_t platform;
        const char* dontShow;
        bool shownBefore;
        bool shows;
    };
    // The warning shows only for platform 0 when it was not shown before and the dismissal text is
    // "", "0" or "no". "1", "YES" and " 007" each count as dismissed for good.
    for (const Case& c : {Case{0, "", false, true}, Case{0, "0", false, true}, Case{0, "no", false, true},
                          Case{0, "1", false, false}, Case{0, "YES", false, false}, Case{0, " 007", false, false},
                          Case{0, "", true, false}, Case{1, "", false, false}, Case{2, "0", false, false}}) {
        EXPECT_EQ(rules::showsKeyboardMappingWarning(c.platform, c.dontShow, c.shownBefore), c.shows)
            << c.platform << " '" << c.dontShow << "' " << c.shownBefore;
    }
}

// The three monitors-button rules differ in what they look at: the status
// rule ignores previews, the report rule the count; all three keep the
// button of a denied remote-desktop tab off.
TEST(SessionWindowRules, MonitorsButtonRulesReadTheirOwnConditions) {
    using Ctx = rules::MonitorButtonContext;
    struct Case {
        const char* name;
        Ctx context;
        size_t count;
        bool requested;
        bool onCount, onReport, onStatus;
    };
    const Ctx plain{.supportsMonitorPreview = true};
    // The count rule needs previews and a count of at least two. The report rule ignores the count
    // but needs previews, and the status rule ignores previews but follows the request. A
    // background session or a hidden or denied remote-desktop tab turns all three off.
    const Case cases[] = {
        {"all allowed", plain, 3, true, true, true, true},
        {"one monitor", plain, 1, true, false, true, true},
        {"no monitor", plain, 0, true, false, true, true},
        {"status asks off", plain, 2, false, true, true, false},
        {"no previews", Ctx{}, 2, true, false, false, true},
        {"background session", Ctx{.supportsMonitorPreview = true, .isQUIL = true}, 2, true, false, false, false},
        {"tab hidden", Ctx{.supportsMonitorPreview = true, .hideRemoteDesktopTab = true}, 2, true, false, false,
         false},
        {"tab denied", Ctx{.supportsMonitorPreview = true, .denyRemoteDesktopTab = true}, 3, true, false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules::monitorsButtonOnCount(c.count, c.context), c.onCount);
        EXPECT_EQ(rules::monitorsButtonOnReport(c.context), c.onReport);
        EXPECT_EQ(rules::monitorsButtonOnStatus(c.requested, c.context), c.onStatus);
    }
}

// A report sets the bottom bar's button by the count and the main menu's by
// the report, then the count's rule decides the main menu's button.
TEST(SessionWindowRules, AMonitorsReportEndsWithTheCountersRule) {
    using Ctx = rules::MonitorButtonContext;
    struct Case {
        const char* name;
        Ctx context;
        size_t count;
        bool bottomBar, onReport, finalMainMenu;
    };
    const Ctx plain{.supportsMonitorPreview = true};
    // The rows show that the bottom bar follows the count alone, on from two monitors whatever the
    // context. The final main-menu value matches the count rule of the test above.
    const Case cases[] = {
        {"no monitor", plain, 0, false, false, false},
        {"one monitor", plain, 1, false, false, false},
        {"two monitors", plain, 2, true, true, true},
        {"no previews", Ctx{}, 3, true, false, false},
        {"background session", Ctx{.supportsMonitorPreview = true, .isQUIL = true}, 3, true, false, false},
        // The count's rule, applied last, keeps a denied tab's button off.
        {"tab denied", Ctx{.supportsMonitorPreview = true, .denyRemoteDesktopTab = true}, 3, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buttons = rules::monitorButtonsOnReport(c.count, c.context);
        EXPECT_EQ(buttons.bottomBar, c.bottomBar);
        EXPECT_EQ(buttons.mainMenuOnReport, c.onReport);
        EXPECT_EQ(buttons.mainMenuOnCount, c.finalMainMenu);
    }
}

}  // namespace
