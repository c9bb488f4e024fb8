/*
 * Drives the System tab's state between the widget, the session window and the shared data
 * processor. A category click goes through requestCategory, which checks permissions, shows
 * loading, asks the session window for the category by its raw name, stops the old table's
 * periodic refresh and makes the category the selection. The reply returns through
 * processSystemInfoResponse, which drops it unless it matches the selection and hands its data to
 * the processor. The tables report the end of their update through the delegate callbacks, which
 * show the table and clear loading. Row clicks build the popover menu state, and service and
 * process commands act on the selected row of their table.
 */
#include "viewer/sysinfo/SystemTabLogic.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"

namespace viewer {

namespace {

using Kind = SystemInfoTableKind;
namespace Type = SystemInfoDataType;

// Maps case through ICU's root locale, so non-ASCII UTF-8 text converts the same on any system
// locale.
std::string upperCase(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Used to compare the agent's service state and start-mode texts with fixed lower-case names.
std::string lowerCase(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

}  // namespace

std::shared_ptr<SystemTabLogic> SystemTabLogic::create(SystemInfoTexts texts,
                                                       std::shared_ptr<NoxaSystemInfoDataProcessor> processor) {
    // With no processor given, one is built from the same texts.
    if (!processor) processor = NoxaSystemInfoDataProcessor::create(texts);
    return std::make_shared<SystemTabLogic>(std::move(texts), std::move(processor));
}

SystemTabLogic::SystemTabLogic(SystemInfoTexts texts, std::shared_ptr<NoxaSystemInfoDataProcessor> processor)
    : texts_(std::move(texts)), processor_(std::move(processor)) {
    // The index into tables_ is the SystemInfoTableKind value, which table(kind) relies on.
    for (size_t i = 0; i < tables_.size(); ++i) {
        tables_[i] = std::make_shared<NoxaSystemInfoTableViewController>(static_cast<Kind>(i), texts_);
    }
}

void SystemTabLogic::setDelegate(std::weak_ptr<NoxaSystemInfoViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The outline depends on the delegate's supported types, so it is rebuilt on each change; with
    // no view yet nothing is shown.
    if (view_) view_->reloadOutline();
}

void SystemTabLogic::viewDidLoad() {
    // Guarded so the tables are bound to their categories only once.
    if (didLoadView_) return;
    const SystemInfoTexts& t = texts_;
    // The order matches the table kinds, so table i gets category i; the installed and
    // not-installed updates are separate here, whereas allCategories has a single updates entry.
    const NoxaSystemInfoCategory::Ptr categories[kSystemInfoTableCount] = {
        NoxaSystemInfoCategory::dashboard(t),        NoxaSystemInfoCategory::processes(t),
        NoxaSystemInfoCategory::network(t),          NoxaSystemInfoCategory::applications(t),
        NoxaSystemInfoCategory::services(t),         NoxaSystemInfoCategory::drivers(t),
        NoxaSystemInfoCategory::startList(t),        NoxaSystemInfoCategory::userInteractive(t),
        NoxaSystemInfoCategory::eventsAll(t),        NoxaSystemInfoCategory::systemHealth(t),
        NoxaSystemInfoCategory::updatesInstalled(t), NoxaSystemInfoCategory::updatesAllNotInstalled(t),
    };
    for (size_t i = 0; i < tables_.size(); ++i) {
        tables_[i]->setCategory(categories[i]);
        // weak_from_this is empty unless this object is owned by a shared_ptr, as create arranges.
        tables_[i]->setDelegate(weak_from_this());
        tables_[i]->didLoadFromNib();
    }
    // Clears any loading state and sets the export button before the first request.
    setLoading(false);
    updateExportButton();
    didLoadView_ = true;
}

std::shared_ptr<NoxaSystemInfoTableViewController> SystemTabLogic::tableForDataType(int64_t type) const {
    for (const auto& table : tables_) {
        // If more than one table handles a type, the first in tab order wins.
        if (table->canHandleDataType(type)) return table;
    }
    return nullptr;
}

std::optional<size_t> SystemTabLogic::tableIndex(const NoxaSystemInfoTableViewController& table) const {
    for (size_t i = 0; i < tables_.size(); ++i) {
        // Matches by address, not by kind or category.
        if (tables_[i].get() == &table) return i;
    }
    return std::nullopt;
}

const std::vector<NoxaSystemInfoCategory::Ptr>& SystemTabLogic::allCategories() {
    // Built on first use and kept for the object's life.
    if (allCategories_.empty()) {
        const SystemInfoTexts& t = texts_;
        allCategories_ = {NoxaSystemInfoCategory::dashboard(t),    NoxaSystemInfoCategory::processes(t),
                          NoxaSystemInfoCategory::network(t),      NoxaSystemInfoCategory::applications(t),
                          NoxaSystemInfoCategory::services(t),     NoxaSystemInfoCategory::drivers(t),
                          NoxaSystemInfoCategory::startList(t),    NoxaSystemInfoCategory::userInteractive(t),
                          NoxaSystemInfoCategory::eventsAll(t),    NoxaSystemInfoCategory::systemHealth(t),
                          NoxaSystemInfoCategory::updatesAll(t)};
    }
    return allCategories_;
}

std::vector<NoxaSystemInfoCategory::Ptr> SystemTabLogic::displayableCategories() {
    std::vector<NoxaSystemInfoCategory::Ptr> out;
    const auto owner = delegate();
    // Without a session window no type can be checked, so the outline is empty.
    if (!owner) return out;
    // A category shows only when it and each of its data types can be shown.
    const auto supported = [&owner](const NoxaSystemInfoCategory& category, const auto& self) -> bool {
        if (category.dataType() != Type::kGroup && !owner->shouldSupportDataType(category.dataType())) return false;
        if (const auto children = category.subcategories()) {
            for (const auto& child : *children) {
                if (!self(*child, self)) return false;
            }
        }
        return true;
    };
    for (const auto& category : allCategories()) {
        if (supported(*category, supported)) out.push_back(category);
    }
    return out;
}

void SystemTabLogic::outlineItemClicked(const NoxaSystemInfoCategory::Ptr& category) {
    if (!category) return;
    if (view_) view_->closeAllPopovers();
    // A category that isn't a group is requested; only groups open or close.
    if (category->dataType() != Type::kGroup) {
        requestCategory(category);
        return;
    }
    // A group is never selected: with any group open the click closes the
    // clicked one (a closed one stays closed), otherwise it opens.
    if (view_) view_->setOutlineExpanded(*category, !expandedCategory_);
}

void SystemTabLogic::requestCategory(const NoxaSystemInfoCategory::Ptr& category) {
    if (!category) return;
    const auto owner = delegate();
    // Without a session window the permissions are default-constructed.
    const SessionPermissions permissions = owner ? owner->systemInfoViewControllerPermissions() : SessionPermissions{};
    if (!isSystemInfoDataTypePermitted(category->dataType(), permissions)) {
        // The warning is posted, and the task checks the weak pointer, the loaded view and view_
        // again when it runs, since the tab may be gone by then. The selection and loading state
        // stay as they were.
        std::weak_ptr<SystemTabLogic> weak = weak_from_this();
        platform::MainQueue::shared().async([weak] {
            const auto self = weak.lock();
            if (!self || !self->didLoadView_ || !self->view_) return;
            self->view_->showWarning(self->text("event_warning"), self->text("category_unavailable"), "OK");
        });
        return;
    }
    // Loading stays on until a matching reply or the shown table's end of update clears it.
    setLoading(true);
    if (owner) {
        owner->requestUpdateCategoryWithIdentifier(
            NoxaSystemInfoDataTypeConverter::rawValueForDataType(category->dataType()).value_or(""));
    }
    // Stops the old selection's refresh here; selectCategory repeats this only when the category
    // changes, so requesting the shown category again also stops its periodic refresh.
    stopRefreshOfSelected();
    selectCategory(category);
    noxa::log::info("LastSelected: {}", category->name());
}

void SystemTabLogic::stopRefreshOfSelected() {
    if (!selectedCategory_) return;
    // The same zero interval that stopAutoUpdates gives each table.
    if (const auto shown = tableForDataType(selectedCategory_->dataType())) shown->setAutoUpdateInterval(0);
}

void SystemTabLogic::selectCategory(const NoxaSystemInfoCategory::Ptr& category) {
    // Compares pointers: only a different category object stops the old refresh, while the export
    // button is updated either way.
    if (selectedCategory_ != category) {
        stopRefreshOfSelected();
        selectedCategory_ = category;
    }
    updateExportButton();
}

void SystemTabLogic::processSystemInfoResponse(const SystemInfoReply* entry) {
    if (!entry) {
        noxa::log::info("data is nil!!");
        return;
    }
    const int64_t type = NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(entry->category);
    // A reply for another category than the selected one is dropped: the
    // technician has moved on.
    if (type == Type::kGroup || !selectedCategory_ || selectedCategory_->dataType() != type) return;
    // The session event is recorded only for types the converter has names for, and before the
    // data is processed.
    if (const auto* names = NoxaSystemInfoDataTypeConverter::entryForDataType(type)) {
        if (const auto owner = delegate()) owner->didEmitEventWithDescription(names->eventText);
    }
    processor_->processRawData(entry->data, type);
    // Loading is cleared here and again when the table reports its end of update; setLoading
    // ignores the repeat.
    setLoading(false);
}

void SystemTabLogic::processSystemInfoCmdResponse(const std::string&) {
    // The reply text is ignored; the selected category is asked for again so that the command's
    // effect shows.
    setLoading(false);
    refresh();
}

void SystemTabLogic::setLoading(bool loading) {
    // A call with the current state leaves the view untouched.
    if (loading == loading_) return;
    loading_ = loading;
    if (view_) view_->showLoading(loading);
}

bool SystemTabLogic::exportEnabled() const {
    // Export needs both a selection and a processor result for its type.
    return selectedCategory_ && processor_->recentResultForType(selectedCategory_->dataType()) != nullptr;
}

void SystemTabLogic::updateExportButton() {
    if (view_) view_->setExportEnabled(exportEnabled());
}

void SystemTabLogic::refresh() {
    // With nothing selected, the first table's category, the dashboard once viewDidLoad has run,
    // becomes the selection.
    if (!selectedCategory_) selectCategory(tables_[0]->category());
    requestCategory(selectedCategory_);
}

void SystemTabLogic::auditClick() {
    if (view_) view_->hideAuditButton();
    refresh();
}

void SystemTabLogic::exportClick() {
    // The shown table's CSV text goes out with the type's export name and the session identifier,
    // each empty when unavailable.
    if (!selectedCategory_ || !view_) return;
    const auto shown = tableForDataType(selectedCategory_->dataType());
    if (!shown) return;
    const auto owner = delegate();
    view_->exportText(SystemInfoExport{
        .text = shown->csvDatasource(),
        .exportName = NoxaSystemInfoDataTypeConverter::exportRawValueForDataType(selectedCategory_->dataType())
                          .value_or(""),
        .sessionIdentifier = owner ? owner->sessionIdentifierForSystemInfoViewControllerSession() : ""});
}

void SystemTabLogic::requestDisplayable(int64_t type) {
    // Only a displayable category of exactly that type is requested; an unsupported type, or no
    // session window, does nothing.
    for (const auto& category : displayableCategories()) {
        if (category->dataType() == type) {
            requestCategory(category);
            return;
        }
    }
}

void SystemTabLogic::refreshApplicationEvents() {
    if (!selectedCategory_) return;
    const int64_t type = selectedCategory_->dataType();
    // Only one of the three event-log categories is asked for again; any other selection ignores
    // the action.
    if (type == Type::kEventsApplication || type == Type::kEventsSystem || type == Type::kEventsSecurity) {
        requestCategory(selectedCategory_);
    }
}

void SystemTabLogic::updateProcessesEvery(double seconds) {
    // Only the table that handles process data gets the interval; the other tables keep theirs.
    if (const auto processes = tableForDataType(Type::kProcesses)) processes->setAutoUpdateInterval(seconds);
}

void SystemTabLogic::stopAutoUpdates() {
    for (const auto& table : tables_) table->setAutoUpdateInterval(0);
}

void SystemTabLogic::orderProcessesByName() { table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::name()); }
void SystemTabLogic::orderProcessesByCPU() {
    table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::CPU(), false, true);
}
void SystemTabLogic::orderProcessesByMemory() {
    table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::memory(), true);
}
void SystemTabLogic::orderProcessesByMemPerc() {
    table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::memoryPercent(), false, true);
}
void SystemTabLogic::orderProcessByID() {
    table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::identifier());
}
void SystemTabLogic::orderProcessByUser() { table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::user()); }
void SystemTabLogic::orderProcessesByPriority() {
    table(Kind::Processes)->sortByKey(NoxaSystemInfoProcessesKey::priority());
}

