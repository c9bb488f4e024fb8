#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "console/devices/DevicesTabModel.h"
#include "console/devices/ViewersBarModel.h"
#include "console/devicesui/NoxaDeviceDetailsViewController.h"
#include "console/widgets/NoxaTabView.h"

class QLabel;
class QStandardItem;
class QStandardItemModel;
class QStackedWidget;
class QModelIndex;

namespace console {

class ConfigIniManager;
class MyComputersModel;
struct UserData;
class NoxaButton;
class NoxaPopUpMenu;
class NoxaViewController;
class NoxaCheckBox;
class NoxaOutlineView;
class NoxaTableView;
class NoxaTextField;
class NoxaViewerTabButton;

// What the devices tab asks of the application: the session data, the
// settings, the shared date format, and the launched viewers (the list,
// the one in front, launching and closing).
class DevicesTabHost {
public:
    virtual ~DevicesTabHost() = default;
    virtual std::shared_ptr<UserData> sessionData() = 0;
    virtual ConfigIniManager& settings() = 0;
    virtual std::string formatDate(noxa::WallTime date) = 0;
    virtual std::vector<LaunchRequest> activeConnections() = 0;
    virtual LaunchRequest selectedViewer() = 0;
    virtual void launchApplicationWithRequest(const LaunchRequest& request) = 0;
    virtual void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) = 0;
    // Shows a chat page in a web window titled `title`; `willClose` runs
    // once when that window is about to close. Without a web window
    // nothing opens.
    virtual void presentChatWindow(const std::string& url, const std::string& title, std::function<void()> willClose);
};

