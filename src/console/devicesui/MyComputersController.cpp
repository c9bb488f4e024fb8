/*
 * Drives the classic device list pane. The left side holds a search row, the current group path,
 * the device table, a hide-offline box and the add button. The right side is a stack of a blank
 * page, device details and the add form. ClassicDeviceList list_ holds the model and the list
 * state (group, search, selection), and this class turns that state into widgets. The model
 * reaches back through Link, whose change callback runs refreshUI. The console window drives the
 * pane through Pane. initDataModel must run before the list shows anything, and callbacks from the
 * table, the model and the main queue are guarded by QPointer so they stop once the controller is
 * gone.
 */
#include "console/devicesui/MyComputersController.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "console/devices/MyComputersModel.h"
#include "console/devicesui/AddComputer.h"
#include "console/devicesui/ClassicDeviceWindows.h"
#include "console/devicesui/ClassicWindowPlacement.h"
#include "console/devicesui/MyComputersTableView.h"
#include "console/devicesui/NoxaDeviceDetailsViewController.h"
#include "console/devicesui/WakeOnLanClassicWindows.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

// These indices follow the order buildView adds the pages: the blank page 0, details 1, add form
// 2.
constexpr int kDetailsPage = 1;
constexpr int kAddFormPage = 2;

// The folder picture of a group row.
QIcon classicGroupIcon() {
    // The desktop theme's folder icon is used when it exists. Otherwise the icon is a plain 30×30
    // filled square.
    const QIcon theme = QIcon::fromTheme(QStringLiteral("folder"));
    if (!theme.isNull()) return theme;
    QPixmap drawn(30, 30);
    drawn.fill(QColor(0xe8, 0xb9, 0x4a));
    return QIcon(drawn);
}

}  // namespace

// The model's delegate, held weakly by the model.
class MyComputersController::Link final : public MyComputersModelDelegate {
public:
    explicit Link(MyComputersController& list) : list_(list) {}
    // Each override forwards to the controller's handler of the same name. The controller owns
    // link_, so the reference stays valid while the model can reach it.
    void computersModelChanged() override { list_.refreshUI(); }
    void handleRestartRemoteServiceSuccess() override { list_.handleRestartRemoteServiceSuccess(); }
    void handleWOLSentSuccess() override { list_.handleWOLSentSuccess(); }
    void handleSavePCDetails() override { list_.handleSavePCDetails(); }
    void computersModelError(const std::string& message) override { list_.computersModelError(message); }
    // The classic add form posts its own request.
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void newChatRequestForURL(const std::string& url, const std::string& serverName,
                              const std::string& chatToken) override {
        list_.newChatRequestForURL(url, serverName, chatToken);
    }

private:
    MyComputersController& list_;
};

// link_ is made here from *this. buildView then builds every widget before any model exists.
MyComputersController::MyComputersController(platform::UserDefaults& defaults, ConfigIniManager& settings,
                                             QWidget* parent)
    : QWidget(parent), defaults_(defaults), settings_(settings), list_(defaults), link_(std::make_shared<Link>(*this)) {
    buildView();
}

// The path view's back-pointer is cleared first, then the model stops fetching the list and drops
// its launcher, which captures the controller.
MyComputersController::~MyComputersController() {
    if (currentGroupPath_) currentGroupPath_->setController(nullptr);
    if (const auto& model = list_.model()) {
        model->stopGetPcsList();
        model->setLauncher(nullptr);
    }
}

