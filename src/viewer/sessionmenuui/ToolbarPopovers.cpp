// The table's rows share one shape on purpose: each is one layout's data; the screens' list keeps its own class, its entries come at run time.
#include "viewer/sessionmenuui/ToolbarPopovers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

using Kind = PopoverLayout::Kind;
// Shorthands for the two placements: InBackground entries go into a background view made before
// building, and InView entries sit directly on the popover (see VuPopover::loadView and
// entriesParent).
constexpr auto kInBackground = VuPopover::Layout::InBackground;
constexpr auto kInView = VuPopover::Layout::InView;

// Every toolbar popover, in the order `popoverNibNames` lists them.
const std::vector<PopoverLayout>& layouts() {
    // This function-local static is built once on first use and kept until exit, which lets
    // ToolbarPopover hold a reference to its row. An empty outlet keeps the entry out of the
    // outlet map, and an empty action leaves it without a click handler. In SessionPopoverVorn the
    // call and disconnect entries keep tags 3 and 4 from the full session layout, so a tag names
    // the same entry in either.
    static const std::vector<PopoverLayout> table = {
        {"SessionPopover", kInBackground,
         {{"TransferShareBtn", "TransferShareClick", 0},
          {"PauseSessionBtn", "PauseSessionClick", 1},
          {"", "SendSurveyClick", 2, "send_survey"},
          {"StartVoipCallBtn", "StartVoIPCallClick", 3, "start_voip_call"},
          {"DisconnectBtn", "DisconnectClick", 4}},
         Kind::Session},
        // The other flavours' layout has no transfer, pause or survey entries.
        {"SessionPopoverVorn", kInBackground,
         {{"StartVoipCallBtn", "StartVoIPCallClick", 3, "start_voip_call"}, {"DisconnectBtn", "DisconnectClick", 4}},
         Kind::Session},
        {"EndPopover", kInBackground,
         {{"RestartShellBtn", "RestartShell", 0}, {"CtrlBreakBtn", "CtrlBreak", 1}, {"ClearOutputBtn", "ClearOutput", 2}}},
        {"ShellTypePopover", kInBackground,
         {{"systemShellBtn", "PickSystemShell", 0}, {"windowsPowerShellBtn", "PickWindowsPowerShell", 1}}},
        {"RunPopover", kInBackground, {{"runLocalBashBtn", "PickRunLocalBacth", 0, "run_local_bash"}}},
        {"DownloadSubMenu", kInBackground,
         {{"DownloadSelectedBtn", "DownloadClick", 0},
          {"", "DownloadSelectAll", 1, "select_all"},
          {"RemoteOpenBtn", "DownloadOpen", 2},
          {"", "DownloadRefresh", 3, "refresh"},
          {"", "DownloadLevelUp", 4, "level_up"},
          {"", "DownloadNewFolder", 5, "new_folder"},
          {"RemoteDeleteBtn", "DownloadDelete", 6},
          {"RemoteRenameBtn", "DownloadRename", 7},
          {"RemoteMoveBtn", "DownloadMoveTo", 8},
          {"RemoteSetAttributesBtn", "DownloadSetAttributes", 9},
          {"RemotePrintBtn", "PrintRemoteFile", 10, "print"}}},
        {"UploadSubMenu", kInBackground,
         {{"UploadSelectedBtn", "Upload", 0},
          {"", "UploadSelectAll", 1, "select_all"},
          {"LocalOpenBtn", "UploadOpen", 2},
          {"", "UploadRefresh", 3, "refresh"},
          {"", "UploadLevelUp", 4, "level_up"},
          {"", "UploadNewFolder", 5, "new_folder"},
          {"LocalDeleteBtn", "UploadDelete", 6},
          {"LocalRenameBtn", "UploadRename", 7},
          {"LocalMoveBtn", "UploadMoveTo", 8},
          {"SetAttributesBtn", "UploadSetAttributes", 9},
          {"PrintLocalBtn", "PrintLocalFile", 10, "print"}}},
        {"FolderSubmenu", kInBackground,
         {{"", "RefreshFolderClick", 0, "refresh"},
          {"", "NewFolderClick", 1, "new_folder"},
          {"", "RenameFolder", 2, "rename"},
          {"", "DeleteFolder", 3, "delete"}}},
        {"ProgressQueuePopover", kInBackground,
         {{"CancelSelected", "CancelSelectedElements", 0}, {"CancelAll", "CancelAllElements", 1}}},
        // The technician's screens, listed when they are known.
        {"Monitors", kInBackground, {}, Kind::Monitors},
        {"ProcessesSubMenu", kInBackground,
         {{"ProcessesSortBy", "", 0},
          {"UpdateEvery", "", 1},
          {"EndProcess", "EndProcessClick", 2},
          {"RefreshProcessList", "RefreshProcessesClick", 3},
          {"ProcessesTovanCheck", "ProcessesTOVANChecksClick", 4}}},
        {"SortByProcessSubMenu", kInView,
         {{"ProcessesOrderByName", "OrderProcessByNameClick", 0},
          {"ProcessesOrderByCPU", "OrderProcessByCPU", 1},
          {"ProcessesOrderbyMemory", "OrderProcessByMemory", 2},
          {"ProcessesOrderByMemPerc", "OrderProcessByMemPerc", 3},
          {"ProcessesOrderByProcessID", "OrderProcessByProcessID", 4},
          {"ProcessesOrderByUser", "OrderProcessByUser", 5},
          {"ProcessesOrderByPriority", "OrderProcessByPriority", 6}}},
        {"UpdateEverySubMenu", kInView,
         {{"Update2seconds", "UpdateEvery2Click", 0},
          {"Update5seconds", "UpdateEvery5Click", 1},
          {"Update10seconds", "UpdateEvery10Click", 2},
          {"Update15Seconds", "UpdateEvery15Click", 3},
          {"UpdateNever", "UpdateNever", 4}}},
        {"ApplicationsMenu", kInBackground, {{"SortByApps", "", 0}, {"RefreshAppsBtn", "RefreshApplications", 1}}},
        {"SortByApplicationsSubMenu", kInView,
         {{"OrderAppsByNameBtn", "OrderAppsByName", 0},
          {"OrderAppsByVersionBtn", "OrderAppsByVersion", 1},
          {"OrderAppsByManufacturerBtn", "OrderAppsByManufacturer", 2},
          {"OrderAppsByPathBtn", "OrderAppsByPath", 3},
          {"OrderAppsBySizeBtn", "OrderAppsByEstimatedSize", 4}}},
        {"ServicesSubMenu", kInBackground,
         {{"ServicesSortByBtn", "", 0},
          {"ServicesStartBtn", "StartService", 1},
          {"ServicesStopbtn", "StopService", 2},
          {"ServicesRestartBtn", "RestartService", 3},
          {"ServicesStartupTypeBtn", "", 4},
          {"ServicesRefreshBtn", "ServicesRefresh", 5},
          {"ServicesCheckBtn", "ServicesCheckBtnClicked", 6}}},
        {"ServicesSortBySubmenu", kInView,
         {{"ServicesSortByNameBtn", "ServicesOrderByName", 0},
          {"ServicesSortByStateBtn", "ServicesOrderByState", 1},
          {"ServicesSortByStartBtn", "ServicesOrderByStart", 2},
          {"ServicesSortByTypeBtn", "ServicesOrderByType", 3}}},
        {"ServiceStartupTypeSubMenu", kInView,
         {{"ServicesAutomaticBtn", "ServicesSetAutomatic", 0},
          {"ServicesAutomaticDelayedStartBtn", "ServicesSetStartAutoDelayed", 1, "automatic_delayed"},
          {"ServicesManualBtn", "ServicesSetManual", 2},
          {"ServicesDisabledBtn", "ServicesSetDisabled", 3}}},
        {"DriversMenu", kInBackground, {{"DriversSortByBtn", "", 0}, {"RefreshDriversBtn", "DriversRefresh", 1}}},
        {"DriversSortBy", kInView,
         {{"DriversOrderByNameBtn", "DriversOrderByName", 0},
          {"DriversOrderByTypeBtn", "DriversOrderByType", 1},
          {"DriversOrderByFileBtn", "DriversOrderByFile", 2}}},
        {"EventsSubMenu", kInBackground, {{"EventsSortByBtn", "", 0}, {"EventsRefreshBtn", "EventsRefresh", 1}}},
        {"EventsSortBy", kInView,
         {{"EventsOrderByTypeBtn", "EventsOrderByType", 0},
          {"EventsOrderByDateBtn", "EventsOrderByDate", 1},
          {"EventsOrderBySourceBtn", "EventsOrderBySource", 2},
          {"EventsOrderByCategoryBtn", "EventsOrderByCategory", 3},
          {"EventsOrderByEventIDBtn", "EventsOrderByEventID", 4},
          {"EventsOrderByUserBtn", "EventsOrderByUser", 5},
          {"EventsOrderByComputerBtn", "EventsOrderByComputer", 6}}},
    };
    // Every lookup walks this same vector, so table order is both the on-screen order within a row
    // and the order popoverNibNames reports.
    return table;
}

}  // namespace

