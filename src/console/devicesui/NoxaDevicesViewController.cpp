/*
 * Runs the devices tab. A search field and a group tree sit on the left; a hide-offline box and
 * add, group and refresh buttons run across the top; the device table or an empty label fills the
 * middle; a details panel appears for the selected device; and a bar shows launched sessions.
 * Model events reach the tab through `Link` and call `updateContent`, which refreshes `state_`
 * first, then rebuilds the tree, then refills the table. The tree's selection chooses the table's
 * devices, and the table's selection drives the details panel. `reloadingTree_`, `QSignalBlocker`
 * and `guard_` keep rebuilds and destruction from re-entering these handlers.
 */
#include "console/devicesui/NoxaDevicesViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <set>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceDetailsModel.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/NoxaViewerTabButton.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "console/widgets/NoxaTableView.h"
#include "console/widgets/NoxaTextField.h"
#include "console/widgets/NoxaViewController.h"
#include "noxautils/log/Log.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

// The alert type passed to `NoxaAlert` for model errors.
constexpr int kErrorAlertType = 3;
// Side length in pixels of the status picture in the table's first column.
constexpr int kStatusSide = 18;
// The group tree's width, and the search field's above it.
constexpr int kTreeWidth = 240;

// Localises the key for the tab's labels, titles and menu items.
QString text(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }
QString qstr(const std::string& value) { return QString::fromStdString(value); }

// The tab's view, which tells when it is shown and hidden.
class DevicesTabView final : public QWidget {
public:
    std::function<void()> onShow;
    std::function<void()> onHide;

protected:
    // Each callback runs after the base handler and only while it is set, which the tab's
    // destructor relies on when it clears them.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (onShow) onShow();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (onHide) onHide();
    }
};

// Right clicks on the bar and its buttons.
class BarRightClicks final : public QObject {
public:
    // Parented to the given object, so the filter is deleted along with the bar or button it
    // watches.
    BarRightClicks(QObject* parent, std::function<void(QWidget*, QPoint)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    // A right press is consumed by returning true, so the watched widget never sees it; all other
    // events pass through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The point is in the watched object's coordinates, and the widget is null if the
                // watched object is not a widget.
                handler_(qobject_cast<QWidget*>(watched), mouse->position().toPoint());
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(QWidget*, QPoint)> handler_;
};

}  // namespace

// The model holds its delegate weakly; this link is what they hold, and it forgets the tab when the tab goes.
class NoxaDevicesViewController::Link final : public MyComputersModelDelegate {
public:
    explicit Link(NoxaDevicesViewController* tab) : tab_(tab) {}
    // After this call every forwarder below does nothing, even though the model may still hold the
    // link and call it.
    void forget() { tab_ = nullptr; }

    void computersModelChanged() override {
        if (tab_) tab_->computersModelChanged();
    }
    void computersModelError(const std::string& message) override {
        if (tab_) tab_->computersModelError(message);
    }
    void handleRestartRemoteServiceSuccess() override {
        if (tab_) tab_->handleRestartRemoteServiceSuccess();
    }
    void handleWOLSentSuccess() override {
        if (tab_) tab_->handleWOLSentSuccess();
    }
    void handleSavePCDetails() override {
        if (tab_) tab_->handleSavePCDetails();
    }
    void computerWasAddedWithPin(const std::string& pin, const std::string& installLink, const std::string& subject,
                                 const std::string& body) override {
        if (tab_) tab_->computerWasAddedWithPin(pin, installLink, subject, body);
    }
    void newChatRequestForURL(const std::string& url, const std::string& serverName,
                              const std::string& chatToken) override {
        if (tab_) tab_->newChatRequestForURL(url, serverName, chatToken);
    }

private:
    NoxaDevicesViewController* tab_;
};