void MyComputersController::buildView() {
    auto* row = new QHBoxLayout(this);
    auto* splitter = new QSplitter;
    row->addWidget(splitter);

    auto* left = new QWidget;
    auto* column = new QVBoxLayout(left);
    auto* searchRow = new QHBoxLayout;
    searchLbl_ = new QLabel(classicKeyText("search"));
    searchInputTextField_ = new QLineEdit;
    searchInputTextField_->setPlaceholderText(classicKeyText("search_placeholder"));
    searchClearBtn_ = new QPushButton(classicKeyText("clear").toUpper());
    searchClearBtn_->setFlat(true);
    searchRow->addWidget(searchLbl_);
    searchRow->addWidget(searchInputTextField_, 1);
    searchRow->addWidget(searchClearBtn_);
    column->addLayout(searchRow);
    currentGroupPath_ = new MouseOverTextView;
    currentGroupPath_->setFixedHeight(30);
    currentGroupPath_->setController(this);
    column->addWidget(currentGroupPath_);
    computersTableView_ = new MyComputersTableView;
    column->addWidget(computersTableView_, 1);
    hideOfflineComputers_ = new QCheckBox(classicKeyText("my_computers_hide_offline"));
    column->addWidget(hideOfflineComputers_);
    auto* addRow = new QHBoxLayout;
    addPCBtn_ = new QPushButton(classicKeyText("add_computer").toUpper());
    addPCBtn_->setStyleSheet(QStringLiteral("color: white; background-color: #0079aa; padding: 4px 12px;"));
    addRow->addWidget(addPCBtn_);
    auto* tip = new QLabel(classicKeyText("my_computers_right_click_options"));
    tip->setWordWrap(true);
    addRow->addWidget(tip, 1);
    column->addLayout(addRow);
    splitter->addWidget(left);

    rightTabView_ = new QStackedWidget;
    // The empty first page is the one shown until a device is chosen or the add form is opened.
    rightTabView_->addWidget(new QWidget);
    computerDetails_ = new MyPcDetails;
    computerDetails_->setComputersViewController(this);
    rightTabView_->addWidget(computerDetails_);
    addComputerView_ = new AddComputer;
    addComputerView_->setObjectName(QStringLiteral("4"));
    rightTabView_->addWidget(addComputerView_);
    splitter->addWidget(rightTabView_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    computersMenu_ = new QMenu(this);
    // Each key is both the menu title's language key and the key of menuItems_. showMenuAt looks
    // the items up by these same literal keys.
    const std::pair<const char*, void (MyComputersController::*)()> items[] = {
        {"new_group", &MyComputersController::newGroupClick},
        {"rename", &MyComputersController::renameClick},
        {"delete", &MyComputersController::deleteClick},
        {"move_to", &MyComputersController::moveToClick},
        {"refresh", &MyComputersController::refreshClick},
        {"restart_remote_service", &MyComputersController::restartRemoteServiceClick},
        {"wake_on_lan", &MyComputersController::wakeOnLanClick},
        {"create_support_ticket", &MyComputersController::createSupportTicketClick},
    };
    for (const auto& [key, action] : items) {
        // The wake-on-LAN item keeps a title of its own.
        const QString title = std::string_view(key) == "wake_on_lan" ? QStringLiteral("Wake-on-LAN") : classicKeyText(key);
        auto* item = computersMenu_->addAction(title);
        // The member pointer is captured by value per item, so each action calls its own handler.
        connect(item, &QAction::triggered, this, [this, action = action] { (this->*action)(); });
        menuItems_[key] = item;
    }
    // Closing the menu clears the row that doRightClick selected.
    connect(computersMenu_, &QMenu::aboutToHide, this, [this] { computersTableView_->clearSelection(); });

    // The table asks this controller before selecting a row, so a click can open a group or show
    // details instead.
    computersTableView_->setShouldSelectRow([this](int row) { return shouldSelectRow(row); });
    // The table callbacks hold only a QPointer and do nothing once the controller is deleted.
    const QPointer<MyComputersController> weak(this);
    computersTableView_->setOnRigthClick([weak](QPoint at) {
        if (weak) weak->doRightClick(at);
    });
    computersTableView_->setOnDoubleClick([weak](QPoint at) {
        if (weak) weak->doDoubleClick(at);
    });
    connect(computersTableView_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                // The RevertModelCache hint marks an edit ended without committing, and it is
                // passed as the cancel flag.
                renameEditorClosed(editor, hint == QAbstractItemDelegate::RevertModelCache);
            });
    // textEdited fires only for user typing. The first keystroke while no search is active starts
    // the search before the text is applied.
    connect(searchInputTextField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!list_.searchActive()) controlTextDidBeginEditing();
        controlTextDidChange(text);
    });
    connect(searchInputTextField_, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
    connect(searchClearBtn_, &QAbstractButton::clicked, this, [this] { clearSearchBoxClick(); });
    connect(hideOfflineComputers_, &QAbstractButton::clicked, this, [this] { toggleComputersVisibility(); });
    connect(addPCBtn_, &QAbstractButton::clicked, this, [this] { addPCsClick(); });
    // The box starts from the list's stored setting rather than from a default.
    hideOfflineComputers_->setChecked(list_.hideOffline());
}

// The pane the classic console window drives.
class MyComputersController::Pane final : public MyComputersPane {
public:
    // The pane holds a QPointer, so calls after the controller is deleted do nothing.
    explicit Pane(MyComputersController& list) : list_(&list) {}
    void setDelegate(MyComputersControllerDelegate* delegate) override {
        if (list_) list_->setDelegate(delegate);
    }
    void startWithUserData(std::shared_ptr<UserData> userData) override {
        // No delegate is passed, and initDataModel keeps the existing delegate when given null.
        // The main window is the controller's top-level window.
        if (list_) list_->initDataModel(std::move(userData), list_->window(), nullptr);
    }
    void stopRefresh() override {
        if (list_) list_->stopPCListRefresh();
    }

private:
    QPointer<MyComputersController> list_;
};

