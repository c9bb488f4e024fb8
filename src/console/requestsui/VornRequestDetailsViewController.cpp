/*
 * Builds the classic details pane's widgets and keeps them in step with the selected request.
 * VornRequestDetailsView lays out a heading, a ten-row caption and value form, and three coloured
 * buttons, and refills them from the panel texts that RequestsListModel derives.
 * VornRequestDetailsViewController owns or borrows that view, shows it only while a request is
 * set, and refills it when an update touches that request. It passes accept and transfer clicks
 * straight to its delegate, but confirms a reject first.
 */
#include "console/requestsui/VornRequestDetailsViewController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "console/common/NoxaLanguage.h"
#include "console/requests/RequestsListModel.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/log/Log.h"
#include "platform/UserDefaults.h"

namespace console {

namespace {

QString detailsText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Each button is created without a parent; it becomes owned by the view once the button row's
// layout is installed on it.
QPushButton* actionButton(const QString& color) {
    auto* button = new QPushButton;
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 3px;"
                                         " padding: 6px 14px; font-weight: bold; }")
                              .arg(color));
    return button;
}

}  // namespace

VornRequestDetailsView::VornRequestDetailsView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, QColor(0xf5, 0xf8, 0xfb));
    setPalette(look);
    auto* layout = new QVBoxLayout(this);
    lblSupportRequest = new QLabel(detailsText("support_request").toUpper());
    QFont heading = lblSupportRequest->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 3);
    lblSupportRequest->setFont(heading);
    layout->addWidget(lblSupportRequest);
    form_ = new QFormLayout;
    form_->setLabelAlignment(Qt::AlignLeft);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The keys must stay in the order of the Row enum, because the loop below uses the index both
    // as the form row and as the position in values_ and descriptionLabels_.
    const char* captions[RowCount] = {"customer",       "name_",          "login_email",      "computer_domain",
                                      "computer_name",  "support_request_description", "request_queue",
                                      "computer_group", "transfered_request",          "transfer_comment"};
    QFont captionFont(QStringLiteral("Helvetica Neue"), 13);
    QFont valueFont(QStringLiteral("Helvetica Neue"), 13, QFont::Light);
    for (int row = 0; row < RowCount; ++row) {
        QString caption = detailsText(captions[row]);
        // Only the queue row's caption gets a trailing colon; the other keys are used as the
        // language table gives them.
        if (row == RequestQueue) caption += QLatin1Char(':');
        auto* description = new QLabel(caption);
        description->setFont(captionFont);
        description->setStyleSheet(QStringLiteral("color: #444444;"));
        auto* value = new QLabel;
        value->setFont(valueFont);
        value->setWordWrap(true);
        // Values can be selected with the mouse but not edited.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form_->addRow(description, value);
        descriptionLabels_.push_back(description);
        values_.push_back(value);
    }
    layout->addLayout(form_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnAccept = actionButton(QStringLiteral("#2e8b57"));
    btnCancel = actionButton(QStringLiteral("#e5484d"));
    btnTransfer = actionButton(QStringLiteral("#1e90ff"));
    // Written as the request's texts give them, as the accept and reject
    // titles are once a request is shown, so that the three buttons match.
    btnAccept->setText(detailsText("accept_request"));
    btnCancel->setText(detailsText("reject_request"));
    btnTransfer->setText(detailsText("transfer_request"));
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnTransfer);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void VornRequestDetailsView::reloadAllWithRequestData(const VornRequestData& request) {
    // The same texts as the current request list's details panel.
    const RequestPanel panel =
        RequestsListModel::panelForRequest(request, platform::UserDefaults::standard().string("my_tech_id"));
    const auto set = [this](Row row, const std::string& value) { values_[row]->setText(QString::fromStdString(value)); };
    // A line with nothing after its caption is left out.
    const auto setOrLeaveOut = [&](Row row, const std::string& value) {
        set(row, value);
        // The row index equals the enum value because the rows were added in enum order in the
        // constructor.
        form_->setRowVisible(int(row), !value.empty());
    };
    setOrLeaveOut(CustomerNumber, panel.customer);
    setOrLeaveOut(CustomerName, panel.name);
    setOrLeaveOut(CustomerEmail, panel.email);
    setOrLeaveOut(ComputerDomain, panel.computerDomain);
    setOrLeaveOut(ComputerName, panel.computerName);
    setOrLeaveOut(ProblemDescription, request.requestDescription.value_or(""));
    // Unlike the plain rows, the group, queue and transfer rows hide on a missing value, not on an
    // empty one, so a present but empty value still shows its caption.
    form_->setRowVisible(ComputerGroup, panel.group.has_value());
    // When the request's details are hidden, the group's name is replaced by the localized
    // "unknown" text, though the row still shows.
    if (panel.group) set(ComputerGroup, request.detailsHidden ? NoxaLocalizedString("unknown") : *panel.group);
    form_->setRowVisible(RequestQueue, panel.queue.has_value());
    set(RequestQueue, panel.queue.value_or(""));
    const bool transferred = panel.transferredBy.has_value();
    form_->setRowVisible(TransferedRequest, transferred);
    // Both transfer rows follow only whether someone transferred the request; an absent comment
    // leaves its row visible with empty text.
    form_->setRowVisible(TransferedComment, transferred);
    set(TransferedRequest, panel.transferredBy.value_or(""));
    set(TransferedComment, panel.transferComment.value_or(""));
    // Only accept and reject take per-request titles; the transfer button keeps the text set in
    // the constructor.
    btnAccept->setText(QString::fromStdString(panel.acceptTitle));
    btnCancel->setText(QString::fromStdString(panel.rejectTitle));
}

