/*
 * Holds the popover decisions as constant tables of string pairs and answers questions about them
 * with exact, linear lookups. Title tables pair a language key with an outlet and are turned into
 * titles through the caller's LanguageLookup, so the words come only from that callback. The
 * action table is built from small constexpr shorthands that fill the common fields of each kind
 * of entry. languageKeys replays the same title building with a recording lookup, so it always
 * matches what the titles ask for.
 */
#include "viewer/sessionmenu/VuPopoverRules.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace viewer::popover {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Language key → entry, for every popover.
constexpr Pair kTitles[] = {
    {"system_shell_btn", "systemShellBtn"},
    {"powershell", "windowsPowerShellBtn"},
    {"ctrlaltdel", "ctrl_alt_del"},
    {"windows_8_commands", "win8commands"},
    {"block_remote_input", "blockRemoteInput"},
    {"blank_screen", "blankScreen"},
    {"lock_device", "lockRemoteOS"},
    {"size", "sizeBtn"},
    {"color_space", "colorBtn"},
    {"transfer_share", "TransferShareBtn"},
    {"pause_session", "PauseSessionBtn"},
    {"disconnect", "DisconnectBtn"},
    {"restart_shell", "RestartShellBtn"},
    {"ctrl_break", "CtrlBreakBtn"},
    {"clear_output", "ClearOutputBtn"},
    {"view_only", "ViewOnlyBtn"},
    {"show_remote_Cursor", "ShowRemoteBtn"},
    {"full_screen", "FullScreenButton"},
    {"refresh_image", "RefreshButton"},
    {"upload", "UploadSelectedBtn"},
    {"open", "LocalOpenBtn"},
    {"open", "RemoteOpenBtn"},
    {"delete", "LocalDeleteBtn"},
    {"delete", "RemoteDeleteBtn"},
    {"rename", "LocalRenameBtn"},
    {"rename", "RemoteRenameBtn"},
    {"move_to", "LocalMoveBtn"},
    {"move_to", "RemoteMoveBtn"},
    {"set_attrs", "SetAttributesBtn"},
    {"set_attrs", "RemoteSetAttributesBtn"},
    {"download_ftp", "DownloadSelectedBtn"},
    {"cancel_selected", "CancelSelected"},
    {"cancel_all", "CancelAll"},
    {"mapping_keyboard_button", "keyboardMapping"},
};

// Entries of the processes menu whose titles are not a plain key.
constexpr std::string_view kMemPercOutlet = "ProcessesOrderByMemPerc";
// This fixed text is not looked up. Its row in the process table has an empty key for that reason.
constexpr std::string_view kMemPercTitle = "Mem %";
// Each number keeps its trailing space, so a title becomes the number followed directly by the
// looked-up word for seconds. These rows are read only for process rows with an empty key.
constexpr Pair kIntervals[] = {
    {"2 ", "Update2seconds"}, {"5 ", "Update5seconds"}, {"10 ", "Update10seconds"}, {"15 ", "Update15Seconds"}};

// Rows are emitted in this order. An empty key marks a row whose text menuTitles builds itself
// instead of looking it up.
constexpr Pair kProcessTitles[] = {
    {"name", "ProcessesOrderByName"},
    {"cpu", "ProcessesOrderByCPU"},
    {"memory", "ProcessesOrderbyMemory"},
    {"", kMemPercOutlet},
    {"process_id", "ProcessesOrderByProcessID"},
    {"username", "ProcessesOrderByUser"},
    {"priority", "ProcessesOrderByPriority"},
    {"order_by", "ProcessesSortBy"},
    {"", "Update2seconds"},
    {"", "Update5seconds"},
    {"", "Update10seconds"},
    {"", "Update15Seconds"},
    {"never", "UpdateNever"},
    {"refresh_after", "UpdateEvery"},
    {"end_process", "EndProcess"},
    {"refresh", "RefreshProcessList"},
    {"viewer.systeminfo.button.proccheck", "ProcessesTovanCheck"},
};

