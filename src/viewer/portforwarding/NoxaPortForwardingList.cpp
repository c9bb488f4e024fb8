/*
 * A port-forwarding rules window: a table filled from `PortForwardingListModel`, buttons the model
 * enables for the selected row, and one reused `NoxaPortForwardingSettings` editor that reports
 * back through `forwardingSettingsWindowComplete` or `forwardingSettingsWindowDiscard`. The model
 * is reread from the manager on creation, on each window activation and on each listen start the
 * tunnel server reports; edits and deletes only redraw the table from the model.
 */
#include "viewer/portforwarding/NoxaPortForwardingList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "noxautils/log/Log.h"
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "platform/MainQueue.h"
#include "platform/qt/Workspace.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"

namespace viewer {

namespace {

// Column titles, as language keys, in the order of the model's columns.
constexpr std::array<const char*, PortForwardingListModel::kColumns.size()> kColumnTitles = {
    "Local Port", "Remote Address", "Remote Port", "Remember", "Enabled", "Description"};

// Auto-default is off so that a focused button does not become the dialog's default for the Enter
// key.
QPushButton* button(const char* title, const char* name) {
    auto* created = new QPushButton(title);
    created->setObjectName(name);
    created->setAutoDefault(false);
    return created;
}

}  // namespace

NoxaPortForwardingList::NoxaPortForwardingList(WindowLanguage language, NoxaTunelSettingsManager& manager,
                                               QWidget* parent)
    : NoxaPopowerWindowConttoller(language.get, parent),
      language_(std::move(language)),
      manager_(manager),
      model_(manager),
      self_(std::make_shared<NoxaPortForwardingList*>(this)) {
    // Closing deletes the window, so after `onClose` the destructor runs and its `stopObserving`
    // finds `observer_` already zero.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // The captions set in `buildWindow` are language keys, translated once the widgets exist.
    translateTexts();
    reload();
    // The callback does no widget work itself: it posts to the main queue, holding only a weak
    // pointer to `self_`, which dies with the window, so a post that runs after destruction does
    // nothing.
    observer_ = manager_.server().addListenStartObserver(
        [self = std::weak_ptr<NoxaPortForwardingList*>(self_)](const noxa::NoxaTcpTunelServer::Rules&) {
            platform::MainQueue::shared().async([self] {
                if (const auto window = self.lock()) (*window)->reload();
            });
        });
}

NoxaPortForwardingList::~NoxaPortForwardingList() { stopObserving(); }

void NoxaPortForwardingList::buildWindow() {
    setWindowTitle("Port Forwarding");
    // One column per model column, in `kColumnTitles` order, which `reloadTable` relies on when it
    // indexes `kColumns`.
    tableView_ = new QTableWidget(0, static_cast<int>(kColumnTitles.size()));
    tableView_->setObjectName("tableView");
    QStringList titles;
    for (const char* title : kColumnTitles) titles << title;
    tableView_->setHorizontalHeaderLabels(titles);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->verticalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    // Selection changes re-evaluate which buttons the model allows.
    connect(tableView_, &QTableWidget::itemSelectionChanged, this, &NoxaPortForwardingList::updateButtonState);

    auto* btnNew = button("New", "btnNew");
    btnEdit_ = button("Edit", "btnEdit");
    btnDelete_ = button("Delete", "btnDelete");
    btnRunApplication_ = button("Run Application", "btnRunApplication");
    auto* btnClose = button("Close", "btnClose");
    connect(btnNew, &QPushButton::clicked, this, &NoxaPortForwardingList::onNew);
    connect(btnEdit_, &QPushButton::clicked, this, &NoxaPortForwardingList::onEdit);
    connect(btnDelete_, &QPushButton::clicked, this, &NoxaPortForwardingList::onDelete);
    connect(btnRunApplication_, &QPushButton::clicked, this, &NoxaPortForwardingList::onRunApplication);
    connect(btnClose, &QPushButton::clicked, this, &NoxaPortForwardingList::onClose);

    auto* buttons = new QHBoxLayout();
    for (QPushButton* b : {btnNew, btnEdit_, btnDelete_, btnRunApplication_}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableView_);
    layout->addLayout(buttons);
    resize(640, 320);
}

void NoxaPortForwardingList::reload() {
    model_.reload();
    reloadTable();
}

// Redraws from the rules the model already holds, without rereading the manager; the row count
// follows the rule count and every cell is replaced, so removed rules vanish.
void NoxaPortForwardingList::reloadTable() {
    const auto& rules = model_.rules();
    tableView_->setRowCount(static_cast<int>(rules.size()));
    for (size_t row = 0; row < rules.size(); ++row) {
        for (size_t column = 0; column < PortForwardingListModel::kColumns.size(); ++column) {
            const std::string cell = model_.cellText(row, PortForwardingListModel::kColumns[column], language_.get);
            tableView_->setItem(static_cast<int>(row), static_cast<int>(column),
                                new QTableWidgetItem(QString::fromStdString(cell)));
        }
    }
    // Rows may have changed under the selection, so the buttons are re-evaluated last.
    updateButtonState();
}

std::optional<size_t> NoxaPortForwardingList::selectedRow() const {
    // Single selection, so the first selected row is the only one; nothing when no row is
    // selected.
    const auto selected = tableView_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return std::nullopt;
    return static_cast<size_t>(selected.front().row());
}

void NoxaPortForwardingList::updateButtonState() {
    const auto buttons = model_.buttonState(selectedRow());
    btnEdit_->setEnabled(buttons.edit);
    btnDelete_->setEnabled(buttons.remove);
    btnRunApplication_->setEnabled(buttons.runApplication);
}

bool NoxaPortForwardingList::event(QEvent* event) {
    // Each activation, such as coming back from the editor, rereads the rules; the event still
    // goes on to the base class.
    if (event->type() == QEvent::WindowActivate) reload();
    return NoxaPopowerWindowConttoller::event(event);
}

void NoxaPortForwardingList::onNew() {
    noxa::log::info("NoxaPortForwardingList::onNew - Create new tunel setting item");
    // The selection is cleared so the buttons follow no row, and the editor gets a null rule.
    tableView_->clearSelection();
    startEditing(nullptr);
}

void NoxaPortForwardingList::onEdit() {
    noxa::log::info("NoxaPortForwardingList::onEdit - Start editing tunel setting item");
    if (const auto rule = model_.ruleAt(selectedRow())) startEditing(rule);
}

void NoxaPortForwardingList::startEditing(const std::shared_ptr<NoxaTunelSettingItem>& rule) {
    // The editor is made once, owned by this window as its Qt parent, and reused for every later
    // edit with the new rule.
    if (editor_ == nullptr) editor_ = new NoxaPortForwardingSettings(language_, *this, this);
    editor_->setSettingItem(rule);
    editor_->showFormOverWindow(this);
}

void NoxaPortForwardingList::onDelete() {
    noxa::log::info("NoxaPortForwardingList::onDelete - Deleting tunel setting item");
    // The model decides what removing with an empty selection does; only the table is redrawn, the
    // manager is not reread.
    model_.remove(selectedRow());
    reloadTable();
}

void NoxaPortForwardingList::onRunApplication() {
    const auto rule = model_.ruleAt(selectedRow());
    // The model's button state is checked again at click time, so a rule it does not allow to run
    // launches nothing; a program whose full path is not found is skipped silently.
    if (!rule || !model_.buttonState(selectedRow()).runApplication) return;
    if (const auto program = platform::Workspace::fullPathForApplication(*rule->runApplication)) {
        platform::Workspace::launchApplication(*program);
    }
}

void NoxaPortForwardingList::onClose() {
    // The observer goes before `close`, which deletes the window.
    stopObserving();
    close();
}

void NoxaPortForwardingList::stopObserving() {
    // Zero marks no observer, so a second call, from the destructor after `onClose`, does nothing.
    if (observer_ == 0) return;
    manager_.server().removeListenStartObserver(observer_);
    observer_ = 0;
}

void NoxaPortForwardingList::forwardingSettingsWindowComplete(NoxaPortForwardingSettings& editor) {
    noxa::log::info("NoxaPortForwardingList::forwardingSettingsWindowComplete - Commit new tunel setting item");
    // The model gets both the rule the editor started from and the edited one, and the table is
    // redrawn from it.
    model_.commit(editor.originalItem(), editor.settingItem());
    reloadTable();
}

void NoxaPortForwardingList::forwardingSettingsWindowDiscard(NoxaPortForwardingSettings& /*editor*/) {
    // A discard changes nothing, so the table is left as it is.
    noxa::log::info("NoxaPortForwardingList::forwardingSettingsWindowDiscard - Discard tunel setting item");
}

}  // namespace viewer
