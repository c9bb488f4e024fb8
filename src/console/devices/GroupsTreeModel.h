#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/devices/DeviceRecords.h"

namespace console {

// The picker tree's decisions without a window: its own copy of the device
// tree (optionally without the starting group's branch), the rows under a
// group, what may be selected, the groups to expand on the way to the
// starting item, and the shown item that stands for the starting item.
// A copy is used so that leaving a branch out never touches the tab's tree.
//
// Threads: main thread only.
class GroupsTreeModel {
public:
    GroupsTreeModel(const std::shared_ptr<ComputerGroup>& rootGroup, std::shared_ptr<NoxaServerBase> startingItem,
                    bool hideItemsStartingSelected, bool showComputers);

    // A group copied down to every subgroup: ID, name and the device list
    // kept, each subgroup a copy with the copy as its parent.
    static std::shared_ptr<ComputerGroup> deepCopy(const ComputerGroup& group);
    // Removes the first subgroup whose ID is `id`: a group's direct
    // subgroups first, then each subgroup's tree in turn. Yes when removed.
    static bool removeFirstSubgroup(ComputerGroup& group, const OptionalText& id);

    const std::shared_ptr<ComputerGroup>& displayRootGroup() const { return displayRootGroup_; }
    bool showComputers() const { return showComputers_; }
    // The rows under a shown group: its subgroups, then its devices when
    // devices are shown.
    std::vector<std::shared_ptr<NoxaServerBase>> children(const ComputerGroup& group) const;
    bool shouldSelect(const NoxaServerBase& item) const;
    // The shown groups from the top down to the starting item's parent.
    std::vector<std::shared_ptr<ComputerGroup>> groupsToExpand() const;
    // The shown item that stands for the starting item, none when it is
    // not in the shown tree.
    std::shared_ptr<NoxaServerBase> startingShownItem() const;

    const std::shared_ptr<NoxaServerBase>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::shared_ptr<NoxaServerBase> item) { selectedItem_ = std::move(item); }

private:
    std::shared_ptr<ComputerGroup> findShownGroup(const OptionalText& id) const;

    std::shared_ptr<ComputerGroup> displayRootGroup_;
    std::shared_ptr<NoxaServerBase> startingItem_;
    std::shared_ptr<NoxaServerBase> selectedItem_;
    bool showComputers_ = false;
};

// The group picker's select button: enabled when an item is selected
// whose ID differs from the starting group's. Before any selection it is
// disabled, so that a picker with the starting group left out cannot hand
// that group back as its own destination.
bool groupPickerCanSelect(const std::shared_ptr<NoxaServerBase>& selected, const OptionalText& startingId);

}  // namespace console
