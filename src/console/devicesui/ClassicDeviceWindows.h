#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "console/devices/DeviceRecords.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace console {

class MyComputersModel;
class NoxaButton;
class NoxaGroupsTreeViewController;

// The classic device list's small windows. Each is made once by the list
// and reused; each is centred over the console window and shown
// application-modal. The requests are the device model's.
//
// Threads: main thread only.

// Asks before the remote service of a device restarts (type 0), or tells
// that it did (type 1). Any other type keeps the texts of the previous use.
class RestartRemoteServiceController : public QDialog {
public:
    RestartRemoteServiceController();

    void setDataModel(std::shared_ptr<MyComputersModel> model) { computersModel_ = std::move(model); }
    // Nothing happens without a main window.
    void showView(QWidget* mainWindow, const std::string& serverUID, int typeWindow);
    // Closes, then asks the model to restart the stored device's service.
    void YesClick();
    void DismissClick();
    void applyTranslations();

    QLabel* informativeTextLbl() const { return informativeTextLbl_; }
    NoxaButton* yesBtn() const { return yesBtn_; }
    NoxaButton* noBtn() const { return noBtn_; }
    NoxaButton* okBtn() const { return okBtn_; }
    const std::string& serverUID() const { return serverUID_; }

private:
    std::shared_ptr<MyComputersModel> computersModel_;
    std::string serverUID_;
    int typeWindow_ = 0;
    QLabel* informativeTextLbl_;
    NoxaButton* yesBtn_;
    NoxaButton* noBtn_;
    NoxaButton* okBtn_;
};

// The group tree of the move window and the group picker: groups only,
// the model's tree as it is at each opening, and no choice until a group
// is clicked in this opening.
class ClassicGroupChoice {
public:
    explicit ClassicGroupChoice(QVBoxLayout& holder) : holder_(holder) {}
    // `accept` decides which groups may be chosen.
    void reload(const std::shared_ptr<MyComputersModel>& model,
                std::function<bool(const ComputerGroup&)> accept = nullptr);
    const std::shared_ptr<ComputerGroup>& selectedGroup() const { return selectedGroup_; }
    NoxaGroupsTreeViewController* tree() const { return tree_; }

private:
    QVBoxLayout& holder_;
    NoxaGroupsTreeViewController* tree_ = nullptr;
    std::shared_ptr<ComputerGroup> selectedGroup_;
};

// Moves a device or a group into a chosen group. A group cannot be moved
// into itself or below itself.
class MoveToController : public QDialog {
public:
    MoveToController();

    void setDataModel(std::shared_ptr<MyComputersModel> model) { computersModel_ = std::move(model); }
    void showView(QWidget* mainWindow, std::shared_ptr<NoxaServerBase> elementToMove);
    void OKClick();
    void CancelClick();

    const ClassicGroupChoice& choice() const { return choice_; }

private:
    std::shared_ptr<MyComputersModel> computersModel_;
    std::shared_ptr<NoxaServerBase> elementToMove_;
    QVBoxLayout* treeHolder_;
    ClassicGroupChoice choice_;
};

// Picks the destination group of the classic add-device form; OK hands
// the form the group and its name path.
class AddToGroupController : public QDialog {
public:
    using OnGroupConfirmed = std::function<void(const std::shared_ptr<ComputerGroup>& group, const std::string& path)>;

    AddToGroupController();

    void setDataModel(std::shared_ptr<MyComputersModel> model, OnGroupConfirmed onConfirmed);
    void showView(QWidget* mainWindow);
    void OKClick();
    void CancelClick();
    // The group clicked in this opening, or none.
    const std::shared_ptr<ComputerGroup>& getSelectedGroup() const { return choice_.selectedGroup(); }
    const ClassicGroupChoice& choice() const { return choice_; }

private:
    std::shared_ptr<MyComputersModel> computersModel_;
    OnGroupConfirmed onConfirmed_;
    QVBoxLayout* treeHolder_;
    ClassicGroupChoice choice_;
};

// Creates a group below the shown one.
class NewGroupViewController : public QDialog {
public:
    NewGroupViewController();

    void setDataModel(std::shared_ptr<MyComputersModel> model) { computersModel_ = std::move(model); }
    void showView(QWidget* mainWindow, const std::string& groupIDSelected);
    void OkClick();
    void CancelClick();

    QLineEdit* newGroupNameTextField() const { return newGroupNameTextField_; }
    QLabel* errorLabel() const { return errorLabel_; }

private:
    std::shared_ptr<MyComputersModel> computersModel_;
    std::string groupIDSelected_;
    QLineEdit* newGroupNameTextField_;
    QLabel* errorLabel_;
};

// Confirms deleting a device (by its UID) or a group (by its ID).
class DeleteController : public QDialog {
public:
    DeleteController();

    void setDataModel(std::shared_ptr<MyComputersModel> model) { computersModel_ = std::move(model); }
    // Without a main window the arguments and texts are still taken.
    void showView(QWidget* mainWindow, bool isServer, const std::string& idToRemove, const std::string& elementName);
    void okButtonClick();
    void cancelButtonClick();

    QLabel* informativeText() const { return informativeText_; }

private:
    std::shared_ptr<MyComputersModel> computersModel_;
    bool isComputer_ = false;
    std::string idToRemove_;
    std::string elementName_;
    QLabel* informativeText_;
};

}  // namespace console