// "service_start" titles two entries: the start button and the sort-by-start entry.
constexpr Pair kServiceTitles[] = {
    {"order_by", "ServicesSortByBtn"},
    {"service_start", "ServicesStartBtn"},
    {"stop", "ServicesStopbtn"},
    {"restart", "ServicesRestartBtn"},
    {"start_type", "ServicesStartupTypeBtn"},
    {"name", "ServicesSortByNameBtn"},
    {"state", "ServicesSortByStateBtn"},
    {"service_start", "ServicesSortByStartBtn"},
    {"type", "ServicesSortByTypeBtn"},
    {"automatic", "ServicesAutomaticBtn"},
    {"manual", "ServicesManualBtn"},
    {"disabled", "ServicesDisabledBtn"},
    {"refresh", "ServicesRefreshBtn"},
    {"viewer.systeminfo.button.servcheck", "ServicesCheckBtn"},
};

// Driver menu titles, emitted in this order by fromKeys.
constexpr Pair kDriverTitles[] = {
    {"order_by", "DriversSortByBtn"},
    {"refresh", "RefreshDriversBtn"},
    {"name", "DriversOrderByNameBtn"},
    {"type", "DriversOrderByTypeBtn"},
    {"file", "DriversOrderByFileBtn"},
};

// Applications menu titles, emitted in this order by fromKeys.
constexpr Pair kApplicationTitles[] = {
    {"order_by", "SortByApps"},
    {"refresh", "RefreshAppsBtn"},
    {"name", "OrderAppsByNameBtn"},
    {"version", "OrderAppsByVersionBtn"},
    // The key is spelt as the language tables spell it.
    {"manufaturer", "OrderAppsByManufacturerBtn"},
    {"path", "OrderAppsByPathBtn"},
    {"estimated_size", "OrderAppsBySizeBtn"},
};

// Event menu titles, emitted in this order by fromKeys.
constexpr Pair kEventTitles[] = {
    {"order_by", "EventsSortByBtn"},
    {"refresh", "EventsRefreshBtn"},
    {"type", "EventsOrderByTypeBtn"},
    {"date", "EventsOrderByDateBtn"},
    {"source", "EventsOrderBySourceBtn"},
    {"category", "EventsOrderByCategoryBtn"},
    {"event_id", "EventsOrderByEventIDBtn"},
    {"user", "EventsOrderByUserBtn"},
    {"computer", "EventsOrderByComputerBtn"},
};

// One list covers all five system-information menus. Clearing marks therefore walks entries of
// every menu, not just the one that was clicked.
constexpr std::string_view kSelectionOutlets[] = {
    "ProcessesOrderByName",   "ProcessesOrderByCPU",        "ProcessesOrderbyMemory",
    "ProcessesOrderByMemPerc", "ProcessesOrderByUser",      "ProcessesOrderByPriority",
    "ProcessesOrderByProcessID", "OrderAppsByNameBtn",      "OrderAppsByVersionBtn",
    "OrderAppsByManufacturerBtn", "OrderAppsByPathBtn",     "OrderAppsBySizeBtn",
    "UpdateEvery",            "UpdateNever",                "Update2seconds",
    "Update5seconds",         "Update10seconds",            "Update15Seconds",
    "DriversOrderByNameBtn",  "DriversOrderByTypeBtn",      "DriversOrderByFileBtn",
    "ServicesSortByNameBtn",  "ServicesSortByStateBtn",     "ServicesSortByStartBtn",
    "ServicesSortByTypeBtn",  "ServicesAutomaticBtn",       "ServicesManualBtn",
    "ServicesDisabledBtn",    "ServicesAutomaticDelayedStartBtn", "EventsOrderByTypeBtn",
    "EventsOrderByDateBtn",   "EventsOrderBySourceBtn",     "EventsOrderByCategoryBtn",
    "EventsOrderByEventIDBtn", "EventsOrderByUserBtn",      "EventsOrderByComputerBtn",
};

