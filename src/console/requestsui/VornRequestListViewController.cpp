/*
 * Shows the classic request list as one row widget per request, stacked with a "no requests" label
 * shown when the list is empty. VornRequestListViewController keeps its own ordered copy of the
 * requests, which VornRequestListRules rebuilds on each update. It then recreates every row,
 * carries the selection over by identifier, and runs a one-second timer that refreshes the rows'
 * waiting-time titles. Each VornRequestListCellView holds weak references to its request and user
 * data and hands its urgent and transfer clicks back to the controller as its delegate. The
 * controller in turn reports selection changes and list sizes to the coordinator.
 */
#include "console/requestsui/VornRequestListViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/requests/VornRequestListRules.h"
#include "console/requests/VornRequestUrgentMark.h"
#include "console/requestsui/ClassicRequestIcons.h"
#include "console/signin/UserData.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/log/Log.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

QString listText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

constexpr int kImageSize = 32;
constexpr int kButtonImageSize = 18;

// The pixmap is drawn at twice the icon size, 36 px for the 18 px buttons, and scaled down when
// painted.
QIcon pictureIcon(const std::string& name) { return QIcon(classicRequestPixmap(name, kButtonImageSize * 2)); }

}  // namespace

// MARK: a row

VornRequestListCellView::VornRequestListCellView(VornRequestListCellViewDelegate* delegate, QWidget* parent)
    : QFrame(parent), delegate_(delegate) {
    // The object name lets setSelectedLook's style sheet target only this frame and not its child
    // labels.
    setObjectName(QStringLiteral("requestCell"));
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    requestImageView_ = new QLabel;
    requestImageView_->setFixedSize(kImageSize, kImageSize);
    layout->addWidget(requestImageView_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    titleTextField_ = new QLabel;
    QFont titleFont = titleTextField_->font();
    titleFont.setBold(true);
    titleTextField_->setFont(titleFont);
    descriptionTextField_ = new QLabel;
    descriptionTextField_->setStyleSheet(QStringLiteral("color: #444444;"));
    texts->addWidget(titleTextField_);
    texts->addWidget(descriptionTextField_);
    layout->addLayout(texts, 1);
    pauseButton_ = new QLabel(QStringLiteral("❚❚"));
    pauseButton_->setStyleSheet(QStringLiteral("color: #9aa0a6;"));
    layout->addWidget(pauseButton_);
    urgentButton_ = new QToolButton;
    transferButton_ = new QToolButton;
    for (QToolButton* button : {urgentButton_, transferButton_}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(kButtonImageSize, kButtonImageSize));
        layout->addWidget(button);
    }
    urgentButton_->setToolTip(listText("urgent"));
    transferButton_->setToolTip(listText("transfer_request"));
    QObject::connect(urgentButton_, &QToolButton::clicked, this, [this] {
        if (delegate_) delegate_->urgentImageViewClick(*this);
    });
    QObject::connect(transferButton_, &QToolButton::clicked, this, [this] {
        const auto request = requestData();
        // A request without an identifier is passed on with an empty id; a row whose request is
        // gone does nothing.
        if (delegate_ && request) delegate_->onTransferButtomClickedFor(userData(), request->identifier.value_or(""));
    });
    setSelectedLook(false);
}

void VornRequestListCellView::configureWithRequestData(const std::shared_ptr<VornRequestData>& request, bool selected,
                                                       const std::shared_ptr<UserData>& userData) {
    userData_ = userData;
    requestData_ = request;
    // The old contents are cleared first, so a null request leaves a blank row. The pause mark,
    // icons and selected look are left as they were.
    requestImageView_->clear();
    titleTextField_->clear();
    descriptionTextField_->clear();
    if (!request) return;
    imageName_ = VornRequestListRules::imageNameForRequest(*request);
    requestImageView_->setPixmap(classicRequestPixmap(imageName_, kImageSize));
    // The title depends on the current wall time, so tick calls updateTitleWithDate again every
    // second.
    updateTitleWithDate(platform::Clock::shared()->wallNow());
    descriptionTextField_->setText(QString::fromStdString(VornRequestListRules::descriptionForRequest(*request)));
    pauseButton_->setVisible(request->sessionPaused);
    updateUrgentImage();
    transferImageName_ = VornRequestListRules::transferImageName(*request);
    transferButton_->setIcon(pictureIcon(transferImageName_));
    setSelectedLook(selected);
}

void VornRequestListCellView::updateTitleWithDate(VornRequestData::Clock::time_point now) {
    if (const auto request = requestData()) {
        titleTextField_->setText(QString::fromStdString(VornRequestListRules::titleForRequest(*request, now)));
    }
}

void VornRequestListCellView::updateUrgentImage() {
    const auto request = requestData();
    // A row without a live request shows the not-urgent picture.
    urgentImageName_ = VornRequestListRules::urgentImageName(request && request->important);
    urgentButton_->setIcon(pictureIcon(urgentImageName_));
}