// table(kind) indexes the array directly, so kind must be one of the table kinds.
void SystemTabLogic::orderBy(SystemInfoTableKind kind, const NoxaSystemInfoKey& key) { table(kind)->sortByKey(key); }

void SystemTabLogic::handleServiceCommand(std::shared_ptr<const NoxaSystemInfoServiceCommand> command) {
    if (!command) return;
    // The command is shared into the posted task so it outlives this call; the weak pointer drops
    // the task if the tab is gone.
    std::weak_ptr<SystemTabLogic> weak = weak_from_this();
    platform::MainQueue::shared().async([weak, command] {
        if (const auto self = weak.lock()) self->runServiceCommand(*command);
    });
}

void SystemTabLogic::runServiceCommand(const NoxaSystemInfoServiceCommand& command) {
    auto* services = table(Kind::Services);
    // The row is read when the task runs, not when the menu item was chosen; with no view it is
    // -1.
    const int64_t row = view_ ? view_->selectedRow(size_t(Kind::Services)) : -1;
    const auto* record = services->recordAt<SystemInfoService>(row);
    if (!record) return;
    // Read before the row changes below.
    const std::string name = record->n.value_or("");
    const std::string parameters = command.parametersForService(*record);
    if (const auto owner = delegate()) owner->didRequestCommandExecution(command, parameters);
    // Only commands with a pending action change the row's shown status.
    if (const auto& pending = command.pendingAction()) services->setServiceStatus(row, *pending);
    noxa::log::info("Service: {} performed command: {} pending action: {}", name, command.name(),
                    command.pendingAction().value_or("(null)"));
}

