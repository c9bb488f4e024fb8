/*
 * Gives the group picker its own tree. The constructor deep-copies the device tree and can remove
 * the starting item's branch from the copy. Later lookups find the copies by ID, because the
 * starting item and its parents belong to the original tree. Copied groups share the original
 * device records, so a device is found in the shown tree by pointer identity.
 */
#include "console/devices/GroupsTreeModel.h"

#include <set>

namespace console {

namespace {

// Depth-first search by ID that never visits a group twice.
std::shared_ptr<ComputerGroup> findById(const std::shared_ptr<ComputerGroup>& group, const OptionalText& id,
                                        std::set<const ComputerGroup*>& visited) {
    // Optional IDs are compared, so a missing ID matches the first group that has none. The search
    // is preorder: each group is tested before its subgroups.
    if (!group || !visited.insert(group.get()).second) return nullptr;
    if (group->ID == id) return group;
    for (const auto& sub : group->SubGroups) {
        if (auto found = findById(sub, id, visited)) return found;
    }
    return nullptr;
}

std::shared_ptr<ComputerGroup> copyBelow(const ComputerGroup& group, std::set<const ComputerGroup*>& visited) {
    auto copy = group.copy();
    // The copy shares the original's subgroup pointers; they are dropped here and replaced by
    // fresh copies below.
    copy->SubGroups.clear();
    // A group met a second time is copied without subgroups, which ends a cycle in the copy.
    if (!visited.insert(&group).second) return copy;
    for (const auto& sub : group.SubGroups) {
        if (!sub) continue;
        auto child = copyBelow(*sub, visited);
        // Only groups get the copy as their parent; the devices in the copied lists keep their
        // parent in the original tree.
        child->setParent(copy);
        copy->SubGroups.push_back(std::move(child));
    }
    return copy;
}

bool removeBelow(ComputerGroup& group, const OptionalText& id, std::set<const ComputerGroup*>& visited) {
    if (!visited.insert(&group).second) return false;
    for (auto it = group.SubGroups.begin(); it != group.SubGroups.end(); ++it) {
        if ((*it)->ID == id) {
            // The iterator is invalid after erase, so the search ends here. Only one group is ever
            // removed, and the group passed in is never removed itself.
            group.SubGroups.erase(it);
            return true;
        }
    }
    for (const auto& sub : group.SubGroups) {
        if (removeBelow(*sub, id, visited)) return true;
    }
    return false;
}

}  // namespace

GroupsTreeModel::GroupsTreeModel(const std::shared_ptr<ComputerGroup>& rootGroup,
                                 std::shared_ptr<NoxaServerBase> startingItem, bool hideItemsStartingSelected,
                                 bool showComputers)
    : startingItem_(std::move(startingItem)), showComputers_(showComputers) {
    // A null root gives an empty group with ID "0".
    displayRootGroup_ = rootGroup ? deepCopy(*rootGroup) : ComputerGroup::init();
    if (hideItemsStartingSelected && startingItem_) removeFirstSubgroup(*displayRootGroup_, startingItem_->ID);
}

std::shared_ptr<ComputerGroup> GroupsTreeModel::deepCopy(const ComputerGroup& group) {
    std::set<const ComputerGroup*> visited;
    return copyBelow(group, visited);
}

bool GroupsTreeModel::removeFirstSubgroup(ComputerGroup& group, const OptionalText& id) {
    std::set<const ComputerGroup*> visited;
    return removeBelow(group, id, visited);
}

std::vector<std::shared_ptr<NoxaServerBase>> GroupsTreeModel::children(const ComputerGroup& group) const {
    std::vector<std::shared_ptr<NoxaServerBase>> rows(group.SubGroups.begin(), group.SubGroups.end());
    if (showComputers_) rows.insert(rows.end(), group.Servers.begin(), group.Servers.end());
    return rows;
}

bool GroupsTreeModel::shouldSelect(const NoxaServerBase& item) const {
    // When devices are shown, only devices can be chosen; when only groups are shown, any row can
    // be.
    return !showComputers_ || dynamic_cast<const Computer*>(&item) != nullptr;
}

std::shared_ptr<ComputerGroup> GroupsTreeModel::findShownGroup(const OptionalText& id) const {
    std::set<const ComputerGroup*> visited;
    return findById(displayRootGroup_, id, visited);
}

std::vector<std::shared_ptr<ComputerGroup>> GroupsTreeModel::groupsToExpand() const {
    std::vector<std::shared_ptr<ComputerGroup>> shown;
    if (!startingItem_) return shown;
    const auto parent = startingItem_->parent();
    if (!parent) return shown;
    for (const auto& group : parent->getGroupPath()) {
        // The path comes from the original tree and is mapped to the copies by ID; a group left
        // out of the copy is skipped.
        if (auto copy = findShownGroup(group->ID)) shown.push_back(std::move(copy));
    }
    return shown;
}

std::shared_ptr<NoxaServerBase> GroupsTreeModel::startingShownItem() const {
    if (!startingItem_) return nullptr;
    if (auto device = std::dynamic_pointer_cast<Computer>(startingItem_)) {
        // A device is shown as itself, under its group's copy.
        if (!showComputers_) return nullptr;
        const auto parent = device->parent();
        const auto shownParent = parent ? findShownGroup(parent->ID) : nullptr;
        if (!shownParent) return nullptr;
        for (const auto& server : shownParent->Servers) {
            // The device records are shared with the copy, so the original device is also the
            // shown one.
            if (server == device) return device;
        }
        return nullptr;
    }
    return findShownGroup(startingItem_->ID);
}

bool groupPickerCanSelect(const std::shared_ptr<NoxaServerBase>& selected, const OptionalText& startingId) {
    return selected && selected->ID != startingId;
}

}  // namespace console
