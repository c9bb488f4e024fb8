/*
 * A widget that shows the requests controller's queue as a table, or an empty page with a
 * new-session button, next to a fixed-width panel with the selected request's details and its
 * accept, reject and transfer buttons. viewWillAppear subscribes an Observer to the controller and
 * starts a fetch, and viewWillDisappear unsubscribes it. The controller's notices come back
 * through requestControllerDataUpdated. reloadData rebuilds every row from the controller's list
 * as sorted by model_, selects the current request again and restarts a one-second timer that
 * refreshes the waiting times. Selecting a row asks the controller for that request's details and
 * fills the panel. The panel's buttons and the row menu send their actions back to the controller
 * by request identifier.
 */
#include "console/requestsui/NoxaRequestsListController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/requests/NoxaRequestsController.h"
#include "console/requestsui/NoxaQueueSessionPopup.h"
#include "console/requestsui/RequestsTabHost.h"
#include "console/requestsui/RequestsUiIcons.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "console/widgets/NoxaTableView.h"
#include "platform/Clock.h"

namespace console {

namespace {

// Cast to NoxaAlertType for the confirmation shown before a reject.
constexpr int kWarningAlertType = 2;
// Width passed to presentMenuFromPoint for the row action menu.
constexpr double kMenuWidth = 150;

QString listText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }
QString qtext(const std::string& value) { return QString::fromStdString(value); }

// Each value in the details panel uses one of these labels, so its text can be selected and copied
// and long values wrap inside the fixed-width panel.
QLabel* valueLabel() {
    auto* label = new QLabel;
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The requests controller holds its observers weakly; this is what it
// holds, and it forgets the list when the list goes.
class NoxaRequestsListController::Observer final : public NoxaRequestsControllerObserver {
public:
    // The list pointer is raw; the list calls forget() in its destructor, so a notice that arrives
    // later reaches no destroyed widget.
    explicit Observer(NoxaRequestsListController* list) : list_(list) {}
    void forget() { list_ = nullptr; }
    void requestControllerDataUpdated(NoxaRequestsController&, const std::shared_ptr<VornRequestData>& request) override {
        // A null pointer here means no list is attached any more, and the notice is dropped.
        if (list_) list_->requestControllerDataUpdated(request);
    }

private:
    NoxaRequestsListController* list_;
};

NoxaRequestsListController::NoxaRequestsListController(RequestsTabHost& host, QWidget* parent)
    : QWidget(parent), host_(host), observer_(std::make_shared<Observer>(this)) {
    auto* row = new QHBoxLayout(this);
    stack_ = new QStackedWidget;

    requestsListContaner_ = new QWidget;
    auto* listLayout = new QVBoxLayout(requestsListContaner_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    requestsTable_ = new NoxaTableView;
    // The model's column count comes from kRequestColumnIds, and the header titles are set by
    // index. Columns 2 and 3 hold the flag and the action icon and get the empty key as their
    // title.
    tableModel_ = new QStandardItemModel(0, int(std::size(kRequestColumnIds)), requestsTable_);
    const char* const titles[] = {"requests_column_device", "requests_column_waiting", "", ""};
    for (int column = 0; column < int(std::size(titles)); ++column) {
        tableModel_->setHorizontalHeaderItem(column, new QStandardItem(listText(titles[column])));
    }
    requestsTable_->setModel(tableModel_);
    requestsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    requestsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    requestsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    requestsTable_->setIconSize(QSize(16, 16));
    // Only the device column stretches; waiting, flag and action keep fixed widths, and rows are
    // 44 high to match the icon columns.
    requestsTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    requestsTable_->horizontalHeader()->setSectionsClickable(true);
    requestsTable_->setColumnWidth(1, 110);
    requestsTable_->setColumnWidth(2, 44);
    requestsTable_->setColumnWidth(3, 44);
    requestsTable_->verticalHeader()->setDefaultSectionSize(44);
    connect(requestsTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { didClickTableColumn(column); });
    // reloadData and didClickTableColumn select rows themselves with reloading_ set; those
    // selections must not fetch details or replace the panel, so they are ignored here.
    connect(requestsTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!reloading_) tableViewSelectionDidChange();
    });
    // Clicks on the flag column toggle the urgent mark, and clicks on the action column open the
    // menu under the cell's bottom-left corner in screen coordinates. Clicks on other columns only
    // change the selection, which the selection model reports. A row outside requests_ does
    // nothing.
    requestsTable_->didClickTableRow = [this](int row, int column, QPoint) {
        const auto request = requestDataForRowIndex(row);
        if (!request) return;
        if (column == 2) onFlagedButtonForRowData(request);
        if (column == 3) {
            const QRect cell = requestsTable_->visualRect(tableModel_->index(row, column));
            showRequestMenuForComputer(request, requestsTable_->viewport()->mapToGlobal(cell.bottomLeft()));
        }
    };
    listLayout->addWidget(requestsTable_);
    stack_->addWidget(requestsListContaner_);

    emptyListContaner_ = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyListContaner_);
    emptyLayout->addStretch(1);
    auto* emptyText = new QLabel(listText("no_requests"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText);
    auto* startButton = new NoxaButton(listText("new_session"));
    // The button asks the host for the create-request path, which hands it to the owner of the
    // new-session form.
    connect(startButton, &QAbstractButton::clicked, this, [this] { host_.showPath("noxa://CreateRequest"); });
    emptyLayout->addWidget(startButton, 0, Qt::AlignCenter);
    emptyLayout->addStretch(1);
    stack_->addWidget(emptyListContaner_);
    // The empty page is shown until a reload finds at least one request.
    stack_->setCurrentWidget(emptyListContaner_);
    row->addWidget(stack_, 1);

    // The details panel.
    requestInfoView_ = new QWidget;
    requestInfoView_->setFixedWidth(320);
    auto* panel = new QVBoxLayout(requestInfoView_);
    auto* top = new QHBoxLayout;
    urgentLabel_ = new QLabel(listText("urgent"));
    urgentLabel_->setStyleSheet("color: #e5484d; font-weight: bold;");
    top->addWidget(urgentLabel_);
    top->addStretch(1);
    auto* close = new NoxaButton(QStringLiteral("×"));
    close->setIsSecondary(true);
    // Closing the panel clears currentRequest_ as well as hiding it, so the accept, reject and
    // transfer buttons then act on nothing.
    connect(close, &QAbstractButton::clicked, this, [this] { updateRequestInfo(nullptr); });
    top->addWidget(close);
    panel->addLayout(top);
    auto* form = new QFormLayout;
    detailsForm_ = form;
    // Each field is added as its own form row. updateRequestInfo later hides or shows the row
    // through the label with setRowVisible.
    const auto addRow = [&](const char* key, QLabel*& field) {
        field = valueLabel();
        form->addRow(listText(key), field);
    };
    addRow("customer_number", customerField_);
    addRow("name", nameField_);
    addRow("email", emailField_);
    addRow("computer_domain", computerDomainField_);
    addRow("computer_name", computerNameField_);
    panel->addLayout(form);
    // A titled block whose whole widget updateRequestInfo hides when the request has no such
    // value.
    const auto section = [&](const char* key, QWidget*& view, QLabel*& field) {
        view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(listText(key));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        field = valueLabel();
        layout->addWidget(field);
        panel->addWidget(view);
    };
    section("description", requestDescriptionView_, requestDescriptionField_);
    section("group", groupView_, groupField_);
    section("queue", requestQueueView_, requestQueueField_);
    section("transfered_request", transferView_, transferedRequestField_);
    // The transfer comment goes into the same block, under the name of the one who transferred the
    // request, so both are hidden together.
    transferedCommentField_ = valueLabel();
    transferView_->layout()->addWidget(transferedCommentField_);
    panel->addStretch(1);
    auto* buttons = new QHBoxLayout;
    acceptButton_ = new NoxaButton;
    rejectButton_ = new NoxaButton;
    rejectButton_->setIsSecondary(true);
    transferButton_ = new NoxaButton(listText("transfer"));
    transferButton_->setIsSecondary(true);
    // The buttons read currentRequest_ when they are clicked, not when they are connected.
    connect(acceptButton_, &QAbstractButton::clicked, this, [this] { acceptRequest(currentRequest_); });
    connect(rejectButton_, &QAbstractButton::clicked, this, [this] { rejectRequest(currentRequest_); });
    connect(transferButton_, &QAbstractButton::clicked, this, [this] { transferRequest(currentRequest_); });
    for (auto* button : {acceptButton_, rejectButton_, transferButton_}) buttons->addWidget(button);
    panel->addLayout(buttons);
    row->addWidget(requestInfoView_);

    // currentRequest_ is still null at this point, so the panel starts hidden.
    updateRequestInfo(currentRequest_);
}

// The timer is cancelled first so that no tick runs on a half-destroyed widget. Unsubscribing goes
// through subscribed_, the controller that was actually subscribed, rather than through the host.
NoxaRequestsListController::~NoxaRequestsListController() {
    timer_.cancel();
    observer_->forget();
    // The host may already be gone: the controller followed is kept.
    if (const auto requests = subscribed_.lock()) requests->unsubscribeObserver(observer_);
}

// Null while no technician is signed in; every caller checks this before using the result.
std::shared_ptr<NoxaRequestsController> NoxaRequestsListController::controller() const {
    return host_.requestsController();
}

// The reload first shows whatever the controller already holds. The controller is saved in
// subscribed_ so that viewWillDisappear and the destructor unsubscribe from the same one, even if
// the host's controller changes later.
void NoxaRequestsListController::viewWillAppear() {
    reloadData();
    if (const auto requests = controller()) {
        subscribed_ = requests;
        requests->subscribeObserver(observer_);
        requests->startFetch();
    }
}

// Stops the per-second ticks while the list is hidden; the next viewWillAppear reloads the data
// and starts them again.
void NoxaRequestsListController::viewWillDisappear() {
    timer_.cancel();
    if (const auto requests = subscribed_.lock()) requests->unsubscribeObserver(observer_);
    subscribed_.reset();
}

// A non-null request brings one request's details and changes the panel only if it is the current
// request. A null request means the list changed: the table is rebuilt, and the current request's
// details are asked for again so the panel catches up with the new record.
void NoxaRequestsListController::requestControllerDataUpdated(const std::shared_ptr<VornRequestData>& request) {
    if (request) {
        if (currentRequest_ && request->identifier == currentRequest_->identifier) updateRequestInfo(request);
        return;
    }
    reloadData();
    if (currentRequest_ && currentRequest_->identifier) {
        if (const auto requests = controller()) requests->fetchRequestDetails(*currentRequest_->identifier);
    }
}

// requestIdFromPath gives nothing for a path the list doesn't own, which returns false. It gives
// an empty id for the list's own path without a request, which returns true and does nothing. Once
// data is loaded, the request's row is selected when it is in the list, and the selection handler
// then fetches and shows it. An id that is not in the list changes nothing. Before the first load,
// only a bare record with the identifier is kept, and the first reloadData finds its row.
bool NoxaRequestsListController::checkAppPathOwnershipAndProcessIfCan(const std::string& path) {
    const auto wanted = RequestsListModel::requestIdFromPath(path);
    if (!wanted) return false;
    if (!*wanted) return true;
    if (loaded_) {
        if (const auto row = RequestsListModel::rowOfRequest(requests_, *wanted)) requestsTable_->selectRow(int(*row));
    } else {
        currentRequest_ = VornRequestData::initWithIdentifier(**wanted);
    }
    return true;
}

// Row example: the current request is a bare record for id A and the sorted list is [B, A]. Row 1
// is selected while reloading_ is set, so no fetch runs; the pointers differ, so the panel
// switches to the full record for A. If A is gone from the list, the panel is hidden. The timer is
// started again on each reload, and the QPointer makes a tick after the list is destroyed do
// nothing.
void NoxaRequestsListController::reloadData() {
    const auto requests = controller();
    RequestList list = requests ? requests->requests() : RequestList{};
    model_.sort(list);
    requests_ = std::move(list);
    // Setting loaded_ marks that a reload has run, which checkAppPathOwnershipAndProcessIfCan uses
    // to decide between selecting a row and keeping a bare record.
    loaded_ = requests_;
    setupHeaders();
    reloading_ = true;
    tableModel_->removeRows(0, tableModel_->rowCount());
    for (int row = 0; row < int(requests_.size()); ++row) {
        QList<QStandardItem*> cells;
        // Each row gets one empty item per column so that fillRow can fetch every cell with
        // item(row, column).
        for (size_t column = 0; column < std::size(kRequestColumnIds); ++column) cells << new QStandardItem;
        tableModel_->appendRow(cells);
        fillRow(row);
    }
    std::optional<size_t> selectRow;
    if (currentRequest_ && currentRequest_->identifier) {
        selectRow = RequestsListModel::rowOfRequest(requests_, currentRequest_->identifier);
    }
    if (selectRow) requestsTable_->selectRow(int(*selectRow));
    reloading_ = false;
    if (currentRequest_ && currentRequest_->identifier) {
        // The panel follows the record now in the list (the first reload
        // after a path turns a bare id into the full record).
        if (!selectRow) updateRequestInfo(nullptr);
        else if (requests_[*selectRow] != currentRequest_) updateRequestInfo(requests_[*selectRow]);
    }
    stack_->setCurrentWidget(requests_.empty() ? emptyListContaner_ : requestsListContaner_);
    timer_.cancel();
    QPointer<NoxaRequestsListController> self(this);
    timer_ = platform::MainQueue::shared().every(std::chrono::seconds(1), [self] {
        if (self) self->reloadTimes();
    });
}

// Icons are tinted with the widget's text colour. Missing names show as empty text: a customer
// "Ann" with no computer name gives "Ann / ". The flag cell also carries the icon's name as
// accessible text, which tells flagged rows from unflagged ones.
void NoxaRequestsListController::fillRow(int row) {
    const auto& request = requests_[size_t(row)];
    const QColor color = palette().color(QPalette::Text);
    auto* device = tableModel_->item(row, 0);
    device->setText(qtext(request->customerName.value_or("") + " / " + request->computerName.value_or("")));
    device->setToolTip(qtext(request->customerEmail.value_or("")));
    device->setData(requestIcon("domain_16", color), Qt::DecorationRole);
    auto* time = tableModel_->item(row, 1);
    time->setText(qtext(RequestsListModel::waitingText(*request, platform::Clock::shared()->wallNow())));
    time->setData(request->sessionPaused ? requestIcon("status_paused_16", color) : QVariant(), Qt::DecorationRole);
    auto* flag = tableModel_->item(row, 2);
    flag->setData(requestIcon(request->important ? "flagged_16" : "flag_16", color), Qt::DecorationRole);
    flag->setData(request->important ? "flagged_16" : "flag_16", Qt::AccessibleTextRole);
    auto* action = tableModel_->item(row, 3);
    action->setData(requestIcon("reveal_options_16", color), Qt::DecorationRole);
}

// Only the waiting text changes, and icons stay as they are. One "now" is used for every row so
// they all agree, and both counts bound the loop in case the table and requests_ differ in length.
void NoxaRequestsListController::reloadTimes() {
    const auto now = platform::Clock::shared()->wallNow();
    for (int row = 0; row < tableModel_->rowCount() && row < int(requests_.size()); ++row) {
        tableModel_->item(row, 1)->setText(qtext(RequestsListModel::waitingText(*requests_[size_t(row)], now)));
    }
}

// The row count doesn't change, so the existing rows are refilled in their new order instead of
// being rebuilt. The selection is cleared and then moved to the current request's new row under
// the reloading_ guard, so sorting neither fetches details nor changes the panel.
void NoxaRequestsListController::didClickTableColumn(int column) {
    if (column < 0 || column >= int(std::size(kRequestColumnIds))) return;
    model_.didClickColumn(kRequestColumnIds[column]);
    model_.sort(requests_);
    setupHeaders();
    reloading_ = true;
    for (int row = 0; row < int(requests_.size()); ++row) fillRow(row);
    requestsTable_->clearSelection();
    if (const auto row = RequestsListModel::rowOfRequest(requests_, currentRequest_ ? currentRequest_->identifier : std::nullopt)) {
        requestsTable_->selectRow(int(*row));
    }
    reloading_ = false;
}

// Only columns with a sort indicator get a 12×12 arrow; the other columns get an empty icon with
// zero size so that no space is kept for it.
void NoxaRequestsListController::setupHeaders() {
    auto* header = requestsTable_->header();
    const QColor color = header->palette().text().color();
    for (int column = 0; column < int(std::size(kRequestColumnIds)); ++column) {
        const auto indicator = model_.sortIndicator(kRequestColumnIds[column]);
        header->setIcon(column, indicator ? requestIcon(*indicator, color) : QIcon(),
                        indicator ? QSize(12, 12) : QSize(0, 0));
    }
}

// Rows outside requests_ give null, which every caller treats as no request.
std::shared_ptr<VornRequestData> NoxaRequestsListController::requestDataForRowIndex(int row) const {
    if (row < 0 || row >= int(requests_.size())) return nullptr;
    return requests_[size_t(row)];
}

// Selecting the request that is already current changes nothing. Any other request is shown at
// once from the list's record, and its details are asked for; they arrive later through
// requestControllerDataUpdated. An empty selection hides the panel.
void NoxaRequestsListController::tableViewSelectionDidChange() {
    const auto rows = requestsTable_->selectionModel()->selectedRows();
    const auto request = rows.isEmpty() ? nullptr : requestDataForRowIndex(rows.first().row());
    if (request && currentRequest_ && request->identifier == currentRequest_->identifier) return;
    if (request && request->identifier) {
        if (const auto requests = controller()) requests->fetchRequestDetails(*request->identifier);
    }
    updateRequestInfo(request);
}

// currentRequest_ is set before the null check, so hiding the panel also leaves the buttons with
// no request. panelForRequest builds the texts and the accept and reject titles from the record
// and the technician's id.
void NoxaRequestsListController::updateRequestInfo(const std::shared_ptr<VornRequestData>& request) {
    currentRequest_ = request;
    if (!request) {
        requestInfoView_->hide();
        return;
    }
    const RequestPanel panel = RequestsListModel::panelForRequest(*request, host_.myTechId());
    // A line with nothing after its caption is left out.
    const auto fill = [this](QLabel* field, const std::string& value) {
        field->setText(qtext(value));
        detailsForm_->setRowVisible(field, !value.empty());
    };
    fill(customerField_, panel.customer);
    fill(nameField_, panel.name);
    fill(emailField_, panel.email);
    fill(computerDomainField_, panel.computerDomain);
    fill(computerNameField_, panel.computerName);
    urgentLabel_->setVisible(panel.urgent);
    // An optional section is hidden when its value is absent. The transfer block depends on
    // transferredBy only, and the comment is shown inside it even when empty.
    requestDescriptionView_->setVisible(panel.description.has_value());
    requestDescriptionField_->setText(qtext(panel.description.value_or("")));
    groupView_->setVisible(panel.group.has_value());
    groupField_->setText(qtext(panel.group.value_or("")));
    requestQueueView_->setVisible(panel.queue.has_value());
    requestQueueField_->setText(qtext(panel.queue.value_or("")));
    transferView_->setVisible(panel.transferredBy.has_value());
    transferedCommentField_->setText(qtext(panel.transferComment.value_or("")));
    transferedRequestField_->setText(qtext(panel.transferredBy.value_or("")));
    acceptButton_->setText(qtext(panel.acceptTitle));
    rejectButton_->setText(qtext(panel.rejectTitle));
    requestInfoView_->show();
}

// The accept is sent straight away, with no confirmation, and the list and panel change only when
// the controller reports back.
void NoxaRequestsListController::acceptRequest(const std::shared_ptr<VornRequestData>& request) {
    if (!request || !request->identifier) return;
    if (const auto requests = controller()) requests->acceptRequest(*request->identifier);
}

void NoxaRequestsListController::rejectRequest(const std::shared_ptr<VornRequestData>& request) {
    if (!request || !request->identifier) return;
    // The id is copied so the alert callback doesn't depend on the request record. Only the first
    // button ("yes") declines, and only if the list still exists when the alert answers.
    const std::string id = *request->identifier;
    QPointer<NoxaRequestsListController> self(this);
    NoxaAlert::showAlertWithType(NoxaAlertType(kWarningAlertType), listText("internet_warning"),
                                 listText("reject_request_"), {listText("yes"), listText("no")},
                                 [self, id](int index) {
                                     if (index != 0 || !self) return;
                                     if (const auto requests = self->controller()) requests->declineRequest(id);
                                 },
                                 window());
}

void NoxaRequestsListController::transferRequest(const std::shared_ptr<VornRequestData>& request) {
    if (!request || !request->identifier) return;
    // The popup deletes itself on close, and finished is connected to close so that any result
    // leads to its deletion. transferPopup_ is a QPointer and turns null after that.
    auto* popup = new NoxaQueueSessionPopup(host_.sessionData(), request->identifier, true, host_.webServiceURL(), this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<NoxaQueueSessionPopup> weakPopup(popup);
    QPointer<NoxaRequestsListController> self(this);
    // The comment and the urgent choice are read from the popup when confirm is pressed. Nothing
    // is sent without a request id or once the list or the popup is gone.
    popup->onConfirm = [self, weakPopup](unsigned type, const std::optional<std::string>& requestId,
                                         const std::optional<std::string>& identifier, const std::string&) {
        if (!self || !weakPopup || !requestId) return;
        if (const auto requests = self->controller()) {
            requests->requestTransferRequestId(*requestId, type, identifier, weakPopup->transferComment(),
                                               weakPopup->transferUrgent());
        }
    };
    // The list reloads after the popup closes, whether or not a transfer was sent.
    popup->onClosed = [self] {
        if (self) self->reloadData();
    };
    connect(popup, &QDialog::finished, popup, &QWidget::close);
    transferPopup_ = popup;
    popup->open();
}

// Asks the controller to flip the urgent mark. The row is not changed here; it changes when the
// controller reports the updated list.
void NoxaRequestsListController::onFlagedButtonForRowData(const std::shared_ptr<VornRequestData>& request) {
    if (!request || !request->identifier) return;
    if (const auto requests = controller()) requests->updateRequest(*request->identifier, !request->important);
}

void NoxaRequestsListController::showRequestMenuForComputer(const std::shared_ptr<VornRequestData>& request,
                                                            QPoint global) {
    if (!request) return;
    // A menu closed by a click outside never runs its callback and so never deletes itself. The
    // previous one is deleted here before a new one opens.
    if (rowMenu_) rowMenu_->deleteLater();
    auto* menu = new NoxaPopUpMenu(this);
    menu->setParent(this);
    rowMenu_ = menu;
    // The same words as the request's buttons.
    for (const auto& item : RequestsListModel::menuForRequest(*request)) {
        menu->addItemWithTitle(qtext(item.title), true, item.tag);
    }
    QPointer<NoxaRequestsListController> self(this);
    // The request is held by the callback, so the chosen action goes to the row that was clicked
    // even if the list reloaded while the menu was open. The menu deletes itself once a tag is
    // chosen.
    menu->presentMenuFromPoint(global, kMenuWidth, [self, menu, request](int tag) {
        menu->deleteLater();
        if (!self) return;
        if (tag == RequestMenuItem::Accept) self->acceptRequest(request);
        if (tag == RequestMenuItem::Transfer) self->transferRequest(request);
        if (tag == RequestMenuItem::Reject) self->rejectRequest(request);
    });
}

}  // namespace console
