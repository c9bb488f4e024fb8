// The toolbar popovers offscreen: each shown once, their titles, looks,
// widening and shrinking, and where their entries' actions go.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/QtApplication.h"
#include "viewer/sessionmenuui/ToolbarPopovers.h"

namespace {

using viewer::VuMenuButton;
using viewer::VuPopover;

// Wraps a key in angle brackets, so a test can tell a looked-up title from a bare key: the key
// "disconnect" becomes "<disconnect>", which the session-layout test expects as the Disconnect
// entry's text.
std::string keyText(const std::string& key) { return "<" + key + ">"; }

// What the session window and the system-information view were asked.
class Targets final : public viewer::popover::ViewerTarget,
                      public viewer::popover::SystemInfoTarget,
                      public viewer::VuPopoverDelegate {
public:
    // Records the operation, with ":" and the argument added only when the argument is not empty:
    // ("initializeRmtSysShellCmd", "powershell") gives "initializeRmtSysShellCmd:powershell",
    // while ("restartShell", "") gives "restartShell".
    void popoverOperation(std::string_view operation, std::string_view argument) override {
        calls.push_back(std::string(operation) + (argument.empty() ? "" : ":" + std::string(argument)));
    }
    // The answer comes from the fullScreen field, so the full-screen test can change it between
    // two clicks.
    bool remoteDesktopFullScreen() const override { return fullScreen; }
    // The "info:" prefix keeps the system-information view's requests apart from the session
    // window's in the one shared list.
    void systemInfoOperation(std::string_view operation) override { calls.push_back("info:" + std::string(operation)); }
    // Each show adds the nib name here; the show-every-popover test expects exactly one such
    // record per show and none for closing.
    void onMenuShown(VuPopover& popover) override { calls.push_back("shown:" + popover.nibName()); }
    // Both check entries are recorded under "checks:", one name per kind of list.
    void onTOVANProcessesCheckSelected() override { calls.push_back("checks:processes"); }
    void onTOVANServicesCheckSelected() override { calls.push_back("checks:services"); }

    // Every request in the order it arrived; tests clear it after showing a popover so only the
    // click's effects remain.
    std::vector<std::string> calls;
    bool fullScreen = false;
};

// Each test gets a live Qt application and a visible anchor button that popovers are shown
// against.
class VuPopoverTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        anchor = std::make_unique<QPushButton>("anchor");
        anchor->show();
    }

    // A loaded popover of `nib` whose targets are `targets`.
    std::unique_ptr<VuPopover> make(const std::string& nib) {
        // Titles come from keyText; on failure the EXPECT reports the nib and nullptr goes back,
        // so the caller's ASSERT stops the test instead of dereferencing null.
        auto popover = viewer::makePopover(nib, keyText);
        EXPECT_NE(popover, nullptr) << nib;
        if (!popover) return nullptr;
        // One Targets object stands in for the viewer controller, the system-information view and
        // the delegate, so every call lands in the same list.
        popover->setViewerController(targets);
        popover->setSystemInfo(targets);
        popover->setDelegate(targets);
        // Loading builds the entries, so outlet() and findChildren() find them before any show.
        popover->loadViewIfNeeded();
        return popover;
    }

    // Dropping this pointer, as the gone-targets test does, leaves the popovers with targets that
    // no longer exist.
    std::shared_ptr<Targets> targets = std::make_shared<Targets>();
    std::unique_ptr<QPushButton> anchor;
};

// For each nib: hidden when made, shown after showPopup, every entry titled, hidden again after
// ClosePopover, and the delegate told once of the show.
TEST_F(VuPopoverTest, EveryPopoverShowsTitledAndTellsItsDelegate) {
    for (const auto& nib : viewer::popoverNibNames()) {
        const auto popover = make(nib);
        ASSERT_TRUE(popover);
        EXPECT_FALSE(popover->IsShown()) << nib;
        popover->showPopup(anchor.get());
        EXPECT_TRUE(popover->IsShown()) << nib;
        for (auto* button : popover->findChildren<VuMenuButton*>()) {
            EXPECT_FALSE(button->text().isEmpty()) << nib << " " << button->objectName().toStdString();
        }
        popover->ClosePopover();
        EXPECT_FALSE(popover->IsShown()) << nib;
        EXPECT_EQ(targets->calls, std::vector<std::string>{"shown:" + nib});
        targets->calls.clear();
    }
}