// Both checks outlets are named once here. The enable table and isChecksOutlet then compare
// against identical text.
constexpr std::string_view kProcessesChecks = "ProcessesTovanCheck";
constexpr std::string_view kServicesChecks = "ServicesCheckBtn";

// Keys are matched exactly. Their mixed spellings, such as "ctrl_alt_del", "secretsVaults" and
// "block_input", must be passed exactly as written here.
constexpr Pair kEnableNames[] = {
    {"systemshell", "systemShellBtn"},
    {"windowspowershell", "windowsPowerShellBtn"},
    {"windows8", "win8commands"},
    {"stopservice", "ServicesStopbtn"},
    {"startservice", "ServicesStartBtn"},
    {"restartservice", "ServicesRestartBtn"},
    {"ctrl_alt_del", "ctrl_alt_del"},
    {"lock_os", "lockRemoteOS"},
    {"changetssession", "changeTSSessionBtn"},
    {"secretsVaults", "secretsVaultButton"},
    {"secretsNotes", "secureNotesButton"},
    {"block_input", "blockRemoteInput"},
    {"tovanproccheck", kProcessesChecks},
    {"tovanservcheck", kServicesChecks},
    {"autostartdelayed", "ServicesAutomaticDelayedStartBtn"},
};

// Several keys equal their outlet name. Others, like "sizemenu", map to a differently named
// outlet.
constexpr Pair kSubmenuNames[] = {
    {"win8commands", "win8commands"},
    {"keyboardMapping", "keyboardMapping"},
    {"sizemenu", "sizeBtn"},
    {"colormenu", "colorBtn"},
    {"changetssession", "changeTSSessionBtn"},
    {"orderbyprocesses", "ProcessesSortBy"},
    {"updateevery", "UpdateEvery"},
    {"orderbyapplications", "SortByApps"},
    {"orderbyservices", "ServicesSortByBtn"},
    {"servicestartup", "ServicesStartupTypeBtn"},
    {"orderbydrivers", "DriversSortByBtn"},
    {"orderbyevents", "EventsSortByBtn"},
};

// Keys are the start-type text as compared, lower case. The delayed start is matched only by the
// full phrase "auto (delayed start)".
constexpr Pair kStartTypes[] = {
    {"disabled", "ServicesDisabledBtn"},
    {"manual", "ServicesManualBtn"},
    {"auto", "ServicesAutomaticBtn"},
    {"auto (delayed start)", "ServicesAutomaticDelayedStartBtn"},
};

// Linear scan that returns the outlet of the first row whose key equals the name. It returns
// nullopt when none does, including for an empty name unless a row has an empty key.
std::optional<std::string_view> find(std::span<const Pair> table, std::string_view name) {
    for (const auto& [key, outlet] : table) {
        if (key == name) return outlet;
    }
    return std::nullopt;
}

// Calls the lookup once per row, even when a key repeats, such as "open" for both the local and
// remote entries. Each outlet therefore gets its own title, in table order.
std::vector<Title> fromKeys(std::span<const Pair> table, const LanguageLookup& lookup) {
    std::vector<Title> out;
    out.reserve(table.size());
    for (const auto& [key, outlet] : table) out.push_back({std::string(outlet), lookup(std::string(key))});
    return out;
}

// Shorthands for the action table.
constexpr Action viewer(std::string_view name, std::string_view operation, Close close) {
    // A plain session-window action: one operation, no marks, no second step.
    return Action{.name = name, .target = Target::Viewer, .operation = operation, .close = close};
}
// Folder actions always close only their own popover. They carry both tree operations, and
// operationFor chooses between them.
constexpr Action folder(std::string_view name, std::string_view local, std::string_view remote) {
    return Action{.name = name,
                  .target = Target::Viewer,
                  .operation = local,
                  .remoteOperation = remote,
                  .close = Close::Self};
}
// Every system-information action closes all popovers before the view is called. Marks and the
// marked outlet are passed through as given.
constexpr Action info(std::string_view name, std::string_view operation, Marks marks, std::string_view marked = {},
                      bool logsMissing = false) {
    return Action{.name = name,
                  .target = Target::SystemInfo,
                  .operation = operation,
                  .marks = marks,
                  .markedOutlet = marked,
                  .close = Close::All,
                  .closesFirst = true,
                  .logsMissingTarget = logsMissing};
}
// Note the argument order: the marked outlet comes before the operation, unlike info. The result
// always uses Marks::Own.
constexpr Action own(std::string_view name, std::string_view marked, std::string_view operation,
                     bool logsMissing = false) {
    return info(name, operation, Marks::Own, marked, logsMissing);
}

