#pragma once

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/devices/DeviceRecords.h"
#include "console/widgets/NoxaViewController.h"

namespace console {

class NoxaButton;
class NoxaCheckBox;
class NoxaDatePicker;
class NoxaPopUpButton;
class NoxaPopUpStyleButton;
class NoxaSelectGroupViewController;
class NoxaTextField;

// The sheet that collects an installation link's parameters: the device
// name, its group, the customer's texts, the operating system, how many
// installations the link allows and when the link and the device expire.
// It sends nothing itself: generating the link hands the parameters, in
// the order they are sent, to `onSuccess` once and closes the sheet.
//
// Threads: main thread only.
class NoxaAddDeviceViewController : public NoxaViewController {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    using OnSuccess = std::function<void(const Parameters& params)>;

    // Without a starting group the root group is selected.
    NoxaAddDeviceViewController(std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                std::shared_ptr<ComputerGroup> selectedGroup, OnSuccess onSuccess,
                                QWidget* parent = nullptr);
    ~NoxaAddDeviceViewController() override;

    void groupsAction();
    void linkNeverExpiresAction();
    void computerNeverExpiresAction();
    void cancelAction();
    void generateLinkAction();
    void setSelectedGroup(std::shared_ptr<ComputerGroup> group);

    NoxaTextField* computerNameTextField() const { return computerNameTextField_; }
    NoxaTextField* customerNameTextField() const { return customerNameTextField_; }
    NoxaTextField* customerEmailTextField() const { return customerEmailTextField_; }
    NoxaTextField* customerNumberTextField() const { return customerNumberTextField_; }
    NoxaPopUpStyleButton* groupsButton() const { return groupsButton_; }
    NoxaPopUpButton* deviceTypeButton() const { return deviceTypeButton_; }
    NoxaPopUpButton* numberOfInstallationsButton() const { return numberOfInstallationsButton_; }
    NoxaDatePicker* linkExpirationDatePicker() const { return linkExpirationDatePicker_; }
    NoxaDatePicker* computerExpirationDatePicker() const { return computerExpirationDatePicker_; }
    NoxaCheckBox* linkNeverExpiresCheckBox() const { return linkNeverExpiresCheckBox_; }
    NoxaCheckBox* computerNeverExpiresCheckBox() const { return computerNeverExpiresCheckBox_; }
    NoxaButton* generateLinkButton() const { return generateLinkButton_; }
    const std::shared_ptr<ComputerGroup>& selectedGroup() const { return selectedGroup_; }
    NoxaSelectGroupViewController* groupPicker() const { return picker_.get(); }

private:
    std::shared_ptr<ComputerGroup> rootDevicesGroup_;
    std::shared_ptr<ComputerGroup> selectedGroup_;
    OnSuccess onSuccess_;
    NoxaTextField* computerNameTextField_;
    NoxaTextField* customerNameTextField_;
    NoxaTextField* customerEmailTextField_;
    NoxaTextField* customerNumberTextField_;
    NoxaPopUpStyleButton* groupsButton_;
    NoxaPopUpButton* deviceTypeButton_;
    NoxaPopUpButton* numberOfInstallationsButton_;
    NoxaDatePicker* linkExpirationDatePicker_;
    NoxaDatePicker* computerExpirationDatePicker_;
    NoxaCheckBox* linkNeverExpiresCheckBox_;
    NoxaCheckBox* computerNeverExpiresCheckBox_;
    NoxaButton* generateLinkButton_;
    std::unique_ptr<NoxaSelectGroupViewController> picker_;
};

// The sheet that shows the installation the back end issued: its PIN and
// link, each copied when clicked, and a button that opens a new mail with
// the back end's subject and body.
//
// Threads: main thread only.
class NoxaAddDeviceResultsViewController : public NoxaViewController {
public:
    NoxaAddDeviceResultsViewController(std::string pin, std::string link, std::string emailSubject,
                                       std::string emailBody, QWidget* parent = nullptr);

    void pinButtonPressed() { copyTextToClipboard(pin_); }
    void linkButtonPressed() { copyTextToClipboard(link_); }
    void sendEmailButtonPressed();
    void okButtonPressed() { dismissFromParentVC(); }
    // Replaces the clipboard's content with the text.
    static void copyTextToClipboard(const std::string& text);

    NoxaButton* pinButton() const { return pinButton_; }
    NoxaButton* linkButton() const { return linkButton_; }
    NoxaButton* emailButton() const { return emailButton_; }

private:
    std::string pin_, link_, emailSubject_, emailBody_;
    NoxaButton* pinButton_;
    NoxaButton* linkButton_;
    NoxaButton* emailButton_;
};

}  // namespace console
