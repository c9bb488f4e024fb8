/*
 * Builds the System tab and serves as the view of a SystemTabLogic. The left side holds an outline
 * of categories with refresh and export buttons. The right side holds a heading and a stack whose
 * page 0 holds the prompt, audit and spinner; after it comes one SystemInfoTablePage per logic
 * table, so table i is page i + 1. User actions from the outline, buttons and row menus go to the
 * logic. The logic calls back in to switch pages, show menus and dialogs and read the selection.
 * Outline items store an index into outlineCategories_, which is rebuilt together with the outline
 * model.
 */
#include "viewer/sysinfoui/NoxaSystemInfoViewController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <tuple>

#include "noxautils/uiqt/AlertIcons.h"
#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfoui/NoxaSystemInfoCategoryCell.h"
#include "viewer/sysinfoui/SystemInfoTabStyle.h"
#include "viewer/sysinfoui/NoxaSystemInfoTableView.h"
#include "viewer/widgets/DialogRules.h"
#include "viewer/widgets/NoxaColor.h"
#include "viewer/widgets/NoxaProgressIndicatorView.h"

namespace viewer {

namespace {

// Custom item role holding an outline item's position in outlineCategories_.
constexpr int kCategoryIndexRole = Qt::UserRole + 60;
constexpr int kOutlineWidth = 230;
constexpr int kHeadingIconSide = 20;

// The monitoring-check items are hidden, not only greyed, when the session
// does not permit them.
bool hiddenWhenDisabled(const std::string& name) { return name == "tovanproccheck" || name == "tovanservcheck"; }

QFont tabFont(bool bold) {
    QFont font;
    font.setPixelSize(kSystemInfoTabFontSize);
    font.setBold(bold);
    return font;
}

}  // namespace

NoxaSystemInfoViewController::NoxaSystemInfoViewController(std::shared_ptr<SystemTabLogic> logic, SystemInfoTexts texts,
                                                           ExportHandler exportHandler, QWidget* parent)
    : QWidget(parent), logic_(std::move(logic)), texts_(std::move(texts)), exportHandler_(std::move(exportHandler)) {
    setObjectName("NoxaSystemInfoViewController");
    const QColor textColor = noxa::ui::toQColor(NoxaColor::applicationTextDefaultColor());
    auto* layout = new QHBoxLayout(this);

    // Left: the categories and the buttons.
    auto* left = new QWidget(this);
    left->setFixedWidth(kOutlineWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The options caption is shown upper-cased.
    auto* optionsLabel = new QLabel(text("options").toUpper(), left);
    optionsLabel->setFont(tabFont(true));
    leftLayout->addWidget(optionsLabel);
    outline_ = new QTreeView(left);
    outline_->setObjectName("systemInfoOutline");
    outline_->header()->hide();
    // The category cell delegate draws each item from the image-name and subcategory roles set in
    // itemFor.
    outline_->setItemDelegate(new NoxaSystemInfoCategoryCell(outline_));
    outline_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline_->setSelectionMode(QAbstractItemView::SingleSelection);
    outline_->setExpandsOnDoubleClick(false);
    outlineModel_ = new QStandardItemModel(outline_);
    outline_->setModel(outlineModel_);
    leftLayout->addWidget(outline_, 1);
    auto* buttons = new QHBoxLayout;
    // The buttons first try theme icons and get no text; the checks below add text only where an
    // icon is missing.
    refreshButton_ = new QPushButton(QIcon::fromTheme("view-refresh"), QString(), left);
    refreshButton_->setToolTip(text("viewer.systeminfo.button.refresh"));
    exportButton_ = new QPushButton(QIcon::fromTheme("document-save-as"), QString(), left);
    exportButton_->setToolTip(text("viewer.systeminfo.button.export"));
    // Where the desktop's theme has no such icons, the buttons say it.
    if (refreshButton_->icon().isNull()) refreshButton_->setText(text("refresh"));
    if (exportButton_->icon().isNull()) exportButton_->setText(text("export"));
    buttons->addWidget(refreshButton_);
    buttons->addWidget(exportButton_);
    buttons->addStretch();
    leftLayout->addLayout(buttons);
    layout->addWidget(left);

    // Right: the shown category and its table.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    selectedOptionImageView_ = new QLabel(right);
    // Its room kept while the heading changes, so that no icon shows cut.
    selectedOptionImageView_->setFixedSize(kHeadingIconSide, kHeadingIconSide);
    selectedOptionLabel_ = new QLabel(right);
    selectedOptionLabel_->setFont(tabFont(true));
    heading->addWidget(selectedOptionImageView_);
    heading->addWidget(selectedOptionLabel_, 1);
    rightLayout->addLayout(heading);
    pages_ = new QStackedWidget(right);
    rightLayout->addWidget(pages_, 1);
    layout->addWidget(right, 1);

    // The first page: the invitation to choose, the audit, the spinner.
    auto* first = new QWidget(pages_);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->addStretch();
    selectCategoryLabel_ = new QLabel(text("please_select_"), first);
    selectCategoryLabel_->setFont(tabFont(false));
    selectCategoryLabel_->setAlignment(Qt::AlignCenter);
    firstLayout->addWidget(selectCategoryLabel_);
    auditInfo_ = new QLabel(text("audit_info"), first);
    auditInfo_->setWordWrap(true);
    auditInfo_->setAlignment(Qt::AlignCenter);
    firstLayout->addWidget(auditInfo_);
    auditButton_ = new QPushButton(text("audit_button_string"), first);
    firstLayout->addWidget(auditButton_, 0, Qt::AlignHCenter);
    spinner_ = new NoxaProgressIndicatorView(first);
    spinner_->setCornerRadius(5.0);
    spinner_->setStrokeWidth(5.0);
    spinner_->setSpinnerColor(noxa::ui::toQColor(NoxaColor::applicationSpinnerDefaultColor()));
    spinner_->setFixedSize(48, 48);
    firstLayout->addWidget(spinner_, 0, Qt::AlignHCenter);
    loadingLabel_ = new QLabel(text("gathering_info"), first);
    loadingLabel_->setFont(tabFont(false));
    loadingLabel_->setAlignment(Qt::AlignCenter);
    firstLayout->addWidget(loadingLabel_);
    firstLayout->addStretch();
    pages_->addWidget(first);
    // The list yields const pointers; the labels are owned here and not const, so the cast only
    // undoes the loop's const.
    for (const auto* label : {selectCategoryLabel_, loadingLabel_, selectedOptionLabel_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, textColor);
        const_cast<QLabel*>(label)->setPalette(palette);
    }

    // The logic gets its view before viewDidLoad, and the table pages are built only after it,
    // from the tables the logic then holds.
    logic_->setView(this);
    logic_->viewDidLoad();
    for (size_t i = 0; i < tablePages_.size(); ++i) {
        // Each page is bound to the logic's table at the same position and added in order, so page
        // i + 1 shows table i.
        tablePages_[i] = new SystemInfoTablePage(logic_->tables()[i], pages_);
        pages_->addWidget(tablePages_[i]);
    }
    // The spinner and loading text stay hidden until showLoading(true).
    spinner_->hide();
    loadingLabel_->hide();

    connect(outline_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // A click on an item with no category, such as a stale index, is ignored.
        if (const auto category = categoryAt(index)) logic_->outlineItemClicked(category);
    });
    connect(outline_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // Unlike a click, an expansion is passed on even when categoryAt returns null.
        logic_->outlineItemExpanded(categoryAt(index));
    });
    connect(outline_, &QTreeView::collapsed, this, [this](const QModelIndex&) { logic_->outlineItemCollapsed(); });
    connect(refreshButton_, &QPushButton::clicked, this, [this] { logic_->refreshClick(); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { logic_->exportClick(); });
    connect(auditButton_, &QPushButton::clicked, this, [this] { logic_->auditClick(); });
    // Built after the connections; reloadOutline also tells the logic that nothing is expanded.
    reloadOutline();
    setExportEnabled(logic_->exportEnabled());
}

// The logic is held by shared_ptr and can outlive this widget, so it is detached from the view
// here.
NoxaSystemInfoViewController::~NoxaSystemInfoViewController() { logic_->setView(nullptr); }

QString NoxaSystemInfoViewController::text(const std::string& key) const {
    // Without a text source, the key itself is shown.
    return noxa::ui::toQString(texts_ ? texts_(key) : key);
}

NoxaSystemInfoCategory::Ptr NoxaSystemInfoViewController::categoryAt(const QModelIndex& index) const {
    const QVariant at = index.data(kCategoryIndexRole);
    // Items without the role give no category, and an index past the end of outlineCategories_
    // gives null instead of reading out of range.
    if (!at.isValid()) return nullptr;
    const auto i = at.toULongLong();
    return i < outlineCategories_.size() ? outlineCategories_[i] : nullptr;
}

QStandardItem* NoxaSystemInfoViewController::itemFor(const NoxaSystemInfoCategory::Ptr& category, bool subcategory) {
    auto* item = new QStandardItem(noxa::ui::toQString(category->name()));
    // The index is read before push_back, so it equals the category's position; for example the
    // third item created stores 2.
    item->setData(qulonglong(outlineCategories_.size()), kCategoryIndexRole);
    item->setData(noxa::ui::toQString(category->imageName().value_or("")), NoxaSystemInfoCategoryCell::kImageNameRole);
    item->setData(subcategory, NoxaSystemInfoCategoryCell::kSubcategoryRole);
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // A group opens and closes; it is never the selection.
    if (category->dataType() != SystemInfoDataType::kGroup) flags |= Qt::ItemIsSelectable;
    item->setFlags(flags);
    outlineCategories_.push_back(category);
    return item;
}

void NoxaSystemInfoViewController::reloadOutline() {
    // The model and the category list are cleared together, so stored indices always match the
    // list.
    outlineModel_->clear();
    outlineCategories_.clear();
    // New items start collapsed, so the logic's expanded state is reset to match.
    logic_->outlineItemCollapsed();
    for (const auto& category : logic_->displayableCategories()) {
        QStandardItem* item = itemFor(category, false);
        if (const auto children = category->subcategories()) {
            // Only one level of subcategories is shown.
            for (const auto& child : *children) item->appendRow(itemFor(child, true));
        }
        outlineModel_->appendRow(item);
    }
}

void NoxaSystemInfoViewController::setOutlineExpanded(const NoxaSystemInfoCategory& group, bool expanded) {
    // Only top-level rows are searched, and the category is matched by address, not by name.
    for (int row = 0; row < outlineModel_->rowCount(); ++row) {
        const QModelIndex index = outlineModel_->index(row, 0);
        if (categoryAt(index).get() == &group) outline_->setExpanded(index, expanded);
    }
}

void NoxaSystemInfoViewController::showLoading(bool loading) {
    // The audit button is hidden by both loading and finished states.
    auditButton_->hide();
    if (loading) {
        pages_->setCurrentIndex(0);
        // The spinner is stopped before starting, so a call while already loading restarts it.
        spinner_->stopAnimation();
        spinner_->startAnimation();
    } else {
        spinner_->stopAnimation();
    }
    spinner_->setVisible(loading);
    loadingLabel_->setVisible(loading);
    // The audit note shows only while loading, and the choose-a-category prompt is hidden in both
    // states.
    auditInfo_->setVisible(loading);
    selectCategoryLabel_->setVisible(false);
    selectedOptionLabel_->setVisible(!loading);
    selectedOptionImageView_->setVisible(!loading);
}

void NoxaSystemInfoViewController::showTable(size_t index, const std::string& title, const std::string& imageName) {
    // Skips the first page; for example table 0 is shown on page 1.
    pages_->setCurrentIndex(int(index) + 1);
    selectedOptionLabel_->setText(noxa::ui::toQString(title));
    const QIcon icon = NoxaSystemInfoCategoryCell::themeIcon(imageName);
    // A missing theme icon clears the heading picture instead of keeping the previous one.
    selectedOptionImageView_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kHeadingIconSide, kHeadingIconSide));
}

