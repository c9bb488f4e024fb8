/*
 * Lays out a group picker: a title, a tree of groups, and cancel and select buttons. The tree is
 * built with false for showComputers. Its callback sets the select button from
 * groupPickerCanSelect, comparing each pick with the starting group's ID. It also stores the pick
 * as a group. selectAction dismisses the sheet and then hands the stored group to onSuccess, but
 * only if the button allowed it.
 */
#include "console/devicesui/NoxaSelectGroupViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/devices/GroupsTreeModel.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/widgets/NoxaButton.h"

namespace console {

NoxaSelectGroupViewController::NoxaSelectGroupViewController(std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                                             std::shared_ptr<ComputerGroup> selectedGroup,
                                                             bool hideItemsStartingSelected, OnSuccess onSuccess,
                                                             QWidget* parent)
    : NoxaViewController(parent),
      selectedGroup_(selectedGroup),
      originallySelectedId_(selectedGroup ? selectedGroup->ID : std::nullopt),
      onSuccess_(std::move(onSuccess)),
      selectButton_(new NoxaButton(QString::fromStdString(NoxaLocalizedString("devices_select_group")))) {
    setMinimumSize(360, 420);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromStdString(NoxaLocalizedString("computer_group")));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    // The tree's callback may outlive the sheet's closing: it holds the
    // sheet weakly.
    QPointer<NoxaSelectGroupViewController> self(this);
    // The starting group is the tree's starting item, so the tree's deferred selection of its row
    // also runs this callback.
    groupsViewController_ = new NoxaGroupsTreeViewController(
        std::move(rootDevicesGroup), selectedGroup, hideItemsStartingSelected, false,
        [self](const std::shared_ptr<NoxaServerBase>& item) {
            // The weak pointer turns null once the sheet is destroyed, and the callback then does
            // nothing.
            if (!self) return;
            self->selectButton_->setControlEnabled(groupPickerCanSelect(item, self->originallySelectedId_));
            // A pick that is not a group casts to null, which clears the stored group.
            self->selectedGroup_ = std::dynamic_pointer_cast<ComputerGroup>(item);
        });
    // A stretch factor of 1 gives the tree all the spare height.
    column->addWidget(groupsViewController_, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new NoxaButton(QString::fromStdString(NoxaLocalizedString("cancel")));
    cancel->setIsSecondary(true);
    // The stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(selectButton_);
    column->addLayout(buttons);
    // Nothing is picked yet: with the starting group left out of the tree,
    // an enabled button would hand that group back as its own destination.
    selectButton_->setControlEnabled(false);
    QObject::connect(selectButton_, &QAbstractButton::clicked, this, [this] { selectAction(); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    setDefaultControl(selectButton_);
}

void NoxaSelectGroupViewController::selectAction() {
    // Only a pick the button allows is handed on (never the starting group).
    const auto picked = selectButton_->isControlEnabled() ? selectedGroup_ : nullptr;
    // The callback is copied into a local, so the call after dismissal doesn't read a member of
    // this sheet.
    const auto onSuccess = onSuccess_;
    dismissFromParentVC();
    // Nothing is reported when no group was allowed.
    if (picked && onSuccess) onSuccess(picked);
}

// Cancelling never calls onSuccess.
void NoxaSelectGroupViewController::cancelAction() { dismissFromParentVC(); }

}  // namespace console
