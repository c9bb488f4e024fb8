#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/devices/DeviceRecords.h"

namespace console {

class MyComputersModel;

// The device table's columns, in display order.
enum class DeviceColumn { status, name, agentVersion, group, lastSeen };
inline constexpr const char* kDeviceColumnIds[] = {"NoxaColumnStatus", "NoxaColumnName", "NoxaColumnAgentVersion",
                                                   "NoxaColumnGroup", "NoxaColumnLastSeen"};
std::optional<DeviceColumn> deviceColumnFromId(const std::string& id);

// How a date is written on the devices screens.
using DeviceDateText = std::function<std::string(noxa::WallTime)>;

// Compares two devices by a column's key: -1, 0 or 1 for smaller, equal
// and larger. Missing texts are empty and a missing date counts as 0.
int compareDevices(DeviceColumn column, const Computer& a, const Computer& b);
// A stable sort by a column: `order` -1 puts the smaller keys first, 1
// last, 0 leaves the list as it is.
void sortDevices(std::vector<std::shared_ptr<Computer>>& devices, DeviceColumn column, int64_t order);

// The devices tab's decisions without a window: the tree's top rows (the
// synthetic all-devices or matching-devices group before the real ones),
// the counts of its rows, expansion and selection carried over a rebuild,
// the table's rows after the offline filter and the sort, the sort cycle
// of the column headers and the cell texts.
//
// Threads: main thread only.
class DevicesTabModel {
public:
    static constexpr const char* kMatchingDevicesName = "Matching devices";

    // `allDevicesName` is the translated name of the all-devices row;
    // `storeHideOffline` keeps the check box's state at every filter run.
    DevicesTabModel(std::string allDevicesName, std::function<void(bool)> storeHideOffline);

    // The search term; searching while it is not empty.
    void setSearchTerm(std::string term) { searchTerm_ = std::move(term); }
    const std::string& searchTerm() const { return searchTerm_; }
    bool isSearching() const { return !searchTerm_.empty(); }

    // Rebuilds the tree's top rows from the device model.
    void updateContent(const MyComputersModel& model);
    // The same from a tree and, while searching, its search result.
    void updateContent(const std::shared_ptr<ComputerGroup>& root,
                       const std::vector<std::shared_ptr<NoxaServerBase>>& searchResult);
    const std::vector<std::shared_ptr<ComputerGroup>>& computerGroups() const { return computerGroups_; }
    const std::shared_ptr<ComputerGroup>& allDevicesGroup() const { return allDevicesGroup_; }
    const std::shared_ptr<ComputerGroup>& matchingDevicesGroup() const { return matchingDevicesGroup_; }
    // A tree row's text: "<name> (<count>)", the all-devices row counting
    // every device of the tree, the others their own devices.
    std::string rowTitle(const ComputerGroup& group) const;

    // Expansion as the technician changes it.
    void groupExpanded(const std::shared_ptr<ComputerGroup>& group);
    void groupCollapsed(const std::shared_ptr<ComputerGroup>& group);
    // After the tree was reloaded: the remembered groups that still have
    // subgroups, in order of expansion (the others are forgotten).
    std::vector<std::shared_ptr<ComputerGroup>> groupsToExpandAgain();
    // The group whose row is to be selected after a reload.
    std::shared_ptr<ComputerGroup> groupToSelect();
    const std::vector<std::shared_ptr<ComputerGroup>>& expandedGroups() const { return expandedGroups_; }

    // Fills the table from the group of the tree's selected row (none when
    // no row is selected). Answers the row of the remembered device, or none
    // when it is gone (it is then forgotten).
    std::optional<size_t> updateComputersView(const std::shared_ptr<ComputerGroup>& selectedRowGroup);
    void setHideOffline(bool hide) { hideOffline_ = hide; }
    bool hideOffline() const { return hideOffline_; }
    std::vector<std::shared_ptr<Computer>> serversForGroup(const ComputerGroup& group) const;
    const std::vector<std::shared_ptr<Computer>>& computers() const { return computers_; }
    const std::shared_ptr<ComputerGroup>& selectedGroup() const { return selectedGroup_; }

    // The table's selection: the device of a valid row, or none.
    std::shared_ptr<Computer> selectComputerRow(std::optional<size_t> row);
    const std::shared_ptr<Computer>& selectedComputer() const { return selectedComputer_; }

    // A header click: the same column cycles -1, 1, 0; another column
    // starts at -1. The table must then be filled again.
    void didClickColumn(const std::string& identifier);
    int64_t sortOption() const { return sortOption_; }
    const std::optional<std::string>& sortColumn() const { return sortColumn_; }
    // The header image of a column: "sort_descending_20", "sort_ascending_20"
    // or none.
    std::optional<std::string> sortIndicator(const std::string& identifier) const;

    // A cell's text; the status column has none (it shows the image).
    static std::string cellText(const Computer& computer, DeviceColumn column, const DeviceDateText& dateText);

private:
    void sortContent();

    std::function<void(bool)> storeHideOffline_;
    std::shared_ptr<ComputerGroup> allDevicesGroup_;
    std::shared_ptr<ComputerGroup> matchingDevicesGroup_;
    std::shared_ptr<ComputerGroup> root_;
    std::vector<std::shared_ptr<ComputerGroup>> computerGroups_;
    std::vector<std::shared_ptr<Computer>> computers_;
    std::vector<std::shared_ptr<ComputerGroup>> expandedGroups_;
    std::shared_ptr<ComputerGroup> selectedGroup_;
    std::shared_ptr<Computer> selectedComputer_;
    std::string searchTerm_;
    bool hideOffline_ = false;
    int64_t sortOption_ = 0;
    std::optional<std::string> sortColumn_;
};

}  // namespace console