TEST_F(VuPopoverTest, TheSessionLayoutsDifferAndTheSessionEntriesAct) {
    const auto full = make("SessionPopover");
    // make() hands back the base type; the cast reaches the session layout's named entry fields.
    auto* session = dynamic_cast<viewer::SessionPopover*>(full.get());
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->TransferShareBtn, nullptr);
    EXPECT_EQ(session->DisconnectBtn->text(), "<disconnect>");
    // The "Vorn" layout lacks the transfer and pause entries, so their fields stay null while
    // Disconnect still exists.
    const auto other = make("SessionPopoverVorn");
    auto* vorn = dynamic_cast<viewer::SessionPopover*>(other.get());
    EXPECT_EQ(vorn->TransferShareBtn, nullptr);
    EXPECT_EQ(vorn->PauseSessionBtn, nullptr);
    ASSERT_NE(vorn->DisconnectBtn, nullptr);

    session->showPopup(anchor.get());
    // Clearing drops the "shown:" record so only the clicks below are compared.
    targets->calls.clear();
    // Transfer, pause and survey do nothing and leave the popover open.
    session->TransferShareBtn->click();
    session->PauseSessionBtn->click();
    EXPECT_TRUE(targets->calls.empty());
    EXPECT_TRUE(session->IsShown());
    // Disconnect is the entry here that both sends a request and closes the popover.
    session->DisconnectBtn->click();
    EXPECT_EQ(targets->calls, std::vector<std::string>{"disconnectSession"});
    EXPECT_FALSE(session->IsShown());
}

// One click to check: the popover's nib, the outlet name to click and the exact calls expected, in
// order.
struct ClickCase {
    std::string nib;
    std::string outlet;
    // Folder menus: the tree they act on.
    bool local = false;
    std::vector<std::string> calls;
};

// Each entry must send exactly its calls and close the popover; the shell-type entries send two,
// closing the shell before starting it again with the chosen kind as argument.
TEST_F(VuPopoverTest, EntriesReachTheirTargetsAndClose) {
    const std::vector<ClickCase> cases = {
        {"EndPopover", "CtrlBreakBtn", false, {"sendShellCtrlBreak"}},
        {"EndPopover", "RestartShellBtn", false, {"restartShell"}},
        {"ShellTypePopover", "systemShellBtn", false, {"closeRmtSysShellCmd", "initializeRmtSysShellCmd:normal"}},
        {"ShellTypePopover", "windowsPowerShellBtn", false,
         {"closeRmtSysShellCmd", "initializeRmtSysShellCmd:powershell"}},
        {"RunPopover", "runLocalBashBtn", false, {"runLocalScript"}},
        {"DownloadSubMenu", "DownloadSelectedBtn", false, {"DownloadSelectedFiles"}},
        {"DownloadSubMenu", "RemotePrintBtn", false, {"PrintRemoteFiles"}},
        {"UploadSubMenu", "SetAttributesBtn", false, {"SetLocalFileAttributes"}},
        {"ProgressQueuePopover", "CancelSelected", false, {"CancelSelectedElementsOnQueue"}},
        {"ProcessesSubMenu", "EndProcess", false, {"info:terminateProcess"}},
        {"ProcessesSubMenu", "ProcessesTovanCheck", false, {"checks:processes"}},
        {"ServicesSubMenu", "ServicesCheckBtn", false, {"checks:services"}},
        {"ServicesSubMenu", "ServicesRestartBtn", false, {"info:restartService"}},
        {"ServiceStartupTypeSubMenu", "ServicesAutomaticDelayedStartBtn", false, {"info:serviceStartAutoDelayed"}},
        {"DriversSortBy", "DriversOrderByFileBtn", false, {"info:orderDriversByFile"}},
        {"EventsSortBy", "EventsOrderByComputerBtn", false, {"info:orderAppEventsByComputer"}},
    };
    // A fresh popover per case keeps one case's marks or closed state from reaching the next.
    for (const auto& entry : cases) {
        const auto popover = make(entry.nib);
        ASSERT_TRUE(popover);
        popover->showPopup(anchor.get());
        targets->calls.clear();
        auto* button = popover->outlet(entry.outlet);
        ASSERT_NE(button, nullptr) << entry.nib << " " << entry.outlet;
        button->click();
        EXPECT_EQ(targets->calls, entry.calls) << entry.nib << " " << entry.outlet;
        EXPECT_FALSE(popover->IsShown()) << entry.nib << " " << entry.outlet;
    }
}

