/*
 * Checks the table-driven rules behind the session popovers. These cover which localization key
 * titles each outlet, which outlet an enable, submenu or start-type name selects, how wide a
 * popover grows, which layout and permissions apply, and where each button action goes. Titles
 * come back as a list of outlet/text pairs built through a caller-supplied translation function.
 * Actions are looked up by name in one table that action() searches and actions() exposes. The
 * expectations compare against fixed outlet and operation names, so renaming one in the rules
 * breaks the matching case here.
 */
#include "viewer/sessionmenu/VuPopoverRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace popover = viewer::popover;

// Wraps each key in angle brackets, so an expected title shows whether its text came from a key,
// as "<seconds>", or was written literally, as "Mem %".
std::string keyText(const std::string& key) { return "<" + key + ">"; }

// Indexes titles by outlet. If an outlet appeared twice, the later text would replace the earlier
// one.
std::map<std::string, std::string> byOutlet(const std::vector<popover::Title>& titles) {
    std::map<std::string, std::string> out;
    for (const auto& title : titles) out[title.outlet] = title.text;
    return out;
}

// Two outlets with one shared key, such as LocalOpenBtn and RemoteOpenBtn, each get their own
// entry carrying the same text.
TEST(VuPopoverRulesTest, TitlesComeFromTheirKeysAndSharedKeysTitleBothSides) {
    const auto titles = byOutlet(popover::titles(keyText));
    EXPECT_EQ(titles.at("LocalOpenBtn"), "<open>");
    EXPECT_EQ(titles.at("RemoteOpenBtn"), "<open>");
    EXPECT_EQ(titles.at("ShowRemoteBtn"), "<show_remote_Cursor>");
    EXPECT_EQ(titles.at("win8commands"), "<windows_8_commands>");
    EXPECT_EQ(titles.at("DownloadSelectedBtn"), "<download_ftp>");
    // Entries no table names keep the layout's title.
    EXPECT_EQ(titles.count("StartVoipCallBtn"), 0u);
    EXPECT_EQ(titles.count("ServicesAutomaticDelayedStartBtn"), 0u);
    EXPECT_EQ(titles.count("runLocalBashBtn"), 0u);
}

// Interval entries join a literal number with the translated "seconds" key, while the never entry
// is the translated key alone.
TEST(VuPopoverRulesTest, TheProcessesMenuHasAFixedTitleAndIntervalsInSeconds) {
    const auto titles = byOutlet(popover::menuTitles(popover::MenuKind::Processes, keyText));
    EXPECT_EQ(titles.at("ProcessesOrderByMemPerc"), "Mem %");
    EXPECT_EQ(titles.at("Update2seconds"), "2 <seconds>");
    EXPECT_EQ(titles.at("Update15Seconds"), "15 <seconds>");
    EXPECT_EQ(titles.at("UpdateNever"), "<never>");
    EXPECT_EQ(titles.at("ProcessesTovanCheck"), "<viewer.systeminfo.button.proccheck>");
    EXPECT_EQ(byOutlet(popover::menuTitles(popover::MenuKind::Applications, keyText)).at("OrderAppsByManufacturerBtn"),
              "<manufaturer>");
    // "service_start" titles both the start entry and its sort order.
    const auto services = byOutlet(popover::menuTitles(popover::MenuKind::Services, keyText));
    EXPECT_EQ(services.at("ServicesStartBtn"), "<service_start>");
    EXPECT_EQ(services.at("ServicesSortByStartBtn"), "<service_start>");
    // A show applies processes, applications, drivers, services, events.
    const std::vector<uint32_t> order = {1, 4, 3, 2, 5};
    // The size is asserted first so the element loop cannot index past kShowOrder. Its entries are
    // compared through their underlying integer values.
    ASSERT_EQ(std::size(popover::kShowOrder), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(static_cast<uint32_t>(popover::kShowOrder[i]), order[i]);
}

// An empty outlet marks a name that must find nothing.
struct NameCase {
    std::string name;
    std::optional<std::string> outlet;
};

// Lookups are exact and case-sensitive. "Windows8" and "secretsvaults" miss although they differ
// from real names only in case, "windows" misses because it is only a prefix of "windows8", and
// the empty name misses.
TEST(VuPopoverRulesTest, EnablingMatchesNamesExactly) {
    const std::vector<NameCase> cases = {
        {"windows8", "win8commands"},
        {"windows", std::nullopt},
        {"Windows8", std::nullopt},
        {"windowspowershell", "windowsPowerShellBtn"},
        {"systemshell", "systemShellBtn"},
        {"stopservice", "ServicesStopbtn"},
        {"ctrl_alt_del", "ctrl_alt_del"},
        {"lock_os", "lockRemoteOS"},
        {"secretsVaults", "secretsVaultButton"},
        {"secretsvaults", std::nullopt},
        {"secretsNotes", "secureNotesButton"},
        {"block_input", "blockRemoteInput"},
        {"tovanproccheck", "ProcessesTovanCheck"},
        {"tovanservcheck", "ServicesCheckBtn"},
        {"autostartdelayed", "ServicesAutomaticDelayedStartBtn"},
        {"", std::nullopt},
    };
    for (const auto& entry : cases) {
        const auto found = popover::outletForEnableName(entry.name);
        // The result is copied into an optional string, so a hit compares by its text and a miss
        // compares as nullopt.
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, entry.outlet) << entry.name;
    }
    // isChecksOutlet holds only for the two check outlets, not for a neighbouring services entry.
    EXPECT_TRUE(popover::isChecksOutlet("ProcessesTovanCheck"));
    EXPECT_TRUE(popover::isChecksOutlet("ServicesCheckBtn"));
    EXPECT_FALSE(popover::isChecksOutlet("ServicesStartBtn"));
}