std::shared_ptr<MyComputersPane> MyComputersController::pane() { return std::make_shared<Pane>(*this); }

// The order matters: a fresh model is built on link_, launches are forwarded to the delegate, and
// the list shows group "0" with search ended. The add form then gets the same model and session
// before the first refreshUI.
void MyComputersController::initDataModel(std::shared_ptr<UserData> userData, QWidget* mainWindow,
                                          MyComputersControllerDelegate* mainViewController) {
    currentGroupPath_->clear();
    userData_ = userData;
    auto model = MyComputersModel::initWithData(userData, link_);
    const QPointer<MyComputersController> weak(this);
    model->setLauncher([weak](const LaunchRequest& request) {
        if (weak && weak->delegate_) weak->delegate_->myComputersController(request);
    });
    list_.setModel(model);
    list_.showGroup("0");
    list_.searchEnded();
    addComputerView_->setDataModel(model);
    addComputerView_->setConsole(userData, mainWindow);
    mainWindow_ = mainWindow;
    if (mainViewController) delegate_ = mainViewController;
    refreshUI();
}

void MyComputersController::stopPCListRefresh() {
    if (list_.model()) list_.model()->stopGetPcsList();
}

// Entries are refreshed at once, but the table is rebuilt later on the main queue. While a search
// is active, the selection and the path text are left alone. A missing selected device gives -1,
// so no row is selected.
void MyComputersController::refreshUI() {
    if (!list_.model()) return;
    list_.refreshEntries();
    const QPointer<MyComputersController> weak(this);
    platform::MainQueue::shared().async([weak] {
        if (!weak) return;
        weak->reloadTable();
        if (!weak->list_.searchActive()) {
            weak->selectedRow_ = weak->list_.rowOfSelectedDevice().value_or(-1);
            if (weak->selectedRow_ >= 0) weak->computersTableView_->selectRow(weak->selectedRow_);
            weak->currentGroupPath_->setPlainText(QString::fromStdString(weak->list_.groupPathText()));
        }
        weak->paintRows();
    });
}

// The rows are rebuilt from scratch from the current entries. A missing name shows as empty.
// Computers get a 30-pixel status image in the table font, and every other entry gets the folder
// icon in bold.
void MyComputersController::reloadTable() {
    const auto& entries = list_.entries();
    computersTableView_->setRowCount(int(entries.size()));
    QFont groupFont = computersTableView_->font();
    groupFont.setBold(true);
    for (size_t index = 0; index < entries.size(); ++index) {
        const auto& entry = entries[index];
        auto* item = new QTableWidgetItem(QString::fromStdString(entry->name.value_or("")));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (const auto* computer = dynamic_cast<const Computer*>(entry.get())) {
            item->setIcon(QPixmap::fromImage(deviceStatusImage(computer->status(), 30)));
            item->setFont(computersTableView_->font());
        } else {
            item->setIcon(classicGroupIcon());
            item->setFont(groupFont);
        }
        computersTableView_->setItem(int(index), 0, item);
    }
}

// Only the computer whose ID equals the list's selected device ID gets the blue background. Group
// rows are always white.
void MyComputersController::paintRows() {
    for (int row = 0; row < computersTableView_->rowCount(); ++row) {
        auto* item = computersTableView_->item(row, 0);
        const auto* computer = dynamic_cast<const Computer*>(list_.entry(row).get());
        const bool selected = computer && computer->ID == list_.selectedDeviceId();
        if (item) item->setBackground(selected ? QColor(0xd4, 0xf0, 0xff) : QColor(Qt::white));
    }
}

// The list decides what a click means, and the return value tells the table whether to select. An
// opened group clears the search and refreshes without selecting. A chosen device shows its
// details on page 1, editable only when the session's permissions allow ComputerEdit, and then
// selects and repaints. An ignored click also clears the search.
bool MyComputersController::shouldSelectRow(int row) {
    const auto click = list_.shouldSelectRow(row);
    switch (click) {
        case ClassicDeviceList::Click::refused:
            return false;
        case ClassicDeviceList::Click::groupOpened:
            searchInputTextField_->clear();
            refreshUI();
            return false;
        case ClassicDeviceList::Click::deviceChosen:
            if (const auto computer = chosenComputer()) {
                const bool canEdit = userData_ && userData_->Permissions && userData_->Permissions->ComputerEdit;
                computerDetails_->showDetails(*computer, canEdit);
                rightTabView_->setCurrentIndex(kDetailsPage);
            }
            selectedRow_ = row;
            paintRows();
            return true;
        case ClassicDeviceList::Click::ignored:
            searchInputTextField_->clear();
            return false;
    }
    // This is reached only for a value outside the enum's listed cases.
    return false;
}

