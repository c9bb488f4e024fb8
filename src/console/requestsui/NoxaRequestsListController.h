#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "console/requests/RequestsListModel.h"
#include "platform/MainQueue.h"

class QFormLayout;
class QLabel;
class QStackedWidget;
class QStandardItemModel;

namespace console {

class NoxaButton;
class NoxaPopUpMenu;
class NoxaQueueSessionPopup;
class NoxaRequestsController;
class NoxaTableView;
class RequestsTabHost;

// The request list: the requests controller's queue as a sortable table
// whose waiting times tick every second, an urgent flag and an action menu
// per row, and the selected request's details with accept, reject and
// transfer. Follows the requests controller while it is shown.
//
// Threads: main thread only.
class NoxaRequestsListController final : public QWidget {
public:
    // The host outlives the list.
    explicit NoxaRequestsListController(RequestsTabHost& host, QWidget* parent = nullptr);
    ~NoxaRequestsListController() override;

    void viewWillAppear();
    void viewWillDisappear();
    // The requests controller's news: a request's details, or the list.
    void requestControllerDataUpdated(const std::shared_ptr<VornRequestData>& request);
    bool checkAppPathOwnershipAndProcessIfCan(const std::string& path);

    void reloadData();
    void didClickTableColumn(int column);
    void tableViewSelectionDidChange();
    // Refreshes the waiting times only.
    void reloadTimes();
    void updateRequestInfo(const std::shared_ptr<VornRequestData>& request);

    void acceptRequest(const std::shared_ptr<VornRequestData>& request);
    void rejectRequest(const std::shared_ptr<VornRequestData>& request);
    void transferRequest(const std::shared_ptr<VornRequestData>& request);
    void onFlagedButtonForRowData(const std::shared_ptr<VornRequestData>& request);
    void showRequestMenuForComputer(const std::shared_ptr<VornRequestData>& request, QPoint global);
    std::shared_ptr<VornRequestData> requestDataForRowIndex(int row) const;

    // The parts, for tests and screenshots.
    NoxaTableView* requestsTable() const { return requestsTable_; }
    QWidget* emptyListContaner() const { return emptyListContaner_; }
    QWidget* requestInfoView() const { return requestInfoView_; }
    NoxaButton* acceptButton() const { return acceptButton_; }
    NoxaButton* rejectButton() const { return rejectButton_; }
    QLabel* queueField() const { return requestQueueField_; }
    QWidget* transferView() const { return transferView_; }
    const RequestList& requests() const { return requests_; }
    const std::shared_ptr<VornRequestData>& currentRequest() const { return currentRequest_; }
    const RequestsListModel& sorting() const { return model_; }
    NoxaQueueSessionPopup* transferPopup() const { return transferPopup_; }

private:
    class Observer;
    void setupHeaders();
    void fillRow(int row);
    std::shared_ptr<NoxaRequestsController> controller() const;

    RequestsTabHost& host_;
    std::shared_ptr<Observer> observer_;
    std::weak_ptr<NoxaRequestsController> subscribed_;
    RequestsListModel model_;
    // None until the first reload.
    std::optional<RequestList> loaded_;
    RequestList requests_;
    std::shared_ptr<VornRequestData> currentRequest_;
    platform::Timer timer_;
    bool reloading_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* requestsListContaner_ = nullptr;
    QWidget* emptyListContaner_ = nullptr;
    NoxaTableView* requestsTable_ = nullptr;
    QStandardItemModel* tableModel_ = nullptr;
    QWidget* requestInfoView_ = nullptr;
    QFormLayout* detailsForm_ = nullptr;
    QLabel* customerField_ = nullptr;
    QLabel* nameField_ = nullptr;
    QLabel* emailField_ = nullptr;
    QLabel* computerDomainField_ = nullptr;
    QLabel* computerNameField_ = nullptr;
    QWidget* requestDescriptionView_ = nullptr;
    QLabel* requestDescriptionField_ = nullptr;
    QWidget* groupView_ = nullptr;
    QLabel* groupField_ = nullptr;
    QWidget* requestQueueView_ = nullptr;
    QLabel* requestQueueField_ = nullptr;
    QLabel* urgentLabel_ = nullptr;
    QWidget* transferView_ = nullptr;
    QLabel* transferedCommentField_ = nullptr;
    QLabel* transferedRequestField_ = nullptr;
    NoxaButton* acceptButton_ = nullptr;
    NoxaButton* rejectButton_ = nullptr;
    NoxaButton* transferButton_ = nullptr;
    QPointer<NoxaQueueSessionPopup> transferPopup_;
    // The row menu last opened: a menu closed by a click outside it chooses
    // nothing, so it is let go when the next one opens or with the list.
    QPointer<NoxaPopUpMenu> rowMenu_;
};

}  // namespace console