// Submenu and start-type names are also matched whole. "orderby" alone finds nothing, "Auto" fails
// on case and "boot" has no entry, while the spaces and parentheses in "auto (delayed start)" are
// part of the name.
TEST(VuPopoverRulesTest, SubmenuNamesAndStartTypesPickTheirEntries) {
    const std::vector<NameCase> submenus = {{"sizemenu", "sizeBtn"},
                                            {"orderbyprocesses", "ProcessesSortBy"},
                                            {"updateevery", "UpdateEvery"},
                                            {"servicestartup", "ServicesStartupTypeBtn"},
                                            {"orderbyevents", "EventsSortByBtn"},
                                            {"orderby", std::nullopt}};
    for (const auto& entry : submenus) {
        const auto found = popover::outletForSubmenuName(entry.name);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, entry.outlet) << entry.name;
    }
    const std::vector<NameCase> startTypes = {{"disabled", "ServicesDisabledBtn"},
                                              {"manual", "ServicesManualBtn"},
                                              {"auto", "ServicesAutomaticBtn"},
                                              {"auto (delayed start)", "ServicesAutomaticDelayedStartBtn"},
                                              {"Auto", std::nullopt},
                                              {"boot", std::nullopt}};
    for (const auto& entry : startTypes) {
        const auto found = popover::outletForStartType(entry.name);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, entry.outlet) << entry.name;
    }
}

// Titles are checked in list order, and a title at least as wide as the current width sets the
// width to that title plus 20. For {120, 150}: 120 is at least 100, giving 140; then 150 is at
// least 140, giving 170. For {150, 120}: 150 gives 170, and 120 then fits. An empty list or only
// narrower titles leave the width unchanged.
TEST(VuPopoverRulesTest, WideningTakesTheWidestTitleThatDoesNotFitPlusTwenty) {
    struct Case {
        double width;
        std::vector<double> titles;
        double widened;
    };
    const std::vector<Case> cases = {
        {100, {}, 100},
        {100, {50, 99.5}, 100},
        // A title exactly as wide as the popover widens it by 20.
        {100, {100}, 120},
        {100, {150, 120}, 170},
        {100, {120, 150}, 170},
        // A title no wider than the last widening leaves it: 160 fits in 170.
        {100, {150, 160}, 170},
    };
    for (const auto& entry : cases) {
        EXPECT_DOUBLE_EQ(popover::widenedWidth(entry.width, entry.titles), entry.widened) << entry.titles.size();
    }
}

// shrinksOnEnable answers true only the first time it is called with false. Calls with true never
// shrink, and resized stays set after the one shrink.
TEST(VuPopoverRulesTest, AChecksEntryShrinksItsMenuOnceWhenFirstDisabled) {
    popover::ChecksShrink shrink;
    EXPECT_FALSE(shrink.shrinksOnEnable(true));
    EXPECT_TRUE(shrink.shrinksOnEnable(false));
    EXPECT_FALSE(shrink.shrinksOnEnable(false));
    EXPECT_FALSE(shrink.shrinksOnEnable(true));
    EXPECT_TRUE(shrink.resized);
}