// Searched by name in table order. Entries given only a name keep the defaults, Target::None and
// Close::Nothing, and the two Block entries also close nothing.
constexpr Action kActions[] = {
    // Remote-desktop menus.
    viewer("StartMenuClick", "WinStart", Close::All),
    viewer("CharmMenuClick", "WinCharm", Close::All),
    viewer("AdvancedClick", "WinAdvanced", Close::All),
    viewer("FullScreenBtn", kFullScreenOperation, Close::Self),
    viewer("RefreshImageBtn", kRefreshImageOperation, Close::Self),
    Action{.name = "secretsVaultButtonClick", .target = Target::Block, .operation = "secretsVaultButtonAction"},
    Action{.name = "secureNotesButtonClick", .target = Target::Block, .operation = "secureNotesButtonAction"},
    // Session menu.
    viewer("DisconnectClick", "disconnectSession", Close::ParentAndSelf),
    viewer("StartVoIPCallClick", "handleVoIPCallClick", Close::ParentAndSelf),
    Action{.name = "TransferShareClick"},
    Action{.name = "PauseSessionClick"},
    Action{.name = "SendSurveyClick"},
    // Command-line menus.
    viewer("RestartShell", "restartShell", Close::Self),
    viewer("CtrlBreak", "sendShellCtrlBreak", Close::Self),
    viewer("ClearOutput", "clearSystemShellOutput", Close::Self),
    viewer("PickRunLocalBacth", "runLocalScript", Close::Self),
    Action{.name = "PickSystemShell",
           .target = Target::Viewer,
           .operation = "closeRmtSysShellCmd",
           .then = "initializeRmtSysShellCmd",
           .argument = kSystemShellType,
           .close = Close::Self},
    Action{.name = "PickWindowsPowerShell",
           .target = Target::Viewer,
           .operation = "closeRmtSysShellCmd",
           .then = "initializeRmtSysShellCmd",
           .argument = kPowerShellType,
           .close = Close::Self},
    // File-transfer menus.
    viewer("LocalDownload", "DownloadSelectedFiles", Close::Self),
    Action{.name = "LocalSelectAllClick", .close = Close::Self},
    viewer("Upload", "UploadSelectedFiles", Close::Self),
    viewer("UploadSelectAll", "SelectAllLocalFiles", Close::Self),
    viewer("UploadOpen", "OpenLocalFile", Close::Self),
    viewer("UploadRefresh", "RefreshLocalFiles", Close::Self),
    viewer("UploadLevelUp", "LevelUpLocal", Close::Self),
    viewer("UploadNewFolder", "NewLocalFolder", Close::Self),
    viewer("UploadDelete", "DeleteLocalFolder", Close::Self),
    viewer("UploadRename", "RenameLocalFolderOnTable", Close::Self),
    viewer("UploadMoveTo", "OpenLocalMovePanel", Close::Self),
    viewer("UploadSetAttributes", "SetLocalFileAttributes", Close::Self),
    viewer("DownloadClick", "DownloadSelectedFiles", Close::Self),
    viewer("DownloadSelectAll", "SelectAllRemoteFiles", Close::Self),
    viewer("DownloadOpen", "OpenRemoteFiles", Close::Self),
    viewer("DownloadRefresh", "RefreshFolderOnRemoteTree", Close::Self),
    viewer("DownloadLevelUp", "RemoteUpOneLevel", Close::Self),
    viewer("DownloadNewFolder", "CreateNewFolderOnTableView", Close::Self),
    viewer("DownloadDelete", "DeleteRemoteElement", Close::Self),
    viewer("DownloadRename", "RenameRemoteElement", Close::Self),
    viewer("DownloadMoveTo", "RemoteMoveTo", Close::Self),
    viewer("DownloadSetAttributes", "SetRemoteFileAttributes", Close::Self),
    folder("RefreshFolderClick", "RefreshFolderOnLocalTree", "RefreshFolderOnRemoteTree"),
    folder("NewFolderClick", "CreateFolderOnLocalTree", "CreateNewFolderOnRemoteTree"),
    folder("RenameFolder", "RenameFolderOnLocalTree", "RenameFolderOnRemoteTree"),
    folder("DeleteFolder", "DeleteFolderOnLocalTree", "DeleteFolderOnRemoteTree"),
    viewer("CancelSelectedElements", "CancelSelectedElementsOnQueue", Close::All),
    viewer("CancelAllElements", "CancelAllElementsOnQueue", Close::All),
    viewer("PrintRemoteFile", "PrintRemoteFiles", Close::All),
    viewer("PrintLocalFile", "PrintLocalFile", Close::All),
    // System-information menus.
    own("OrderProcessByNameClick", "ProcessesOrderByName", "orderProcessesByName"),
    own("OrderProcessByCPU", "ProcessesOrderByCPU", "orderProcessesByCPU"),
    own("OrderProcessByMemory", "ProcessesOrderbyMemory", "orderProcessesByMemory"),
    Action{.name = "OrderProcessByMemPerc",
           .target = Target::SystemInfo,
           .operation = "orderProcessesByMemPerc",
           .marks = Marks::Own,
           .markedOutlet = "ProcessesOrderByMemPerc",
           .remembers = true,
           .close = Close::All,
           .closesFirst = true},
    own("OrderProcessByProcessID", "ProcessesOrderByProcessID", "orderProcessByID"),
    own("OrderProcessByUser", "ProcessesOrderByUser", "orderProcessByUser"),
    own("OrderProcessByPriority", "ProcessesOrderByPriority", "orderProcessesByPriority"),
    own("UpdateEvery2Click", "Update2seconds", "updateProcessesEvery2Seconds"),
    own("UpdateEvery5Click", "Update5seconds", "updateProcessesEvery5Seconds"),
    own("UpdateEvery10Click", "Update10seconds", "updateProcessesEvery10Seconds"),
    own("UpdateEvery15Click", "Update15Seconds", "updateProcessesEvery15Seconds"),
    own("UpdateNever", "UpdateNever", "updateProcessesNever"),
    info("EndProcessClick", "terminateProcess", Marks::Cleared),
    info("RefreshProcessesClick", "refreshProcess", Marks::Cleared),
    own("OrderAppsByName", "OrderAppsByNameBtn", "orderAppsByName"),
    own("OrderAppsByVersion", "OrderAppsByVersionBtn", "orderAppsByVersion"),
    own("OrderAppsByManufacturer", "OrderAppsByManufacturerBtn", "orderAppsByManufacturer"),
    own("OrderAppsByPath", "OrderAppsByPathBtn", "orderAppsByPath"),
    own("OrderAppsByEstimatedSize", "OrderAppsBySizeBtn", "orderAppsBySize"),
    info("RefreshApplications", "refreshApplicationsList", Marks::Cleared),
    own("DriversOrderByName", "DriversOrderByNameBtn", "orderDriversByName", true),
    own("DriversOrderByType", "DriversOrderByTypeBtn", "orderDriversByType", true),
    own("DriversOrderByFile", "DriversOrderByFileBtn", "orderDriversByFile", true),
    info("DriversRefresh", "refreshDrivers", Marks::Untouched, {}, true),
    info("StartService", "startService", Marks::Untouched),
    info("StopService", "stopService", Marks::Untouched, {}, true),
    info("RestartService", "restartService", Marks::Untouched, {}, true),
    info("ServicesRefresh", "refreshServices", Marks::Untouched, {}, true),
    own("ServicesOrderByName", "ServicesSortByNameBtn", "orderServicesByName", true),
    own("ServicesOrderByState", "ServicesSortByStateBtn", "orderServicesByState", true),
    own("ServicesOrderByStart", "ServicesSortByStartBtn", "orderServicesByStartType", true),
    own("ServicesOrderByType", "ServicesSortByTypeBtn", "orderServicesByType", true),
    own("ServicesSetAutomatic", "ServicesAutomaticBtn", "serviceStartAuto", true),
    own("ServicesSetManual", "ServicesManualBtn", "serviceStartManual", true),
    own("ServicesSetDisabled", "ServicesDisabledBtn", "serviceStartDisable", true),
    own("ServicesSetStartAutoDelayed", "ServicesAutomaticDelayedStartBtn", "serviceStartAutoDelayed", true),
    info("EventsRefresh", "refreshApplicationEvents", Marks::Cleared),
    own("EventsOrderByType", "EventsOrderByTypeBtn", "orderAppEventsByType"),
    own("EventsOrderByDate", "EventsOrderByDateBtn", "orderAppEventsByDate"),
    own("EventsOrderBySource", "EventsOrderBySourceBtn", "orderAppEventsBySource"),
    own("EventsOrderByCategory", "EventsOrderByCategoryBtn", "orderAppEventsByCategory"),
    own("EventsOrderByEventID", "EventsOrderByEventIDBtn", "orderAppEventsByEventID"),
    own("EventsOrderByUser", "EventsOrderByUserBtn", "orderAppEventsByUser"),
    own("EventsOrderByComputer", "EventsOrderByComputerBtn", "orderAppEventsByComputer"),
    // The monitoring checks go to the delegate, without marks.
    Action{.name = "ProcessesTOVANChecksClick",
           .target = Target::Delegate,
           .operation = "onTOVANProcessesCheckSelected",
           .close = Close::All},
    Action{.name = "ServicesCheckBtnClicked",
           .target = Target::Delegate,
           .operation = "onTOVANServicesCheckSelected",
           .close = Close::All},
};

}  // namespace

