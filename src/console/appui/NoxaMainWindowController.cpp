/*
 * Builds the technician's main window and keeps its tabs in step with the application controller.
 * create constructs the controller and then runs windowDidLoad, which lays out a fixed-width
 * vertical tab bar on the left and, beside it, a title-bar row above a holder for the selected
 * tab's view. Tab controllers live in a map keyed by tag. Selecting a button in the bar calls
 * showTabWithTag, which moves that tab's view into the holder, and shownView_ records which view
 * is there. Sign-in, logout and counter events from the application controller rebuild, clear or
 * badge the tabs.
 */
#include "console/appui/NoxaMainWindowController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

#include <set>

#include "console/app/NoxaConsoleAppController.h"
#include "console/app/TabPlan.h"
#include "console/appui/NoxaTitlebarController.h"
#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaButton.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

constexpr int kTabIconSide = 48;
constexpr int kTitleIconSide = 12;

// Tints the named icon with the given colour at the tab-bar icon size.
QImage tabImage(const std::string& name, const QColor& color) {
    return noxa::ui::iconImage(name, kTabIconSide, color);
}

}  // namespace

// The flag is set before close() so that closeEvent lets this close through instead of turning it
// into the quit question.
void NoxaMainWindow::closeForGood() {
    closing_ = true;
    close();
}

void NoxaMainWindow::closeEvent(QCloseEvent* event) {
    // Only a close started by closeForGood reaches the base class and actually closes the window.
    if (closing_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The close button asks whether to quit; a confirmed quit closes the
    // window through the application controller.
    event->ignore();
    // With no quit callback, the close is ignored and nothing else happens.
    if (askQuit_) askQuit_();
}

std::string NoxaMainWindowController::windowCaption() {
    return "Quenda Steerwell Console - [v." + noxa::Bundle::appVersion() + "]";
}

// Creation takes two steps because windowDidLoad calls shared_from_this, which needs the
// controller to be owned by a shared_ptr already; it cannot run in the constructor.
std::shared_ptr<NoxaMainWindowController> NoxaMainWindowController::create(NoxaConsoleAppController& appController,
                                                                           ConfigIniManager& settings,
                                                                           TabFactories factories) {
    auto controller = std::make_shared<NoxaMainWindowController>(appController, settings, std::move(factories));
    controller->windowDidLoad();
    return controller;
}

NoxaMainWindowController::NoxaMainWindowController(NoxaConsoleAppController& appController,
                                                   ConfigIniManager& settings, TabFactories factories)
    : appController_(appController), settings_(settings), factories_(std::move(factories)) {}

NoxaMainWindowController::~NoxaMainWindowController() {
    // The tabs' views go before the window that shows one of them.
    if (leftTabView_) leftTabView_->setDelegate(nullptr);
    tabsControllers_.clear();
    window_.reset();
}

void NoxaMainWindowController::windowDidLoad() {
    std::weak_ptr<NoxaMainWindowController> weak = weak_from_this();
    // The lambda captures this, so the window must not outlive the controller; the destructor
    // resets window_ for that reason.
    window_ = std::make_unique<NoxaMainWindow>([this] { appController_.doQuitForWindow(); });
    window_->setPalette(consoleDarkPalette());
    window_->setAutoFillBackground(true);
    window_->resize(1100, 720);

    // Widgets and layouts made with new here are owned by their Qt parents; only the window itself
    // is held by a unique_ptr.
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    leftTabView_ = new NoxaTabView;
    // The bar is 16 pixels wider than one button: 76 + 16 = 92.
    leftTabView_->setFixedWidth(kTabBarWidth);
    leftTabView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(leftTabView_);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 4, 4, 4);
    titleRow->addStretch(1);
    titleController_ = new NoxaTitlebarController;
    titleRow->addWidget(titleController_);
    column->addLayout(titleRow);
    // childViewHolder_ is where showTabWithTag places the selected tab's view. Its stretch of 1
    // gives it all the height below the title row.
    childViewHolder_ = new QWidget;
    childLayout_ = new QVBoxLayout(childViewHolder_);
    childLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(childViewHolder_, 1);
    row->addLayout(column, 1);
    window_->setCentralWidget(central);
    // The factory sees the central widget before any tab view has been added and before the window
    // is first shown.
    if (factories_.readyWindow) factories_.readyWindow(*central);

    // From here on, sign-in, logout and counter events arrive through the observer methods below.
    appController_.addObserver(shared_from_this());
    window_->setWindowTitle(QString::fromStdString(windowCaption()));
    // Without a session the plan is empty and the bar stays bare until newUserData rebuilds it.
    createTabsWithSelectesTab(settings_.defaultTab());
    createTitleButtonBar();
}

