#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace viewer {

class FTPFolderTreeModel;
class FTPSelectionModel;
class FTPTreeView;
class VuOutlineView;

// The sheets of the file-transfer tab. They hold their controls and texts
// only; what their buttons do is the tab's.
//
// Threads: main thread only.

// Asks what to do with a transfer whose target file exists: replace,
// resume, rename or skip, for this file or for the following ones too.
class FTPOverwritePanel : public QDialog {
public:
    using TextLookup = std::function<std::string(const std::string& key)>;
    FTPOverwritePanel(const TextLookup& text, QWidget* parent);

    // The action cells in order "replace", "resume", "rename", "skip"; the
    // setting rows "apply_current", "apply_all".
    int selectedActionCell() const;
    int selectedSettingRow() const;
    void selectActionCell(int cell);
    void selectSettingRow(int row);
    // The new-name field is open only while "rename" is chosen.
    void OverwriteSelectionChanged();

    QLabel* overwriteTitle = nullptr;
    QLabel* overwriteLocalFile = nullptr;
    QLabel* overwriteLocalFileDesc = nullptr;
    QLabel* overwriteRemoteFile = nullptr;
    QLabel* overwriteRemoteFileDesc = nullptr;
    QLabel* overwriteActionLabel = nullptr;
    QButtonGroup* overwriteAction = nullptr;
    QLineEdit* overwriteNewName = nullptr;
    QLabel* overwriteSettingsLabel = nullptr;
    QButtonGroup* overwriteActionSetting = nullptr;
    QPushButton* overwriteOkBtn = nullptr;
    QPushButton* overwriteCancelBtn = nullptr;
};

// The read-only, hidden and system boxes of the selected files.
class FTPAttributesPanel : public QDialog {
public:
    using TextLookup = FTPOverwritePanel::TextLookup;
    FTPAttributesPanel(const TextLookup& text, QWidget* parent);

    QLabel* setAttributesLabel = nullptr;
    QCheckBox* ReadOnlyBtn = nullptr;
    QCheckBox* HiddenBtn = nullptr;
    QCheckBox* SystemBtn = nullptr;
    QPushButton* setAttributesOkBtn = nullptr;
    QPushButton* setAttributesCancelBtn = nullptr;
};

// A tree of folders of one side where the technician picks where the
// selected items go.
class FTPMovePanel : public QDialog {
public:
    using TextLookup = FTPOverwritePanel::TextLookup;
    // `tree` is the move tree's content controller; it outlives the panel.
    FTPMovePanel(const TextLookup& text, FTPTreeView& tree, QWidget* parent);

    FTPTreeView& moveTree() const { return tree_; }
    FTPFolderTreeModel* model() const { return model_; }

    QLabel* folderLabel = nullptr;
    VuOutlineView* ovMoveTree = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    FTPTreeView& tree_;
    FTPFolderTreeModel* model_ = nullptr;
    FTPSelectionModel* selection_ = nullptr;
};

}  // namespace viewer
