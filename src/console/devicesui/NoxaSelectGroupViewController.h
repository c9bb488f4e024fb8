#pragma once

#include <functional>
#include <memory>

#include "console/devices/DeviceRecords.h"
#include "console/widgets/NoxaViewController.h"

namespace console {

class NoxaButton;
class NoxaGroupsTreeViewController;

// The sheet that picks a group of the device tree: to move a group or a
// device, or to choose a device's group. The select button is enabled only
// for a group other than the starting one.
//
// Threads: main thread only.
class NoxaSelectGroupViewController : public NoxaViewController {
public:
    using OnSuccess = std::function<void(const std::shared_ptr<ComputerGroup>& group)>;

    NoxaSelectGroupViewController(std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                  std::shared_ptr<ComputerGroup> selectedGroup, bool hideItemsStartingSelected,
                                  OnSuccess onSuccess, QWidget* parent = nullptr);

    void selectAction();
    void cancelAction();

    NoxaButton* selectButton() const { return selectButton_; }
    NoxaGroupsTreeViewController* groupsViewController() const { return groupsViewController_; }
    const std::shared_ptr<ComputerGroup>& selectedGroup() const { return selectedGroup_; }

private:
    std::shared_ptr<ComputerGroup> selectedGroup_;
    OptionalText originallySelectedId_;
    OnSuccess onSuccess_;
    NoxaGroupsTreeViewController* groupsViewController_;
    NoxaButton* selectButton_;
};

}  // namespace console