void NoxaSystemInfoViewController::setExportEnabled(bool enabled) { exportButton_->setEnabled(enabled); }

void NoxaSystemInfoViewController::hideAuditButton() { auditButton_->hide(); }

void NoxaSystemInfoViewController::showWarning(const std::string& title, const std::string& message,
                                               const std::string& button) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, noxa::ui::toQString(title), noxa::ui::toQString(message),
                                QMessageBox::NoButton, this);
    // The "Warning" one-button dialog: a message that warns.
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, kDialogPicture, true));
    box->addButton(noxa::ui::toQString(button), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    // Opened without blocking; the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void NoxaSystemInfoViewController::closeAllPopovers() {
    // Only the menu tracked in openMenu_, the last one shown by showRowMenu, is closed.
    if (openMenu_) openMenu_->close();
}

void NoxaSystemInfoViewController::selectRowAlone(size_t table, int64_t row) {
    QTableView* view = tablePages_[table]->tableView();
    // The selection is cleared first so that only the given row remains selected.
    view->clearSelection();
    view->selectRow(int(row));
}

QMenu* NoxaSystemInfoViewController::buildRowMenu(const SystemInfoRowMenu& spec, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Each action holds its own copy of the shared pointer, so the logic stays alive while the
    // menu exists.
    const auto logic = logic_;
    const auto add = [&spec](QMenu* into, const std::string& name, const QString& title,
                             std::function<void()> action) {
        QAction* item = into->addAction(title);
        item->setObjectName(noxa::ui::toQString(name));
        if (action) QObject::connect(item, &QAction::triggered, into, std::move(action));
        // Names absent from spec.enabled keep their default state; objectName carries the name so
        // an action can be found by it.
        if (const auto found = spec.enabled.find(name); found != spec.enabled.end()) {
            item->setEnabled(found->second);
            if (hiddenWhenDisabled(name)) item->setVisible(found->second);
        }
        return item;
    };
    const auto submenu = [this](QMenu* into, const std::string& name, const std::string& key) {
        QMenu* sub = into->addMenu(text(key));
        sub->menuAction()->setObjectName(noxa::ui::toQString(name));
        return sub;
    };
    // Builds an order_by submenu with one by_<key> item per key, each calling orderBy with its
    // table and sort key.
    const auto sortMenu = [&](const std::string& name, SystemInfoTableKind table,
                              std::vector<std::pair<std::string, NoxaSystemInfoKey>> keys) {
        QMenu* sub = submenu(menu, name, "order_by");
        for (auto& [key, sortKey] : keys) {
            add(sub, "by_" + key, text(key), [logic, table, sortKey] { logic->orderBy(table, sortKey); });
        }
    };
    using Kind = SystemInfoTableKind;
    switch (spec.kind) {
        case SystemInfoRowMenuKind::Processes: {
            add(menu, "endprocess", text("end_process"), [logic] { logic->terminateProcess(); });
            add(menu, "refresh", text("refresh"), [logic] { logic->refreshProcess(); });
            add(menu, "tovanproccheck", text("add_monitoring_check"),
                [logic] { logic->onTOVANProcessesCheckSelected(); });
            QMenu* order = submenu(menu, "orderbyprocesses", "order_by");
            add(order, "by_name", text("name"), [logic] { logic->orderProcessesByName(); });
            add(order, "by_cpu", text("cpu"), [logic] { logic->orderProcessesByCPU(); });
            add(order, "by_memory", text("memory"), [logic] { logic->orderProcessesByMemory(); });
            add(order, "by_mem_percent", text("Mem %"), [logic] { logic->orderProcessesByMemPerc(); });
            add(order, "by_pid", text("process_id"), [logic] { logic->orderProcessByID(); });
            add(order, "by_user", text("username"), [logic] { logic->orderProcessByUser(); });
            add(order, "by_priority", text("priority"), [logic] { logic->orderProcessesByPriority(); });
            QMenu* every = submenu(menu, "updateevery", "update_every");
            const auto processes = logic->tableForDataType(SystemInfoDataType::kProcesses);
            // Without a processes table the current interval is 0, so never is checked.
            const double current = processes ? processes->autoUpdateInterval() : 0;
            // 0 stands for never; an item is checked only when its interval equals the current one
            // exactly.
            for (const double seconds : {2.0, 5.0, 10.0, 15.0, 0.0}) {
                const QString title =
                    seconds > 0 ? QString::number(seconds) + " " + text("seconds") : text("never");
                // Item names are every_2, every_5, every_10, every_15 and never.
                QAction* item = add(every, seconds > 0 ? "every_" + std::to_string(int(seconds)) : "never", title,
                                    [logic, seconds] { logic->updateProcessesEvery(seconds); });
                item->setCheckable(true);
                item->setChecked(current == seconds);
            }
            break;
        }
        case SystemInfoRowMenuKind::Applications:
            add(menu, "refresh", text("refresh"), [logic] { logic->refreshApplicationsList(); });
            sortMenu("orderbyapplications", Kind::Applications,
                     {{"name", NoxaSystemInfoApplicationsKey::name()},
                      {"version", NoxaSystemInfoApplicationsKey::version()},
                      {"manufaturer", NoxaSystemInfoApplicationsKey::manufacturer()},
                      {"path", NoxaSystemInfoApplicationsKey::path()},
                      {"estimated_size", NoxaSystemInfoApplicationsKey::size()}});
            break;
        case SystemInfoRowMenuKind::Services: {
            add(menu, "startservice", text("start"), [logic] { logic->startService(); });
            add(menu, "stopservice", text("stop"), [logic] { logic->stopService(); });
            add(menu, "restartservice", text("restart"), [logic] { logic->restartService(); });
            add(menu, "refresh", text("refresh"), [logic] { logic->refreshServices(); });
            add(menu, "tovanservcheck", text("add_monitoring_check"),
                [logic] { logic->onTOVANServicesCheckSelected(); });
            sortMenu("orderbyservices", Kind::Services,
                     {{"name", NoxaSystemInfoServicessKey::name()},
                      {"state", NoxaSystemInfoServicessKey::state()},
                      {"service_start", NoxaSystemInfoServicessKey::startType()},
                      {"type", NoxaSystemInfoServicessKey::type()}});
            QMenu* startup = submenu(menu, "servicestartup", "start_type");
            // Each start type lists its item name, its text key and the logic method it calls.
            const std::tuple<const char*, const char*, void (SystemTabLogic::*)()> types[] = {
                {"auto", "automatic", &SystemTabLogic::serviceStartAuto},
                {"manual", "manual", &SystemTabLogic::serviceStartManual},
                {"disabled", "disabled", &SystemTabLogic::serviceStartDisable},
                {"autostartdelayed", "automatic_delayed", &SystemTabLogic::serviceStartAutoDelayed}};
            for (const auto& [name, key, action] : types) {
                // Structured bindings cannot be captured by name before C++20, so the method
                // pointer is copied into an init-capture.
                QAction* item = add(startup, name, text(key), [logic, action = action] { (logic.get()->*action)(); });
                item->setCheckable(true);
                // The delayed type is matched against a different string from its item name; the
                // others match by name.
                const std::string matching = std::string(name) == "autostartdelayed" ? "auto (delayed start)" : name;
                item->setChecked(spec.checkedStartType == matching);
            }
            break;
        }
        case SystemInfoRowMenuKind::Drivers:
            add(menu, "refresh", text("refresh"), [logic] { logic->refreshDrivers(); });
            sortMenu("orderbydrivers", Kind::Drivers,
                     {{"name", NoxaSystemInfoDriversKey::name()},
                      {"type", NoxaSystemInfoDriversKey::type()},
                      {"file", NoxaSystemInfoDriversKey::file()}});
            break;
        case SystemInfoRowMenuKind::Events:
            add(menu, "refresh", text("refresh"), [logic] { logic->refreshApplicationEvents(); });
            sortMenu("orderbyevents", Kind::Events,
                     {{"type", NoxaSystemInfoEventsKey::type()},
                      {"date", NoxaSystemInfoEventsKey::date()},
                      {"source", NoxaSystemInfoEventsKey::source()},
                      {"category", NoxaSystemInfoEventsKey::category()},
                      {"event_id", NoxaSystemInfoEventsKey::identifier()},
                      {"user", NoxaSystemInfoEventsKey::user()},
                      {"computer", NoxaSystemInfoEventsKey::computer()}});
            break;
    }
    return menu;
}