void SystemTabLogic::handleProcessCommand(const NoxaSystemInfoProcessCommand& command) {
    // Reads the row selected now, so endSelectedProcess acts on the row selected when the
    // confirmation is answered.
    const int64_t row = view_ ? view_->selectedRow(size_t(Kind::Processes)) : -1;
    const auto* record = table(Kind::Processes)->recordAt<SystemInfoProcess>(row);
    if (!record) return;
    if (const auto owner = delegate()) owner->didRequestCommandExecution(command, command.parametersForProcess(*record));
}

void SystemTabLogic::terminateProcess() {
    // With no row selected, no confirmation is asked.
    if (!view_ || view_->selectedRow(size_t(Kind::Processes)) < 0) return;
    view_->confirmEndProcess();
}

std::shared_ptr<NoxaSystemInfoDataProcessor> SystemTabLogic::systemDataProcessorForTableViewController(
    NoxaSystemInfoTableViewController&) {
    // Every table gets the one processor, whose recent results also decide exportEnabled.
    return processor_;
}

void SystemTabLogic::systemInfoTableViewControllerDidDetectLeftClickForRow(NoxaSystemInfoTableViewController& table,
                                                                           int64_t row) {
    // An out-of-range row, no view, or a table not in tables_ ends the click with no menu.
    if (row < 0 || row >= table.numberOfRows() || !view_) return;
    const auto index = tableIndex(table);
    if (!index) return;
    SystemInfoRowMenu menu;
    switch (table.kind()) {
        case Kind::Processes:
            noxa::log::info("Table - Processes");
            menu.kind = SystemInfoRowMenuKind::Processes;
            // The monitoring-check items follow the flags the session window sets.
            menu.enabled["tovanproccheck"] = tovanProcChecksAllowed_;
            noxa::log::info("Processes Tovan Check Active - {}", tovanProcChecksAllowed_ ? 1 : 0);
            break;
        case Kind::Applications:
            noxa::log::info("Table - Applications");
            menu.kind = SystemInfoRowMenuKind::Applications;
            break;
        case Kind::Services: {
            menu.kind = SystemInfoRowMenuKind::Services;
            menu.enabled["tovanservcheck"] = tovanServChecksAllowed_;
            menu.enabled["autostartdelayed"] = serviceAutoStartDelayedAllowed_;
            if (const auto* service = table.recordAt<SystemInfoService>(row)) {
                noxa::log::info("ServiceName: {}, status: {}, startup type: {}", service->n.value_or(""), service->s,
                                service->m);
                // Compared in lower case. Example: "Running" enables stop and restart and disables
                // start; any other status leaves these three items unset in the map.
                const std::string status = lowerCase(service->s);
                if (status == "stopped" || status == "running") {
                    const bool stopped = status == "stopped";
                    menu.enabled["stopservice"] = !stopped;
                    menu.enabled["restartservice"] = !stopped;
                    menu.enabled["startservice"] = stopped;
                }
                const std::string startType = lowerCase(service->m);
                // Only the four known start modes get a checked item; "Auto (Delayed Start)" is
                // stored as "auto (delayed start)".
                if (startType == "disabled" || startType == "manual" || startType == "auto" ||
                    startType == "auto (delayed start)") {
                    menu.checkedStartType = startType;
                }
            }
            break;
        }
        case Kind::Drivers:
            menu.kind = SystemInfoRowMenuKind::Drivers;
            break;
        case Kind::Events:
            menu.kind = SystemInfoRowMenuKind::Events;
            break;
        // Other tables have no row menu, and the row isn't selected either.
        default:
            return;
    }
    // The clicked row becomes the only selection before the menu opens, so the menu's commands
    // read it as the selected row.
    view_->selectRowAlone(*index, row);
    view_->showRowMenu(menu, *index, row);
}

void SystemTabLogic::systemInfoTableViewControllerDidRequestUpdate(NoxaSystemInfoTableViewController& table) {
    // The periodic refresh asks again without the loading state.
    const auto owner = delegate();
    const auto category = table.category();
    // Needs a session window and a bound category. Unlike requestCategory, a type with no raw name
    // sends nothing.
    if (!owner || !category) return;
    if (const auto name = NoxaSystemInfoDataTypeConverter::rawValueForDataType(category->dataType())) {
        owner->requestUpdateCategoryWithIdentifier(*name);
    }
}

void SystemTabLogic::systemInfoTableViewControllerDidEndUpdate(NoxaSystemInfoTableViewController& table) {
    updateExportButton();
    // A table that finished for a category other than the selected one only updates the export
    // button.
    if (!selectedCategory_ || !table.canHandleDataType(selectedCategory_->dataType())) return;
    const auto index = tableIndex(table);
    if (view_ && index) {
        // The heading is the table's category name in upper case, with the selected category's
        // image; a table with no category gives an empty title.
        view_->showTable(*index, upperCase(table.category() ? table.category()->name() : std::string()),
                         selectedCategory_->imageName().value_or(""));
    }
    setLoading(false);
}

}  // namespace viewer
