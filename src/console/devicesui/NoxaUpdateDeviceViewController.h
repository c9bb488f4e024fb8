#pragma once

#include <functional>
#include <memory>

#include "console/devices/DeviceRecords.h"
#include "console/widgets/NoxaViewController.h"

namespace console {

class NoxaButton;
class NoxaPopUpStyleButton;
class NoxaSelectGroupViewController;
class NoxaTextField;

// The sheet that edits a device: its name, the customer's name, e-mail and
// number, the description and the group. It changes nothing itself: a
// saved edit hands a device holding the five texts, and the chosen group,
// to `onSuccess`.
//
// Threads: main thread only.
class NoxaUpdateDeviceViewController : public NoxaViewController {
public:
    using OnSuccess = std::function<void(const std::shared_ptr<Computer>& computer,
                                         const std::shared_ptr<ComputerGroup>& group)>;

    NoxaUpdateDeviceViewController(std::shared_ptr<Computer> computer, std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                   OnSuccess onSuccess, QWidget* parent = nullptr);
    ~NoxaUpdateDeviceViewController() override;

    void groupsAction();
    void saveAction();
    void cancelAction();
    // The chosen group, shown by its name path.
    void setSelectedGroup(std::shared_ptr<ComputerGroup> group);

    NoxaTextField* computerNameTextField() const { return fields_[0]; }
    NoxaTextField* customerNameTextField() const { return fields_[1]; }
    NoxaTextField* customerEmailTextField() const { return fields_[2]; }
    NoxaTextField* customerNumberTextField() const { return fields_[3]; }
    NoxaTextField* customerDescriptionTextField() const { return fields_[4]; }
    NoxaPopUpStyleButton* groupsButton() const { return groupsButton_; }
    const std::shared_ptr<ComputerGroup>& selectedGroup() const { return selectedGroup_; }
    NoxaSelectGroupViewController* groupPicker() const { return picker_.get(); }

private:
    std::shared_ptr<Computer> computer_;
    std::shared_ptr<ComputerGroup> rootDevicesGroup_;
    std::shared_ptr<ComputerGroup> selectedGroup_;
    OnSuccess onSuccess_;
    NoxaTextField* fields_[5];
    NoxaPopUpStyleButton* groupsButton_;
    std::unique_ptr<NoxaSelectGroupViewController> picker_;
};

}  // namespace console