// Shared titles for every popover. Repeated keys are looked up again for each entry.
std::vector<Title> titles(const LanguageLookup& lookup) { return fromKeys(kTitles, lookup); }

std::vector<Title> menuTitles(MenuKind kind, const LanguageLookup& lookup) {
    switch (kind) {
        // Built by hand, because some process rows need no key, or a key plus the interval number.
        case MenuKind::Processes: {
            std::vector<Title> out;
            // Looked up once, before the rows, and on every call. This is also why languageKeys
            // records "seconds".
            const std::string seconds = lookup("seconds");
            for (const auto& [key, outlet] : kProcessTitles) {
                std::string text;
                // Tested before the empty-key branch, since this row's key is empty too.
                if (outlet == kMemPercOutlet) {
                    text = std::string(kMemPercTitle);
                } else if (key.empty()) {
                    // The intervals: a number, then the word for seconds.
                    for (const auto& [number, interval] : kIntervals) {
                        // For example, "Update5seconds" matches the "5 " row, giving "5 " plus the
                        // looked-up word.
                        if (interval == outlet) text = std::string(number) + seconds;
                    }
                } else {
                    text = lookup(std::string(key));
                }
                // An empty-key row that matches no interval keeps empty text, but it is still
                // emitted.
                out.push_back({std::string(outlet), std::move(text)});
            }
            return out;
        }
        case MenuKind::Services:
            return fromKeys(kServiceTitles, lookup);
        case MenuKind::Drivers:
            return fromKeys(kDriverTitles, lookup);
        case MenuKind::Applications:
            return fromKeys(kApplicationTitles, lookup);
        case MenuKind::Events:
            return fromKeys(kEventTitles, lookup);
    }
    // Reached only for a value cast into MenuKind outside its five named members.
    return {};
}

