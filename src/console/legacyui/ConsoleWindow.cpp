/*
 * Builds the classic console main window in Qt and implements ConsoleControllerView for its
 * controller. The constructor makes the ConsoleController first, with this window as its view,
 * then builds the widgets and wires up the viewer launcher, the panes and the optional sleep
 * watcher. initWithUserData then runs awakeFromNib and windowDidLoad on the finished window.
 * Widgets sit in elements_ and menu actions in menuItems_, both keyed by ConsoleElement, and the
 * view methods look them up there. Buttons, menu items, the switcher filter and the chat-close and
 * sleep callbacks reach the controller through weak pointers, so none of them runs once it is
 * gone.
 */
#include "console/legacyui/ConsoleWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/launch/VornLaunchedApplicationsController.h"
#include "console/launchui/VornLaunchedApplicationsViewController.h"
#include "console/legacyui/LogindSleepWatcher.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploaderui/NoxaVideoUploaderSettingsController.h"
#include "console/widgets/NoxaAlert.h"
#include "noxautils/log/Log.h"
#include "platform/URLOpener.h"

namespace console {

namespace log = noxa::log;

namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Stands in for a web view where none was given: shows the address it was
// asked to load.
class PlainConsoleWebView final : public ConsoleWebView {
public:
    // The label centres the address and wraps it when it is long.
    PlainConsoleWebView() : label_(new QLabel) {
        label_->setAlignment(Qt::AlignCenter);
        label_->setWordWrap(true);
    }
    QWidget* widget() override { return label_; }
    void load(const std::string& url) override { label_->setText(qText(url)); }

private:
    QLabel* label_;
};

// Takes effect through the object name consoleTopBar that buildTopBar sets; disabled buttons turn
// grey.
constexpr const char* kTopBarStyle =
    "#consoleTopBar { background: #1f2d3d; } #consoleTopBar QPushButton { color: white; background: transparent; "
    "border: none; padding: 6px 10px; } #consoleTopBar QPushButton:disabled { color: #7f8c99; } "
    "#consoleTopBar QLabel { color: white; }";
constexpr const char* kTabButtonStyle =
    "QPushButton { border: none; padding: 8px 14px; color: #444444; background: white; } "
    "QPushButton:checked { background: #e6ecf2; border-bottom: 2px solid #1f2d3d; }";

}  // namespace

std::unique_ptr<ConsoleWindow> ConsoleWindow::initWithUserData(std::shared_ptr<UserData> userData,
                                                               std::weak_ptr<LegacyLoginController> loginController,
                                                               ConsoleWindowServices services) {
    std::unique_ptr<ConsoleWindow> window(
        new ConsoleWindow(std::move(userData), std::move(loginController), std::move(services)));
    // Both run after the constructor, so every element they reach through the view already exists.
    window->controller_->awakeFromNib();
    window->controller_->windowDidLoad();
    return window;
}

ConsoleWindow::ConsoleWindow(std::shared_ptr<UserData> userData, std::weak_ptr<LegacyLoginController> loginController,
                             ConsoleWindowServices services)
    : services_(std::move(services)) {
    // With no panes factory, the defaults make nothing, leaving empty places and plain label web
    // views.
    if (!services_.panes) services_.panes = std::make_shared<ConsoleControllerPanes>();
    // The controller must exist before build, because every button captures a weak pointer to it;
    // at this point it receives the window as its view before any widget exists.
    controller_ = std::make_shared<ConsoleController>(userData, std::move(loginController), *this,
                                                      services_.controller);
    build(userData);
    // This needs the launched-applications view that build made. Without a launcher nothing is
    // made here, and launches are dropped.
    if (services_.launcher) {
        launchedApplications_ = std::make_unique<VornLaunchedApplicationsController>(
            userData, launchedApplicationsViewController_, *services_.launcher,
            launchedApplicationsViewController_->alertPresenter());
    }
    std::weak_ptr<ConsoleController> weak = controller_;
    VornLaunchedApplicationsController* launched = launchedApplications_.get();
    // The window's launches go to its own launcher, set up after the
    // controller; a given launcher of the services is kept.
    if (!services_.controller.launchApplication) {
        // The destructor resets the controller before launchedApplications_, which owns the object
        // this raw pointer names.
        controller_->setLaunchApplication([launched](const LaunchRequest& request) {
            if (launched == nullptr) {
                log::info("ConsoleController - No viewer launcher: launch dropped");
                return;
            }
            launched->launchApplicationWithRequest(request);
        });
    }
    // This runs after build, which filled devicesPane_ and requestsPane_ from the factory; either
    // of them may be null.
    controller_->setPanes(devicesPane_, requestsPane_);
    if (services_.watchSleep) {
        // Parented to the window, so Qt deletes it with the window.
        sleepWatcher_ = new LogindSleepWatcher(
            [weak] {
                if (auto self = weak.lock()) self->receiveSleepNotification();
            },
            this);
    }
}