TEST(VuPopoverRulesTest, SessionLayoutFollowsTheSessionTypeAndOnlyNetworkStatisticsDetach) {
    // Types 1, 2 and 4 use the plain layout. Every other type tried, -1 included, uses the Vorn
    // one.
    for (const int64_t type : {1, 2, 4}) EXPECT_EQ(popover::sessionPopoverNib(type), "SessionPopover") << type;
    for (const int64_t type : {-1, 0, 3, 5, 6, 7}) {
        EXPECT_EQ(popover::sessionPopoverNib(type), "SessionPopoverVorn") << type;
    }
    // Detaching depends on the exact layout name, so the empty name and every other layout stay
    // attached.
    EXPECT_TRUE(popover::popoverShouldDetach("NetworkStatistics"));
    for (const char* nib : {"SessionPopover", "Monitors", "DownloadSubMenu", "ProcessesSubMenu", ""}) {
        EXPECT_FALSE(popover::popoverShouldDetach(nib)) << nib;
    }
}

// Each remote-desktop submenu name returns its outlets in a fixed order, each with an enabled
// flag. A Disable… permission turns off only its own outlet and leaves the others on. A name that
// is no such submenu, such as "rd", returns an empty list.
TEST(VuPopoverRulesTest, PermissionsEnableTheRemoteDesktopMenusEntries) {
    viewer::SessionPermissions permissions;
    permissions.DisableViewOnlyAccess = true;
    permissions.DisableBlankScreen = true;
    const auto view = popover::buttonPermissions(permissions, "rdview");
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[0].outlet, "ViewOnlyBtn");
    EXPECT_FALSE(view[0].enabled);
    EXPECT_EQ(view[1].outlet, "ShowRemoteBtn");
    EXPECT_TRUE(view[1].enabled);
    const auto commands = popover::buttonPermissions(permissions, "rdcommands");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].outlet, "blockRemoteInput");
    EXPECT_TRUE(commands[0].enabled);
    EXPECT_EQ(commands[1].outlet, "blankScreen");
    EXPECT_FALSE(commands[1].enabled);
    EXPECT_TRUE(popover::buttonPermissions(permissions, "rd").empty());
}

// marks defaults to Untouched and marked to empty, so rows that name no marked outlet can leave
// both out.
struct ActionCase {
    std::string action;
    popover::Target target;
    std::string operation;
    popover::Close close;
    popover::Marks marks = popover::Marks::Untouched;
    std::string marked = {};
};

// Each named action resolves to a target, an operation name (empty when the target is None), how
// many popovers it closes, and what it does to selection marks. Rows with Marks::Own also name the
// outlet they mark.
TEST(VuPopoverRulesTest, EachActionGoesToItsTargetAndClosesAsListed) {
    using popover::Close;
    using popover::Marks;
    using popover::Target;
    const std::vector<ActionCase> cases = {
        {"StartMenuClick", Target::Viewer, "WinStart", Close::All},
        {"FullScreenBtn", Target::Viewer, "FullScreenView", Close::Self},
        {"RefreshImageBtn", Target::Viewer, "requestNewImage", Close::Self},
        {"secretsVaultButtonClick", Target::Block, "secretsVaultButtonAction", Close::Nothing},
        {"DisconnectClick", Target::Viewer, "disconnectSession", Close::ParentAndSelf},
        {"StartVoIPCallClick", Target::Viewer, "handleVoIPCallClick", Close::ParentAndSelf},
        {"TransferShareClick", Target::None, "", Close::Nothing},
        {"PauseSessionClick", Target::None, "", Close::Nothing},
        {"SendSurveyClick", Target::None, "", Close::Nothing},
        {"RestartShell", Target::Viewer, "restartShell", Close::Self},
        {"PickRunLocalBacth", Target::Viewer, "runLocalScript", Close::Self},
        {"LocalSelectAllClick", Target::None, "", Close::Self},
        {"LocalDownload", Target::Viewer, "DownloadSelectedFiles", Close::Self},
        {"UploadRename", Target::Viewer, "RenameLocalFolderOnTable", Close::Self},
        {"DownloadNewFolder", Target::Viewer, "CreateNewFolderOnTableView", Close::Self},
        {"CancelAllElements", Target::Viewer, "CancelAllElementsOnQueue", Close::All},
        {"PrintLocalFile", Target::Viewer, "PrintLocalFile", Close::All},
        {"OrderProcessByNameClick", Target::SystemInfo, "orderProcessesByName", Close::All, Marks::Own,
         "ProcessesOrderByName"},
        {"OrderProcessByProcessID", Target::SystemInfo, "orderProcessByID", Close::All, Marks::Own,
         "ProcessesOrderByProcessID"},
        {"UpdateNever", Target::SystemInfo, "updateProcessesNever", Close::All, Marks::Own, "UpdateNever"},
        {"EndProcessClick", Target::SystemInfo, "terminateProcess", Close::All, Marks::Cleared},
        {"RefreshApplications", Target::SystemInfo, "refreshApplicationsList", Close::All, Marks::Cleared},
        {"OrderAppsByEstimatedSize", Target::SystemInfo, "orderAppsBySize", Close::All, Marks::Own,
         "OrderAppsBySizeBtn"},
        {"DriversRefresh", Target::SystemInfo, "refreshDrivers", Close::All},
        {"ServicesRefresh", Target::SystemInfo, "refreshServices", Close::All},
        {"ServicesOrderByStart", Target::SystemInfo, "orderServicesByStartType", Close::All, Marks::Own,
         "ServicesSortByStartBtn"},
        {"ServicesSetDisabled", Target::SystemInfo, "serviceStartDisable", Close::All, Marks::Own,
         "ServicesDisabledBtn"},
        {"EventsRefresh", Target::SystemInfo, "refreshApplicationEvents", Close::All, Marks::Cleared},
        {"EventsOrderByEventID", Target::SystemInfo, "orderAppEventsByEventID", Close::All, Marks::Own,
         "EventsOrderByEventIDBtn"},
        {"ProcessesTOVANChecksClick", Target::Delegate, "onTOVANProcessesCheckSelected", Close::All},
        {"ServicesCheckBtnClicked", Target::Delegate, "onTOVANServicesCheckSelected", Close::All},
    };
    for (const auto& entry : cases) {
        const auto* action = popover::action(entry.action);
        ASSERT_NE(action, nullptr) << entry.action;
        EXPECT_EQ(action->target, entry.target) << entry.action;
        EXPECT_EQ(action->operation, entry.operation) << entry.action;
        EXPECT_EQ(action->close, entry.close) << entry.action;
        EXPECT_EQ(action->marks, entry.marks) << entry.action;
        // markedOutlet is compared for every row, so actions without Marks::Own must carry an
        // empty outlet name.
        EXPECT_EQ(action->markedOutlet, entry.marked) << entry.action;
        // The system-information view is called after the menus closed.
        EXPECT_EQ(action->closesFirst, entry.target == Target::SystemInfo) << entry.action;
    }
    // An unknown name returns a null pointer rather than some default action.
    EXPECT_EQ(popover::action("NoSuchAction"), nullptr);
    // Only the "Mem %" order is remembered.
    for (const auto& action : popover::actions()) {
        EXPECT_EQ(action.remembers, action.name == "OrderProcessByMemPerc") << action.name;
    }
}

