/*
 * Decides what the devices tab shows without a window: the tree's top rows, the devices that fill
 * the table, their order, and which group and device stay selected across reloads. updateContent
 * rebuilds the top rows from the device tree or from a search result. updateComputersView then
 * fills computers_ from the chosen group, applies the offline filter and the sort set by header
 * clicks, and carries the selected device over by class and ID. The two synthetic groups are made
 * once and keep their identity, so selection and expansion that point to them survive every
 * rebuild.
 */
#include "console/devices/DevicesTabModel.h"

#include <algorithm>

#include "console/common/VersionComparator.h"
#include "console/devices/MyComputersModel.h"

namespace console {

namespace {

// std::string::compare may return any negative or positive value; it is folded to -1, 0 or 1. The
// comparison is byte by byte, so upper case sorts before lower case.
int compareTexts(const std::string& a, const std::string& b) {
    const int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

template <typename T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A missing date counts as 0 seconds, the epoch, so a device never seen sorts as the oldest.
double secondsOf(const std::optional<noxa::WallTime>& date) {
    if (!date) return 0;
    return std::chrono::duration<double>(date->time_since_epoch()).count();
}

// The group column sorts by the full backslash path, while cellText shows only the parent's name.
// Two groups with the same name in different places therefore sort apart.
std::string parentPath(const Computer& computer) {
    const auto parent = computer.parent();
    return parent ? parent->getGroupNamePath() : std::string();
}

}  // namespace

// The enum's value is the index into kDeviceColumnIds, so both must list the columns in the same
// order. An unknown identifier gives no column.
std::optional<DeviceColumn> deviceColumnFromId(const std::string& id) {
    for (size_t i = 0; i < std::size(kDeviceColumnIds); ++i) {
        if (id == kDeviceColumnIds[i]) return static_cast<DeviceColumn>(i);
    }
    return std::nullopt;
}

int compareDevices(DeviceColumn column, const Computer& a, const Computer& b) {
    switch (column) {
        case DeviceColumn::status:
            return compareValues(a.status(), b.status());
        case DeviceColumn::lastSeen:
            return compareValues(secondsOf(a.LastSeen), secondsOf(b.LastSeen));
        case DeviceColumn::name:
            return compareTexts(a.name.value_or(""), b.name.value_or(""));
        case DeviceColumn::group:
            return compareTexts(parentPath(a), parentPath(b));
        case DeviceColumn::agentVersion: {
            const std::string left = a.ServerVersion.value_or("");
            const std::string right = b.ServerVersion.value_or("");
            // Equal texts are equal, including two missing versions. Otherwise
            // VersionComparator::isVersion alone decides which side is larger.
            if (left == right) return 0;
            return VersionComparator::isVersion(left, right) ? 1 : -1;
        }
    }
    // Reached only for a value outside the enum's named columns.
    return 0;
}

void sortDevices(std::vector<std::shared_ptr<Computer>>& devices, DeviceColumn column, int64_t order) {
    if (order == 0) return;
    // A negative order sorts ascending and a positive one descending; only the sign counts.
    // Because the sort is stable, devices with equal keys keep the model's order.
    std::stable_sort(devices.begin(), devices.end(), [&](const auto& a, const auto& b) {
        const int result = compareDevices(column, *a, *b);
        return order < 0 ? result < 0 : result > 0;
    });
}

DevicesTabModel::DevicesTabModel(std::string allDevicesName, std::function<void(bool)> storeHideOffline)
    : storeHideOffline_(std::move(storeHideOffline)),
      allDevicesGroup_(ComputerGroup::init()),
      matchingDevicesGroup_(ComputerGroup::init()) {
    // Both synthetic groups come from ComputerGroup::init, so they carry ID "0" like a default
    // root.
    allDevicesGroup_->name = std::move(allDevicesName);
    matchingDevicesGroup_->name = kMatchingDevicesName;
}

void DevicesTabModel::updateContent(const MyComputersModel& model) {
    // The tree is searched only while a term is set; otherwise an empty result is passed.
    updateContent(model.root(), isSearching() ? model.getSearchResult(searchTerm_)
                                              : std::vector<std::shared_ptr<NoxaServerBase>>{});
}

void DevicesTabModel::updateContent(const std::shared_ptr<ComputerGroup>& root,
                                    const std::vector<std::shared_ptr<NoxaServerBase>>& searchResult) {
    root_ = root;
    computerGroups_.clear();
    // While searching, the matching-devices row comes first and each found group follows as its
    // own row; the real tree is not shown. root_ is still stored, because rowTitle counts through
    // it.
    if (isSearching()) {
        // Cleared each time so that devices from an earlier search do not remain.
        matchingDevicesGroup_->Servers.clear();
        std::vector<std::shared_ptr<ComputerGroup>> groups;
        for (const auto& found : searchResult) {
            if (auto computer = std::dynamic_pointer_cast<Computer>(found)) {
                matchingDevicesGroup_->Servers.push_back(std::move(computer));
            } else if (auto group = std::dynamic_pointer_cast<ComputerGroup>(found)) {
                groups.push_back(std::move(group));
            }
        }
        computerGroups_.push_back(matchingDevicesGroup_);
        computerGroups_.insert(computerGroups_.end(), groups.begin(), groups.end());
        return;
    }
    computerGroups_.push_back(allDevicesGroup_);
    if (root_) {
        computerGroups_.push_back(root_);
        // The all-devices row holds every device of the tree as one flat list, with the root's own
        // devices first.
        allDevicesGroup_->Servers = root_->allServers();
    } else {
        allDevicesGroup_->Servers.clear();
    }
}

std::string DevicesTabModel::rowTitle(const ComputerGroup& group) const {
    size_t count = group.Servers.size();
    // Example: a root with 2 devices and a subgroup with 3 shows "<name> (5)" on the synthetic
    // row, while the root's own row shows 2.
    if (&group == allDevicesGroup_.get()) count = root_ ? root_->totalServersCount() : 0;
    return group.name.value_or("") + " (" + std::to_string(count) + ")";
}

void DevicesTabModel::groupExpanded(const std::shared_ptr<ComputerGroup>& group) {
    // Groups are compared by pointer, so the same group is remembered only once; a null group is
    // ignored.
    if (group && std::find(expandedGroups_.begin(), expandedGroups_.end(), group) == expandedGroups_.end()) {
        expandedGroups_.push_back(group);
    }
}

void DevicesTabModel::groupCollapsed(const std::shared_ptr<ComputerGroup>& group) {
    std::erase(expandedGroups_, group);
}

std::vector<std::shared_ptr<ComputerGroup>> DevicesTabModel::groupsToExpandAgain() {
    // Groups without subgroups have nothing to expand and are dropped from the memory as well, so
    // the list can only shrink at each reload.
    std::erase_if(expandedGroups_, [](const auto& group) { return group->SubGroups.empty(); });
    return expandedGroups_;
}

std::shared_ptr<ComputerGroup> DevicesTabModel::groupToSelect() {
    // This choice is made only when no group was chosen yet. After that, the group last passed to
    // updateComputersView is kept, even across a switch between searching and browsing.
    if (!selectedGroup_) selectedGroup_ = isSearching() ? matchingDevicesGroup_ : allDevicesGroup_;
    return selectedGroup_;
}

std::vector<std::shared_ptr<Computer>> DevicesTabModel::serversForGroup(const ComputerGroup& group) const {
    // The check box's state is handed on at every call, before the filtering.
    if (storeHideOffline_) storeHideOffline_(hideOffline_);
    std::vector<std::shared_ptr<Computer>> devices = group.Servers;
    // Status 0 means offline; online devices and devices with a limited connection stay.
    if (hideOffline_) std::erase_if(devices, [](const auto& device) { return device->status() == 0; });
    return devices;
}

std::optional<size_t> DevicesTabModel::updateComputersView(const std::shared_ptr<ComputerGroup>& selectedRowGroup) {
    selectedGroup_ = selectedRowGroup;
    computers_ = selectedRowGroup ? serversForGroup(*selectedRowGroup) : std::vector<std::shared_ptr<Computer>>{};
    // With sortOption_ at 0, the group's own order is kept.
    if (sortOption_ != 0) sortContent();
    if (selectedComputer_) {
        for (size_t row = 0; row < computers_.size(); ++row) {
            // Records are new objects after each reload, so the device is found by class and ID,
            // and the new object then replaces the old one as the selection.
            if (computers_[row]->isEqual(*selectedComputer_)) {
                selectedComputer_ = computers_[row];
                return row;
            }
        }
    }
    selectedComputer_.reset();
    return std::nullopt;
}

std::shared_ptr<Computer> DevicesTabModel::selectComputerRow(std::optional<size_t> row) {
    // A row past the end, as after the list shrank, selects nothing.
    selectedComputer_ = row && *row < computers_.size() ? computers_[*row] : nullptr;
    return selectedComputer_;
}

void DevicesTabModel::didClickColumn(const std::string& identifier) {
    if (sortColumn_ == identifier) {
        // Example: clicking Name three times gives -1, then 1, then 0; a fourth click starts over
        // at -1.
        sortOption_ = sortOption_ == -1 ? 1 : (sortOption_ == 1 ? 0 : -1);
    } else {
        sortColumn_ = identifier;
        sortOption_ = -1;
    }
}

std::optional<std::string> DevicesTabModel::sortIndicator(const std::string& identifier) const {
    if (sortOption_ == 0 || sortColumn_ != identifier) return std::nullopt;
    return sortOption_ < 0 ? "sort_descending_20" : "sort_ascending_20";
}

void DevicesTabModel::sortContent() {
    // An unset column is treated like an unknown one.
    const auto column = sortColumn_ ? deviceColumnFromId(*sortColumn_) : std::nullopt;
    if (!column) {
        // A column the table does not know leaves the list in model order.
        sortColumn_.reset();
        return;
    }
    sortDevices(computers_, *column, sortOption_);
}

std::string DevicesTabModel::cellText(const Computer& computer, DeviceColumn column, const DeviceDateText& dateText) {
    switch (column) {
        case DeviceColumn::status:
            return {};
        case DeviceColumn::name:
            return computer.name.value_or("");
        case DeviceColumn::agentVersion:
            return computer.ServerVersion.value_or("");
        case DeviceColumn::group: {
            const auto parent = computer.parent();
            // Only the direct parent's name is shown, unlike the full path the group column sorts
            // by.
            return parent ? parent->name.value_or("") : std::string();
        }
        case DeviceColumn::lastSeen:
            // Both a date and a formatter are needed; without either, the cell is empty.
            return computer.LastSeen && dateText ? dateText(*computer.LastSeen) : std::string();
    }
    return {};
}

}  // namespace console