ConsoleWindow::~ConsoleWindow() {
    // The controller's timers and calls hold it weakly; it goes first, while
    // the widgets it names still exist.
    controller_.reset();
    launchedApplications_.reset();
}

// MARK: building

QPushButton* ConsoleWindow::topButton(ConsoleElement element, void (ConsoleController::*action)()) {
    // Registers the button under its element and routes its click to the controller member; a
    // click after the controller is gone does nothing.
    auto* button = new QPushButton;
    elements_[element] = button;
    std::weak_ptr<ConsoleController> weak = controller_;
    connect(button, &QPushButton::clicked, this, [weak, action] {
        if (auto self = weak.lock()) ((*self).*action)();
    });
    return button;
}

void ConsoleWindow::build(const std::shared_ptr<UserData>& userData) {
    setObjectName("ConsoleController");
    resize(1100, 720);
    setStyleSheet("QMainWindow { background: white; }");
    // Registered so lookups find the window: setText turns it into the title, while setVisible and
    // setEnabled leave it alone.
    elements_[ConsoleElement::window] = this;
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    auto* place = new QVBoxLayout;
    // The split view and the web pane share one place, each with stretch 1. btnHistoryClick and
    // btnInboxClick hide the split view and show the pane.
    place->addWidget(buildSplitView(userData), 1);
    webview_ = services_.panes->makeWebView();
    if (!webview_) webview_ = std::make_unique<PlainConsoleWebView>();
    // Registered so that setVisible(webview) reaches the pane.
    elements_[ConsoleElement::webview] = webview_->widget();
    place->addWidget(webview_->widget(), 1);
    body->addLayout(place, 1);
    body->addWidget(buildAppSwitchPanel());
    layout->addLayout(body, 1);
    layout->addWidget(buildBottomBar());
    setCentralWidget(central);
}

