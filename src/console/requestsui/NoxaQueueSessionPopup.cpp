/*
 * Implements the queue picker dialog. It asks the back end for the destination tree as soon as it
 * is built and fills a one-column tree when the answer comes. A private Link object acts as the
 * runner's delegate: it passes a successful answer to showDestinations and is told to forget the
 * dialog when the dialog is destroyed. Each tree row stores the path of its entry in
 * destinations_. selectedItem follows that path back to the entry, which gates the button and is
 * passed to onConfirm.
 */
#include "console/requestsui/NoxaQueueSessionPopup.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/backend/VornRequestCommunicationRoutinesController.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/SessionQueue.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaTextField.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Same lookup as in the form: a localized key converted for Qt.
QString queueText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Where a tree row's node sits: the root, a top entry, or a member of a
// group.
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

// The runner holds its delegate weakly; this is what it holds, and it
// forgets the popup when the popup goes.
class NoxaQueueSessionPopup::Link final : public VornRequestCommunicationRoutinesControllerDelegate {
public:
    // Holds a raw pointer; the popup's destructor calls forget, so any callback after that finds
    // it null.
    explicit Link(NoxaQueueSessionPopup* popup) : popup_(popup) {}
    void forget() { popup_ = nullptr; }
    void requestDetailsCommunicationControllerDidFail(VornRequestCommunicationRoutinesController&,
                                                      const std::shared_ptr<VornBaseCommunicationRoutine>&,
                                                      const ComServerError& error) override {
        // A failure is only logged: the tree stays empty and the button stays disabled.
        noxa::log::error("Error geting Department Techs: {}", error.description);
    }
    void requestDetailsCommunicationControllerDidSucceed(
        VornRequestCommunicationRoutinesController&, const std::shared_ptr<VornBaseCommunicationRoutine>& routine) override {
        if (!popup_) return;
        noxa::log::info("Receive Departments and Techs");
        // An answer from another routine type, or one without a typed response, is shown as
        // nullopt, which gives an empty tree under the root.
        const auto* typed = dynamic_cast<const VornGetDepartmentTechsCommunicationRoutine*>(routine.get());
        const auto* answer = typed ? typed->typedResponse() : nullptr;
        popup_->showDestinations(answer ? answer->transferSessionData : std::nullopt);
    }

private:
    NoxaQueueSessionPopup* popup_;
};

NoxaQueueSessionPopup::NoxaQueueSessionPopup(std::shared_ptr<UserData> userData, std::optional<std::string> requestId,
                                             bool transfer, const std::string& url, QWidget* parent)
    : QDialog(parent), userData_(std::move(userData)), requestId_(std::move(requestId)), link_(std::make_shared<Link>(this)) {
    // Window-modal, so it blocks only the window it opens over.
    setWindowModality(Qt::WindowModal);
    // The sheet looks like the window it opens over.
    if (parent) setPalette(parent->window()->palette());
    setWindowTitle(queueText(transfer ? "transfer_request" : "session_queue"));
    resize(420, 460);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(queueText("please_select_who_session"));
    title->setWordWrap(true);
    layout->addWidget(title);
    outlineView_ = new QTreeView;
    // The tree view is the model's parent and owns it.
    model_ = new QStandardItemModel(outlineView_);
    outlineView_->setModel(model_);
    outlineView_->setHeaderHidden(true);
    outlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlineView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every selection change re-checks whether the selected node is a destination.
    connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtonState(); });
    layout->addWidget(outlineView_, 1);
    // Only the transfer variant has these two fields; without them, transferComment returns empty
    // and transferUrgent returns false.
    if (transfer) {
        commentField_ = new NoxaTextField;
        commentField_->setPlaceholderText(queueText("transfer_comment"));
        layout->addWidget(commentField_);
        urgentCheck_ = new NoxaCheckBox(queueText("transfer_urgent"));
        layout->addWidget(urgentCheck_);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new NoxaButton(queueText("cancel").toUpper());
    cancel->setIsSecondary(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { onCloseButton(); });
    transferButton_ = new NoxaButton(queueText(transfer ? "transfer" : "choose").toUpper());
    connect(transferButton_, &QAbstractButton::clicked, this, [this] { onChoseButton(); });
    buttons->addWidget(cancel);
    buttons->addWidget(transferButton_);
    layout->addLayout(buttons);

    // Created before refreshData, which sends the request straight away.
    routines_ = VornRequestCommunicationRoutinesController::create(link_, url);
    refreshData();
    // The list never sets it: the flag is offered.
    if (urgentCheck_) urgentCheck_->setEnabled(!transferCanBeUrgent);
}

