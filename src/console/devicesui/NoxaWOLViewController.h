#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/devices/DeviceRecords.h"
#include "console/widgets/NoxaViewController.h"

class QLabel;

namespace console {

class ConfigIniManager;
class NoxaButton;
class NoxaCheckBox;
class NoxaGroupsTreeViewController;

// The sheet that picks the online device that wakes an offline one: the
// host tree its opener built (groups and online devices other than the
// target), with the host remembered for this target preselected. Confirming
// remembers or forgets the choice for the target, then hands the host's
// and the target's UIDs to `onSuccess` once.
//
// Threads: main thread only.
class NoxaWOLViewController : public NoxaViewController {
public:
    using OnSuccess = std::function<void(const std::string& hostUid, const std::string& targetUid)>;

    // The settings outlive the sheet.
    NoxaWOLViewController(std::shared_ptr<Computer> computer, std::shared_ptr<ComputerGroup> rootDevicesGroup,
                          ConfigIniManager& settings, OnSuccess onSuccess, QWidget* parent = nullptr);

    void okAction();
    void cancelAction() { dismissFromParentVC(); }

    QLabel* messageLabel() const { return messageLabel_; }
    NoxaCheckBox* rememberChoiseCheckBox() const { return rememberChoiseCheckBox_; }
    NoxaButton* okButton() const { return okButton_; }
    NoxaGroupsTreeViewController* groupsViewController() const { return groupsViewController_; }
    const std::shared_ptr<Computer>& selectedComputer() const { return selectedComputer_; }

private:
    std::shared_ptr<Computer> computer_;
    std::shared_ptr<ComputerGroup> rootDevicesGroup_;
    ConfigIniManager& settings_;
    OnSuccess onSuccess_;
    std::shared_ptr<Computer> selectedComputer_;
    QLabel* messageLabel_;
    NoxaCheckBox* rememberChoiseCheckBox_;
    NoxaButton* okButton_;
    NoxaGroupsTreeViewController* groupsViewController_ = nullptr;
};

}  // namespace console