// The first of the folder menu's four entries refreshes the local or the remote tree, chosen by
// the SetFolderTypeOperation value given before the show.
TEST_F(VuPopoverTest, FolderEntriesActOnTheTreeTheMenuWasOpenedFor) {
    const auto folder = make("FolderSubmenu");
    auto entries = folder->findChildren<VuMenuButton*>();
    // Exactly four entries are required so that entries[0] exists.
    ASSERT_EQ(entries.size(), 4);
    for (const bool local : {true, false}) {
        folder->SetFolderTypeOperation(local);
        folder->showPopup(anchor.get());
        targets->calls.clear();
        entries[0]->click();
        EXPECT_EQ(targets->calls,
                  std::vector<std::string>{local ? "RefreshFolderOnLocalTree" : "RefreshFolderOnRemoteTree"});
        EXPECT_FALSE(folder->IsShown());
    }
}

// A sort choice closes both the submenu and its parent, and marks the chosen entry;
// hasSelectedItem stays false after a CPU choice but turns true for the memory-percentage entry,
// which is marked again at every show even after another entry took its place.
TEST_F(VuPopoverTest, ASortChoiceClosesSubmenuAndParentAndOnlyMemPercIsMarkedAgainAtEachShow) {
    const auto menu = make("ProcessesSubMenu");
    const auto sort = make("SortByProcessSubMenu");
    // The link is made by the key "orderbyprocesses", yet it lands on the ProcessesSortBy outlet
    // and sets the submenu's parent both ways.
    menu->SetSubmenuToSpecificButton("orderbyprocesses", sort.get());
    EXPECT_EQ(menu->outlet("ProcessesSortBy")->SubmenuV2(), sort.get());
    EXPECT_EQ(sort->Parent(), menu.get());
    menu->showPopup(anchor.get());
    // The submenu is shown against its parent's entry, as it would be when opened from the menu.
    sort->showPopup(menu->outlet("ProcessesSortBy"));

    sort->outlet("ProcessesOrderByCPU")->click();
    EXPECT_FALSE(sort->IsShown());
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(targets->calls.back(), "info:orderProcessesByCPU");
    sort->showPopup(anchor.get());
    EXPECT_TRUE(sort->outlet("ProcessesOrderByCPU")->selected());
    EXPECT_FALSE(sort->hasSelectedItem());

    sort->outlet("ProcessesOrderByMemPerc")->click();
    EXPECT_TRUE(sort->hasSelectedItem());
    sort->outlet("ProcessesOrderByName")->click();
    EXPECT_TRUE(sort->outlet("ProcessesOrderByName")->selected());
    EXPECT_FALSE(sort->outlet("ProcessesOrderByMemPerc")->selected());
    sort->showPopup(anchor.get());
    EXPECT_TRUE(sort->outlet("ProcessesOrderByMemPerc")->selected());
}

// Refreshing the process list clears the mark set on UpdateEvery, while DriversRefresh, run by
// action name without a click, keeps the driver sort mark.
TEST_F(VuPopoverTest, RefreshingProcessesClearsTheMarksRefreshingDriversLeavesThem) {
    const auto update = make("UpdateEverySubMenu");
    update->outlet("Update5seconds")->click();
    ASSERT_TRUE(update->outlet("Update5seconds")->selected());
    const auto processes = make("ProcessesSubMenu");
    processes->outlet("UpdateEvery")->setSelectedStateOn();
    processes->outlet("RefreshProcessList")->click();
    EXPECT_FALSE(processes->outlet("UpdateEvery")->selected());
    EXPECT_EQ(targets->calls.back(), "info:refreshProcess");

    const auto driverSort = make("DriversSortBy");
    driverSort->outlet("DriversOrderByTypeBtn")->click();
    driverSort->performAction("DriversRefresh");
    EXPECT_TRUE(driverSort->outlet("DriversOrderByTypeBtn")->selected());
}