// The recording lookup returns empty text, so the titles built here are thrown away.
std::vector<std::string> languageKeys() {
    // Read back through the lookup, so that the list is what the titles
    // really ask for, the word for seconds included.
    std::set<std::string> keys;
    const LanguageLookup record = [&keys](const std::string& key) {
        keys.insert(key);
        return std::string();
    };
    titles(record);
    // Every kind is visited, so the list covers all five system-information menus as well as the
    // shared titles.
    for (const auto kind : kShowOrder) menuTitles(kind, record);
    // The std::set drops repeats such as "order_by", "refresh" and "name". It also sorts the keys
    // by byte value, so the result is in key order, not table order.
    return {keys.begin(), keys.end()};
}

// Returns the constant table itself, so the span stays valid for the whole run.
std::span<const std::string_view> selectionOutlets() { return kSelectionOutlets; }

// Exact match against the enable table.
std::optional<std::string_view> outletForEnableName(std::string_view name) { return find(kEnableNames, name); }

// Compares the text, not the address, so any string_view with the same characters counts.
bool isChecksOutlet(std::string_view outlet) { return outlet == kProcessesChecks || outlet == kServicesChecks; }

// Exact match against the submenu table.
std::optional<std::string_view> outletForSubmenuName(std::string_view name) { return find(kSubmenuNames, name); }

