/*
 * Builds the three window-modal sheets of the file-transfer tab: the overwrite question, the
 * attribute boxes and the move-target folder tree. Each constructor looks up its visible texts
 * through the given key lookup and parents every control to the dialog, so Qt deletes them with
 * it. The overwrite sheet keeps its radio choices in two button groups whose ids are the cell and
 * row numbers that callers read and set. It keeps the new-name field enabled only for the third
 * action. The move sheet shows the caller's tree controller through its own folder model, with a
 * selection model that consults the controller for each row.
 */
#include "viewer/filesui/FTPTransferPanels.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "viewer/files/FTPTreeView.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "viewer/filesui/VuTableView.h"

namespace viewer {

namespace {

using noxa::ui::toQString;

// Cancel sits left of OK after a stretch, so both are pushed to the right; making OK the default
// lets Return accept the sheet.
QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    ok->setDefault(true);
    return row;
}

}  // namespace

FTPOverwritePanel::FTPOverwritePanel(const TextLookup& text, QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    overwriteTitle = new QLabel(toQString(text("local_file_exists")), this);
    overwriteLocalFile = new QLabel(this);
    overwriteLocalFileDesc = new QLabel(this);
    overwriteRemoteFile = new QLabel(this);
    overwriteRemoteFileDesc = new QLabel(this);
    for (QLabel* label : {overwriteTitle, overwriteLocalFile, overwriteLocalFileDesc, overwriteRemoteFile,
                          overwriteRemoteFileDesc})
        layout->addWidget(label);

    overwriteActionLabel = new QLabel(toQString(text("actions")), this);
    layout->addWidget(overwriteActionLabel);
    overwriteAction = new QButtonGroup(this);
    auto* actions = new QHBoxLayout;
    // The array index becomes the button id, so cell 0 is replace and cell 2 is rename;
    // OverwriteSelectionChanged depends on rename being 2.
    const char* const actionKeys[] = {"replace", "resume", "rename", "skip"};
    for (int cell = 0; cell < 4; ++cell) {
        auto* button = new QRadioButton(toQString(text(actionKeys[cell])), this);
        overwriteAction->addButton(button, cell);
        actions->addWidget(button);
    }
    layout->addLayout(actions);
    overwriteNewName = new QLineEdit(this);
    layout->addWidget(overwriteNewName);

    overwriteSettingsLabel = new QLabel(toQString(text("apply")), this);
    layout->addWidget(overwriteSettingsLabel);
    overwriteActionSetting = new QButtonGroup(this);
    const char* const settingKeys[] = {"apply_current", "apply_all"};
    // Row ids follow settingKeys: row 0 is apply_current and row 1 is apply_all.
    for (int row = 0; row < 2; ++row) {
        auto* button = new QRadioButton(toQString(text(settingKeys[row])), this);
        overwriteActionSetting->addButton(button, row);
        layout->addWidget(button);
    }
    overwriteOkBtn = new QPushButton(toQString(text("ok")), this);
    overwriteCancelBtn = new QPushButton(toQString(text("cancel")), this);
    layout->addLayout(buttonRow(overwriteOkBtn, overwriteCancelBtn));

    // selectActionCell calls OverwriteSelectionChanged itself, so the name field starts disabled
    // even though the toggle signal is connected only afterwards.
    selectActionCell(0);
    selectSettingRow(0);
    // A change of choice emits one toggle for the old button and one for the new; only the newly
    // checked button's toggle acts, so the field is set once per change.
    connect(overwriteAction, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) OverwriteSelectionChanged();
    });
}

// checkedId gives -1 while no button of the group is checked.
int FTPOverwritePanel::selectedActionCell() const { return overwriteAction->checkedId(); }
int FTPOverwritePanel::selectedSettingRow() const { return overwriteActionSetting->checkedId(); }

void FTPOverwritePanel::selectActionCell(int cell) {
    // An id outside 0..3 checks nothing, but the name field is still refreshed from the current
    // choice.
    if (auto* button = overwriteAction->button(cell)) button->setChecked(true);
    OverwriteSelectionChanged();
}

void FTPOverwritePanel::selectSettingRow(int row) {
    if (auto* button = overwriteActionSetting->button(row)) button->setChecked(true);
}

void FTPOverwritePanel::OverwriteSelectionChanged() { overwriteNewName->setEnabled(selectedActionCell() == 2); }

FTPAttributesPanel::FTPAttributesPanel(const TextLookup& text, QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    setAttributesLabel = new QLabel(toQString(text("set_attributes_label")), this);
    layout->addWidget(setAttributesLabel);
    ReadOnlyBtn = new QCheckBox(toQString(text("read_only")), this);
    HiddenBtn = new QCheckBox(toQString(text("hidden")), this);
    SystemBtn = new QCheckBox(toQString(text("system")), this);
    for (QCheckBox* box : {ReadOnlyBtn, HiddenBtn, SystemBtn}) layout->addWidget(box);
    setAttributesOkBtn = new QPushButton(toQString(text("ok")), this);
    setAttributesCancelBtn = new QPushButton(toQString(text("cancel")), this);
    layout->addLayout(buttonRow(setAttributesOkBtn, setAttributesCancelBtn));
}

FTPMovePanel::FTPMovePanel(const TextLookup& text, FTPTreeView& tree, QWidget* parent)
    : QDialog(parent), tree_(tree) {
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    folderLabel = new QLabel(toQString(text("folders_string")), this);
    layout->addWidget(folderLabel);
    // The move tree is read-only and single-selection, so one target folder is picked at a time.
    ovMoveTree = new VuOutlineView(this);
    ovMoveTree->setHeaderHidden(true);
    ovMoveTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ovMoveTree->setSelectionMode(QAbstractItemView::SingleSelection);
    model_ = new FTPFolderTreeModel(tree_, this);
    ovMoveTree->setModel(model_);
    // The selection model gets a check that turns each index into its element and passes it to the
    // controller's shouldSelectItem.
    selection_ = new FTPSelectionModel(
        model_, [this](const QModelIndex& index) { return tree_.shouldSelectItem(model_->elementAt(index)); }, this);
    ovMoveTree->setSelectionModel(selection_);
    // Stretch 1 gives the tree all the height that the label and the buttons do not use.
    layout->addWidget(ovMoveTree, 1);
    okBtn = new QPushButton(toQString(text("ok")), this);
    cancelBtn = new QPushButton(toQString(text("cancel")), this);
    layout->addLayout(buttonRow(okBtn, cancelBtn));
    resize(360, 420);
}

}  // namespace viewer
