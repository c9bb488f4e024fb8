/*
 * Builds a window-modal sheet with a wrapping prompt, a name field and Cancel and OK buttons, all
 * texts looked up at construction. showView stores the callback, clears the field and opens the
 * sheet without blocking. Every way out ends in finish, which hands the callback a name or none.
 */
#include "viewer/app/dialogs/AddMyPCsNameController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

using noxa::ui::toQString;

}  // namespace

AddMyPCsNameController::AddMyPCsNameController(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName("AddMyPcsNameView");
    setWindowModality(Qt::WindowModal);
    setWindowTitle(toQString(VuLanguage::get("menu.computer.title.add-to-my-pcs")));
    auto* layout = new QVBoxLayout(this);
    informativeText_ = new QLabel(toQString(VuLanguage::get("add_to_my_pcs")), this);
    informativeText_->setObjectName("InformativeText");
    informativeText_->setWordWrap(true);
    layout->addWidget(informativeText_);
    nameField_ = new QLineEdit(this);
    nameField_->setObjectName("ComputerNameTf");
    layout->addWidget(nameField_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancelButton_ = new NoxaButton(this);
    okButton_ = new NoxaButton(this);
    for (NoxaButton* button : {cancelButton_, okButton_}) button->applyTextBasedSettings();
    cancelButton_->setTitle(toQString(VuLanguage::get("cancel")));
    okButton_->setTitle(toQString(VuLanguage::get("ok")));
    okButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
    // OK hands over the field's text even when it is empty, so an empty name arrives as "" rather
    // than as none.
    connect(okButton_, &QPushButton::clicked, this, [this] { finish(nameField_->text().toStdString()); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    // Closing the sheet any other way counts as a cancel.
    connect(this, &QDialog::rejected, this, [this] { finish(std::nullopt); });
}

void AddMyPCsNameController::showView(Completion onComplete) {
    onComplete_ = std::move(onComplete);
    nameField_->clear();
    // QDialog::open returns at once; the answer arrives later through finish.
    open();
}

void AddMyPCsNameController::finish(std::optional<std::string> name) {
    // The callback is taken out and cleared before it runs, so a later rejected signal finds
    // nothing to call and the callback runs at most once, and a callback that calls showView again
    // keeps its new callback.
    auto completion = std::move(onComplete_);
    onComplete_ = nullptr;
    nameField_->clear();
    hide();
    if (completion) completion(std::move(name));
}

}  // namespace viewer