// Disabling the checks entry twice shrinks the menu by 20 only once and hides the entry; enabling
// it again leaves it hidden and the height unchanged.
TEST_F(VuPopoverTest, ADisabledChecksEntryHidesAndShrinksItsMenuOnce) {
    const auto menu = make("ProcessesSubMenu");
    // The height is taken after loading, before any entry is hidden.
    const int height = menu->height();
    auto* checks = menu->outlet("ProcessesTovanCheck");
    menu->ChangeButtonEnableStatus("tovanproccheck", false);
    menu->ChangeButtonEnableStatus("tovanproccheck", false);
    EXPECT_EQ(menu->height(), height - 20);
    EXPECT_TRUE(menu->resized());
    EXPECT_TRUE(checks->isHidden());
    menu->ChangeButtonEnableStatus("tovanproccheck", true);
    EXPECT_TRUE(checks->isEnabled());
    EXPECT_TRUE(checks->isHidden());
    EXPECT_EQ(menu->height(), height - 20);

    // "windows" is not "windows8"; the shell menu has no such entry anyway.
    const auto shells = make("ShellTypePopover");
    // The key "windows" leaves windowsPowerShellBtn enabled; only the full key "windowspowershell"
    // disables it, so keys are matched whole.
    shells->ChangeButtonEnableStatus("windows", false);
    EXPECT_TRUE(shells->outlet("windowsPowerShellBtn")->isEnabled());
    shells->ChangeButtonEnableStatus("windowspowershell", false);
    EXPECT_FALSE(shells->outlet("windowsPowerShellBtn")->isEnabled());
}

TEST_F(VuPopoverTest, QueueAndSelectionStatesEnableTheirEntries) {
    const auto queue = make("ProgressQueuePopover");
    // With no queue element selected, both cancel entries are off; selecting turns CancelAll back
    // on.
    queue->SetProgressQueueElementsSelectedOFF();
    EXPECT_FALSE(queue->outlet("CancelAll")->isEnabled());
    EXPECT_FALSE(queue->outlet("CancelSelected")->isEnabled());
    queue->SetProgressQueueElementsSelectedON();
    EXPECT_TRUE(queue->outlet("CancelAll")->isEnabled());

    const auto download = make("DownloadSubMenu");
    // With no remote selection, the six listed remote entries are disabled.
    download->SetNoSelectedElementsRemoteButtonState();
    for (const char* name : {"DownloadSelectedBtn", "RemoteOpenBtn", "RemoteDeleteBtn", "RemoteRenameBtn",
                             "RemoteMoveBtn", "RemoteSetAttributesBtn"}) {
        EXPECT_FALSE(download->outlet(name)->isEnabled()) << name;
    }
    // Printing is left as it was.
    EXPECT_TRUE(download->outlet("RemotePrintBtn")->isEnabled());

    const auto startType = make("ServiceStartupTypeSubMenu");
    // Each status marks its entry and clears the previous mark; "boot" has no entry here, so the
    // delayed-start mark stays.
    startType->setupStartTypeButtonForStatus("manual");
    EXPECT_TRUE(startType->outlet("ServicesManualBtn")->selected());
    startType->setupStartTypeButtonForStatus("auto (delayed start)");
    EXPECT_TRUE(startType->outlet("ServicesAutomaticDelayedStartBtn")->selected());
    EXPECT_FALSE(startType->outlet("ServicesManualBtn")->selected());
    startType->setupStartTypeButtonForStatus("boot");
    EXPECT_TRUE(startType->outlet("ServicesAutomaticDelayedStartBtn")->selected());
}

// A menu with entries the tables title, to widen and to switch full screen.
class WideMenu final : public VuPopover {
public:
    // The popover is named "Wide" and takes the caller's lookup and layout, so one class serves
    // both layout tests.
    WideMenu(viewer::LanguageLookup lookup, Layout layout) : VuPopover("Wide", std::move(lookup), layout) {}
    // Kept by buildEntries so the full-screen test can click it and read its mark.
    VuMenuButton* FullScreenButton = nullptr;

protected:
    // Two entries, each given first the outlet name that outlet() finds it by.
    void buildEntries() override {
        FullScreenButton = addEntry("FullScreenButton", "FullScreenBtn", 0);
        addEntry("DisconnectBtn", "DisconnectClick", 1);
    }
};

