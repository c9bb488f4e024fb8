/*
 * Builds and runs the classic device list's small windows: the restart-service prompt, the move
 * window, the add-form group picker, the new-group window and the delete confirmation. Each
 * constructor lays out a text column over a right-aligned button row and wires the clicks to its
 * handlers. Each showView stores its arguments and then calls presentClassicWindow. The move
 * window and the group picker share ClassicGroupChoice, which rebuilds the group tree from the
 * model at each opening and tracks the clicked group. The handlers hide the window before calling
 * the model, and several close paths call resumeGetPcsList.
 */
#include "console/devicesui/ClassicDeviceWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/devices/ClassicDeviceRules.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/ClassicWindowPlacement.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/widgets/NoxaButton.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"

namespace console {

namespace {

// A row of buttons at the right, in the order given.
QHBoxLayout* classicButtonRow(std::initializer_list<NoxaButton*> buttons) {
    // The stretch goes in before the buttons so that it takes the spare width on the left and
    // pushes the buttons to the right edge.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (auto* button : buttons) row->addWidget(button);
    return row;
}

// `upper` uppercases the translated text, not the key. `secondary` only sets the button's
// secondary style.
NoxaButton* classicButton(const std::string& key, bool upper, bool secondary = false) {
    auto* button = new NoxaButton(upper ? classicKeyText(key).toUpper() : classicKeyText(key));
    button->setIsSecondary(secondary);
    return button;
}

}  // namespace

// The button texts and visibility are not set here but by applyTranslations at the end, with
// typeWindow_ still 0. showView runs it again for the real type.
RestartRemoteServiceController::RestartRemoteServiceController()
    : informativeTextLbl_(new QLabel),
      yesBtn_(new NoxaButton),
      noBtn_(new NoxaButton),
      okBtn_(new NoxaButton) {
    setWindowTitle(classicKeyText("restart_remote_service"));
    auto* column = new QVBoxLayout(this);
    informativeTextLbl_->setWordWrap(true);
    informativeTextLbl_->setMinimumWidth(340);
    column->addWidget(informativeTextLbl_);
    noBtn_->setIsSecondary(true);
    // All three buttons sit in one row. applyTranslations shows either the yes/no pair or ok, as
    // restartWindowTexts decides for the type.
    column->addLayout(classicButtonRow({noBtn_, yesBtn_, okBtn_}));
    connect(yesBtn_, &QAbstractButton::clicked, this, [this] { YesClick(); });
    connect(noBtn_, &QAbstractButton::clicked, this, [this] { DismissClick(); });
    connect(okBtn_, &QAbstractButton::clicked, this, [this] { DismissClick(); });
    applyTranslations();
}

// Without a main window nothing is stored, so a later YesClick still uses the previous UID. The
// UID and type are stored before applyTranslations so the texts follow the new type.
void RestartRemoteServiceController::showView(QWidget* mainWindow, const std::string& serverUID, int typeWindow) {
    if (!mainWindow) return;
    serverUID_ = serverUID;
    typeWindow_ = typeWindow;
    applyTranslations();
    presentClassicWindow(*this, mainWindow);
}

void RestartRemoteServiceController::applyTranslations() {
    // When restartWindowTexts gives nothing, the method returns before touching any widget, so the
    // label and the button visibility stay as last set.
    const auto texts = restartWindowTexts(typeWindow_);
    if (!texts) return;
    informativeTextLbl_->setText(classicKeyText(texts->informativeKey));
    yesBtn_->setText(classicKeyText("yes").toUpper());
    noBtn_->setText(classicKeyText("no").toUpper());
    okBtn_->setText(classicKeyText("ok").toUpper());
    yesBtn_->setVisible(texts->yesNoShown);
    noBtn_->setVisible(texts->yesNoShown);
    okBtn_->setVisible(texts->okShown);
}

// This uses the UID stored by the last showView that had a main window. Without a model the window
// only closes.
void RestartRemoteServiceController::YesClick() {
    hide();
    if (computersModel_) computersModel_->restartRemoteService(serverUID_);
}

// Both No and OK end here. Unlike the other windows' cancel paths, this makes no model call.
void RestartRemoteServiceController::DismissClick() { hide(); }

// Each reload deletes the previous tree widget and resets the choice, so a group clicked in an
// earlier opening never carries over. A null model or a model without a root leaves no tree and no
// choice.
void ClassicGroupChoice::reload(const std::shared_ptr<MyComputersModel>& model,
                                std::function<bool(const ComputerGroup&)> accept) {
    delete tree_;
    tree_ = nullptr;
    selectedGroup_ = nullptr;
    const auto root = model ? model->root() : nullptr;
    if (!root) return;
    // The click callback replaces the choice on every click. Clicking a device, or a group that
    // `accept` refuses, clears the choice instead of keeping the previous group. For example,
    // clicking group A and then a device leaves no choice.
    tree_ = new NoxaGroupsTreeViewController(
        root, nullptr, false, false, [this, accept = std::move(accept)](const std::shared_ptr<NoxaServerBase>& item) {
            auto group = std::dynamic_pointer_cast<ComputerGroup>(item);
            selectedGroup_ = group && (!accept || accept(*group)) ? std::move(group) : nullptr;
        });
    // Stretch factor 1 lets the tree take the holder's spare height.
    holder_.addWidget(tree_, 1);
}

// choice_ keeps a reference to *treeHolder_. This works because treeHolder_ is declared, and so
// initialised, before choice_.
MoveToController::MoveToController() : treeHolder_(new QVBoxLayout), choice_(*treeHolder_) {
    setWindowTitle(classicKeyText("move_to"));
    setMinimumSize(340, 380);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(classicKeyText("computer_group")));
    column->addWidget(new QLabel(classicKeyText("select_dest_group")));
    column->addLayout(treeHolder_, 1);
    auto* cancel = classicButton("cancel", true, true);
    auto* ok = classicButton("ok", true);
    column->addLayout(classicButtonRow({cancel, ok}));
    connect(ok, &QAbstractButton::clicked, this, [this] { OKClick(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelClick(); });
}

// A null main window returns before anything is stored, so the previous element stays.
void MoveToController::showView(QWidget* mainWindow, std::shared_ptr<NoxaServerBase> elementToMove) {
    if (!mainWindow) return;
    elementToMove_ = std::move(elementToMove);
    const auto element = elementToMove_;
    // The element is captured by value, so the filter judges targets against this opening's
    // element. With no element, every group is accepted.
    choice_.reload(computersModel_, [element](const ComputerGroup& target) {
        return !element || moveTargetAllowed(*element, target);
    });
    presentClassicWindow(*this, mainWindow);
}

// The move is chosen by the element's dynamic type: a Computer moves by its UID, a ComputerGroup
// by its ID. With no choice, no element or another type, the model is only asked to resume the
// list. A made move returns without that call.
void MoveToController::OKClick() {
    hide();
    if (!computersModel_) return;
    const auto group = choice_.selectedGroup();
    if (group && elementToMove_) {
        if (const auto computer = std::dynamic_pointer_cast<Computer>(elementToMove_)) {
            computersModel_->moveServer(computer->UID, group->ID);
            return;
        }
        if (const auto moved = std::dynamic_pointer_cast<ComputerGroup>(elementToMove_)) {
            computersModel_->moveGroup(moved->ID, group->ID);
            return;
        }
    }
    computersModel_->resumeGetPcsList();
}

void MoveToController::CancelClick() {
    hide();
    if (computersModel_) computersModel_->resumeGetPcsList();
}

// The layout is the move window's, except that the button texts keep the translation's own case.
AddToGroupController::AddToGroupController() : treeHolder_(new QVBoxLayout), choice_(*treeHolder_) {
    setWindowTitle(classicKeyText("group"));
    setMinimumSize(340, 380);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(classicKeyText("computer_group")));
    column->addWidget(new QLabel(classicKeyText("select_dest_group")));
    column->addLayout(treeHolder_, 1);
    auto* cancel = classicButton("cancel", false, true);
    auto* ok = classicButton("ok", false);
    column->addLayout(classicButtonRow({cancel, ok}));
    connect(ok, &QAbstractButton::clicked, this, [this] { OKClick(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelClick(); });
}

void AddToGroupController::setDataModel(std::shared_ptr<MyComputersModel> model, OnGroupConfirmed onConfirmed) {
    computersModel_ = std::move(model);
    onConfirmed_ = std::move(onConfirmed);
}

// No filter is passed, so any group in the tree can be chosen.
void AddToGroupController::showView(QWidget* mainWindow) {
    if (!mainWindow) return;
    choice_.reload(computersModel_);
    presentClassicWindow(*this, mainWindow);
}

// No model, no callback or no clicked group only closes the window. The form is then not told
// anything and keeps its previous group.
void AddToGroupController::OKClick() {
    hide();
    if (!computersModel_ || !onConfirmed_) return;
    const auto group = choice_.selectedGroup();
    if (!group) return;
    // The path as the model writes it: its found group's, or the root's.
    computersModel_->getGroupByID(group->ID);
    onConfirmed_(group, computersModel_->getGroupNamePath());
}

void AddToGroupController::CancelClick() { hide(); }

// The error label gets its text once here. showView hides it and OkClick shows it again.
NewGroupViewController::NewGroupViewController()
    : newGroupNameTextField_(new QLineEdit), errorLabel_(new QLabel(classicKeyText("please_enter_a_name_for_group"))) {
    setWindowTitle(classicKeyText("new_group"));
    auto* column = new QVBoxLayout(this);
    auto* info = new QLabel(classicKeyText("please_enter_the_name_of_the_group_you_wish_to_cre"));
    info->setWordWrap(true);
    column->addWidget(info);
    newGroupNameTextField_->setMinimumWidth(320);
    column->addWidget(newGroupNameTextField_);
    errorLabel_->setStyleSheet(QStringLiteral("color: #d0021b;"));
    column->addWidget(errorLabel_);
    auto* cancel = classicButton("cancel", true, true);
    auto* ok = classicButton("ok", true);
    column->addLayout(classicButtonRow({cancel, ok}));
    connect(ok, &QAbstractButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelClick(); });
}