// A negative index, as a miss on the path text can give, is ignored.
void MyComputersController::goToGroupIndex(int index) {
    if (index < 0) return;
    list_.goToGroupIndex(size_t(index));
    refreshUI();
}

// This opens the same group "0" that initDataModel starts from.
void MyComputersController::goToRootAndRefresh() {
    list_.showGroup("0");
    refreshUI();
}

// Showing the pane redraws from the entries already held, without refreshing them.
void MyComputersController::viewWillAppear() {
    reloadTable();
    paintRows();
}

void MyComputersController::viewDidDisappear() { list_.viewHidden(); }

void MyComputersController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewWillAppear();
}

void MyComputersController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    viewDidDisappear();
}

// A click below the last row gives -1 and is passed as no row. Without session permissions an
// empty TechPermission is used. When the list returns no menu state, neither the row nor the menu
// changes.
void MyComputersController::doRightClick(QPoint position) {
    const int row = computersTableView_->rowAt(position.y());
    const TechPermission none;
    const TechPermission& permissions = userData_ && userData_->Permissions ? *userData_->Permissions : none;
    const auto state = list_.rightClick(row >= 0 ? std::optional<int>(row) : std::nullopt, permissions);
    if (!state) return;
    if (row >= 0) computersTableView_->selectRow(row);
    showMenuAt(position, *state);
}

void MyComputersController::showMenuAt(QPoint position, const ClassicMenuState& state) {
    menuItems_["new_group"]->setEnabled(state.newGroup);
    menuItems_["delete"]->setEnabled(state.remove);
    menuItems_["rename"]->setEnabled(state.rename);
    menuItems_["move_to"]->setEnabled(state.moveTo);
    menuItems_["wake_on_lan"]->setEnabled(state.wakeOnLan);
    menuItems_["restart_remote_service"]->setEnabled(state.restartRemoteService);
    // refresh is optional. When it is absent, the Refresh item keeps its previous enabled state.
    if (state.refresh) menuItems_["refresh"]->setEnabled(*state.refresh);
    // The position is relative to the table's viewport, so it is mapped to screen coordinates for
    // the popup.
    computersMenu_->popup(computersTableView_->viewport()->mapToGlobal(position));
}

// Unlike menuItems_[], this lookup adds no entry and gives null for an unknown key.
QAction* MyComputersController::menuItem(const std::string& titleKey) const {
    const auto found = menuItems_.find(titleKey);
    return found == menuItems_.end() ? nullptr : found->second;
}

// The list decides whether the row connects. Only computer rows are selected. A computer without a
// UID connects with an empty string.
void MyComputersController::doDoubleClick(QPoint position) {
    const int row = computersTableView_->rowAt(position.y());
    if (row < 0) return;
    const auto computer = list_.doubleClick(row);
    if (std::dynamic_pointer_cast<Computer>(list_.entry(row))) computersTableView_->selectRow(row);
    if (computer) connectToServer(computer->UID.value_or(""));
}

void MyComputersController::controlTextDidBeginEditing() { list_.searchStarted(); }

void MyComputersController::controlTextDidChange(const QString& text) {
    list_.setSearchText(text.toStdString());
    reloadTable();
    paintRows();
}

void MyComputersController::controlTextDidEndEditing() { list_.searchEnded(); }

// Nothing happens when no search is active and the box is already empty. Otherwise the box and the
// search text are cleared and the list is refreshed.
void MyComputersController::clearSearchBoxClick() {
    if (!list_.searchActive() && searchInputTextField_->text().isEmpty()) return;
    searchInputTextField_->clear();
    list_.setSearchText("");
    refreshUI();
}

// The box is set from the list's new value rather than its own click state. During a search the
// current text is applied again so the filter uses the new setting.
void MyComputersController::toggleComputersVisibility() {
    list_.setHideOffline(!list_.hideOffline());
    hideOfflineComputers_->setChecked(list_.hideOffline());
    if (list_.searchActive()) list_.setSearchText(searchInputTextField_->text().toStdString());
    refreshUI();
}

// This is null when nothing is chosen or the chosen entry is a group.
std::shared_ptr<Computer> MyComputersController::chosenComputer() const {
    return std::dynamic_pointer_cast<Computer>(list_.chosenEntry());
}

}  // namespace console