// When a title is at least kDefaultWidth wide, the InBackground layout sets the menu to ceil(title
// width + 20) and stretches the entry to match: a 300.4 title gives 321. The InView layout stays
// at kDefaultWidth.
TEST_F(VuPopoverTest, ATitleAtLeastAsWideAsTheMenuWidensItByTwentyInTheBackgroundOnly) {
    // Sixty W characters are meant to exceed the default width; the ASSERT_GE below stops the test
    // if the font makes them narrower.
    const std::string longTitle(60, 'W');
    const auto lookup = [&](const std::string& key) { return key == "disconnect" ? longTitle : key; };
    WideMenu wide(lookup, VuPopover::Layout::InBackground);
    wide.loadViewIfNeeded();
    const double titleWidth =
        QFontMetricsF(wide.outlet("DisconnectBtn")->font()).horizontalAdvance(QString::fromStdString(longTitle));
    ASSERT_GE(titleWidth, VuPopover::kDefaultWidth);
    EXPECT_EQ(wide.width(), static_cast<int>(std::ceil(titleWidth + 20)));
    EXPECT_EQ(wide.outlet("DisconnectBtn")->width(), wide.width());

    // Without a background view the menu keeps its width.
    WideMenu plain(lookup, VuPopover::Layout::InView);
    plain.loadViewIfNeeded();
    EXPECT_EQ(plain.width(), VuPopover::kDefaultWidth);
}

// While the viewer is not full screen, the full-screen entry sends FullScreenView, shows as marked
// and closes the menu; once the viewer reports full screen, another click clears the mark.
TEST_F(VuPopoverTest, TheFullScreenEntryShowsSelectedWhileTheSwitchIntoFullScreenRuns) {
    WideMenu menu(keyText, VuPopover::Layout::InBackground);
    menu.setViewerController(targets);
    menu.loadViewIfNeeded();
    menu.showPopup(anchor.get());
    menu.FullScreenButton->click();
    EXPECT_EQ(targets->calls, std::vector<std::string>{"FullScreenView"});
    EXPECT_TRUE(menu.FullScreenButton->selected());
    EXPECT_FALSE(menu.IsShown());
    targets->fullScreen = true;
    menu.FullScreenButton->click();
    EXPECT_FALSE(menu.FullScreenButton->selected());
}

// With the targets gone, clicks still close all three menus, and the sort entry is still marked.
TEST_F(VuPopoverTest, GoneTargetsAreNotCalledAndTheMenusStillClose) {
    const auto session = make("SessionPopover");
    const auto sort = make("DriversSortBy");
    const auto checks = make("ServicesSubMenu");
    targets.reset();
    for (auto* popover : {session.get(), sort.get(), checks.get()}) popover->showPopup(anchor.get());
    session->outlet("DisconnectBtn")->click();
    sort->outlet("DriversOrderByNameBtn")->click();
    checks->outlet("ServicesCheckBtn")->click();
    EXPECT_FALSE(session->IsShown());
    EXPECT_FALSE(sort->IsShown());
    EXPECT_FALSE(checks->IsShown());
    EXPECT_TRUE(sort->outlet("DriversOrderByNameBtn")->selected());
}

// A named action runs its block only after the block is set, and a different name never runs it:
// three calls give one run.
TEST_F(VuPopoverTest, ActionBlocksRunOnlyWhenSet) {
    WideMenu menu(keyText, VuPopover::Layout::InBackground);
    int runs = 0;
    menu.performAction("secretsVaultButtonClick");
    menu.secretsVaultButtonAction = [&] { ++runs; };
    menu.performAction("secretsVaultButtonClick");
    menu.performAction("secureNotesButtonClick");
    EXPECT_EQ(runs, 1);
}

// One entry per screen name, titled as given; the second sits 20 below the top with height 20 and
// tag 1, and clicking it reports index 1 and closes the menu.
TEST_F(VuPopoverTest, TheScreenSharingMenuListsOneEntryPerScreen) {
    viewer::MonitorsPopover monitors(keyText);
    std::vector<uint32_t> chosen;
    monitors.onScreenChosen = [&](uint32_t index) { chosen.push_back(index); };
    monitors.setScreens({"#0: A", "#1: B"});
    const auto& buttons = monitors.screenButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), "#0: A");
    EXPECT_EQ(buttons[1]->text(), "#1: B");
    EXPECT_EQ(buttons[1]->geometry().top(), 20);
    EXPECT_EQ(buttons[1]->height(), 20);
    EXPECT_EQ(VuPopover::tagOf(buttons[1]), 1);
    monitors.showPopup(anchor.get());
    buttons[1]->click();
    EXPECT_EQ(chosen, std::vector<uint32_t>{1});
    EXPECT_FALSE(monitors.IsShown());
    // A new reading replaces the entries.
    monitors.setScreens({"#0: C"});
    ASSERT_EQ(monitors.screenButtons().size(), 1u);
    EXPECT_EQ(monitors.screenButtons()[0]->text(), "#0: C");
}

}  // namespace