void NewGroupViewController::showView(QWidget* mainWindow, const std::string& groupIDSelected) {
    if (!mainWindow) return;
    groupIDSelected_ = groupIDSelected;
    errorLabel_->hide();
    newGroupNameTextField_->clear();
    presentClassicWindow(*this, mainWindow);
}

// A group is created only with a model, a stored parent ID and a name that passes hasContent.
// Otherwise the window stays open with the error shown. On success the order is create, close,
// then resume the list.
void NewGroupViewController::OkClick() {
    const std::string name = newGroupNameTextField_->text().toStdString();
    if (computersModel_ && noxa::hasContent(groupIDSelected_) && noxa::hasContent(name)) {
        computersModel_->createNewGroup(groupIDSelected_, name);
        hide();
        computersModel_->resumeGetPcsList();
        return;
    }
    errorLabel_->show();
}

void NewGroupViewController::CancelClick() {
    hide();
    if (computersModel_) computersModel_->resumeGetPcsList();
}

DeleteController::DeleteController() : informativeText_(new QLabel) {
    setWindowTitle(classicKeyText("delete"));
    auto* column = new QVBoxLayout(this);
    informativeText_->setWordWrap(true);
    informativeText_->setMinimumWidth(340);
    column->addWidget(informativeText_);
    auto* cancel = classicButton("no", false, true);
    auto* ok = classicButton("yes", false);
    column->addLayout(classicButtonRow({cancel, ok}));
    connect(ok, &QAbstractButton::clicked, this, [this] { okButtonClick(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { cancelButtonClick(); });
}

// The flag, ID, name and text are taken before the main window check, so a later okButtonClick
// acts on them even when the window was never shown.
void DeleteController::showView(QWidget* mainWindow, bool isServer, const std::string& idToRemove,
                                const std::string& elementName) {
    isComputer_ = isServer;
    idToRemove_ = idToRemove;
    elementName_ = elementName;
    informativeText_->setText(QString::fromStdString(deleteWindowText(isComputer_, elementName_)));
    if (!mainWindow) return;
    presentClassicWindow(*this, mainWindow);
}

// Without a model or an ID this only closes. The UID-or-ID choice follows isComputer_, and OK does
// not call resumeGetPcsList, unlike cancel.
void DeleteController::okButtonClick() {
    hide();
    if (!computersModel_ || !noxa::hasContent(idToRemove_)) return;
    if (isComputer_) {
        noxa::log::info("Removing device with UID: {}", idToRemove_);
        computersModel_->deleteServer(idToRemove_);
    } else {
        noxa::log::info("Removing group with ID: {}", idToRemove_);
        computersModel_->deleteGroup(idToRemove_);
    }
}

// Cancel asks the model to resume the list even though nothing changed.
void DeleteController::cancelButtonClick() {
    hide();
    if (computersModel_) computersModel_->resumeGetPcsList();
}

}  // namespace console
