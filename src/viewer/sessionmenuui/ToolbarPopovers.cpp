#include "viewer/sessionmenuui/ToolbarPopovers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "noxautils/log/Log.h"

namespace viewer {

void SessionPopover::buildEntries() {
    // The other flavours' layout has no transfer, pause or survey entries.
    const bool full = nibName() == "SessionPopover";
    if (full) TransferShareBtn = addEntry("TransferShareBtn", "TransferShareClick", 0);
    if (full) PauseSessionBtn = addEntry("PauseSessionBtn", "PauseSessionClick", 1);
    if (full) addEntry("", "SendSurveyClick", 2, "send_survey");
    StartVoipCallBtn = addEntry("StartVoipCallBtn", "StartVoIPCallClick", 3, "start_voip_call");
    DisconnectBtn = addEntry("DisconnectBtn", "DisconnectClick", 4);
}

void EndPopover::buildEntries() {
    RestartShellBtn = addEntry("RestartShellBtn", "RestartShell", 0);
    CtrlBreakBtn = addEntry("CtrlBreakBtn", "CtrlBreak", 1);
    ClearOutputBtn = addEntry("ClearOutputBtn", "ClearOutput", 2);
}

void ShellTypePopover::buildEntries() {
    systemShellBtn = addEntry("systemShellBtn", "PickSystemShell", 0);
    windowsPowerShellBtn = addEntry("windowsPowerShellBtn", "PickWindowsPowerShell", 1);
}

void RunPopover::buildEntries() {
    runLocalBashBtn = addEntry("runLocalBashBtn", "PickRunLocalBacth", 0, "run_local_bash");
}

void DownloadSubMenuPopover::buildEntries() {
    DownloadSelectedBtn = addEntry("DownloadSelectedBtn", "DownloadClick", 0);
    addEntry("", "DownloadSelectAll", 1, "select_all");
    RemoteOpenBtn = addEntry("RemoteOpenBtn", "DownloadOpen", 2);
    addEntry("", "DownloadRefresh", 3, "refresh");
    addEntry("", "DownloadLevelUp", 4, "level_up");
    addEntry("", "DownloadNewFolder", 5, "new_folder");
    RemoteDeleteBtn = addEntry("RemoteDeleteBtn", "DownloadDelete", 6);
    RemoteRenameBtn = addEntry("RemoteRenameBtn", "DownloadRename", 7);
    RemoteMoveBtn = addEntry("RemoteMoveBtn", "DownloadMoveTo", 8);
    RemoteSetAttributesBtn = addEntry("RemoteSetAttributesBtn", "DownloadSetAttributes", 9);
    RemotePrintBtn = addEntry("RemotePrintBtn", "PrintRemoteFile", 10, "print");
}

void UploadSubMenuPopover::buildEntries() {
    UploadSelectedBtn = addEntry("UploadSelectedBtn", "Upload", 0);
    addEntry("", "UploadSelectAll", 1, "select_all");
    LocalOpenBtn = addEntry("LocalOpenBtn", "UploadOpen", 2);
    addEntry("", "UploadRefresh", 3, "refresh");
    addEntry("", "UploadLevelUp", 4, "level_up");
    addEntry("", "UploadNewFolder", 5, "new_folder");
    LocalDeleteBtn = addEntry("LocalDeleteBtn", "UploadDelete", 6);
    LocalRenameBtn = addEntry("LocalRenameBtn", "UploadRename", 7);
    LocalMoveBtn = addEntry("LocalMoveBtn", "UploadMoveTo", 8);
    SetAttributesBtn = addEntry("SetAttributesBtn", "UploadSetAttributes", 9);
    PrintLocalBtn = addEntry("PrintLocalBtn", "PrintLocalFile", 10, "print");
}

void FolderSubmenuPopover::buildEntries() {
    addEntry("", "RefreshFolderClick", 0, "refresh");
    addEntry("", "NewFolderClick", 1, "new_folder");
    addEntry("", "RenameFolder", 2, "rename");
    addEntry("", "DeleteFolder", 3, "delete");
}

void ProgressQueuePopover::buildEntries() {
    CancelSelected = addEntry("CancelSelected", "CancelSelectedElements", 0);
    CancelAll = addEntry("CancelAll", "CancelAllElements", 1);
}

void ProcessesSubMenuPopover::buildEntries() {
    ProcessesSortBy = addEntry("ProcessesSortBy", "", 0);
    UpdateEvery = addEntry("UpdateEvery", "", 1);
    EndProcess = addEntry("EndProcess", "EndProcessClick", 2);
    RefreshProcessList = addEntry("RefreshProcessList", "RefreshProcessesClick", 3);
    ProcessesTovanCheck = addEntry("ProcessesTovanCheck", "ProcessesTOVANChecksClick", 4);
}

void SortByProcessSubMenuPopover::buildEntries() {
    ProcessesOrderByName = addEntry("ProcessesOrderByName", "OrderProcessByNameClick", 0);
    ProcessesOrderByCPU = addEntry("ProcessesOrderByCPU", "OrderProcessByCPU", 1);
    ProcessesOrderbyMemory = addEntry("ProcessesOrderbyMemory", "OrderProcessByMemory", 2);
    ProcessesOrderByMemPerc = addEntry("ProcessesOrderByMemPerc", "OrderProcessByMemPerc", 3);
    ProcessesOrderByProcessID = addEntry("ProcessesOrderByProcessID", "OrderProcessByProcessID", 4);
    ProcessesOrderByUser = addEntry("ProcessesOrderByUser", "OrderProcessByUser", 5);
    ProcessesOrderByPriority = addEntry("ProcessesOrderByPriority", "OrderProcessByPriority", 6);
}

void UpdateEverySubMenuPopover::buildEntries() {
    Update2seconds = addEntry("Update2seconds", "UpdateEvery2Click", 0);
    Update5seconds = addEntry("Update5seconds", "UpdateEvery5Click", 1);
    Update10seconds = addEntry("Update10seconds", "UpdateEvery10Click", 2);
    Update15Seconds = addEntry("Update15Seconds", "UpdateEvery15Click", 3);
    UpdateNever = addEntry("UpdateNever", "UpdateNever", 4);
}

void ApplicationsMenuPopover::buildEntries() {
    SortByApps = addEntry("SortByApps", "", 0);
    RefreshAppsBtn = addEntry("RefreshAppsBtn", "RefreshApplications", 1);
}

void SortByApplicationsSubMenuPopover::buildEntries() {
    OrderAppsByNameBtn = addEntry("OrderAppsByNameBtn", "OrderAppsByName", 0);
    OrderAppsByVersionBtn = addEntry("OrderAppsByVersionBtn", "OrderAppsByVersion", 1);
    OrderAppsByManufacturerBtn = addEntry("OrderAppsByManufacturerBtn", "OrderAppsByManufacturer", 2);
    OrderAppsByPathBtn = addEntry("OrderAppsByPathBtn", "OrderAppsByPath", 3);
    OrderAppsBySizeBtn = addEntry("OrderAppsBySizeBtn", "OrderAppsByEstimatedSize", 4);
}

void ServicesSubMenuPopover::buildEntries() {
    ServicesSortByBtn = addEntry("ServicesSortByBtn", "", 0);
    ServicesStartBtn = addEntry("ServicesStartBtn", "StartService", 1);
    ServicesStopbtn = addEntry("ServicesStopbtn", "StopService", 2);
    ServicesRestartBtn = addEntry("ServicesRestartBtn", "RestartService", 3);
    ServicesStartupTypeBtn = addEntry("ServicesStartupTypeBtn", "", 4);
    ServicesRefreshBtn = addEntry("ServicesRefreshBtn", "ServicesRefresh", 5);
    ServicesCheckBtn = addEntry("ServicesCheckBtn", "ServicesCheckBtnClicked", 6);
}

void ServicesSortBySubmenuPopover::buildEntries() {
    ServicesSortByNameBtn = addEntry("ServicesSortByNameBtn", "ServicesOrderByName", 0);
    ServicesSortByStateBtn = addEntry("ServicesSortByStateBtn", "ServicesOrderByState", 1);
    ServicesSortByStartBtn = addEntry("ServicesSortByStartBtn", "ServicesOrderByStart", 2);
    ServicesSortByTypeBtn = addEntry("ServicesSortByTypeBtn", "ServicesOrderByType", 3);
}

void ServiceStartupTypeSubMenuPopover::buildEntries() {
    ServicesAutomaticBtn = addEntry("ServicesAutomaticBtn", "ServicesSetAutomatic", 0);
    ServicesAutomaticDelayedStartBtn =
        addEntry("ServicesAutomaticDelayedStartBtn", "ServicesSetStartAutoDelayed", 1, "automatic_delayed");
    ServicesManualBtn = addEntry("ServicesManualBtn", "ServicesSetManual", 2);
    ServicesDisabledBtn = addEntry("ServicesDisabledBtn", "ServicesSetDisabled", 3);
}

void DriversMenuPopover::buildEntries() {
    DriversSortByBtn = addEntry("DriversSortByBtn", "", 0);
    RefreshDriversBtn = addEntry("RefreshDriversBtn", "DriversRefresh", 1);
}

void DriversSortByPopover::buildEntries() {
    DriversOrderByNameBtn = addEntry("DriversOrderByNameBtn", "DriversOrderByName", 0);
    DriversOrderByTypeBtn = addEntry("DriversOrderByTypeBtn", "DriversOrderByType", 1);
    DriversOrderByFileBtn = addEntry("DriversOrderByFileBtn", "DriversOrderByFile", 2);
}

void EventsSubMenuPopover::buildEntries() {
    EventsSortByBtn = addEntry("EventsSortByBtn", "", 0);
    EventsRefreshBtn = addEntry("EventsRefreshBtn", "EventsRefresh", 1);
}

void EventsSortByPopover::buildEntries() {
    EventsOrderByTypeBtn = addEntry("EventsOrderByTypeBtn", "EventsOrderByType", 0);
    EventsOrderByDateBtn = addEntry("EventsOrderByDateBtn", "EventsOrderByDate", 1);
    EventsOrderBySourceBtn = addEntry("EventsOrderBySourceBtn", "EventsOrderBySource", 2);
    EventsOrderByCategoryBtn = addEntry("EventsOrderByCategoryBtn", "EventsOrderByCategory", 3);
    EventsOrderByEventIDBtn = addEntry("EventsOrderByEventIDBtn", "EventsOrderByEventID", 4);
    EventsOrderByUserBtn = addEntry("EventsOrderByUserBtn", "EventsOrderByUser", 5);
    EventsOrderByComputerBtn = addEntry("EventsOrderByComputerBtn", "EventsOrderByComputer", 6);
}

void MonitorsPopover::buildEntries() { addScrollView(); }

void MonitorsPopover::setScreens(const std::vector<std::string>& titles) {
    loadViewIfNeeded();
    // A new reading of the screens replaces the last one's entries.
    for (auto* button : screenButtons_) delete button;
    screenButtons_.clear();
    QFont font("Helvetica Neue");
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const auto& title : titles) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(title)));
    }
    const int width = kScreenTitleMargin + static_cast<int>(std::ceil(widest));
    const int height = kScreenEntryHeight * static_cast<int>(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto* button = new VuMenuButton;
        button->setText(QString::fromStdString(titles[i]));
        button->setProperty("popoverTag", static_cast<int>(i));
        button->setGeometry(0, kScreenEntryHeight * static_cast<int>(i), width, kScreenEntryHeight);
        connect(button, &QPushButton::clicked, this, [this, index = static_cast<uint32_t>(i)] {
            // A copy: the choice may end this popover.
            const auto chosen = onScreenChosen;
            QPointer<MonitorsPopover> self(this);
            if (chosen) chosen(index);
            if (self) CloseAll();
        });
        AddToScrollView(button);
        screenButtons_.push_back(button);
        noxa::log::info("MonitorsPopover - Share screen added with tag: {}", i);
    }
    resize(width, height);
    entriesParent()->resize(width, height);
    MonitorsScrollview()->setGeometry(0, 0, width, height);
    if (popover()) popover()->resize(size());
}