// `state_` gets the localised all-devices title and a callback that saves the hide-offline choice
// to the host's settings; the views themselves are built later in `loadView`.
NoxaDevicesViewController::NoxaDevicesViewController(DevicesTabHost& host)
    : host_(host),
      link_(std::make_shared<Link>(this)),
      state_(NoxaLocalizedString("MIVO_CONSOLE_TEXT_MY_COMPUTERS_ALL_DEVICES"),
             [this](bool on) { host_.settings().setHideOfflineServers(on); }),
      bar_(NoxaLocalizedString("unknown")) {}

// Resetting `guard_` destroys the context object of every view connection, so no lambda capturing
// `this` can run afterwards.
NoxaDevicesViewController::~NoxaDevicesViewController() {
    // The view may outlive the tab in its owner's hands: it must not call
    // back into it.
    guard_.reset();
    // The view is found through a pointer that is null once the view is gone, and only a
    // still-living view has its callbacks cleared.
    if (auto* view = dynamic_cast<DevicesTabView*>(view_.data())) {
        view->onShow = nullptr;
        view->onHide = nullptr;
    }
    // The model can outlive the tab, so the link is cut before polling stops.
    link_->forget();
    if (computersModel_) computersModel_->stopGetPcsList();
    // Detaches the tab from the session bar so the bar no longer calls it.
    if (viewersTabViews_) viewersTabViews_->setDelegate(nullptr);
}