// After this, answers from the runner find no popup to update.
NoxaQueueSessionPopup::~NoxaQueueSessionPopup() { link_->forget(); }

void NoxaQueueSessionPopup::refreshData() {
    noxa::log::info("Refreshing transfer destinations");
    routines_->initiateCommunicationRoutine(
        std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData_, requestId_.value_or("")));
    // Runs before any answer arrives, so the button starts disabled.
    updateButtonState();
}

void NoxaQueueSessionPopup::showDestinations(const std::optional<std::vector<TransferDestinationItem>>& destinations) {
    // A missing list shows as no entries. The stored list is replaced and the model cleared
    // together, so stored paths never point into an earlier list.
    destinations_ = destinations.value_or(std::vector<TransferDestinationItem>{});
    loaded_ = true;
    model_->clear();
    auto* root = new QStandardItem(queueText("session_queues"));
    // Paths are stored as follows: the root holds an empty list, a top entry holds [i], and a
    // member holds [i, j]. For example, the second member of the first entry stores [0, 1]. Only
    // two levels below the root are built.
    root->setData(QVariantList{}, kPathRole);
    for (int top = 0; top < int(destinations_.size()); ++top) {
        const auto& entry = destinations_[size_t(top)];
        auto* item = new QStandardItem(QString::fromStdString(entry.name));
        item->setData(QVariantList{top}, kPathRole);
        for (int member = 0; member < int(entry.items.size()); ++member) {
            auto* child = new QStandardItem(QString::fromStdString(entry.items[size_t(member)].name));
            child->setData(QVariantList{top, member}, kPathRole);
            item->appendRow(child);
        }
        root->appendRow(item);
    }
    model_->appendRow(root);
    // Everything is expanded, so members show without extra clicks.
    outlineView_->expandAll();
    updateButtonState();
}

const TransferDestinationItem* NoxaQueueSessionPopup::selectedItem() const {
    // Single selection gives at most one row, so the first index is the selected one.
    const auto rows = outlineView_->selectionModel()->selectedIndexes();
    if (rows.isEmpty()) return nullptr;
    const QVariantList path = rows.first().data(kPathRole).toList();
    // Selecting the root, with its empty path, yields no item.
    if (path.isEmpty()) return nullptr;
    const size_t top = size_t(path[0].toInt());
    // Both levels are bounds-checked, so a path that doesn't fit the list gives null. Example: [0,
    // 1] gives &destinations_[0].items[1] when the first entry has two members, and null when it
    // has one.
    if (top >= destinations_.size()) return nullptr;
    if (path.size() == 1) return &destinations_[top];
    const size_t member = size_t(path[1].toInt());
    return member < destinations_[top].items.size() ? &destinations_[top].items[member] : nullptr;
}

void NoxaQueueSessionPopup::updateButtonState() {
    const auto* item = selectedItem();
    // Enabled only for a selected node that QueueDestinations counts as a destination.
    transferButton_->setControlEnabled(item != nullptr && QueueDestinations::isDestination(*item));
}

void NoxaQueueSessionPopup::onChoseButton() {
    noxa::log::info("Transfer button pressed");
    const auto* item = selectedItem();
    // Repeats the button's checks. The callback is copied first, so it stays alive even if it
    // clears or replaces onConfirm while running. The dialog is accepted either way.
    if (item && QueueDestinations::isDestination(*item) && onConfirm) {
        const auto confirm = onConfirm;
        confirm(QueueDestinations::destinationType(*item), requestId_, item->ID, item->name);
    }
    accept();
}

void NoxaQueueSessionPopup::onCloseButton() {
    noxa::log::info("Closing Transfer session popup");
    // onClosed runs only from the cancel button, after the dialog is rejected; other ways of
    // closing don't call it.
    reject();
    if (onClosed) onClosed();
}

// Empty outside the transfer variant.
std::string NoxaQueueSessionPopup::transferComment() const {
    return commentField_ ? commentField_->text().toStdString() : std::string();
}

bool NoxaQueueSessionPopup::transferUrgent() const { return urgentCheck_ && urgentCheck_->isChecked(); }

}  // namespace console