namespace {

using Maker = std::function<std::unique_ptr<VuPopover>(LanguageLookup, QWidget*)>;

template <typename T>
Maker maker() {
    return [](LanguageLookup lookup, QWidget* parent) { return std::make_unique<T>(std::move(lookup), parent); };
}

const std::vector<std::pair<std::string, Maker>>& makers() {
    static const std::vector<std::pair<std::string, Maker>> table = {
        {"SessionPopover",
         [](LanguageLookup lookup, QWidget* parent) {
             return std::make_unique<SessionPopover>("SessionPopover", std::move(lookup), parent);
         }},
        {"SessionPopoverVorn",
         [](LanguageLookup lookup, QWidget* parent) {
             return std::make_unique<SessionPopover>("SessionPopoverVorn", std::move(lookup), parent);
         }},
        {"EndPopover", maker<EndPopover>()},
        {"ShellTypePopover", maker<ShellTypePopover>()},
        {"RunPopover", maker<RunPopover>()},
        {"DownloadSubMenu", maker<DownloadSubMenuPopover>()},
        {"UploadSubMenu", maker<UploadSubMenuPopover>()},
        {"FolderSubmenu", maker<FolderSubmenuPopover>()},
        {"ProgressQueuePopover", maker<ProgressQueuePopover>()},
        {"Monitors", maker<MonitorsPopover>()},
        {"ProcessesSubMenu", maker<ProcessesSubMenuPopover>()},
        {"SortByProcessSubMenu", maker<SortByProcessSubMenuPopover>()},
        {"UpdateEverySubMenu", maker<UpdateEverySubMenuPopover>()},
        {"ApplicationsMenu", maker<ApplicationsMenuPopover>()},
        {"SortByApplicationsSubMenu", maker<SortByApplicationsSubMenuPopover>()},
        {"ServicesSubMenu", maker<ServicesSubMenuPopover>()},
        {"ServicesSortBySubmenu", maker<ServicesSortBySubmenuPopover>()},
        {"ServiceStartupTypeSubMenu", maker<ServiceStartupTypeSubMenuPopover>()},
        {"DriversMenu", maker<DriversMenuPopover>()},
        {"DriversSortBy", maker<DriversSortByPopover>()},
        {"EventsSubMenu", maker<EventsSubMenuPopover>()},
        {"EventsSortBy", maker<EventsSortByPopover>()},
    };
    return table;
}

}  // namespace

std::unique_ptr<VuPopover> makePopover(const std::string& nibName, LanguageLookup lookup, QWidget* parent) {
    for (const auto& [name, make] : makers()) {
        if (name == nibName) return make(std::move(lookup), parent);
    }
    return nullptr;
}

std::vector<std::string> popoverNibNames() {
    std::vector<std::string> names;
    for (const auto& entry : makers()) names.push_back(entry.first);
    return names;
}

}  // namespace viewer