// Only the row's name and placement go to the base. The entries are read later, through the stored
// reference, when buildEntries runs during loading.
ToolbarPopover::ToolbarPopover(const PopoverLayout& layout, LanguageLookup lookup, QWidget* parent)
    : VuPopover(layout.nibName, std::move(lookup), layout.layout, parent), layout_(layout) {}

void ToolbarPopover::buildEntries() {
    // Entries are added in row order and addEntry stacks each below the previous one, so table
    // order is screen order; the tag is stored as given, not taken from the position.
    for (const auto& entry : layout_.entries) addEntry(entry.outlet, entry.action, entry.tag, entry.titleKey);
}

void SessionPopover::buildEntries() {
    // The base pass must run first, because the outlet lookups below only find entries it
    // registered. In SessionPopoverVorn the transfer and pause names are absent, so those two
    // members stay null.
    ToolbarPopover::buildEntries();
    TransferShareBtn = outlet("TransferShareBtn");
    PauseSessionBtn = outlet("PauseSessionBtn");
    StartVoipCallBtn = outlet("StartVoipCallBtn");
    DisconnectBtn = outlet("DisconnectBtn");
}

// The screens' row has no entries, so only the empty scroll area is made here, at the top since no
// entry precedes it; setScreens fills it later.
void MonitorsPopover::buildEntries() { addScrollView(); }