void NoxaSystemInfoViewController::showRowMenu(const SystemInfoRowMenu& spec, size_t table, int64_t row) {
    // Any earlier menu is closed first, so openMenu_ tracks at most one open menu.
    closeAllPopovers();
    QTableView* view = tablePages_[table]->tableView();
    QMenu* menu = buildRowMenu(spec, this);
    openMenu_ = menu;
    // Beside the row's first cell, on its right.
    const QRect anchor = view->visualRect(view->model()->index(int(row), 0));
    menu->popup(view->viewport()->mapToGlobal(anchor.topRight()));
}

int64_t NoxaSystemInfoViewController::selectedRow(size_t table) {
    const QItemSelectionModel* selection = tablePages_[table]->tableView()->selectionModel();
    const QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList{};
    // No selection model, or no selected row, gives -1; otherwise the first selected row is
    // returned.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void NoxaSystemInfoViewController::confirmEndProcess() {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text("end_process"), QMessageBox::NoButton, this);
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning));
    box->setObjectName("endProcessConfirmation");
    box->setInformativeText(text("end_process_confirm"));
    QPushButton* yes = box->addButton(text("yes"), QMessageBox::AcceptRole);
    box->addButton(text("no"), QMessageBox::RejectRole);
    QPalette palette = box->palette();
    // A fixed window colour is set, and autoFillBackground makes the dialog paint it.
    palette.setColor(QPalette::Window, QColor(0xF5, 0xF8, 0xFB));
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box can outlive the logic, so the slot holds a weak pointer and does nothing if the
    // logic is gone.
    const std::weak_ptr<SystemTabLogic> weak = logic_;
    connect(box, &QMessageBox::buttonClicked, this, [weak, yes](QAbstractButton* clicked) {
        // The selection is read again now: it may have changed meanwhile.
        if (clicked != yes) return;
        if (const auto logic = weak.lock()) logic->endSelectedProcess();
    });
    box->open();
}

void NoxaSystemInfoViewController::exportText(const SystemInfoExport& request) {
    // Without a handler the request is dropped; the handler gets the top-level window.
    if (exportHandler_) exportHandler_(request, window());
}

void NoxaSystemInfoViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The base class runs first, then the logic is told on every hide.
    logic_->viewDidDisappear();
}

}  // namespace viewer
