/*
 * A window-modal dialog where the technician picks a queue entry, and optionally one of its
 * members, from a tree. Show fills the tree from the entries it is given and opens the dialog at
 * once. It then asks SessionQueue for fresh entries and rebuilds the tree when they come back.
 * classicQueueRows turns the entries into flat rows with depths, and reload makes a tree from
 * them. OK maps the selected row back to its entry and member, passes them to onChoose and
 * accepts.
 */
#include "console/requestsui/SessionQueueController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/widgets/NoxaButton.h"

namespace console {

namespace {

QString pickerText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Role holding each item's index into rows_, which okClick reads back from the selected item.
constexpr int kRowRole = Qt::UserRole + 2;

}  // namespace

SessionQueueController::SessionQueueController(std::shared_ptr<UserData> userData, std::string techName,
                                               std::string url, QWidget* parent)
    : QDialog(parent), userData_(std::move(userData)), techName_(std::move(techName)), url_(std::move(url)) {
    setWindowModality(Qt::WindowModal);
    // The sheet looks like the window it opens over.
    if (parent) setPalette(parent->window()->palette());
    setWindowTitle(pickerText("session_queue"));
    resize(380, 420);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(pickerText("session_queue"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(pickerText("please_select_who_session")));
    tree_ = new QTreeView;
    model_ = new QStandardItemModel(tree_);
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tree_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new NoxaButton(pickerText("cancel").toUpper());
    cancel->setIsSecondary(true);
    auto* ok = new NoxaButton(pickerText("ok").toUpper());
    connect(cancel, &QAbstractButton::clicked, this, [this] { cancelClick(); });
    connect(ok, &QAbstractButton::clicked, this, [this] { okClick(); });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// The dialog shows the given entries before the fetch finishes. The SessionQueue is made on the
// first Show and kept for later calls. An answer replaces the entries only when its Code equals
// the one literal accepted here; the tech name changes only when the answer has one. The QPointer
// drops an answer that comes after the dialog is destroyed.
void SessionQueueController::Show(const std::vector<ClassicQueueEntry>& initial) {
    shown_ = initial;
    reload();
    open();
    if (!request_) request_ = std::make_shared<SessionQueue>(userData_, url_);
    QPointer<SessionQueueController> self(this);
    request_->GetSessionQueueData([self](const SessionQueueValidation& validation) {
        if (!self || validation.Code != "0x00000001") return;
        self->shown_ = validation.SessionQueueData;
        if (!validation.TechName.empty()) self->techName_ = validation.TechName;
        self->reload();
    });
}

// parents holds the latest item at each depth, and a row at depth d is attached to the latest row
// at depth d−1. For depths 0,1,1,0,1 this gives two top items, the first with two children and the
// second with one. Each resize drops deeper slots, so a row never attaches to an old parent. Every
// row deeper than 0 needs an earlier row at the depth just above it.
void SessionQueueController::reload() {
    model_->clear();
    rows_ = classicQueueRows(shown_, techName_);
    std::vector<QStandardItem*> parents;
    for (size_t index = 0; index < rows_.size(); ++index) {
        const auto& row = rows_[index];
        auto* item = new QStandardItem(QString::fromStdString(row.text));
        item->setData(int(index), kRowRole);
        parents.resize(size_t(row.depth) + 1);
        parents[size_t(row.depth)] = item;
        if (row.depth == 0) model_->appendRow(item);
        else parents[size_t(row.depth) - 1]->appendRow(item);
    }
    tree_->expandToDepth(0);
}

// OK always closes the dialog, but onChoose is called only when a row is selected and its entry
// index is valid. A row without a member gives a choice with no member.
void SessionQueueController::okClick() {
    const auto selected = tree_->selectionModel()->selectedIndexes();
    if (!selected.isEmpty() && onChoose) {
        const size_t index = size_t(selected.first().data(kRowRole).toInt());
        if (index < rows_.size() && rows_[index].entry && *rows_[index].entry < shown_.size()) {
            const auto& entry = shown_[*rows_[index].entry];
            Choice choice{entry.kind, std::nullopt};
            if (rows_[index].member && *rows_[index].member < entry.members.size()) {
                choice.member = entry.members[*rows_[index].member];
            }
            onChoose(choice);
        }
    }
    accept();
}

// Cancelling closes the dialog without calling onChoose.
void SessionQueueController::cancelClick() { reject(); }

}  // namespace console