// Builds the whole view and returns it to the caller, keeping only non-owning pointers. The model
// is created last, so its first `updateContent` finds every widget in place.
std::unique_ptr<QWidget> NoxaDevicesViewController::loadView() {
    auto view = std::make_unique<DevicesTabView>();
    view_ = view.get();
    view->onShow = [this] { viewWillAppear(); };
    view->onHide = [this] { viewWillDisappear(); };
    auto* outer = new QVBoxLayout(view.get());
    // The search field over the tree, the check box and the buttons across
    // the top: the row below leaves the table the room its columns need
    // beside the details panel.
    auto* toolbar = new QHBoxLayout;
    outer->addLayout(toolbar);
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);

    searchTextField_ = new NoxaTextField;
    searchTextField_->setPlaceholderText(text("devices_search"));
    const QIcon searchIcon = QIcon::fromTheme(QStringLiteral("edit-find-symbolic"));
    if (!searchIcon.isNull()) searchTextField_->setLeftAccessoryImage(searchIcon.pixmap(13, 13).toImage());
    searchTextField_->setEnableClearButton(true);
    // Every view connection uses `guard_` as its context, which ties them to its lifetime and not
    // only the view's.
    QObject::connect(searchTextField_, &QLineEdit::textChanged, guard_.get(),
                     [this](const QString& value) { controlTextDidChange(value); });
    searchTextField_->setFixedWidth(kTreeWidth);
    toolbar->addWidget(searchTextField_);
    groupsOutlineView_ = new NoxaOutlineView;
    // The tree model is parented to the outline view and is deleted with it.
    groupsModel_ = new QStandardItemModel(groupsOutlineView_);
    groupsOutlineView_->setModel(groupsModel_);
    groupsOutlineView_->setHeaderHidden(true);
    groupsOutlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Expand and collapse signals raised by `updateGroupsList` itself are ignored, so only the
    // user's changes are stored in `state_`.
    QObject::connect(groupsOutlineView_, &QTreeView::expanded, guard_.get(), [this](const QModelIndex& index) {
        if (reloadingTree_) return;
        if (const auto found = rowGroups_.find(groupsModel_->itemFromIndex(index)); found != rowGroups_.end()) {
            state_.groupExpanded(found->second);
        }
    });
    QObject::connect(groupsOutlineView_, &QTreeView::collapsed, guard_.get(), [this](const QModelIndex& index) {
        if (reloadingTree_) return;
        if (const auto found = rowGroups_.find(groupsModel_->itemFromIndex(index)); found != rowGroups_.end()) {
            state_.groupCollapsed(found->second);
        }
    });
    QObject::connect(groupsOutlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, guard_.get(),
                     [this] {
                         if (!reloadingTree_) updateComputersView();
                     });
    groupsOutlineView_->setDidRightClickTableRow([this](int row, int, QPoint point) {
        // A negative row means the click missed every row, and then no menu is shown.
        if (row < 0) return;
        // The clicked row becomes the only selected one, which also shows
        // its devices.
        const QModelIndex index = groupsOutlineView_->indexAt(point);
        groupsOutlineView_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        groupsOutlineView_->setCurrentIndex(index);
        showGroupMenuForRow(row, groupsOutlineView_->viewport()->mapToGlobal(point));
    });
    groupsOutlineView_->setFixedWidth(kTreeWidth);
    row->addWidget(groupsOutlineView_);

    hideOfflineCheckbox_ = new NoxaCheckBox(text("devices_hide_offline"));
    hideOfflineCheckbox_->setChecked(host_.settings().hideOfflineServers());
    // `state_` is seeded from the saved setting before the toggled signal is connected, so this
    // initial `setChecked` triggers no handler.
    state_.setHideOffline(hideOfflineCheckbox_->isChecked());
    QObject::connect(hideOfflineCheckbox_, &QAbstractButton::toggled, guard_.get(), [this](bool on) {
        state_.setHideOffline(on);
        hideOfflineDevicesAction();
    });
    toolbar->addWidget(hideOfflineCheckbox_);
    toolbar->addStretch(1);
    auto* addDeviceButton = new NoxaButton(text("devices_add_device"));
    auto* addGroupButton = new NoxaButton(text("devices_add_group"));
    QObject::connect(addDeviceButton, &QAbstractButton::clicked, guard_.get(), [this] { addDeviceAction(); });
    QObject::connect(addGroupButton, &QAbstractButton::clicked, guard_.get(), [this] { newGroupAction(); });
    auto* refreshButton = new NoxaButton(text("refresh"));
    refreshButton->setIsSecondary(true);
    QObject::connect(refreshButton, &QAbstractButton::clicked, guard_.get(), [this] { refreshAction(); });
    for (auto* button : {addDeviceButton, addGroupButton, refreshButton}) toolbar->addWidget(button);

    // The table, or the empty view.
    tableStack_ = new QStackedWidget;
    computersTableView_ = new NoxaTableView;
    // The column count comes from `kDeviceColumnIds`, while the header loop walks the five titles,
    // so the two lists must stay the same length and order.
    computersModelView_ = new QStandardItemModel(0, int(std::size(kDeviceColumnIds)), computersTableView_);
    const char* const titles[] = {"devices_column_status", "devices_column_name", "devices_column_agent_version",
                                  "devices_column_group", "devices_column_last_seen"};
    for (int column = 0; column < int(std::size(titles)); ++column) {
        computersModelView_->setHorizontalHeaderItem(column, new QStandardItem(text(titles[column])));
    }
    computersTableView_->setModel(computersModelView_);
    computersTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    computersTableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    computersTableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each column as wide as its title and texts; the name takes the rest.
    auto* header = computersTableView_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    // All columns fit their contents, then the name column is switched to stretch, so it takes
    // whatever width is left.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(int(DeviceColumn::name), QHeaderView::Stretch);
    // A right click leaves the table's selection as it is.
    computersTableView_->didRightClickTableRow = [this](int row, int, QPoint point) {
        // The row is checked against `state_`'s device list before it is used as an index.
        if (row < 0 || size_t(row) >= state_.computers().size()) return;
        showComputerMenuForComputer(state_.computers()[size_t(row)],
                                    computersTableView_->viewport()->mapToGlobal(point));
    };
    QObject::connect(computersTableView_->horizontalHeader(), &QHeaderView::sectionClicked, guard_.get(),
                     [this](int column) { didClickTableColumn(column); });
    QObject::connect(computersTableView_->selectionModel(), &QItemSelectionModel::selectionChanged, guard_.get(),
                     [this] { tableViewSelectionDidChange(); });
    QObject::connect(computersTableView_, &QAbstractItemView::doubleClicked, guard_.get(), [this](const QModelIndex&) {
        // A double click connects only when a device is selected and `deviceCanConnect` allows it,
        // the same rule the details panel's connect button follows.
        if (const auto& device = state_.selectedComputer(); device && deviceCanConnect(*device)) {
            connectToComputer(device);
        }
    });
    tableStack_->addWidget(computersTableView_);
    auto* empty = new QLabel(text("devices_no_devices"));
    empty->setAlignment(Qt::AlignCenter);
    noComputersView_ = empty;
    // The stack holds the table and the empty label, and `updateComputersView` chooses which one
    // shows.
    tableStack_->addWidget(empty);
    row->addWidget(tableStack_, 1);

    // The details panel, shown while a device is selected.
    computerDetailsView_ = new QWidget;
    computerDetailsView_->setFixedWidth(300);
    auto* detailsLayout = new QVBoxLayout(computerDetailsView_);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    // The tab is the panel's delegate, and the panel formats dates with the tab's `dateText`.
    deviceDetailsVC_ = new NoxaDeviceDetailsViewController(this, [this](noxa::WallTime date) { return dateText(date); });
    detailsLayout->addWidget(deviceDetailsVC_);
    // The panel stays hidden until `tableViewSelectionDidChange` finds a selected device.
    computerDetailsView_->hide();
    row->addWidget(computerDetailsView_);

    // The launched-sessions bar.
    viewersTabsHolder_ = new QWidget;
    auto* barLayout = new QHBoxLayout(viewersTabsHolder_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    viewersTabViews_ = new NoxaTabView;
    viewersTabViews_->setOrientation(TabOrientation::horizontal);
    viewersTabViews_->setButtonsMargin(0);
    viewersTabViews_->setSelectionBarColor(Qt::transparent);
    viewersTabViews_->setTabWidth(NoxaViewerTabButton::kWidth);
    viewersTabViews_->setFixedHeight(52);
    // Right clicks between the buttons land on the bar's inner views.
    auto* barClicks = new BarRightClicks(
        viewersTabViews_, [this](QWidget* clicked, QPoint point) { onTabViewRightClick(clicked, point); });
    // One filter watches the bar's viewport and document view, which catch clicks between buttons;
    // each button gets its own filter in `createButtonForTabView`.
    viewersTabViews_->viewport()->installEventFilter(barClicks);
    viewersTabViews_->documentView()->installEventFilter(barClicks);
    viewersTabViews_->setDelegate(this);
    barLayout->addWidget(viewersTabViews_);
    // The bar starts hidden, and `updateViewersList` decides when it shows.
    viewersTabsHolder_->hide();
    outer->addWidget(viewersTabsHolder_);

    // The model gets the shared link, not the tab itself, so model events after the tab is gone
    // fall on a forgotten link.
    computersModel_ = MyComputersModel::initWithData(host_.sessionData(), link_);
    computersModel_->setLauncher([this](const LaunchRequest& request) { host_.launchApplicationWithRequest(request); });
    updateContent();
    return view;
}