// operationFor picks by its flag: true gives the local-tree operation and false gives the
// remote-tree one.
TEST(VuPopoverRulesTest, FolderActionsPickTheLocalOrRemoteTreeAndShellChoicesRestartTheShell) {
    const std::vector<std::vector<std::string>> folders = {
        {"RefreshFolderClick", "RefreshFolderOnLocalTree", "RefreshFolderOnRemoteTree"},
        {"NewFolderClick", "CreateFolderOnLocalTree", "CreateNewFolderOnRemoteTree"},
        {"RenameFolder", "RenameFolderOnLocalTree", "RenameFolderOnRemoteTree"},
        {"DeleteFolder", "DeleteFolderOnLocalTree", "DeleteFolderOnRemoteTree"},
    };
    for (const auto& row : folders) {
        const auto* action = popover::action(row[0]);
        ASSERT_NE(action, nullptr) << row[0];
        EXPECT_EQ(popover::operationFor(*action, true), row[1]);
        EXPECT_EQ(popover::operationFor(*action, false), row[2]);
    }
    // Any other action runs its one operation on either side.
    EXPECT_EQ(popover::operationFor(*popover::action("DownloadRefresh"), true), "RefreshFolderOnRemoteTree");

    // Both shell choices carry the same operation and then pair and differ only in the argument
    // passed along.
    const std::pair<const char*, const char*> shells[] = {{"PickSystemShell", "normal"},
                                                          {"PickWindowsPowerShell", "powershell"}};
    for (const auto& [name, shell] : shells) {
        const auto* action = popover::action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->operation, "closeRmtSysShellCmd");
        EXPECT_EQ(action->then, "initializeRmtSysShellCmd");
        EXPECT_EQ(action->argument, shell);
    }
}

// selectionOutlets holds exactly 36 outlets. Every action that marks its own outlet must mark one
// of them.
TEST(VuPopoverRulesTest, EveryMarkedEntryIsASelectionEntry) {
    const auto selection = popover::selectionOutlets();
    EXPECT_EQ(selection.size(), 36u);
    for (const auto& action : popover::actions()) {
        if (action.marks != popover::Marks::Own) continue;
        EXPECT_NE(std::find(selection.begin(), selection.end(), action.markedOutlet), selection.end()) << action.name;
    }
    // Names are unique, or the lookup would hide one.
    for (const auto& action : popover::actions()) EXPECT_EQ(popover::action(action.name), &action) << action.name;
}

}  // namespace
