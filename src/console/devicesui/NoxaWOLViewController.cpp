/*
 * Builds and runs the wake-on-LAN host sheet. The constructor lays out a title, a message naming
 * the target, the host tree, a remember box and Cancel/OK buttons. The tree's callback keeps the
 * chosen row in selectedComputer_ and enables OK only for a device row. okAction stores or forgets
 * that choice for the target in the settings, dismisses the sheet, then passes the host and target
 * UIDs to onSuccess; cancel only dismisses.
 */
#include "console/devicesui/NoxaWOLViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"

namespace console {

namespace {

QString wolText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

}  // namespace

NoxaWOLViewController::NoxaWOLViewController(std::shared_ptr<Computer> computer,
                                             std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                             ConfigIniManager& settings, OnSuccess onSuccess, QWidget* parent)
    : NoxaViewController(parent),
      computer_(std::move(computer)),
      rootDevicesGroup_(std::move(rootDevicesGroup)),
      settings_(settings),
      onSuccess_(std::move(onSuccess)),
      messageLabel_(new QLabel),
      rememberChoiseCheckBox_(new NoxaCheckBox(wolText("rememeber_my_choice"))),
      okButton_(new NoxaButton(wolText("ok"))) {
    setMinimumSize(380, 440);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Wake-on-LAN"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    // A missing computer or UID gives an empty target UID, and that is the key the remembered host
    // is looked up under.
    const std::string targetUid = computer_ ? computer_->UID.value_or("") : "";
    messageLabel_->setText(QString::fromStdString(replacingToken(NoxaLocalizedString("select_device_wol"), "#computer#",
                                                                 computer_ ? computer_->name.value_or("") : "")));
    messageLabel_->setWordWrap(true);
    column->addWidget(messageLabel_);

    // OK starts disabled and only the tree's callback enables it, so a remembered host turns it on
    // when the tree reports its starting row.
    okButton_->setControlEnabled(false);
    const auto remembered = rememberedWakeHost(settings_, rootDevicesGroup_, targetUid);
    // The tree reports its starting row like a click; it may do so after
    // the sheet has gone, so it holds the sheet weakly.
    QPointer<NoxaWOLViewController> self(this);
    groupsViewController_ = new NoxaGroupsTreeViewController(
        rootDevicesGroup_, remembered, false, true, [self](const std::shared_ptr<NoxaServerBase>& item) {
            if (!self) return;
            // dynamic_pointer_cast gives null for a group row, so picking a group clears the
            // choice and disables OK again.
            self->selectedComputer_ = std::dynamic_pointer_cast<Computer>(item);
            self->okButton_->setControlEnabled(self->selectedComputer_ != nullptr);
        });
    column->addWidget(groupsViewController_, 1);
    column->addWidget(rememberChoiseCheckBox_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new NoxaButton(wolText("cancel"));
    cancel->setIsSecondary(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(okButton_);
    column->addLayout(buttons);
    // With this as the context object, the connections end when the sheet is destroyed.
    QObject::connect(okButton_, &QAbstractButton::clicked, this, [this] { okAction(); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    setDefaultControl(okButton_);
    adjustSize();
}

void NoxaWOLViewController::okAction() {
    const auto host = selectedComputer_;
    // The final call works only on these local copies, so it reads no members after the sheet is
    // dismissed.
    const auto onSuccess = onSuccess_;
    // With no chosen host, no target or no host UID, the sheet just closes and onSuccess is not
    // called.
    if (!host || !computer_ || !host->UID) {
        dismissFromParentVC();
        return;
    }
    const std::string targetUid = computer_->UID.value_or("");
    storeWakeHostChoice(settings_, *host->UID, targetUid, rememberChoiseCheckBox_->isChecked());
    // Clearing the member before dismissing lets the callback run at most once, even if okAction
    // is called again.
    onSuccess_ = nullptr;
    dismissFromParentVC();
    if (onSuccess) onSuccess(*host->UID, targetUid);
}

}  // namespace console