void VornRequestListCellView::setSelectedLook(bool selected) {
    // A style sheet, as the list's own sheet would override a palette.
    setStyleSheet(selected ? QStringLiteral("QFrame#requestCell { background: #d4f0ff; }")
                           : QStringLiteral("QFrame#requestCell { background: white; }"));
}

// MARK: the list

VornRequestListViewController::VornRequestListViewController(std::string webServiceURL, QWidget* parent)
    : webServiceURL_(std::move(webServiceURL)) {
    // The controller itself is not a widget; view_ is the top widget and is tracked by a QPointer,
    // so the destructor can tell whether it still exists.
    view_ = new QWidget(parent);
    auto* stack = new QStackedLayout(view_);
    requestsTableView_ = new QListWidget;
    requestsTableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows paint their own selection.
    requestsTableView_->setStyleSheet(QStringLiteral(
        "QListWidget { background: white; border: none; } QListWidget::item:selected { background: transparent; }"));
    noDataLabel_ = new QLabel(listText("no_requests"));
    noDataLabel_->setAlignment(Qt::AlignCenter);
    noDataLabel_->setStyleSheet(QStringLiteral("color: #9aa0a6; background: white;"));
    stack->addWidget(noDataLabel_);
    stack->addWidget(requestsTableView_);
    // The stack starts on the empty label until the first update brings rows.
    stack->setCurrentWidget(noDataLabel_);
    QObject::connect(requestsTableView_, &QListWidget::itemSelectionChanged, view_, [this] { selectionDidChange(); });
}

VornRequestListViewController::~VornRequestListViewController() {
    // The timer is stopped first, so no tick can land on a half-destroyed controller.
    stopTimer();
    if (view_) {
        QObject::disconnect(requestsTableView_, nullptr, view_, nullptr);
        // As with the details pane, a parented view is left to its parent.
        if (!view_->parent()) delete view_.data();
    }
}

VornRequestListCellView* VornRequestListViewController::cellAt(size_t row) const {
    if (row >= size_t(requestsTableView_->count())) return nullptr;
    // Every item gets a cell in handleUpdate, which the static_cast relies on; an out-of-range row
    // gives null.
    return static_cast<VornRequestListCellView*>(requestsTableView_->itemWidget(requestsTableView_->item(int(row))));
}

std::optional<size_t> VornRequestListViewController::rowOfSelected() const {
    if (!selectedRequestData_ || !selectedRequestData_->identifier) return std::nullopt;
    // The row is found by identifier in the current copy, so the answer reflects the latest order.
    // A selection without an identifier has no row.
    return VornRequestListRules::rowForNotification(requests_, *selectedRequestData_->identifier);
}

void VornRequestListViewController::handleUpdate(const VornRequestsUpdate& update) {
    VornRequestListChange change = VornRequestListRules::applyUpdate(requests_, update);
    // The timer runs only while there are rows; startTimer does nothing if the timer is already
    // running.
    if (change.requests.empty()) {
        stopTimer();
    } else {
        startTimer();
    }
    auto* stack = static_cast<QStackedLayout*>(view_->layout());
    stack->setCurrentWidget(change.requests.empty() ? static_cast<QWidget*>(noDataLabel_) : requestsTableView_);
    requests_ = std::move(change.requests);

    // The rows are made again from the new order; the selection follows its
    // request, and is told only when that request left the list.
    reloading_ = true;
    // Clearing and refilling fire selection signals; reloading_ keeps selectionDidChange from
    // reporting them as a user's choice.
    requestsTableView_->clear();
    const auto session = delegate_ ? delegate_->getUserData() : nullptr;
    for (const auto& request : requests_) {
        auto* item = new QListWidgetItem(requestsTableView_);
        item->setSizeHint(QSize(0, VornRequestListCellView::kRowHeight));
        // The controller is each cell's delegate. The cell has no parent until setItemWidget hands
        // it to the list.
        auto* cell = new VornRequestListCellView(this);
        // Selection is matched by identifier, so a fresh object for the same request still shows
        // the selected look.
        const bool selected = selectedRequestData_ && request->identifier == selectedRequestData_->identifier;
        cell->configureWithRequestData(request, selected, session);
        requestsTableView_->setItemWidget(item, cell);
    }
    const auto row = rowOfSelected();
    // The row is restored while reloading_ is set, so the coordinator is not told again about a
    // request it already has selected.
    if (row) requestsTableView_->setCurrentRow(int(*row));
    reloading_ = false;
    // Only when the selected request is missing from the new list is the selection dropped and the
    // coordinator told null.
    if (selectedRequestData_ && !row) {
        selectedRequestData_.reset();
        if (delegate_) delegate_->requestsListViewControllerDidSelectRequest(nullptr);
    }
    // The coordinator hears the row count after every update, zero included.
    if (delegate_) delegate_->requestsListViewControllerDidUpdatedList(requests_.size());
}

void VornRequestListViewController::selectRow(std::optional<size_t> row) {
    if (row && *row < requests_.size()) {
        // Unlike reselect, this runs with reloading_ false, so the change goes through
        // selectionDidChange and reaches the coordinator.
        requestsTableView_->setCurrentRow(int(*row));
    } else {
        requestsTableView_->clearSelection();
        // Row -1 also clears the current item, so an out-of-range or absent row leaves nothing
        // selected.
        requestsTableView_->setCurrentRow(-1);
    }
}