QWidget* ConsoleWindow::buildTopBar() {
    auto* bar = new QWidget;
    bar->setObjectName("consoleTopBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(kTopBarStyle);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto* logo = new QLabel("Steerwell");
    logo->setObjectName("topLeftLogo");
    logo->setStyleSheet("font-weight: bold; font-size: 15px;");
    row->addWidget(logo);
    row->addSpacing(16);
    row->addWidget(topButton(ConsoleElement::btnHome, &ConsoleController::btnHomeClick));
    row->addWidget(topButton(ConsoleElement::btnHistory, &ConsoleController::btnHistoryClick));
    row->addWidget(topButton(ConsoleElement::btnAdminArea, &ConsoleController::btnAdminAreaClick));
    row->addWidget(topButton(ConsoleElement::btnInbox, &ConsoleController::btnInboxClick));
    row->addWidget(topButton(ConsoleElement::btnChat, &ConsoleController::btnChatClick));
    // Chat gets its text here through Qt's translation, and log-off gets its text below from the
    // console's language table.
    qobject_cast<QPushButton*>(elements_[ConsoleElement::btnChat])->setText(tr("Chat"));
    row->addStretch(1);
    auto* clock = new QLabel;
    elements_[ConsoleElement::lblClock] = clock;
    row->addWidget(clock);
    row->addSpacing(12);
    row->addWidget(topButton(ConsoleElement::btnAppSwitch, &ConsoleController::btnAppSwitchClick));
    qobject_cast<QPushButton*>(elements_[ConsoleElement::btnAppSwitch])->setText(QString::fromUtf8("\u2637"));

    auto* options = new QPushButton(QString::fromUtf8("\u2699"));
    options->setObjectName("btnOptions");
    mOptions_ = new QMenu(this);
    std::weak_ptr<ConsoleController> weak = controller_;
    // Each item is keyed by element in menuItems_ and starts with no text for setText to fill. It
    // triggers its controller member through a weak pointer, and the last argument makes the two
    // switches checkable.
    const auto addItem = [&](ConsoleElement element, void (ConsoleController::*action)(), bool checkable) {
        QAction* item = mOptions_->addAction(QString());
        item->setCheckable(checkable);
        menuItems_[element] = item;
        connect(item, &QAction::triggered, this, [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        });
    };
    addItem(ConsoleElement::miChangePassword, &ConsoleController::miChangePasswordClick, false);
    addItem(ConsoleElement::miSignInAutomatically, &ConsoleController::miSingMeInAutomaticallyClick, true);
    addItem(ConsoleElement::miOpenLogs, &ConsoleController::miOpenLogsClick, false);
    addItem(ConsoleElement::miNetworkStatus, &ConsoleController::miNetworkStatusClick, false);
    addItem(ConsoleElement::miUploadSessionVideos, &ConsoleController::miUploadSessionVideosClick, true);
    addItem(ConsoleElement::miConfigureVideoUpload, &ConsoleController::miConfigureVideoUploadClick, false);
    // The menu drops down from the button's bottom-left corner.
    connect(options, &QPushButton::clicked, this,
            [this, options] { mOptions_->popup(options->mapToGlobal(QPoint(0, options->height()))); });
    row->addWidget(options);
    row->addWidget(topButton(ConsoleElement::btnLogoff, &ConsoleController::btnLogoffClick));
    qobject_cast<QPushButton*>(elements_[ConsoleElement::btnLogoff])->setText(qText(NoxaLanguage::get("log_off")));
    // An 8-pixel gap after log-off. setLogOffAtEdge hides it to put the button against the bar's
    // edge.
    logOffSpacer_ = new QWidget;
    logOffSpacer_->setFixedWidth(8);
    row->addWidget(logOffSpacer_);
    return bar;
}

QWidget* ConsoleWindow::buildSplitView(const std::shared_ptr<UserData>& userData) {
    auto* split = new QSplitter(Qt::Horizontal);
    elements_[ConsoleElement::splitView] = split;
    // The divider is hidden and cannot be dragged.
    split->setHandleWidth(0);
    // Neither side can collapse to zero width.
    split->setChildrenCollapsible(false);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    for (const auto& [element, action] :
         {std::pair{ConsoleElement::btnTabRequests, &ConsoleController::btnTabRequestsClick},
          std::pair{ConsoleElement::btnTabMyPcs, &ConsoleController::btnTabMyPcsClick}}) {
        QPushButton* button = topButton(element, action);
        button->setCheckable(true);
        button->setStyleSheet(kTabButtonStyle);
        // The controller decides the state.
        connect(button, &QPushButton::clicked, button, [button] { button->setChecked(!button->isChecked()); });
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    leftLayout->addLayout(tabs);
    leftTabView_ = new QStackedWidget;
    leftLayout->addWidget(leftTabView_, 1);

    rightTabView_ = new QStackedWidget;
    rightTabView_->setObjectName("rightTabView");
    rightTabView_->setStyleSheet("#rightTabView { border-left: 1px solid #d5dde5; }");
    // Empty placeholders keep the stack indices fixed: on the left 0 is requests and 1 devices; on
    // the right 0 is the new-session form, 1 technicians and 2 request details, as showLeftTab and
    // showRightTab expect. The order of the adds below fixes these indices.
    const auto placeOrEmpty = [](QWidget* view) { return view != nullptr ? view : new QWidget; };

    ConsoleRequestsPaneParts requests = services_.panes->makeRequestsPanes(userData);
    requestsPane_ = requests.coordinator;
    leftTabView_->addWidget(placeOrEmpty(requests.requestsList));
    rightTabView_->addWidget(placeOrEmpty(requests.newSessionForm));
    rightTabView_->addWidget(placeOrEmpty(requests.techSessions));
    rightTabView_->addWidget(placeOrEmpty(requests.requestDetails));

    ConsoleDevicesPaneParts devices = services_.panes->makeDevicesPane(userData);
    devicesPane_ = devices.controller;
    leftTabView_->addWidget(placeOrEmpty(devices.view));

    split->addWidget(left);
    split->addWidget(rightTabView_);
    // The left side takes three parts of spare width to the right side's two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

QWidget* ConsoleWindow::buildAppSwitchPanel() {
    auto* panel = new QWidget;
    elements_[ConsoleElement::vAppSwitch] = panel;
    // The panel is fixed at 320 pixels and is shown and hidden as a whole.
    panel->setFixedWidth(320);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet("background: #f5f8fb;");
    auto* layout = new QVBoxLayout(panel);
    auto* title = new QLabel;
    elements_[ConsoleElement::lblAppSwitchApplications] = title;
    layout->addWidget(title);
    wvAppSwitch_ = services_.panes->makeWebView();
    if (!wvAppSwitch_) wvAppSwitch_ = std::make_unique<PlainConsoleWebView>();
    std::weak_ptr<ConsoleController> weak = controller_;
    // An engine view asks this filter before each main-frame navigation; once the controller is
    // gone, every navigation is refused.
    wvAppSwitch_->navigationFilter = [weak](const std::string& url) {
        auto self = weak.lock();
        return self && self->appSwitchNavigationStaysInView(url);
    };
    layout->addWidget(wvAppSwitch_->widget(), 1);
    return panel;
}

QWidget* ConsoleWindow::buildBottomBar() {
    auto* bar = new QWidget;
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet("background: #e6ecf2;");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    sessionsBar_ = new QListWidget;
    sessionsBar_->setObjectName("sessionsBar");
    // Sessions run left to right in one 52-pixel row, scrolling sideways when they overflow.
    sessionsBar_->setFlow(QListView::LeftToRight);
    sessionsBar_->setFixedHeight(52);
    sessionsBar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sessionsBar_->setStyleSheet("QListWidget { border: none; background: transparent; } "
                                "QListWidget::item { background: white; margin: 2px; padding: 4px 10px; } "
                                "QListWidget::item:selected { background: #1f2d3d; color: white; }");
    row->addWidget(sessionsBar_, 1);
    // Made here because the constructor hands it to the launched-applications controller right
    // after build.
    launchedApplicationsViewController_ = new VornLaunchedApplicationsViewController;
    launchedApplicationsViewController_->setFixedHeight(52);
    launchedApplicationsViewController_->setMinimumWidth(320);
    row->addWidget(launchedApplicationsViewController_);
    return bar;
}

// MARK: ConsoleControllerView

QWidget* ConsoleWindow::element(ConsoleElement element) const {
    // Returns null for an element that was never registered; the qobject_cast callers then get
    // null too.
    const auto found = elements_.find(element);
    return found == elements_.end() ? nullptr : found->second;
}

void ConsoleWindow::setText(ConsoleElement element, const std::string& text) {
    if (element == ConsoleElement::window) {
        setWindowTitle(qText(text));
        return;
    }
    // Menu items are looked up first, since they are actions, not widgets.
    if (const auto item = menuItems_.find(element); item != menuItems_.end()) {
        item->second->setText(qText(text));
        return;
    }
    QWidget* widget = this->element(element);
    // Only buttons and labels take text; any other element, or an unknown one, is left unchanged.
    if (auto* button = qobject_cast<QPushButton*>(widget)) button->setText(qText(text));
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(qText(text));
}

void ConsoleWindow::setVisible(ConsoleElement element, bool visible) {
    if (const auto item = menuItems_.find(element); item != menuItems_.end()) {
        item->second->setVisible(visible);
        return;
    }
    // The window itself is never hidden or disabled through these calls.
    if (QWidget* widget = this->element(element); widget != nullptr && widget != this) widget->setVisible(visible);
}

void ConsoleWindow::setEnabled(ConsoleElement element, bool enabled) {
    if (const auto item = menuItems_.find(element); item != menuItems_.end()) {
        item->second->setEnabled(enabled);
        return;
    }
    if (QWidget* widget = this->element(element); widget != nullptr && widget != this) widget->setEnabled(enabled);
}

void ConsoleWindow::setChecked(ConsoleElement element, bool checked) {
    if (const auto item = menuItems_.find(element); item != menuItems_.end()) {
        item->second->setChecked(checked);
        return;
    }
    // Outside the menu, only the checkable push buttons, the two tabs, react to this.
    if (auto* button = qobject_cast<QPushButton*>(this->element(element))) button->setChecked(checked);
}

void ConsoleWindow::setLogOffAtEdge(bool atEdge) { logOffSpacer_->setVisible(!atEdge); }

void ConsoleWindow::showLeftTab(int index) { leftTabView_->setCurrentIndex(index); }

void ConsoleWindow::showRightTab(int index) { rightTabView_->setCurrentIndex(index); }

int ConsoleWindow::leftTab() const { return leftTabView_->currentIndex(); }

int ConsoleWindow::rightTab() const { return rightTabView_->currentIndex(); }

void ConsoleWindow::showSessions(const std::vector<ConsoleSessionsBarCollectionViewObject>& sessions) {
    // The bar is rebuilt from scratch on each call, so the list given is the whole bar.
    sessionsBar_->clear();
    for (const auto& session : sessions) {
        // Name and email go on two lines; an empty email leaves the name on its own.
        auto* item = new QListWidgetItem(qText(session.name + (session.email.empty() ? "" : "\n" + session.email)));
        item->setData(Qt::UserRole, qText(session.requestID));
        sessionsBar_->addItem(item);
        // Selected only after addItem, because selection belongs to the list that holds the item.
        item->setSelected(session.selected);
    }
}

void ConsoleWindow::showAlert(const ConsoleAlert& alert, std::function<void(int button)> done) {
    QStringList buttons;
    for (const auto& title : alert.buttons) buttons << qText(title);
    // The classic window's alerts have the warning style and name their
    // picture.
    const NoxaAlertType type = kitAlertType(noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, alert.icon));
    // `done` receives the index of the closing button; currentAlert_ keeps a handle on the shown
    // alert.
    currentAlert_ = NoxaAlert::showAlertWithType(type, qText(alert.message), qText(alert.details), buttons,
                                                 std::move(done), this);
}

void ConsoleWindow::closeWindow() {
    // Set first so that closeEvent accepts this close without asking the controller.
    closedByController_ = true;
    close();
}

void ConsoleWindow::openInBrowser(const std::string& url) { platform::URLOpener::open(url); }

void ConsoleWindow::openFolder(const std::filesystem::path& folder) {
    // The folder is passed as a local file address to the desktop's default handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void ConsoleWindow::loadWebView(const std::string& url) {
    webview_->load(url);
    // Loading the main pane also shows it; the split view's visibility stays with the controller.
    webview_->widget()->setVisible(true);
}

// Only loads; the panel's visibility follows btnAppSwitchClick.
void ConsoleWindow::loadAppSwitch(const std::string& url) { wvAppSwitch_->load(url); }

void ConsoleWindow::openChatWindow(const std::string& url, const std::string& title, const std::string& closeAddress) {
    std::weak_ptr<ConsoleController> weak = controller_;
    // The close address is copied into the callback and the controller is reached weakly, so a
    // chat closed after the controller is gone sends nothing.
    const bool shown = services_.panes->openChatWindow(url, title, [weak, closeAddress] {
        if (auto self = weak.lock()) self->webWindowWillClose(closeAddress);
    });
    // The default panes return false, so without a web-capable factory a chat is only logged.
    if (!shown) log::info("ConsoleWindow::openChatWindow - No web window here: chat not shown");
}

void ConsoleWindow::showVideoUploaderSettings() {
    // The window has no parent and is deleted on close; each call opens a new settings window.
    auto* settings = new NoxaVideoUploaderSettingsController(NoxaVideoUploaderConfig::defaultConfigPath());
    settings->setAttribute(Qt::WA_DeleteOnClose);
    settings->show();
}

// MARK: window events

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    // A close the controller asked for goes through, as does one after the controller is gone,
    // such as during destruction.
    if (closedByController_ || !controller_) {
        event->accept();
        return;
    }
    // The close button asks the quit question instead.
    if (!controller_->windowShouldClose()) event->ignore();
}

void ConsoleWindow::changeEvent(QEvent* event) {
    // The base class runs first. ActivationChange arrives both on gaining and on losing focus, and
    // isActiveWindow keeps only the gain.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && controller_) {
        controller_->windowDidBecomeMain();
    }
}

}  // namespace console