std::optional<int> VornRequestDetailsView::rowForDescriptionLabel(const QLabel* label) const {
    const auto found = std::find(descriptionLabels_.begin(), descriptionLabels_.end(), label);
    if (found == descriptionLabels_.end()) return std::nullopt;
    // The index matches the form row because labels were pushed in the same order as addRow was
    // called.
    return int(found - descriptionLabels_.begin());
}

bool VornRequestDetailsView::isRowVisible(Row row) const { return form_->isRowVisible(int(row)); }

VornRequestDetailsViewController::VornRequestDetailsViewController(QWidget* parent)
    : mainView_(new VornRequestDetailsView(parent)) {
    // The view is the receiver, so these connections end when it is destroyed; the lambdas still
    // capture the controller, which the destructor handles.
    QObject::connect(mainView_->btnAccept, &QPushButton::clicked, mainView_, [this] { btnAcceptClick(); });
    QObject::connect(mainView_->btnCancel, &QPushButton::clicked, mainView_, [this] { btnCancelClick(); });
    QObject::connect(mainView_->btnTransfer, &QPushButton::clicked, mainView_, [this] { btnTransferClick(); });
    // The pane starts hidden and appears only after setRequestData is given a non-null request.
    setDetailsHidden(true);
}

VornRequestDetailsViewController::~VornRequestDetailsViewController() {
    if (!mainView_) return;
    // Dropping the connections whose receiver is the view stops a later click from calling into
    // this destroyed controller while the view lives on under its parent.
    QObject::disconnect(mainView_->btnAccept, nullptr, mainView_, nullptr);
    QObject::disconnect(mainView_->btnCancel, nullptr, mainView_, nullptr);
    QObject::disconnect(mainView_->btnTransfer, nullptr, mainView_, nullptr);
    // A view with a parent is left for that parent to delete; a parentless view is owned here.
    // QPointer turns null if the view was already destroyed, and the check above returns.
    if (!mainView_->parent()) delete mainView_.data();
}

void VornRequestDetailsViewController::setRequestData(const std::shared_ptr<VornRequestData>& request) {
    // Setting the same pointer again does nothing, so it neither refills nor re-shows the pane.
    if (request == requestData_) return;
    requestData_ = request;
    if (!request) {
        setDetailsHidden(true);
        return;
    }
    // The form is filled before the pane is shown, so stale texts never appear.
    configureDetailView();
    setDetailsHidden(false);
}

void VornRequestDetailsViewController::handleUpdate(const VornRequestsUpdate& update) {
    if (!requestData_) return;
    const bool touched = std::any_of(update.updated.begin(), update.updated.end(), [this](const auto& request) {
        // A match is either the same object or one that compares equal, so an update carrying a
        // fresh copy of the shown request still refills the pane.
        return request == requestData_ || (request && *request == *requestData_);
    });
    // The refill reads requestData_ as it is, not the matched copy from the update.
    if (touched) configureDetailView();
}

void VornRequestDetailsViewController::configureDetailView() {
    if (mainView_ && requestData_) mainView_->reloadAllWithRequestData(*requestData_);
}

void VornRequestDetailsViewController::setDetailsHidden(bool hidden) {
    if (mainView_) mainView_->setVisible(!hidden);
}

void VornRequestDetailsViewController::btnAcceptClick() {
    if (delegate_) delegate_->requestDetailsViewControllerDidSelectAccept();
}

void VornRequestDetailsViewController::btnTransferClick() {
    if (delegate_) delegate_->requestDetailsViewControllerDidSelectGetDepartmentTechs();
}

void VornRequestDetailsViewController::btnCancelClick() {
    // Without a delegate, declining counts as not allowed and the error alert is shown.
    const bool allowed = delegate_ && delegate_->requestDetailsViewControllerCanDecline();
    QWidget* window = mainView_ ? mainView_->window() : nullptr;
    if (!allowed) {
        // It names no picture: the program's icon.
        NoxaSheetAlert::showAlertWithImage({}, detailsText("error_"), detailsText("cancel_sessions_not_allowed"),
                                           {detailsText("ok")}, window, nullptr);
        return;
    }
    // Only a weak reference goes into the callback: once the controller is destroyed alive_ is
    // freed, the reference expires, and a late answer returns before touching this.
    std::weak_ptr<bool> alive = alive_;
    NoxaSheetAlert::showAlertWithType(0, detailsText("are_you_sure"), detailsText("reject_request_"), {detailsText("yes"), detailsText("no")},
                                      window, [this, alive](int response) {
                                          // Only the first button, "yes", goes on; "no" or any
                                          // other answer leaves everything as it was.
                                          if (alive.expired() || response != NoxaSheetAlert::kAlertFirstButtonReturn) {
                                              return;
                                          }
                                          noxa::log::info("Request Details - Cancel Request");
                                          if (delegate_) delegate_->requestDetailsViewControllerDidSelectDecline();
                                          // The pane hides after the delegate is told, but
                                          // requestData_ is kept, so setting the same request
                                          // again returns early without showing it.
                                          setDetailsHidden(true);
                                      });
}

}  // namespace console