void VornRequestListViewController::deselectAll() { selectRow(std::nullopt); }

void VornRequestListViewController::selectionDidChange() {
    if (reloading_) return;
    const auto selected = requestsTableView_->selectedItems();
    std::shared_ptr<VornRequestData> request;
    if (!selected.isEmpty()) {
        const int row = requestsTableView_->row(selected.first());
        // A selected row beyond the copy's size counts as no selection.
        if (row >= 0 && size_t(row) < requests_.size()) request = requests_[size_t(row)];
    }
    for (size_t row = 0; row < requests_.size(); ++row) {
        // Every row is repainted, since the list's own selection background is transparent.
        if (auto* cell = cellAt(row)) cell->setSelectedLook(request && requests_[row] == request);
    }
    // Requests are compared by pointer; the delegate hears only real changes.
    if (request == selectedRequestData_) return;
    selectedRequestData_ = request;
    if (delegate_) delegate_->requestsListViewControllerDidSelectRequest(request);
}

void VornRequestListViewController::reselect() {
    const auto row = rowOfSelected();
    // Nothing is done when nothing is selected or the current row already holds the selected
    // request.
    if (!row || requestsTableView_->currentRow() == int(*row)) return;
    reloading_ = true;
    requestsTableView_->setCurrentRow(int(*row));
    reloading_ = false;
}

void VornRequestListViewController::startTimer() {
    if (timer_.isValid()) return;
    // weak_from_this is empty unless the controller is owned by a shared_ptr; then ticks never
    // run. The weak pointer also stops ticks after destruction.
    std::weak_ptr<VornRequestListViewController> weakSelf = weak_from_this();
    timer_ = platform::MainQueue::shared().every(kTickInterval, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->tick();
    });
}

void VornRequestListViewController::stopTimer() {
    timer_.cancel();
    // Resetting the handle makes isValid false, so startTimer can start a new timer after an empty
    // list fills again.
    timer_ = {};
}

void VornRequestListViewController::tick() {
    // A single time for all rows keeps their waiting times counted from the same moment.
    const auto now = platform::Clock::shared()->wallNow();
    for (size_t row = 0; row < requests_.size(); ++row) {
        if (auto* cell = cellAt(row)) cell->updateTitleWithDate(now);
    }
    // Restores the highlighted row to the selected request without telling the coordinator.
    reselect();
}

void VornRequestListViewController::notificationsControllerDidActivateNotificationForRequestWithId(
    VornNotificationsController&, const std::string& requestId) {
    if (requests_.empty()) return;
    // A request that has left the list selects nothing.
    selectRow(VornRequestListRules::rowForNotification(requests_, requestId));
}

void VornRequestListViewController::onTransferButtomClickedFor(const std::shared_ptr<UserData>& userData,
                                                               const std::string& requestId) {
    const auto runner = routinesController_.lock();
    // If the routines controller has gone away, the click is ignored.
    if (!runner) return;
    runner->initiateCommunicationRoutine(std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData, requestId));
}

void VornRequestListViewController::urgentImageViewClick(VornRequestListCellView& cell) {
    const auto session = cell.userData();
    const auto request = cell.requestData();
    if (!request) return;
    // Marking needs a live session, its permissions and the urgent flag; a missing one refuses
    // just as a false flag does.
    if (!session || !session->Permissions || !session->Permissions->CanMarkRequestAsUrgent) {
        noxa::log::info("VornRequestListCellView - urgentImageViewClick - Tech doesn't have permissions");
        showError("MIVO_CONSOLE_TEXT_TRANSFER_SESSION_FORM_ERROR_NOT_ALLOWED_TO_MARK_REQUEST");
        return;
    }
    std::weak_ptr<VornRequestListViewController> weakSelf = weak_from_this();
    VornRequestUrgentMark::toggle(session, request, webServiceURL_,
                                  [weakSelf, request](VornRequestUrgentMark::Outcome outcome) {
                                      const auto self = weakSelf.lock();
                                      if (!self) return;
                                      // Any outcome other than Marked shows the same generic
                                      // error.
                                      if (outcome != VornRequestUrgentMark::Outcome::Marked) {
                                          self->showError("MIVO_CONSOLE_TEXT_CONSOLE_FORM_ERROR_MARK_REQUEST_GENERIC_ERROR");
                                          return;
                                      }
                                      const auto row = VornRequestListRules::rowForNotification(
                                          self->requests_, request->identifier.value_or(""));
                                      if (auto* cell = row ? self->cellAt(*row) : nullptr) cell->updateUrgentImage();
                                  });
}

void VornRequestListViewController::showError(const std::string& textKey) {
    // The dialog opens over the list's window, or with no parent once the view is gone.
    VuDialog::showDialogOneButton(listText("error_"), listText(textKey), listText("ok"), view_ ? view_->window() : nullptr, nullptr);
}

}  // namespace console