// Showing the tab resumes polling and sets the bar's delegate again, then refreshes the bar.
void NoxaDevicesViewController::viewWillAppear() {
    if (computersModel_) computersModel_->resumeGetPcsList();
    if (viewersTabViews_) viewersTabViews_->setDelegate(this);
    updateViewersList();
}

void NoxaDevicesViewController::viewWillDisappear() {
    if (computersModel_) computersModel_->stopGetPcsList();
}

void NoxaDevicesViewController::refreshAction() {
    if (computersModel_) computersModel_->getPCList(true);
}

void NoxaDevicesViewController::hideOfflineDevicesAction() { updateComputersView(); }

// A new search term refreshes both the tree and the table, not only the table.
void NoxaDevicesViewController::controlTextDidChange(const QString& value) {
    state_.setSearchTerm(value.toStdString());
    updateContent();
}

void NoxaDevicesViewController::computersModelChanged() { updateContent(); }

void NoxaDevicesViewController::computersModelError(const std::string& message) {
    noxa::log::error("Error: {}", message);
    // The alert is placed over the view's window, or has no parent once the view is gone.
    NoxaAlert::showAlertWithType(kErrorAlertType, text("event_error"), qstr(message), {text("ok")}, nullptr,
                                 view_ ? view_->window() : nullptr);
}