// Picks the factory by tag: the history, inbox and technician-list tags go to factories_.web, and
// every other tag goes to factories_.outside. A missing factory or a null result falls back to the
// base class, whose view is an empty panel, so every planned tag gets a controller.
std::unique_ptr<NoxaMainViewTabController> NoxaMainWindowController::makeTab(int64_t tag) {
    std::unique_ptr<NoxaMainViewTabController> tab;
    const bool web = tag == kHistoryTab || tag == kInboxTab || tag == kTechListTab;
    if (web && factories_.web) tab = factories_.web(tag);
    if (!web && factories_.outside) tab = factories_.outside(tag);
    if (!tab) tab = std::make_unique<NoxaMainViewTabController>();
    // Through this pointer the tab reaches the application controller and its session data.
    tab->setMainController(this);
    return tab;
}

void NoxaMainWindowController::createTabsWithSelectesTab(int64_t tag) {
    const Appearance appearance = appearanceOf(*window_);
    // The blue is used when the appearance has no colour named "selection".
    leftTabView_->setSelectionBarColor(namedColor("selection", appearance, QColor(0x2f, 0x80, 0xed)));
    leftTabView_->setOrientation(TabOrientation::vertical);
    // Across a vertical bar the kit's "height" is the buttons' width.
    leftTabView_->setTabWidth(kTabButtonHeight);
    leftTabView_->setTabHeight(kTabButtonWidth);
    leftTabView_->setDelegate(this);
    // The bar is rebuilt from nothing on each call, so repeated reloads do not pile up buttons.
    leftTabView_->removeAllButtons();

    const auto session = appController_.sessionData();
    // TabPlan decides which tags appear and in what order. With no session there are no tabs.
    const std::vector<TabSpec> plan = session ? TabPlan(*session) : std::vector<TabSpec>{};
    // Tabs that the account no longer sees go with their controllers.
    std::set<int64_t> planned;
    for (const auto& tab : plan) planned.insert(tab.tag);
    // For example, if the plan is requests and devices but the map also holds settings, the
    // settings controller is destroyed here along with its view.
    std::erase_if(tabsControllers_, [&](const auto& entry) { return !planned.contains(entry.first); });

    const QColor iconColor = window_->palette().color(QPalette::WindowText);
    for (const auto& spec : plan) {
        // A new controller every time, so that its texts follow the
        // current language; the old one's view leaves the content area.
        if (const auto old = tabsControllers_.find(spec.tag); old != tabsControllers_.end()) {
            // Clearing shownView_ stops showTabWithTag from trying to detach the view of the
            // controller that the next line replaces.
            if (shownView_ == old->second->view()) shownView_ = nullptr;
        }
        tabsControllers_[spec.tag] = makeTab(spec.tag);
        // Each button shows only an icon. Its title is empty, and the localized tooltip names the
        // tab.
        auto* button = leftTabView_->addButtonWithTitle({}, tabImage(spec.image, iconColor), spec.tag);
        button->setToolTip(QString::fromStdString(NoxaLocalizedString(spec.tooltipKey)));
        button->setAccessibleName(QString::fromStdString(spec.tooltipKey));
    }
    // reloadTabs passes the current selection, so a rebuild keeps the technician on the same tab.
    leftTabView_->selectTabWithTag(tag);
}

void NoxaMainWindowController::selectedTabWithTag(NoxaTabView&, int64_t tag) { showTabWithTag(tag); }

// Unknown tags are ignored. The previous view is taken out of the layout, hidden and unparented,
// but its tab controller still owns it, so switching back reuses it without rebuilding it.
void NoxaMainWindowController::showTabWithTag(int64_t tag) {
    auto* tab = tabWithTag(tag);
    if (tab == nullptr) return;
    if (shownView_) {
        childLayout_->removeWidget(shownView_);
        shownView_->hide();
        shownView_->setParent(nullptr);
    }
    QWidget* view = tab->view();
    // view() builds the view on its first showing. Reparenting it puts it inside the content area.
    view->setParent(childViewHolder_);
    childLayout_->addWidget(view);
    view->show();
    shownView_ = view;
    // The selection becomes the stored default only when the start-screen setting asks to open the
    // last tab.
    if (settings_.openLastSelectedTab()) settings_.setDefaultTab(tag);
}

