/*
 * Builds an edit form for a device with five text fields, filled from the device, and a button
 * showing its group. The name and e-mail fields get validators. The group button opens a group
 * picker whose pick replaces the chosen group. Save validates the fields, passes the five texts to
 * saveDeviceEdit and, when that yields a device, hands it and the chosen group to onSuccess before
 * dismissing.
 */
#include "console/devicesui/NoxaUpdateDeviceViewController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceDetailsModel.h"
#include "console/devicesui/NoxaSelectGroupViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaTextField.h"

namespace console {

namespace {

QString keyLabel(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// A missing key means the text passed validation, and stays missing; otherwise the key becomes its
// localized message.
std::optional<std::string> translated(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return NoxaLocalizedString(*key);
}

}  // namespace

NoxaUpdateDeviceViewController::NoxaUpdateDeviceViewController(std::shared_ptr<Computer> computer,
                                                               std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                                               OnSuccess onSuccess, QWidget* parent)
    : NoxaViewController(parent),
      computer_(std::move(computer)),
      rootDevicesGroup_(std::move(rootDevicesGroup)),
      onSuccess_(std::move(onSuccess)),
      groupsButton_(new NoxaPopUpStyleButton) {
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Labels and values are parallel arrays whose order must match the fields_ indices behind the
    // accessors: 0 device name, 1 customer name, 2 e-mail, 3 number, 4 description.
    const char* const labels[] = {"devices_column_name", "name", "email", "customer", "computer_description"};
    const OptionalText values[] = {computer_->name, computer_->CustomerName, computer_->CustomerEmail,
                                   computer_->CustomerNumber, computer_->CustomerDescription};
    // The count 5 matches both arrays and fields_; a missing value shows as an empty field.
    for (int i = 0; i < 5; ++i) {
        fields_[i] = new NoxaTextField;
        fields_[i]->setText(QString::fromStdString(values[i].value_or("")));
        form->addRow(keyLabel(labels[i]), fields_[i]);
    }
    form->addRow(keyLabel("computer_group"), groupsButton_);
    column->addLayout(form);
    computerNameTextField()->setValidateBlock(
        [](const std::string& text) { return translated(validateDeviceName(text)); });
    customerEmailTextField()->setValidateBlock(
        [](const std::string& text) { return translated(validateCustomerEmail(text)); });
    // The form starts with the device's current parent group, and its name path becomes the
    // button's text.
    setSelectedGroup(computer_->parent());

    auto* buttons = new QHBoxLayout;
    auto* cancel = new NoxaButton(keyLabel("cancel"));
    cancel->setIsSecondary(true);
    auto* save = new NoxaButton(keyLabel("devices_save"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(groupsButton_, &QAbstractButton::clicked, this, [this] { groupsAction(); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    QObject::connect(save, &QAbstractButton::clicked, this, [this] { saveAction(); });
    setDefaultControl(computerNameTextField());
}

void NoxaUpdateDeviceViewController::setSelectedGroup(std::shared_ptr<ComputerGroup> group) {
    selectedGroup_ = std::move(group);
    // With no group the button shows empty text.
    groupsButton_->setText(QString::fromStdString(selectedGroup_ ? selectedGroup_->shownNamePath() : ""));
}

void NoxaUpdateDeviceViewController::groupsAction() {
    // The picker's callback holds this sheet weakly, so a pick after the sheet is gone changes
    // nothing.
    QPointer<NoxaUpdateDeviceViewController> self(this);
    // A previous picker is released from ownership and destroyed through deleteLater, once control
    // returns to the event loop rather than here.
    if (picker_) picker_.release()->deleteLater();
    // The current group is the picker's starting item, and false keeps that group visible in its
    // tree.
    picker_ = std::make_unique<NoxaSelectGroupViewController>(rootDevicesGroup_, selectedGroup_, false,
                                                              [self](const std::shared_ptr<ComputerGroup>& group) {
                                                                  if (self) self->setSelectedGroup(group);
                                                              });
    picker_->presentFromParentVC(this);
}

// The destructor is defined here, where the picker type is complete, as the unique_ptr member
// requires.
NoxaUpdateDeviceViewController::~NoxaUpdateDeviceViewController() = default;

void NoxaUpdateDeviceViewController::saveAction() {
    // Validation stops at the first failure, so a bad name leaves the e-mail unchecked and the
    // sheet stays open.
    if (!computerNameTextField()->validate()) return;
    if (!customerEmailTextField()->validate()) return;
    const auto result = saveDeviceEdit({computerNameTextField()->text().toStdString(),
                                        customerNameTextField()->text().toStdString(),
                                        customerEmailTextField()->text().toStdString(),
                                        customerNumberTextField()->text().toStdString(),
                                        customerDescriptionTextField()->text().toStdString()});
    // A save that yields no device leaves the sheet open, and onSuccess is not called.
    if (!result.computer) return;
    // The local copies keep the callback and the group alive during the call, whatever it does to
    // this sheet.
    const auto onSuccess = onSuccess_;
    const auto group = selectedGroup_;
    if (onSuccess) onSuccess(result.computer, group);
    // The sheet is dismissed only after onSuccess has run.
    dismissFromParentVC();
}

void NoxaUpdateDeviceViewController::cancelAction() { dismissFromParentVC(); }

}  // namespace console
