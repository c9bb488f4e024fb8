#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/session/SessionRecords.h"
#include "viewer/sysinfo/NoxaSystemInfoCategory.h"
#include "viewer/sysinfo/NoxaSystemInfoCommand.h"
#include "viewer/sysinfo/NoxaSystemInfoDataProcessor.h"
#include "viewer/sysinfo/NoxaSystemInfoTableViewController.h"
#include "viewer/sysinfo/SystemInfoChannel.h"

namespace viewer {

// What the System tab asks of the session window.
class NoxaSystemInfoViewControllerDelegate {
public:
    virtual ~NoxaSystemInfoViewControllerDelegate() = default;
    // Whether the type can be shown for this agent.
    virtual bool shouldSupportDataType(int64_t dataType) = 0;
    virtual SessionPermissions systemInfoViewControllerPermissions() = 0;
    // Names the session in export file names.
    virtual std::string sessionIdentifierForSystemInfoViewControllerSession() = 0;
    // Sends the category request.
    virtual void requestUpdateCategoryWithIdentifier(const std::string& requestName) = 0;
    // Records the session event of a viewed category.
    virtual void didEmitEventWithDescription(const std::string& text) = 0;
    // Carries out a service or process command with its parameter text:
    // a monitoring check, or a command to the agent.
    virtual void didRequestCommandExecution(const NoxaSystemInfoCommand& /*command*/,
                                            const std::string& /*parameters*/) {}
};

// The popover menus a table row opens.
enum class SystemInfoRowMenuKind { Processes, Applications, Services, Drivers, Events };

// One row menu as it is to be shown: the state of its named items (a
// disabled monitoring-check item is hidden too) and, for services, the
// start type whose item carries the check.
struct SystemInfoRowMenu {
    SystemInfoRowMenuKind kind = SystemInfoRowMenuKind::Processes;
    std::map<std::string, bool> enabled;
    std::optional<std::string> checkedStartType;
};

// The text export of the shown table.
struct SystemInfoExport {
    std::string text;
    std::string exportName;
    std::string sessionIdentifier;
};

// What the tab's widget does for the logic.
class SystemTabView {
public:
    virtual ~SystemTabView() = default;
    // The displayable categories changed.
    virtual void reloadOutline() = 0;
    virtual void setOutlineExpanded(const NoxaSystemInfoCategory& group, bool expanded) = 0;
    // The spinner page while loading; the shown table and its heading
    // otherwise.
    virtual void showLoading(bool loading) = 0;
    virtual void showTable(size_t index, const std::string& title, const std::string& imageName) = 0;
    virtual void setExportEnabled(bool enabled) = 0;
    virtual void hideAuditButton() = 0;
    // A one-button warning sheet on the tab's window.
    virtual void showWarning(const std::string& title, const std::string& text, const std::string& button) = 0;
    virtual void closeAllPopovers() = 0;
    virtual void selectRowAlone(size_t table, int64_t row) = 0;
    virtual void showRowMenu(const SystemInfoRowMenu& menu, size_t table, int64_t row) = 0;
    virtual void exportText(const SystemInfoExport& request) = 0;
    // The selected row of a table; -1 for none.
    virtual int64_t selectedRow(size_t /*table*/) { return -1; }
    // Asks whether the selected process is to be ended; "yes" answers with
    // `SystemTabLogic::endSelectedProcess`.
    virtual void confirmEndProcess() {}
};

// The System tab without its widgets: the category outline's content, the
// category requests and their replies, the loading state, the twelve
// tables with their sort and refresh actions, the row menus' state and the
// export. The widget forwards every click here and shows what it is told.
//
// A reply is shown only for the category selected when it arrives: a quick
// change of category drops the slower reply. Every request stops the
// periodic refresh of the table shown before.
//
// Threads: main thread only; the refused-category warning is posted to the
// main queue.
class SystemTabLogic : public NoxaSystemInfoTableViewControllerDelegate,
                       public std::enable_shared_from_this<SystemTabLogic> {
public:
    // `processor` for tests; by default one of its own.
    static std::shared_ptr<SystemTabLogic> create(SystemInfoTexts texts,
                                                  std::shared_ptr<NoxaSystemInfoDataProcessor> processor = nullptr);
    SystemTabLogic(SystemInfoTexts texts, std::shared_ptr<NoxaSystemInfoDataProcessor> processor);

    void setView(SystemTabView* view) { view_ = view; }
    // Reloads the outline: the displayable categories depend on it.
    void setDelegate(std::weak_ptr<NoxaSystemInfoViewControllerDelegate> delegate);
    // Binds the tables to their categories; once, when the widget is built.
    void viewDidLoad();
    // The widget left the screen.
    void viewDidDisappear() { setLoading(false); }

    const std::shared_ptr<NoxaSystemInfoDataProcessor>& dataProcessor() const { return processor_; }
    // The tables in the tab's order: dashboard, processes, network,
    // applications, services, drivers, start list, interactive, events,
    // system health, installed updates, pending updates.
    const std::array<std::shared_ptr<NoxaSystemInfoTableViewController>, kSystemInfoTableCount>& tables() const {
        return tables_;
    }
    // The first table that handles the type; null for none.
    std::shared_ptr<NoxaSystemInfoTableViewController> tableForDataType(int64_t type) const;
    std::optional<size_t> tableIndex(const NoxaSystemInfoTableViewController& table) const;

    // The outline: every category the agent supports, in order.
    std::vector<NoxaSystemInfoCategory::Ptr> displayableCategories();
    // A click on an outline row: a group opens or closes, a category is
    // requested.
    void outlineItemClicked(const NoxaSystemInfoCategory::Ptr& category);
    void outlineItemExpanded(const NoxaSystemInfoCategory::Ptr& group) { expandedCategory_ = group; }
    void outlineItemCollapsed() { expandedCategory_.reset(); }
    const NoxaSystemInfoCategory::Ptr& expandedCategory() const { return expandedCategory_; }

    void requestCategory(const NoxaSystemInfoCategory::Ptr& category);
    const NoxaSystemInfoCategory::Ptr& selectedCategory() const { return selectedCategory_; }
    // A completed reply, on the main thread; null logs and does nothing.
    void processSystemInfoResponse(const SystemInfoReply* entry);
    // The agent answered a command: the shown category is asked again.
    void processSystemInfoCmdResponse(const std::string& text);
    bool loading() const { return loading_; }
    bool tovanProcChecksAllowed() const { return tovanProcChecksAllowed_; }
    bool tovanServChecksAllowed() const { return tovanServChecksAllowed_; }

    // Buttons.
    void refreshClick() { refresh(); }
    void auditClick();
    void exportClick();
    bool exportEnabled() const;
    void refresh();

    // Menu actions.
    void refreshProcess() { requestDisplayable(2); }
    void refreshApplicationsList() { requestDisplayable(0); }
    void refreshServices() { requestDisplayable(4); }
    void refreshDrivers() { requestDisplayable(5); }
    void refreshApplicationEvents();
    void updateProcessesEvery(double seconds);
    void stopAutoUpdates();

    void orderProcessesByName();
    void orderProcessesByCPU();
    void orderProcessesByMemory();
    void orderProcessesByMemPerc();
    void orderProcessByID();
    void orderProcessByUser();
    void orderProcessesByPriority();
    // Applications, services, drivers and events sort by their key alone.
    void orderBy(SystemInfoTableKind table, const NoxaSystemInfoKey& key);

    // Service and process commands on the selected row of their table.
    // A service command runs after the current event (the menu has closed)
    // and shows its pending state in the row at once; a process command
    // runs at once. No selection, or a row without a record, does nothing.
    void startService() { handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandStart>()); }
    void stopService() { handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandStop>()); }
    void restartService() { handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandRestart>()); }
    void serviceStartAuto() { handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandAutoStart>()); }
    void serviceStartManual() { handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandManualStart>()); }
    void serviceStartDisable() {
        handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandDisableStart>());
    }
    void serviceStartAutoDelayed() {
        handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandAutoDelayedStart>());
    }
    void onTOVANServicesCheckSelected() {
        handleServiceCommand(std::make_shared<NoxaSystemInfoServiceCommandTovanCheck>());
    }
    void onTOVANProcessesCheckSelected() { handleProcessCommand(NoxaSystemInfoProcessCommandTovanCheck()); }
    // Ending a process asks first; the answer "yes" ends the process
    // selected at that moment.
    void terminateProcess();
    void endSelectedProcess() { handleProcessCommand(NoxaSystemInfoProcessCommandKill()); }
    void handleServiceCommand(std::shared_ptr<const NoxaSystemInfoServiceCommand> command);
    void handleProcessCommand(const NoxaSystemInfoProcessCommand& command);

    // Set by the session window once the session is established.
    void setTovanProcChecksAllowed(bool allowed) { tovanProcChecksAllowed_ = allowed; }
    void setTovanServChecksAllowed(bool allowed) { tovanServChecksAllowed_ = allowed; }
    void setServiceAutoStartDelayedAllowed(bool allowed) { serviceAutoStartDelayedAllowed_ = allowed; }

    // NoxaSystemInfoTableViewControllerDelegate
    std::shared_ptr<NoxaSystemInfoDataProcessor> systemDataProcessorForTableViewController(
        NoxaSystemInfoTableViewController& table) override;
    void systemInfoTableViewControllerDidDetectLeftClickForRow(NoxaSystemInfoTableViewController& table,
                                                               int64_t row) override;
    void systemInfoTableViewControllerDidRequestUpdate(NoxaSystemInfoTableViewController& table) override;
    void systemInfoTableViewControllerDidEndUpdate(NoxaSystemInfoTableViewController& table) override;