void NoxaDevicesViewController::sessionListUpdated() { updateViewersList(); }

// The order matters: the table reads the tree's selection, so `state_` is refreshed first, then
// the tree, then the table.
void NoxaDevicesViewController::updateContent() {
    if (!computersModel_) return;
    state_.updateContent(*computersModel_);
    updateGroupsList();
    updateComputersView();
}

void NoxaDevicesViewController::buildTreeRows(QStandardItem* parent, const std::shared_ptr<ComputerGroup>& group,
                                              int depth) {
    // A tree deeper than any real one is cut rather than followed forever.
    if (!group || depth > 64) return;
    auto* item = new QStandardItem(qstr(state_.rowTitle(*group)));
    item->setEditable(false);
    // `rowGroups_` maps each row's item back to its group, which is how the tree's signals and
    // selection find the group they refer to.
    rowGroups_[item] = group;
    parent->appendRow(item);
    for (const auto& sub : group->SubGroups) buildTreeRows(item, sub, depth + 1);
}

void NoxaDevicesViewController::updateGroupsList() {
    if (!groupsOutlineView_) return;
    // `clear()` and the re-expansion below emit expand, collapse and selection signals; the flag
    // makes their handlers do nothing until the tree is rebuilt.
    reloadingTree_ = true;
    groupsModel_->clear();
    rowGroups_.clear();
    for (const auto& group : state_.computerGroups()) buildTreeRows(groupsModel_->invisibleRootItem(), group, 0);
    // Looks groups up by a linear scan of `rowGroups_`; a group with no row, including a null one,
    // gives no item, so nothing is expanded or selected for it.
    const auto itemOf = [this](const std::shared_ptr<ComputerGroup>& group) -> QStandardItem* {
        for (const auto& [item, shown] : rowGroups_) {
            if (shown == group) return const_cast<QStandardItem*>(item);
        }
        return nullptr;
    };
    for (const auto& group : state_.groupsToExpandAgain()) {
        if (auto* item = itemOf(group)) groupsOutlineView_->expand(item->index());
    }
    if (auto* item = itemOf(state_.groupToSelect())) {
        groupsOutlineView_->selectionModel()->select(item->index(),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        groupsOutlineView_->setCurrentIndex(item->index());
    }
    // The flag is lowered only after expansion and selection have been restored.
    reloadingTree_ = false;
}

void NoxaDevicesViewController::updateComputersView() {
    if (!computersTableView_) return;
    std::shared_ptr<ComputerGroup> selected;
    // With no selected tree row, a null group is passed to `state_`.
    const auto rows = groupsOutlineView_->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        if (const auto found = rowGroups_.find(groupsModel_->itemFromIndex(rows.first())); found != rowGroups_.end()) {
            selected = found->second;
        }
    }
    // `keep` is the row index to select again after the rebuild, or empty when nothing should be
    // selected.
    const auto keep = state_.updateComputersView(selected);
    // Selection signals are blocked during the rebuild, so the handler runs once at the end
    // instead of once for each change.
    QSignalBlocker quiet(computersTableView_->selectionModel());
    computersModelView_->removeRows(0, computersModelView_->rowCount());
    const DeviceDateText dates = [this](noxa::WallTime date) { return dateText(date); };
    for (const auto& device : state_.computers()) {
        QList<QStandardItem*> cells;
        for (size_t column = 0; column < std::size(kDeviceColumnIds); ++column) {
            auto* cell = new QStandardItem(qstr(DevicesTabModel::cellText(*device, DeviceColumn(column), dates)));
            cell->setEditable(false);
            cells << cell;
        }
        // The first cell gets the status picture as its decoration and the raw status number as
        // its accessible text.
        cells[0]->setData(QPixmap::fromImage(deviceStatusImage(device->status(), kStatusSide)), Qt::DecorationRole);
        cells[0]->setData(device->status(), Qt::AccessibleTextRole);
        computersModelView_->appendRow(cells);
    }
    tableStack_->setCurrentWidget(state_.computers().empty() ? noComputersView_.data() : computersTableView_.data());
    if (keep) computersTableView_->selectRow(int(*keep));
    else computersTableView_->clearSelection();
    // Called directly because the blocked signals above never reached it.
    tableViewSelectionDidChange();
}