NoxaMainViewTabController* NoxaMainWindowController::tabWithTag(int64_t tag) const {
    const auto found = tabsControllers_.find(tag);
    return found == tabsControllers_.end() ? nullptr : found->second.get();
}

void NoxaMainWindowController::reloadTabs() { createTabsWithSelectesTab(leftTabView_->selectedTabTag()); }

// Tabs are asked in ascending tag order, because the map is ordered. The first tab to claim the
// path gets its button selected, and later tabs are not asked.
bool NoxaMainWindowController::checkAppPathOwnershipAndProcessIfCan(const std::string& path) {
    for (const auto& [tag, tab] : tabsControllers_) {
        if (tab->checkAppPathOwnershipAndProcessIfCan(path)) {
            leftTabView_->selectTabWithTag(tag);
            return true;
        }
    }
    return false;
}

void NoxaMainWindowController::showWindow() {
    window_->show();
    window_->raise();
}

// The close goes through closeForGood so that it is not turned into the quit question.
void NoxaMainWindowController::closeWindow() { window_->closeForGood(); }

// Unlike showWindow, this also gives the window keyboard focus.
void NoxaMainWindowController::makeKeyWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// The shown view is taken out of the layout before clearing the map destroys the controllers that
// own the views. The bar stays empty until the next newUserData.
void NoxaMainWindowController::userLogedOut() {
    leftTabView_->removeAllButtons();
    if (shownView_) {
        childLayout_->removeWidget(shownView_);
        shownView_ = nullptr;
    }
    tabsControllers_.clear();
}

void NoxaMainWindowController::newUserData(const std::shared_ptr<UserData>&) {
    // The argument is not used: the tabs are rebuilt from the application controller's current
    // session, with the stored default tab selected.
    createTabsWithSelectesTab(settings_.defaultTab());
}

void NoxaMainWindowController::processNotifications(const NoxaNotificationInfo& info) {
    // A button is missing when the plan left out its tab, and that counter is then dropped.
    if (auto* inbox = leftTabView_->tabButtonWithTag(kInboxTab)) inbox->setBadge(info.ticketCounter);
    if (auto* requests = leftTabView_->tabButtonWithTag(kRequestsTab)) requests->setBadge(info.requestsCounter);
}

void NoxaMainWindowController::createTitleButtonBar() {
    titleController_->addViewRight(
        createTitleBarButtonWithIcon("section_help_12", &NoxaMainWindowController::onButtonHelp, "TITLE_BAR_LIVE_SUPORT"));
    titleController_->addViewRight(
        createTitleBarButtonWithIcon("logout_12", &NoxaMainWindowController::onButtonLogout, "TITLE_BAR_LOGOUT"));
    titleController_->addViewRight(
        createTitleBarButtonWithIcon("switcher_12", &NoxaMainWindowController::onButtonSwitcher, "TITLE_BAR_APPLICATIONS"));
}

NoxaButton* NoxaMainWindowController::createTitleBarButtonWithIcon(const std::string& image,
                                                                   void (NoxaMainWindowController::*action)(),
                                                                   const std::string& tooltipKey) {
    auto* button = new NoxaButton;
    button->setIsBorderless(true);
    button->setText({});
    const QColor color = window_->palette().color(QPalette::WindowText);
    button->setIcon(QIcon(QPixmap::fromImage(noxa::ui::iconImage(image, kTitleIconSide, color))));
    button->setIconSize(QSize(kTitleIconSide, kTitleIconSide));
    button->setToolTip(QString::fromStdString(NoxaLocalizedString(tooltipKey)));
    button->setAccessibleName(QString::fromStdString(tooltipKey));
    // The window is the connection's context, so clicks stop reaching the lambda once the window
    // is gone.
    QObject::connect(button, &QAbstractButton::clicked, window_.get(), [this, action] { (this->*action)(); });
    return button;
}

void NoxaMainWindowController::onButtonHelp() { appController_.doStartChatForWindow(); }

void NoxaMainWindowController::onButtonLogout() { appController_.doLogoutForWindow(); }

void NoxaMainWindowController::onButtonSwitcher() {
    // Without a switcher factory, the button does nothing.
    if (factories_.switcher) factories_.switcher(*this, titleController_);
}

}  // namespace console