// Exact and case-sensitive, so "Auto" or "auto " finds nothing.
std::optional<std::string_view> outletForStartType(std::string_view status) { return find(kStartTypes, status); }

// Only titles at least as wide as the popover count. Example: width 200 with titles 150, 200 and
// 230. 150 is skipped; 200 sets needed to 220; 230 exceeds 220, so needed becomes 250, and the
// result is 250.
double widenedWidth(double width, std::span<const double> titleWidths) {
    double needed = 0;
    for (const double title : titleWidths) {
        // Each title is compared with the margin-padded need so far. With titles 200 then 215,
        // needed stays 220.
        if (title >= width && title > needed) needed = title + kTitleMargin;
    }
    // With no titles, or none reaching the width, needed stays 0 and the width is returned
    // unchanged.
    return needed > width ? needed : width;
}

// Each entry's state is the inverse of its Disable flag. Menu names are compared exactly.
std::vector<EnableState> buttonPermissions(const SessionPermissions& permissions, std::string_view menuName) {
    if (menuName == "rdview") {
        return {{"ViewOnlyBtn", !permissions.DisableViewOnlyAccess},
                {"ShowRemoteBtn", !permissions.DisableShowRemoteCursor}};
    }
    if (menuName == "rdcommands") {
        return {{"blockRemoteInput", !permissions.DisableBlockRemoteInputAccess},
                {"blankScreen", !permissions.DisableBlankScreen}};
    }
    return {};
}

std::string sessionPopoverNib(int64_t sessionType) {
    // Session types 1, 2 and 4 get "SessionPopover"; every other value, including 0 and negatives,
    // gets "SessionPopoverVorn".
    return sessionType == 1 || sessionType == 2 || sessionType == 4 ? "SessionPopover" : "SessionPopoverVorn";
}

// Exact comparison with the network statistics layout name.
bool popoverShouldDetach(std::string_view nib) { return nib == kNetworkStatisticsNib; }

// Linear search in table order. The first entry with that name wins.
const Action* action(std::string_view name) {
    const auto found = std::find_if(std::begin(kActions), std::end(kActions),
                                    [name](const Action& entry) { return entry.name == name; });
    // The pointer refers into the static table, so it never dangles. nullptr means the name is
    // unknown.
    return found == std::end(kActions) ? nullptr : &*found;
}

std::span<const Action> actions() { return kActions; }

std::string_view operationFor(const Action& entry, bool isLocal) {
    // Example: RefreshFolderClick gives "RefreshFolderOnLocalTree" when local and
    // "RefreshFolderOnRemoteTree" otherwise. An action without a remote operation returns its
    // single operation whatever isLocal is.
    return isLocal || entry.remoteOperation.empty() ? entry.operation : entry.remoteOperation;
}

}  // namespace viewer::popover
