#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "console/backend/ConnectToPcRequest.h"
#include "console/devices/ClassicDeviceList.h"
#include "console/devicesui/MyPcDetails.h"
#include "console/legacy/ConsoleControllerPanes.h"
#include "console/widgets/MouseOverTextView.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace platform {
class UserDefaults;
}

namespace console {

class AddComputer;
class ConfigIniManager;
class DeleteController;
class MoveToController;
class MyComputersController;
class MyComputersTableView;
class NewGroupViewController;
class RestartRemoteServiceController;
class WakeOnLanController;
class WakeOnLanWarningController;
struct UserData;

// The classic console window's devices tab: a one-column table of one
// group's subgroups and devices, the clickable path of the shown group, a
// search field with a clear button, the hide-offline box, the add button
// with its tip, a context menu of group and device actions enabled by the
// technician's permissions, and on the right the details pane and the
// add-device form. It owns the device model (which polls the list) and
// opens the classic action windows, each made once and kept.
//
// Threads: main thread only.
class MyComputersController : public QWidget, public MyPcDetailsOwner, public GroupPathTarget {
public:
    // The defaults and settings outlive the list.
    MyComputersController(platform::UserDefaults& defaults, ConfigIniManager& settings, QWidget* parent = nullptr);
    ~MyComputersController() override;

    // Set-up after sign-in: the model is made (its first list request
    // leaves at once) and the root group shown. The window and the console
    // window's controller (which hears of launches and chats) are not
    // owned; none keeps the delegate already set.
    void initDataModel(std::shared_ptr<UserData> userData, QWidget* mainWindow,
                       MyComputersControllerDelegate* mainViewController);
    void stopPCListRefresh();
    void setDelegate(MyComputersControllerDelegate* delegate) { delegate_ = delegate; }
    // The list as the classic console window drives its devices pane: the
    // window's own window is the main window. It holds the list weakly.
    std::shared_ptr<MyComputersPane> pane();

    // The shown rows and path line again (also the model's change notice).
    void refreshUI();
    void goToGroupIndex(int index) override;
    void viewWillAppear();
    void viewDidDisappear();

    // The table's clicks, at viewport points.
    bool shouldSelectRow(int row);
    void doRightClick(QPoint position);
    void doDoubleClick(QPoint position);

    // The menu's actions and the window's buttons.
    void newGroupClick();
    void deleteClick();
    void renameClick();
    void moveToClick();
    void refreshClick();
    void restartRemoteServiceClick();
    void wakeOnLanClick();
    void createSupportTicketClick();
    void addPCsClick();
    void clearSearchBoxClick();
    void toggleComputersVisibility();
    void showWOLWindow();

    // The search field's editing.
    void controlTextDidBeginEditing();
    void controlTextDidChange(const QString& text);
    void controlTextDidEndEditing();

    // The details pane's requests.
    void connectToServer(const std::string& serverUid) override;
    void handleWakeOnLanClick() override;
    void handleChatToServerClick() override;
    void savePCDetails(const std::map<std::string, std::string>& details, const std::string& serverUid) override;
    void handleInvalidCustomerEmail() override;

    // The model's notices.
    void computersModelError(const std::string& message);
    void handleRestartRemoteServiceSuccess();
    void handleWOLSentSuccess();
    void handleSavePCDetails();
    void newChatRequestForURL(const std::string& url, const std::string& serverName, const std::string& chatToken);
    void goToRootAndRefresh();

    const ClassicDeviceList& list() const { return list_; }
    const std::shared_ptr<MyComputersModel>& computersModel() const { return list_.model(); }
    MyComputersTableView* computersTableView() const { return computersTableView_; }
    MyPcDetails* computerDetails() const { return computerDetails_; }
    AddComputer* addComputerView() const { return addComputerView_; }
    QStackedWidget* rightTabView() const { return rightTabView_; }
    MouseOverTextView* currentGroupPath() const { return currentGroupPath_; }
    QLineEdit* searchInputTextField() const { return searchInputTextField_; }
    QCheckBox* hideOfflineComputers() const { return hideOfflineComputers_; }
    QMenu* computersMenu() const { return computersMenu_; }
    QAction* menuItem(const std::string& titleKey) const;
    RestartRemoteServiceController* restartWindow() const { return restartWindow_.get(); }
    NewGroupViewController* newGroupWindow() const { return newGroupWindow_.get(); }
    DeleteController* deleteWindow() const { return deleteWindow_.get(); }
    MoveToController* moveWindow() const { return moveWindow_.get(); }
    WakeOnLanController* wakeOnLanWindow() const { return wakeOnLanWindow_.get(); }
    WakeOnLanWarningController* wakeOnLanWarning() const { return wakeOnLanWarning_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Link;
    class Pane;
    void buildView();
    void reloadTable();
    void paintRows();
    void showMenuAt(QPoint position, const ClassicMenuState& state);
    void renameEditorClosed(QWidget* editor, bool cancelled);
    std::shared_ptr<Computer> chosenComputer() const;
    void showSheetAlert(int type, const std::string& messageKey, const std::string& informativeKey);

    platform::UserDefaults& defaults_;
    ConfigIniManager& settings_;
    ClassicDeviceList list_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<UserData> userData_;
    QPointer<QWidget> mainWindow_;
    MyComputersControllerDelegate* delegate_ = nullptr;
    int selectedRow_ = -1;

    MyComputersTableView* computersTableView_ = nullptr;
    MyPcDetails* computerDetails_ = nullptr;
    AddComputer* addComputerView_ = nullptr;
    QStackedWidget* rightTabView_ = nullptr;
    MouseOverTextView* currentGroupPath_ = nullptr;
    QLabel* searchLbl_ = nullptr;
    QLineEdit* searchInputTextField_ = nullptr;
    QPushButton* searchClearBtn_ = nullptr;
    QCheckBox* hideOfflineComputers_ = nullptr;
    QPushButton* addPCBtn_ = nullptr;
    QMenu* computersMenu_ = nullptr;
    std::map<std::string, QAction*> menuItems_;

    std::unique_ptr<NewGroupViewController> newGroupWindow_;
    std::unique_ptr<DeleteController> deleteWindow_;
    std::unique_ptr<MoveToController> moveWindow_;
    std::unique_ptr<RestartRemoteServiceController> restartWindow_;
    std::unique_ptr<WakeOnLanController> wakeOnLanWindow_;
    std::unique_ptr<WakeOnLanWarningController> wakeOnLanWarning_;
};

}  // namespace console