void MonitorsPopover::setScreens(const std::vector<std::string>& titles) {
    // The view is loaded first because AddToScrollView drops any button while the scroll area is
    // still null.
    loadViewIfNeeded();
    // A new reading of the screens replaces the last one's entries.
    for (auto* button : screenButtons_) delete button;
    screenButtons_.clear();
    // Titles are measured in 13-point Helvetica Neue so that every entry can be sized to the
    // widest one.
    QFont font("Helvetica Neue");
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const auto& title : titles) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(title)));
    }
    // For example, a widest title of 87.3 px rounds up to 88 and becomes 93 with the 5 px margin;
    // an empty list gives width 5.
    const int width = kScreenTitleMargin + static_cast<int>(std::ceil(widest));
    // Entries stack 20 px apart, so three screens need 60 px; no titles means zero height.
    const int height = kScreenEntryHeight * static_cast<int>(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto* button = new VuMenuButton;
        button->setText(QString::fromStdString(titles[i]));
        // The tag is the title's index, the same number onScreenChosen receives.
        button->setProperty("popoverTag", static_cast<int>(i));
        button->setGeometry(0, kScreenEntryHeight * static_cast<int>(i), width, kScreenEntryHeight);
        // Each button captures its own index by value, so a click reports its screen even after
        // the loop is over.
        connect(button, &QPushButton::clicked, this, [this, index = static_cast<uint32_t>(i)] {
            // A copy: the choice may end this popover.
            const auto chosen = onScreenChosen;
            // The guard detects whether the callback destroyed this popover, so CloseAll runs only
            // on a live object.
            QPointer<MonitorsPopover> self(this);
            if (chosen) chosen(index);
            if (self) CloseAll();
        });
        AddToScrollView(button);
        screenButtons_.push_back(button);
        noxa::log::info("MonitorsPopover - Share screen added with tag: {}", i);
    }
    // The popover, its entries parent and the scroll area all take the list's full size. The outer
    // popup follows when there is one, so the whole list shows at once.
    resize(width, height);
    entriesParent()->resize(width, height);
    MonitorsScrollview()->setGeometry(0, 0, width, height);
    if (popover()) popover()->resize(size());
}

std::unique_ptr<VuPopover> makePopover(const std::string& nibName, LanguageLookup lookup, QWidget* parent) {
    // A linear scan by name in which the first matching row wins; the lookup moves into the single
    // popover made.
    for (const auto& layout : layouts()) {
        if (layout.nibName != nibName) continue;
        switch (layout.kind) {
            case Kind::Plain:
                return std::make_unique<ToolbarPopover>(layout, std::move(lookup), parent);
            case Kind::Session:
                return std::make_unique<SessionPopover>(layout, std::move(lookup), parent);
            case Kind::Monitors:
                // This kind ignores the row's fields, since MonitorsPopover supplies its own name
                // and placement.
                return std::make_unique<MonitorsPopover>(std::move(lookup), parent);
        }
    }
    // An unknown name gives null rather than an empty plain popover.
    return nullptr;
}

std::vector<std::string> popoverNibNames() {
    std::vector<std::string> names;
    // One name per row, in table order, with no sorting or de-duplication.
    for (const auto& layout : layouts()) names.emplace_back(layout.nibName);
    return names;
}

}  // namespace viewer