void NoxaDevicesViewController::tableViewSelectionDidChange() {
    const auto rows = computersTableView_->selectionModel()->selectedRows();
    std::optional<size_t> row;
    if (!rows.isEmpty()) row = size_t(rows.first().row());
    // `state_` maps the row to a device; an empty row or unknown index gives none, and the panel
    // is hidden.
    if (const auto device = state_.selectComputerRow(row)) {
        deviceDetailsVC_->setComputer(device);
        computerDetailsView_->show();
    } else {
        computerDetailsView_->hide();
    }
}

void NoxaDevicesViewController::closeDetails() {
    // Clearing the selection already reaches `tableViewSelectionDidChange` through its signal; the
    // state is cleared and the panel hidden here as well.
    computersTableView_->clearSelection();
    state_.selectComputerRow(std::nullopt);
    computerDetailsView_->hide();
}

void NoxaDevicesViewController::didClickTableColumn(int column) {
    // Header clicks outside the known columns are ignored.
    if (column < 0 || column >= int(std::size(kDeviceColumnIds))) return;
    state_.didClickColumn(kDeviceColumnIds[column]);
    updateComputersView();
    // The header icons are redrawn after the rows, from the sort state that the click just
    // changed.
    setupHeaders();
}

void NoxaDevicesViewController::setupHeaders() {
    auto* header = computersTableView_->header();
    const QColor color = header->palette().text().color();
    for (int column = 0; column < int(std::size(kDeviceColumnIds)); ++column) {
        const auto indicator = state_.sortIndicator(kDeviceColumnIds[column]);
        QIcon icon;
        if (indicator) {
            // Only the indicator named "sort_descending_20" counts as descending, and any other
            // indicator shows as ascending.
            const bool descending = *indicator == "sort_descending_20";
            const QIcon theme = QIcon::fromTheme(descending ? "pan-down-symbolic" : "pan-up-symbolic");
            // Without a theme icon, the drawn pointer_down picture is used for both directions.
            icon = theme.isNull() ? QIcon(QPixmap::fromImage(noxa::ui::iconImage("pointer_down", 12, color))) : theme;
        }
        // A column with no indicator gets an empty icon of size zero, which removes any earlier
        // arrow.
        header->setIcon(column, icon, indicator ? QSize(12, 12) : QSize(0, 0));
    }
}

void NoxaDevicesViewController::updateViewersList() {
    if (!viewersTabViews_) return;
    // `bar_` decides whether the buttons need rebuilding, which tag is in front and whether the
    // bar hides, based on the active connections, the selected viewer and the bar's current
    // visibility.
    const auto refresh = bar_.update(host_.activeConnections(), host_.selectedViewer(), viewersTabViews_->isHidden());
    if (refresh.rebuild) {
        viewersTabViews_->removeAllButtons();
        barButtons_.clear();
        // Every bar button shows the online status picture, whatever the connection's state.
        const QImage image = deviceStatusImage(1, NoxaViewerTabButton::kImageSide);
        for (const auto& button : refresh.buttons) {
            auto* made = viewersTabViews_->addButtonWithTitle(qstr(button.title), image, button.tag);
            // Only buttons of the viewer type are kept in `barButtons_`, which is the type
            // `createButtonForTabView` makes.
            if (auto* viewer = dynamic_cast<NoxaViewerTabButton*>(made)) {
                viewer->setSubtitle(qstr(button.subtitle));
                barButtons_.emplace_back(viewer);
            }
        }
    }
    // Marking the front viewer's button never runs its click action.
    for (auto* button : barButtons()) button->setSelected(refresh.selectTag && button->tag() == *refresh.selectTag);
    // Selection is applied on every call, even without a rebuild, so the front viewer stays
    // marked.
    viewersTabsHolder_->setVisible(!refresh.holderHidden);
}