private:
    std::string text(const std::string& key) const { return texts_ ? texts_(key) : key; }
    std::shared_ptr<NoxaSystemInfoViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const std::vector<NoxaSystemInfoCategory::Ptr>& allCategories();
    void setLoading(bool loading);
    void updateExportButton();
    void selectCategory(const NoxaSystemInfoCategory::Ptr& category);
    void stopRefreshOfSelected();
    void requestDisplayable(int64_t type);
    void runServiceCommand(const NoxaSystemInfoServiceCommand& command);
    NoxaSystemInfoTableViewController* table(SystemInfoTableKind kind) const {
        return tables_[static_cast<size_t>(kind)].get();
    }

    const SystemInfoTexts texts_;
    std::shared_ptr<NoxaSystemInfoDataProcessor> processor_;
    std::array<std::shared_ptr<NoxaSystemInfoTableViewController>, kSystemInfoTableCount> tables_;
    std::weak_ptr<NoxaSystemInfoViewControllerDelegate> delegate_;
    SystemTabView* view_ = nullptr;
    std::vector<NoxaSystemInfoCategory::Ptr> allCategories_;
    NoxaSystemInfoCategory::Ptr selectedCategory_;
    NoxaSystemInfoCategory::Ptr expandedCategory_;
    bool loading_ = false;
    bool didLoadView_ = false;
    bool tovanProcChecksAllowed_ = false;
    bool tovanServChecksAllowed_ = false;
    bool serviceAutoStartDelayedAllowed_ = false;
};

}  // namespace viewer