// The main window's devices tab: the group tree beside the table of the
// selected group's devices, the search field, the hide-offline check box,
// the selected device's details panel, and the bar of launched viewer
// sessions. It owns the device model, polls while it is shown, and follows
// the application controller's session list.
//
// Threads: main thread only.
class NoxaDevicesViewController : public NoxaDeviceDetailsViewControllerDelegate,
                                  public NoxaTabViewDelegate {
public:
    // The host outlives the tab.
    explicit NoxaDevicesViewController(DevicesTabHost& host);
    ~NoxaDevicesViewController() override;

    // Builds the tab's view (once); the caller owns it. The first list
    // request leaves at once.
    std::unique_ptr<QWidget> loadView();

    // The window's parts, for the tests and the screenshots.
    NoxaOutlineView* groupsOutlineView() const;
    NoxaTableView* computersTableView() const;
    QWidget* computerDetailsView() const;
    NoxaDeviceDetailsViewController* deviceDetailsVC() const;
    NoxaCheckBox* hideOfflineCheckbox() const;
    QWidget* noComputersView() const;
    NoxaTextField* searchTextField() const;
    QWidget* viewersTabsHolder() const;
    NoxaTabView* viewersTabViews() const;
    // The bar's buttons in tag order.
    std::vector<NoxaViewerTabButton*> barButtons() const;
    const std::shared_ptr<MyComputersModel>& computersModel() const { return computersModel_; }
    const DevicesTabModel& state() const { return state_; }

    // Polling while shown; the bar refreshed on every appearance.
    void viewWillAppear();
    void viewWillDisappear();
    void refreshAction();
    void hideOfflineDevicesAction();
    void controlTextDidChange(const QString& text);
    void computersModelChanged();
    void computersModelError(const std::string& message);
    void sessionListUpdated();

    void updateContent();
    void updateGroupsList();
    void updateComputersView();
    void updateViewersList();
    void didClickTableColumn(int column);
    // Opens the close menu for a right click on the bar at a point of the
    // clicked widget (a button, or the bar itself).
    void onTabViewRightClick(QWidget* clicked, QPoint point);

    // The details panel's requests.
    void connectToComputer(const std::shared_ptr<Computer>& computer) override;
    void startChatWithComputer(const std::shared_ptr<Computer>& computer) override;
    void wolComputer(const std::shared_ptr<Computer>& computer) override;
    void closeDetails() override;

    // The context menus: the group tree's rows (the first row, a
    // synthetic group, has none) and the device table's, at a screen
    // point. The open menu, for the tests.
    void showGroupMenuForRow(int row, QPoint screenPoint);
    void showComputerMenuForComputer(const std::shared_ptr<Computer>& computer, QPoint screenPoint);
    NoxaPopUpMenu* openMenu() const { return menu_.get(); }
    // A chosen menu row; a tag the menu does not have does nothing.
    void groupMenuChosen(const std::shared_ptr<ComputerGroup>& group, int tag);
    void computerMenuChosen(const std::shared_ptr<Computer>& computer, int tag);

    // The group and device actions: a prompt, confirmation or sheet first,
    // then the model's request; the tree changes once the model refreshes.
    void createNewGroupWithParent(const std::shared_ptr<ComputerGroup>& parent);
    void renameGroup(const std::shared_ptr<ComputerGroup>& group);
    void deleteGroup(const std::shared_ptr<ComputerGroup>& group);
    void moveGroupTo(const std::shared_ptr<ComputerGroup>& group);
    void updateDevice(const std::shared_ptr<Computer>& computer);
    void renameDevice(const std::shared_ptr<Computer>& computer);
    void deleteDevice(const std::shared_ptr<Computer>& computer);
    void moveDeviceTo(const std::shared_ptr<Computer>& computer);
    void restartRemoteService(const std::shared_ptr<Computer>& computer);
    void createSupportTicket(const std::shared_ptr<Computer>& computer);
    void addDeviceAction();
    void newGroupAction();
    // The sheet the tab shows (prompt, picker or form), none when closed.
    NoxaViewController* currentSheet() const;

    // The model's notices of succeeded actions.
    void handleRestartRemoteServiceSuccess();
    void handleSavePCDetails();
    void handleWOLSentSuccess();
    void computerWasAddedWithPin(const std::string& pin, const std::string& installLink,
                                 const std::string& mailtoSubject, const std::string& mailtoBody);
    // Opens the chat page; when its window closes the back end hears of it
    // at `closeURL`.
    void newChatRequestForURL(const std::string& url, const std::string& serverName, const std::string& chatToken);
    void chatWindowWillClose(const std::string& closeURL);

    // The bar's buttons.
    NoxaTabButtonBase* createButtonForTabView(NoxaTabView& view) override;
    void selectedTabWithTag(NoxaTabView& view, int64_t tag) override;

private:
    class Link;
    void buildTreeRows(QStandardItem* parent, const std::shared_ptr<ComputerGroup>& group, int depth);
    void tableViewSelectionDidChange();
    void setupHeaders();
    std::string dateText(noxa::WallTime date) const { return host_.formatDate(date); }
    void presentSheet(std::unique_ptr<NoxaViewController> sheet);
    void showAlert(int type, const std::string& titleKey, const std::string& message, const QStringList& buttons,
                   std::function<void(int)> completion = nullptr);
    // Asks "no"/"yes" and runs `onYes` for yes.
    void confirm(const std::string& message, std::function<void()> onYes);
    std::shared_ptr<ComputerGroup> groupOfTreeRow(const QModelIndex& index) const;
    bool isModelRoot(const std::shared_ptr<ComputerGroup>& group) const;
    void sendCloseChat(const std::string& closeURL);

    DevicesTabHost& host_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<MyComputersModel> computersModel_;
    DevicesTabModel state_;
    ViewersBarModel bar_;
    // The tree rows' groups, by the item that shows them.
    std::unordered_map<const QStandardItem*, std::shared_ptr<ComputerGroup>> rowGroups_;
    bool reloadingTree_ = false;

    // The context of the view's signal connections, gone before the rest.
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
    QPointer<QWidget> view_;
    QPointer<NoxaOutlineView> groupsOutlineView_;
    QStandardItemModel* groupsModel_ = nullptr;
    QPointer<NoxaTableView> computersTableView_;
    QStandardItemModel* computersModelView_ = nullptr;
    QPointer<QWidget> computerDetailsView_;
    QPointer<NoxaDeviceDetailsViewController> deviceDetailsVC_;
    QPointer<NoxaCheckBox> hideOfflineCheckbox_;
    QPointer<QWidget> noComputersView_;
    QPointer<QStackedWidget> tableStack_;
    QPointer<NoxaTextField> searchTextField_;
    QPointer<QWidget> viewersTabsHolder_;
    QPointer<NoxaTabView> viewersTabViews_;
    std::vector<QPointer<NoxaViewerTabButton>> barButtons_;
    std::unique_ptr<NoxaPopUpMenu> menu_;
    // The shown sheet: its dialog owns it while shown, and it is deleted
    // once that dialog has gone.
    QPointer<NoxaViewController> sheet_;
};

}  // namespace console