NoxaOutlineView* NoxaDevicesViewController::groupsOutlineView() const { return groupsOutlineView_; }
NoxaTableView* NoxaDevicesViewController::computersTableView() const { return computersTableView_; }
QWidget* NoxaDevicesViewController::computerDetailsView() const { return computerDetailsView_; }
NoxaDeviceDetailsViewController* NoxaDevicesViewController::deviceDetailsVC() const { return deviceDetailsVC_; }
NoxaCheckBox* NoxaDevicesViewController::hideOfflineCheckbox() const { return hideOfflineCheckbox_; }
QWidget* NoxaDevicesViewController::noComputersView() const { return noComputersView_; }
NoxaTextField* NoxaDevicesViewController::searchTextField() const { return searchTextField_; }
QWidget* NoxaDevicesViewController::viewersTabsHolder() const { return viewersTabsHolder_; }
NoxaTabView* NoxaDevicesViewController::viewersTabViews() const { return viewersTabViews_; }

std::vector<NoxaViewerTabButton*> NoxaDevicesViewController::barButtons() const {
    std::vector<NoxaViewerTabButton*> buttons;
    // `barButtons_` holds guarded pointers; buttons already destroyed are skipped.
    for (const auto& button : barButtons_) {
        if (button) buttons.push_back(button.data());
    }
    return buttons;
}

NoxaTabButtonBase* NoxaDevicesViewController::createButtonForTabView(NoxaTabView& view) {
    auto* button = new NoxaViewerTabButton;
    // Each new button gets its own right-click filter, parented to the button so they are deleted
    // together.
    button->setBorderColor(namedColor("secondary_button_border", appearanceOf(view), QColor(0x8a, 0x90, 0x99)));
    button->installEventFilter(new BarRightClicks(
        button, [this](QWidget* clicked, QPoint point) { onTabViewRightClick(clicked, point); }));
    return button;
}

void NoxaDevicesViewController::selectedTabWithTag(NoxaTabView&, int64_t tag) {
    // A tag with no request in `bar_` does nothing; otherwise the host launches from that request.
    if (const auto request = bar_.requestForTag(tag)) host_.launchApplicationWithRequest(request);
}

void NoxaDevicesViewController::onTabViewRightClick(QWidget* clicked, QPoint point) {
    std::optional<int64_t> target;
    // A tag of -1 counts as no target, the same as a click on empty bar space.
    if (auto* button = dynamic_cast<NoxaViewerTabButton*>(clicked); button && button->tag() != -1) {
        target = button->tag();
    }
    // The menu's parent is the clicked widget, or the tab's view when the click has no widget.
    auto* menu = new NoxaPopUpMenu(clicked ? clicked : view_.data());
    const char* const keys[] = {"Close Session", "Close Other Sessions", "Close All Sessions"};
    // Menu tags 0 to 2 follow the order of `keys`, and `ViewersBarModel` decides which of them are
    // enabled when there is no target.
    for (int tag = 0; tag < 3; ++tag) {
        menu->addItemWithTitle(text(keys[tag]), ViewersBarModel::menuItemEnabled(tag, target.has_value()), tag);
    }
    // Without a clicked widget the point is used as it is, with no mapping to global coordinates.
    const QPoint global = clicked ? clicked->mapToGlobal(point) : point;
    menu->presentMenuFromPoint(global, [this, menu, target](int tag) {
        const auto requests = bar_.requestsToClose(tag, target);
        if (!requests.empty()) host_.closeApplicationsWithRequests(requests);
        // The menu deletes itself only after a choice has been handled.
        menu->deleteLater();
    });
}

void NoxaDevicesViewController::connectToComputer(const std::shared_ptr<Computer>& computer) {
    // A device with no UID is passed on with an empty UID string.
    if (computersModel_ && computer) computersModel_->connectToPC(computer->UID.value_or(""));
}

}  // namespace console
