/*
 * Qt main window for one session, made of three stacked pages: loading with the login boxes, the
 * session itself, and reconnect. The constructor builds all three, and the builders set the member
 * pointers that the later steps and the view methods use. The window holds only a weak link to
 * ViewerController: user input is forwarded after locking that link, and the controller drives the
 * window back through the view methods, which show pages, set tab states, run alerts, handle full
 * screen and pass work on to file transfer. Helper objects own their own parts, namely notices,
 * popovers, the remote screen, the file tab and the feature bar. Menu-bar handlers are resolved in
 * the window, in the file tab or in the controller.
 */
#include "viewer/app/sessionwindow/ViewerWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/app/dialogs/AddMyPCsNameController.h"
#include "viewer/app/sessionwindow/ComputerMenuController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/dialogs/RestartShutdownPanel.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/sessionwindow/NoxaReconnectViewController.h"
#include "viewer/app/sessionwindow/SessionPageParts.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/widgets/ClickableImage.h"
#include "viewer/widgets/ElidingLabel.h"
#include "viewer/widgets/NoxaColor.h"
#include "viewer/widgets/NoxaProgressIndicatorView.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/filesui/FTPViewController.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/screenui/RemoteDesktopImageView.h"
#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenu/YelmMainMenuRules.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace viewer {

namespace {

// The size applied in the constructor before anything else sets the window's frame.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 700;
// The top bar's transfer bar.

using noxa::ui::toQString;

// The title of a tab and of its button.
std::string tabTitle(ViewerController::Tab tab) {
    // Returns an empty title for a value outside the five tabs.
    switch (tab) {
        case ViewerController::Tab::RemoteDesktop:
            return VuLanguage::get("remote_desktop");
        case ViewerController::Tab::CommandLine:
            return VuLanguage::get("system_shell");
        case ViewerController::Tab::FileTransfer:
            return VuLanguage::get("file_transfer");
        case ViewerController::Tab::SystemInfo:
            return VuLanguage::get("system_info");
        case ViewerController::Tab::RemoteRegistry:
            return VuLanguage::get("remote_registry");
    }
    return {};
}

// A 48 by 48 spinner with rounded corners, parented to the given widget.
NoxaProgressIndicatorView* busyIndicator(QWidget* parent) {
    auto* spinner = new NoxaProgressIndicatorView(parent);
    spinner->setFixedSize(48, 48);
    spinner->setSpinnerColor(noxa::ui::toQColor(NoxaColor::applicationSpinnerDefaultColor()));
    spinner->setCornerRadius(8.0);
    return spinner;
}

// Centred, word-wrapped label; the warnings and loading texts share this style.
QLabel* centredLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// notices_ and networkStatistics_ are made in the initialiser list. The statistics anchor lambda
// reads mainMenu_ only when it is called, so it must not run before buildSessionPage has set
// mainMenu_.
ViewerWindow::ViewerWindow(std::weak_ptr<ViewerController> controller)
    : controller_(std::move(controller)),
      pages_(new QStackedWidget(this)),
      notices_(std::make_unique<SessionNoticesDisplay>(*this, controller_)),
      networkStatistics_(std::make_unique<NetworkStatisticsPopover>(*this, controller_, [this]() -> QWidget* {
          return mainMenu_->networkButton();
      })) {
    // Must exist before buildSessionPage, which hands it to the file tab and uses it in the
    // share-screen buttons and the action host.
    popovers_ = std::make_unique<SessionPopovers>(*this, controller_,
                                                  [](const std::string& key) { return VuLanguage::get(key); });
    // Built here, not in the initialiser list: the pages' builders set
    // members declared after them.
    loadingPage_ = buildLoadingPage();
    // Needs loadingBox_ and authBox_, which buildLoadingPage has just set, so it cannot move above
    // that call.
    loginBox_ = std::make_unique<SessionLoginBox>(*loadingBox_, *authBox_, controller_);
    sessionPage_ = buildSessionPage();
    reconnectPage_ = buildReconnectPage();
    // Each menu-bar handler is passed to menuBarAction, which handles window entries here and
    // forwards the rest.
    menuBar_ = std::make_unique<SessionMenuBar>(
        *this, [](const std::string& key) { return VuLanguage::get(key); }, std::string(),
        [this](MenuBarRules::Handler handler) { menuBarAction(handler); });
    setWindowTitle("farlink-viewer");
    resize(kDefaultWidth, kDefaultHeight);
    // Pages are later chosen by widget, not by index, so this order only decides the stack's
    // order.
    pages_->addWidget(loadingPage_);
    pages_->addWidget(sessionPage_);
    pages_->addWidget(reconnectPage_);
    setCentralWidget(pages_);
    // The window starts on the loading page with its spinner running.
    showLoading();
    // Input reaches the window's many child widgets first: the watch sits
    // on the application and keeps to this window's events.
    if (auto* application = QCoreApplication::instance()) {
        application->installEventFilter(new ActivityWatch(this, controller_));
    }
}

ViewerWindow::~ViewerWindow() {
    // The survey's page goes while the window's event filters still have a
    // whole window to look at.
    notices_->closeSurveyWindow();
    // The view outlives the members: it must not call the gone delegate.
    noxaBottomBar_->pingView()->setDelegate(nullptr);
    // The monitors window lives in a window of its own, parented here.
    screen_.reset();
}

// One page holds two boxes in the same layout, the loading view and the login forms, and only one
// of them is shown at a time. The method sets loadingBox_, authBox_, loadingViewerType_, spinner_
// and loadingLabel_.
QWidget* ViewerWindow::buildLoadingPage() {
    auto* page = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(page);
    loadingBox_ = new QWidget(page);
    auto* layout = new QVBoxLayout(loadingBox_);
    loadingViewerType_ = centredLabel(loadingBox_);
    QFont large = loadingViewerType_->font();
    // The viewer type line is 1.5 times the default size, so a 10 point font becomes 15 points.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    loadingViewerType_->setFont(large);
    spinner_ = busyIndicator(loadingBox_);
    loadingLabel_ = centredLabel(loadingBox_);
    loadingLabel_->setText(toQString(VuLanguage::get("connecting", "Connecting...")));
    // The stretches above and below keep the title, spinner and text centred vertically.
    layout->addStretch();
    layout->addWidget(loadingViewerType_);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addWidget(loadingLabel_);
    layout->addStretch();
    // The secure-login forms take the loading view's place while the login
    // waits for them.
    authBox_ = new QWidget(page);
    // The layout is made now so the login forms can be added to authBox_ later; the box starts
    // hidden.
    new QVBoxLayout(authBox_);
    authBox_->hide();
    pageLayout->addWidget(loadingBox_);
    pageLayout->addWidget(authBox_);
    return page;
}

// Builds the session page from top to bottom: the top bar, the two warnings, the tab stack and the
// bottom bar. Tab i holds the page for Tab value i, which selectTab and setTabBlocked rely on.
// mainMenu_ must be built first because the tabs' strip and bar come from it.
QWidget* ViewerWindow::buildSessionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The dark top bar is the one tab selector; the window's other entries
    // (transfer bar, monitor counter, shared screens, features) sit in its
    // strip after the tabs.
    mainMenu_ = buildMainMenu(page);
    QHBoxLayout* bar = mainMenu_->entriesLayout();
    QWidget* strip = mainMenu_->entriesView();
    tabView_ = new QTabWidget(page);
    // The stack's own tab bar is hidden; tabs are switched through the top bar and selectTab.
    tabView_->tabBar()->hide();
    tabView_->setDocumentMode(true);
    std::array<QWidget*, SessionWindowRules::kTabCount> featureHosts{};
    for (int i = 0; i < SessionWindowRules::kTabCount; ++i) {
        const auto tab = static_cast<ViewerController::Tab>(i);
        // Features not offered yet show their tab with an empty page.
        QWidget* content = nullptr;
        std::string blockedText = VuLanguage::get("feature_blocked_remotely");
        if (tab == ViewerController::Tab::RemoteDesktop) {
            // screen_ and remoteDesktop_ exist only for the remote desktop tab, and many
            // forwarders below use them.
            screen_ = std::make_unique<RemoteScreenPane>(*this, tabView_, controller_);
            remoteDesktop_ = screen_->view();
            content = remoteDesktop_;
            blockedText = VuLanguage::get("remote_desktop_suspended_remotely");
        } else if (tab == ViewerController::Tab::FileTransfer) {
            // fileTab_ is made only here; the forwarders that do not check it assume this page has
            // been built.
            fileTab_ = std::make_unique<SessionFileTab>(tabView_, strip, *popovers_, controller_);
            content = fileTab_->view();
            // The transfers stay in sight from the other tabs.
            bar->addWidget(fileTab_->progressBar());
        } else {
            content = new QWidget(tabView_);
            // A feature may fill it (`SessionTabEntry::builtInTab`).
            (new QVBoxLayout(content))->setContentsMargins(0, 0, 0, 0);
            // Only the generic tabs get a host slot; the remote desktop and file transfer slots
            // stay null and are skipped below.
            featureHosts[size_t(i)] = content;
        }
        auto* tabPage = new BlockablePage(content, blockedText, tabView_);
        // Each tab's overlay is kept at the tab's index so setTabBlocked can show or hide it.
        blockedOverlays_[size_t(i)] = tabPage->overlay();
        tabView_->addTab(tabPage, toQString(tabTitle(tab)));
    }
    monitorsButton_ = new QPushButton(strip);
    monitorsButton_->setObjectName("MonitorsCounter");
    monitorsButton_->setEnabled(false);
    // Stays hidden until setMonitorsCount shows it, and disabled until setMonitorsButtonEnabled
    // enables it.
    monitorsButton_->hide();
    connect(monitorsButton_, &QPushButton::clicked, this, [this] {
        if (const auto controller = controller_.lock()) controller->monitorsTopMonitorNumberClicked();
    });
    bar->addWidget(monitorsButton_);
    // The two ways of sharing the technician's screen, each with its
    // popover of screens.
    for (const bool withControl : {false, true}) {
        auto* button = new QPushButton(
            toQString(VuLanguage::get(withControl ? "share_screen_with_control" : "share_screen_view_only")), strip);
        connect(button, &QPushButton::clicked, this,
                [this, button, withControl] { popovers_->showShareScreen(button, withControl); });
        button->hide();
        bar->addWidget(button);
        (withControl ? shareScreenControlButton_ : shareScreenButton_) = button;
    }
    // The features' entries go before the shared screens.
    featureBar_ = new SessionFeatureBar(tabView_, bar, shareScreenButton_, [this] {
        mainMenu_->setSelectedTab(nullptr);
        if (const auto controller = controller_.lock()) controller->selectFeatureTab();
    }, this);
    for (int i = 0; i < SessionWindowRules::kTabCount; ++i) {
        // Hands each generic tab's empty page to the feature bar, which can fill it.
        if (featureHosts[size_t(i)] != nullptr) featureBar_->setBuiltInHost(i, featureHosts[size_t(i)]);
    }
    popovers_->actionHost().switchFullScreen = [this] { remoteDesktop_->FullScreenView(); };
    popovers_->actionHost().isFullScreen = [this] { return isFullScreen(); };
    popovers_->actionHost().fileTransferOperation = [this](std::string_view operation) {
        // Reports false while there is no file tab, so the popover's file operations do nothing
        // then.
        return fileTab_ != nullptr && fileTab_->popoverOperation(operation);
    };

    // The full-screen top bar slides as the platform's own bars do; once
    // slid up it is hidden, so it takes no clicks.
    topBarSlide_ = new QPropertyAnimation(mainMenu_, "pos", this);
    topBarSlide_->setDuration(kTopBarSlideMilliseconds);
    topBarSlide_->setEasingCurve(QEasingCurve::InOutQuad);
    // After a slide ends the bar is hidden only if the last request was to hide it, so a bar that
    // slid up takes no clicks.
    connect(topBarSlide_, &QPropertyAnimation::finished, this, [this] {
        if (!topBarShown_) mainMenu_->hide();
    });
    // The floating full-screen top bar keeps the page's width.
    page->installEventFilter(new EventTap(QEvent::Resize,
                                          [this](QObject*, QEvent*) {
                                              // Acts only while the bar floats, that is, while it
                                              // is out of the page's layout; it then keeps the
                                              // bar's current y and matches the page's width.
                                              if (!sessionPage_ || sessionPage_->layout()->indexOf(mainMenu_) >= 0) return;
                                              mainMenu_->setGeometry(0, mainMenu_->y(), sessionPage_->width(),
                                                                     mainMenu_->height());
                                          },
                                          this));
    // Moves over the remote screen drive the full-screen top bar.
    remoteDesktop_->imageView()->installEventFilter(
        new EventTap(QEvent::MouseMove,
                     [this](QObject*, QEvent* event) {
                         const auto controller = controller_.lock();
                         if (!controller) return;
                         const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
                         // The pointer's global position is turned into the window's coordinates,
                         // and only its height from the window's top is passed on.
                         controller->onMouseMoved(mapFromGlobal(global).y());
                     },
                     this));

    captureLostWarning_ = centredLabel(page);
    captureLostWarning_->setText(toQString(VuLanguage::get("capture_lost_warning")));
    captureLostWarning_->hide();
    switchingSessionWarning_ = centredLabel(page);
    switchingSessionWarning_->setText(toQString(VuLanguage::get("wts_switching_sessions")));
    // Both warnings start hidden; their setters below show them.
    switchingSessionWarning_->hide();

    bottomBar_ = new QWidget(page);
    auto* bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(0, 0, 0, 0);
    noxaBottomBar_ = new NoxaBottomBarViewController(bottomBar_);
    noxaBottomBar_->loadViewIfNeeded();
    bottom->addWidget(noxaBottomBar_, 1);
    noxaBottomBar_->btnComputer()->addTarget([this] {
        if (const auto controller = controller_.lock()) controller->btnComputerClick();
    });
    noxaBottomBar_->remoteDesktopMonitorButton()->addTarget([this] {
        if (const auto controller = controller_.lock()) controller->monitorsTopBarButtonClicked();
    });
    noxaBottomBar_->remoteDesktopInteractionsButton()->addTarget([this] {
        const auto controller = controller_.lock();
        if (!controller) return;
        const auto session = controller->sessionData();
        // made is what btnInteractionsClick returns. Only then is the recording permission checked
        // and the menu's opener set. The opener holds mainMenu_ through QPointer and returns null
        // once the bar is deleted.
        const bool made = popovers_->btnInteractionsClick(noxaBottomBar_->remoteDesktopInteractionsButton(),
                                                          session && session->agent()->ClientSupportsKeyboardMapping);
        // The record entry follows the recording permission from its
        // first showing on.
        if (made) controller->CheckVideoRecordingPermission();
        if (made) {
            popovers_->interactionMenu()->openMenuOfCode = [bar = QPointer<YelmMainMenuViewController>(mainMenu_)](
                                                               int64_t code, QWidget* anchor) -> QMenu* {
                return bar ? bar->showMenuOfCode(code, anchor) : nullptr;
            };
        }
    });
    // View and Commands open the remote-desktop menu's submenus of those
    // names, above the bar.
    for (const auto& [button, code] : {std::pair{noxaBottomBar_->remoteDesktopViewButton(), YelmMainMenuRules::kViewMenu},
                                       std::pair{noxaBottomBar_->remoteDesktopCommandsButton(),
                                                 YelmMainMenuRules::kCommandsMenu}}) {
        // The loop copies each button and code into the lambda, so each button opens its own
        // submenu anchored to itself.
        button->addTarget([this, button = button, code = code] { mainMenu_->showMenuOfCode(code, button); });
    }
    // The session button and the command line's buttons open their menus.
    noxaBottomBar_->btnSession()->addTarget([this] {
        const auto controller = controller_.lock();
        const auto host = controller ? controller->mainMenuHost() : nullptr;
        // With no controller or host the session type passed is 0.
        popovers_->btnSessionClick(noxaBottomBar_->btnSession(), host ? host->sessionType() : 0);
    });
    noxaBottomBar_->systemShellEndButton()->addTarget(
        [this] { popovers_->shellEndButtonClicked(noxaBottomBar_->systemShellEndButton()); });
    // Until the command line reports the remote system and its PowerShell,
    // neither counts as known.
    noxaBottomBar_->systemShellTypeButton()->addTarget(
        [this] { popovers_->shellTypeButtonClicked(noxaBottomBar_->systemShellTypeButton(), false, false); });
    noxaBottomBar_->systemShellRunButton()->addTarget(
        [this] { popovers_->runShellButtonClicked(noxaBottomBar_->systemShellRunButton()); });
    // Stays off until setBottomMonitorButtonEnabled turns it on; showSession does not enable it.
    noxaBottomBar_->remoteDesktopMonitorButton()->setEnabled(false);
    // The indicator answers through the statistics popover; the destructor clears this delegate
    // before the members go.
    noxaBottomBar_->pingView()->setDelegate(networkStatistics_->indicatorAnswers());
    // Nothing gives the statistics button a snapshot: it stays hidden and
    // the indicator follows the mouse in its place.
    noxaBottomBar_->buttonStats()->hide();
    noxaBottomBar_->statsView()->hide();
    // The strip around the bar shares its dark colour.
    bottomBar_->setAutoFillBackground(true);
    bottomBar_->setPalette(noxaBottomBar_->palette());
    computerLabel_ = new ElidingLabel(bottomBar_);
    computerLabel_->setStyleSheet("QLabel { color: white; }");
    computerLabel_->setContentsMargins(8, 0, 8, 0);
    // A long name ends in an ellipsis rather than widening the window.
    bottom->addWidget(computerLabel_);
    bottom->addStretch();
    // A file dragged over the session window may end on the recording
    // mark: it takes the drag and does nothing with it.
    recordingStatus_ = new DropImage(bottomBar_);
    recordingStatus_->setText(toQString(VuLanguage::get("recording")));
    recordingStatus_->setStyleSheet("QLabel { color: white; padding: 0 8px; }");
    // Hidden at first; setTabButtons and setRecordingStatusShown decide when it shows.
    recordingStatus_->hide();
    bottom->addWidget(recordingStatus_);

    // The top bar is the layout's first item; setRemoteDesktopFullscreen takes it out and puts it
    // back at index 0. The tab stack's stretch of 1 takes all spare height.
    layout->addWidget(mainMenu_);
    layout->addWidget(captureLostWarning_);
    layout->addWidget(switchingSessionWarning_);
    layout->addWidget(tabView_, 1);
    layout->addWidget(bottomBar_);
    return page;
}

// With no controller or host the bar gets no preferences, session type 0 and no delegates. Each
// tool button is wired only if the bar has it, so a missing code just leaves that action out.
YelmMainMenuViewController* ViewerWindow::buildMainMenu(QWidget* page) {
    const auto controller = controller_.lock();
    const auto host = controller ? controller->mainMenuHost() : nullptr;
    auto* bar = new YelmMainMenuViewController(host ? host->preferences() : nullptr, host ? host->sessionType() : 0,
                                               [](const std::string& key) { return VuLanguage::get(key); }, page);
    if (host) {
        bar->setDelegate(host);
        bar->setDataSource(host);
        bar->setConnectionDelegate(host);
    }
    bar->loadViewIfNeeded();
    if (auto* monitors = bar->toolButton(YelmMainMenuViewController::kMonitorsCode)) {
        monitors->addTarget([this] {
            if (const auto controller = controller_.lock()) controller->monitorsTopBarButtonClicked();
        });
    }
    if (auto* fullscreen = bar->toolButton(YelmMainMenuViewController::kFullscreenCode)) {
        fullscreen->addTarget([this] {
            if (const auto controller = controller_.lock()) controller->btnFullscreenClick();
        });
    }
    if (auto* controlMode = bar->toolButton(YelmMainMenuViewController::kControlModeCode)) {
        controlMode->addTarget([this] { btnControlModeClick(); });
    }
    if (auto* upload = bar->toolButton(YelmMainMenuViewController::kUploadCode)) {
        upload->addTarget([this] {
            if (const auto controller = controller_.lock()) controller->ftpTopBarDidClick();
        });
        upload->registerDraggedType(QStringLiteral("text/uri-list"), [this](const QStringList& dropped) {
            std::vector<std::string> paths;
            // Each dropped entry is converted to a std::string, in the order given, before the
            // list goes to the controller.
            for (const QString& path : dropped) paths.push_back(path.toStdString());
            if (const auto controller = controller_.lock()) {
                controller->filesDropped(paths, ViewerController::DropTarget::UploadButton);
            }
        });
    }
    if (auto* vault = bar->toolButton(YelmMainMenuViewController::kVaultCode)) {
        vault->addTarget([this] {
            if (const auto controller = controller_.lock()) controller->openPasswordManager();
        });
    }
    if (auto* lockwell = bar->toolButton(YelmMainMenuViewController::kLockwellCode)) {
        lockwell->addTarget([this] {
            if (const auto controller = controller_.lock()) controller->handleLockwellOpenRequest();
        });
    }
    return bar;
}

QWidget* ViewerWindow::buildReconnectPage() {
    // The reconnect page is the reconnect view itself, and its text field and close button are
    // kept for later use.
    reconnectView_ = new NoxaReconnectViewController(controller_, this);
    reconnectView_->loadViewIfNeeded();
    reconnectText_ = reconnectView_->informativeTextField();
    reconnectButton_ = reconnectView_->closeSessionButton();
    return reconnectView_;
}

// MARK: - View

void ViewerWindow::show(bool bringToFront) {
    QMainWindow::show();
    // Without bringToFront the window is shown but neither raised nor activated.
    if (!bringToFront) return;
    raise();
    activateWindow();
}

void ViewerWindow::hideWindow() { QMainWindow::hide(); }

void ViewerWindow::closeWindow() {
    // Set before close so closeEvent accepts without asking the controller.
    closing_ = true;
    QMainWindow::close();
}

void ViewerWindow::setLoadingViewerType(const std::string& value) { loadingViewerType_->setText(toQString(value)); }

void ViewerWindow::setLoadingText(const std::string& value) { loadingLabel_->setText(toQString(value)); }

void ViewerWindow::setComputerName(const std::string& name) {
    // The title becomes the name plus the application suffix, for example "PC1" gives "PC1 -
    // farlink-viewer"; the bottom label gets the full name and elides it to fit.
    setWindowTitle(toQString(name) + " - farlink-viewer");
    computerLabel_->setFullText(toQString(name));
}

void ViewerWindow::showLoading() {
    pages_->setCurrentWidget(loadingPage_);
    // Each wait starts the spinner afresh.
    if (spinner_->isAnimating()) spinner_->stopAnimation();
    spinner_->startAnimation();
}

void ViewerWindow::showSession() {
    pages_->setCurrentWidget(sessionPage_);
    tabView_->show();
    // A new connection offers again what the end of the last one took away.
    for (NoxaButton* button : {noxaBottomBar_->btnComputer(), noxaBottomBar_->btnSession()}) {
        button->show();
        button->setEnabled(true);
    }
    // The monitor button is not in this list; it keeps the state setBottomMonitorButtonEnabled
    // gave it.
    for (NoxaButton* button :
         {noxaBottomBar_->remoteDesktopViewButton(), noxaBottomBar_->remoteDesktopCommandsButton(),
          noxaBottomBar_->remoteDesktopInteractionsButton(), noxaBottomBar_->systemShellTypeButton(),
          noxaBottomBar_->systemShellRunButton(), noxaBottomBar_->systemShellEndButton()}) {
        button->setEnabled(true);
    }
}

void ViewerWindow::hideMainView() {
    tabView_->hide();
    // Resets the stack to tab 0, the remote desktop tab, so the next session opens there.
    tabView_->setCurrentIndex(0);
    // No tab can be chosen while there is no session.
    YelmMainMenuViewController::TabStates states{};
    for (size_t i = 0; i < states.size(); ++i) {
        // Only the hidden flags from the last setTabButtons are kept; the other fields keep the
        // defaults of a value-initialised state. Before any setTabButtons call, every tab counts
        // as not hidden.
        states[i].hidden = tabStates_ ? tabStates_->tabs[i].hidden : false;
    }
    mainMenu_->setTabStates(states);
    // The bottom bar offers nothing while there is no session.
    for (NoxaButton* button : {noxaBottomBar_->btnComputer(), noxaBottomBar_->btnSession()}) {
        button->hide();
        button->setEnabled(false);
    }
    noxaBottomBar_->statsView()->hide();
    for (NoxaButton* button :
         {noxaBottomBar_->remoteDesktopMonitorButton(), noxaBottomBar_->remoteDesktopViewButton(),
          noxaBottomBar_->remoteDesktopCommandsButton(), noxaBottomBar_->remoteDesktopInteractionsButton(),
          noxaBottomBar_->systemShellTypeButton(), noxaBottomBar_->systemShellRunButton(),
          noxaBottomBar_->systemShellEndButton()}) {
        button->setEnabled(false);
    }
}

void ViewerWindow::showReconnectOverlay(const ViewerController::ReconnectOverlay& overlay) {
    reconnectView_->setReason(overlay);
    pages_->setCurrentWidget(reconnectPage_);
}

void ViewerWindow::setReconnectCountdownText(const std::string& value) { reconnectView_->updateTimingLabel(value); }

void ViewerWindow::setTabButtons(const SessionWindowRules::TabButtons& buttons) {
    // The controller's decision is the one source of the tabs' states.
    tabStates_ = buttons;
    YelmMainMenuViewController::TabStates states{};
    // Copies the enabled and hidden flags of each tab index into the bar's form.
    for (size_t i = 0; i < states.size(); ++i) states[i] = {buttons.tabs[i].enabled, buttons.tabs[i].hidden};
    mainMenu_->setTabStates(states);
    recordingStatus_->setVisible(buttons.recordingIconShown);
}

QPushButton* ViewerWindow::tabButton(ViewerController::Tab tab) const {
    // The tab's value indexes YelmMainMenuRules::kTabs, and the code stored there names the button
    // in the top bar.
    return mainMenu_->tabForCode(YelmMainMenuRules::kTabs[static_cast<size_t>(tab)].code);
}

QPushButton* ViewerWindow::sessionButton() const { return noxaBottomBar_->btnSession(); }

void ViewerWindow::selectTab(ViewerController::Tab tab) {
    tabView_->setCurrentIndex(static_cast<int>(tab));
    mainMenu_->setSelectedTab(mainMenu_->tabForCode(YelmMainMenuRules::kTabs[static_cast<size_t>(tab)].code));
    // Choosing a tab unchecks the feature bar's entries, so only one kind of selection stays
    // marked.
    featureBar_->uncheckTabs();
}

void ViewerWindow::resetImage(uint32_t width, uint32_t height, uint32_t screenWidth, uint32_t screenHeight,
                              bool first) {
    screen_->resetImage(width, height, screenWidth, screenHeight, first);
}

void ViewerWindow::drawFrame(std::shared_ptr<const ScreenFrame> frame) { screen_->drawFrame(std::move(frame)); }

void ViewerWindow::adjustRemoteDesktopSize() { remoteDesktop_->adjustSize(); }

void ViewerWindow::showRemoteCursor(bool visible) { screen_->showRemoteCursor(visible); }

void ViewerWindow::setRemoteCursorImage(noxa::Bytes pixels, int32_t width, int32_t height, int32_t hotspotX,
                                        int32_t hotspotY) {
    screen_->setRemoteCursorImage(std::move(pixels), width, height, hotspotX, hotspotY);
}

void ViewerWindow::moveRemoteCursor(double x, double y) { screen_->moveRemoteCursor(x, y); }

void ViewerWindow::setCaptureLostWarningVisible(bool visible) { captureLostWarning_->setVisible(visible); }

void ViewerWindow::setSwitchingSessionWarningVisible(bool visible) { switchingSessionWarning_->setVisible(visible); }

void ViewerWindow::showAlert(const ViewerController::Alert& alert, std::function<void(int64_t)> onEnd) {
    // Any alert already shown is closed first, and its handler does not run.
    endAlert();
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, windowTitle(), toQString(alert.message), QMessageBox::NoButton, this);
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, alert.imageName, alert.warns));
    box->setInformativeText(toQString(alert.informativeText));
    box->setStyleSheet("QMessageBox { background-color: #F5F8FB; }");
    std::vector<QAbstractButton*> buttons;
    // Buttons are added in the order of alert.buttons, and that order sets each button's code.
    for (const auto& title : alert.buttons) buttons.push_back(box->addButton(toQString(title), QMessageBox::AcceptRole));
    // The box deletes itself after closing, and open() returns at once, so the result comes only
    // through the finished handler.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, buttons, onEnd = std::move(onEnd)] {
        // A box that was replaced or ended by endAlert no longer matches alert_ and reports
        // nothing.
        if (alert_ != box) return;
        alert_ = nullptr;
        int64_t code = 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
            // Button i gives kFirstButton + i, so the third button gives kFirstButton + 2; a box
            // closed without any of them gives 0.
            if (box->clickedButton() == buttons[i]) code = ViewerController::kFirstButton + int64_t(i);
        }
        if (onEnd) onEnd(code);
    });
    alert_ = box;
    box->open();
}

void ViewerWindow::setAlertInformativeText(const std::string& value) {
    // Ignored when no alert is open.
    if (alert_) alert_->setInformativeText(toQString(value));
}

void ViewerWindow::endAlert() {
    QMessageBox* box = alert_;
    if (!box) return;
    // Cleared first: the box's end then runs no handler.
    alert_ = nullptr;
    box->close();
}

void ViewerWindow::openURL(const std::string& url) { QDesktopServices::openUrl(QUrl(toQString(url))); }

void ViewerWindow::closeEvent(QCloseEvent* event) {
    const auto controller = controller_.lock();
    // The controller can refuse the close unless closing_ was set by closeWindow or the controller
    // is gone; a refused event leaves the window open and the popovers as they were.
    if (!closing_ && controller && !controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    // Popovers are closed only for a close that goes ahead.
    popovers_->closeAllPopovers();
    event->accept();
}

void ViewerWindow::changeEvent(QEvent* event) {
    // The base class handles the event first, then the controller is told.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // restored is true only when the old state was minimised and the window is no longer
        // minimised.
        const bool restored = change->oldState().testFlag(Qt::WindowMinimized) && !isMinimized();
        const auto controller = controller_.lock();
        if (controller) reportWindowState(*controller, change->oldState());
        if (restored && controller) controller->windowDidDeminiaturize();
        return;
    }
    if (event->type() != QEvent::ActivationChange) return;
    const auto controller = controller_.lock();
    if (!controller) return;
    // One window is both the key and the main window here.
    if (isActiveWindow()) {
        controller->windowDidBecomeKey();
        controller->windowDidBecomeMain();
    } else {
        controller->windowDidResignKey();
        controller->windowDidResignMain();
    }
}

// MARK: - Keyboard

void ViewerWindow::setupKeyboard(const ViewerController::KeyboardSetup& setup) { screen_->setupKeyboard(setup); }

void ViewerWindow::pauseKeyboardControlMode(bool pause) { screen_->pauseKeyboardControlMode(pause); }

void ViewerWindow::btnControlModeClick() { screen_->toggleControlMode(); }

void ViewerWindow::sendDownKeys() {
    remoteDesktop_->sendDownKeys();
}

void ViewerWindow::pauseSizeScroller() { remoteDesktop_->PauseSizeScroller(); }

void ViewerWindow::resumeSizeScroller() { remoteDesktop_->ResumeSizeScroller(); }

void ViewerWindow::showKeyboardMappingWarning() { notices_->showKeyboardMappingWarning(); }

void ViewerWindow::showWarningMessage(const std::string& value, const std::string& okTitle,
                                      std::function<void(bool)> onOk) {
    notices_->showWarningMessage(value, okTitle, std::move(onOk));
}

// The counter beside the tabs and the top bar's monitors tool are enabled or disabled together.
void ViewerWindow::setMonitorsButtonEnabled(bool enabled) {
    monitorsButton_->setEnabled(enabled);
    if (auto* monitors = mainMenu_->toolButton(YelmMainMenuViewController::kMonitorsCode)) {
        monitors->setEnabled(enabled);
    }
}

void ViewerWindow::showShortcutsMessage(const std::string& helpPageURL) { notices_->showShortcutsMessage(helpPageURL); }

void ViewerWindow::setSurveyWindowMaker(SurveyWindowMaker maker) {
    // Static: the survey maker is shared by every window's notices display, and the free function
    // below forwards to it.
    SessionNoticesDisplay::setSurveyWindowMaker(std::move(maker));
}

void setSurveyWindowMaker(SurveyWindowMaker maker) { ViewerWindow::setSurveyWindowMaker(std::move(maker)); }

bool ViewerWindow::openSurveyWindow(const std::string& url, double width, double height, SurveyWindowEvents events) {
    return notices_->openSurveyWindow(url, width, height, std::move(events));
}

void ViewerWindow::showViewerShortcuts(const std::string& helpPageURL) { notices_->showViewerShortcuts(helpPageURL); }

void ViewerWindow::menuBarAction(MenuBarRules::Handler handler) {
    using H = MenuBarRules::Handler;
    switch (handler) {
        case H::About: {
            // The About box uses the application menu's title as its own title and puts the bundle
            // version after it.
            const QString name = menuBar_->menu(MenuBarRules::Group::Application)->title();
            QMessageBox::about(this, name, name + " " + QString::fromStdString(noxa::Bundle::appVersion()));
            return;
        }
        case H::Hide:
        case H::Minimize:
            showMinimized();
            return;
        // Quitting and disconnecting ask as the window's close button does.
        case H::Quit:
        case H::Disconnect:
            close();
            return;
        case H::Zoom:
            if (isMaximized()) {
                showNormal();
            } else {
                showMaximized();
            }
            return;
        case H::BringAllToFront:
            raise();
            activateWindow();
            return;
        default:
            break;
    }
    // Entries outside the file-transfer group go to the controller's handleMenuBarShortcut;
    // file-transfer entries go to the tab.
    if (MenuBarRules::entryFor(handler)->group != MenuBarRules::Group::FileTransfer) {
        if (const auto controller = controller_.lock()) controller->handleMenuBarShortcut(handler);
        return;
    }
    // The file-transfer entries act on the tab, once it exists.
    if (fileTab_) fileTab_->handleMenuShortcut(handler);
}

void ViewerWindow::showInactivityWarning(const std::string& value, const std::string& okTitle,
                                         const std::string& cancelTitle, std::function<void()> onOk,
                                         std::function<void()> onCancel) {
    notices_->showInactivityWarning(value, okTitle, cancelTitle, std::move(onOk), std::move(onCancel));
}

void ViewerWindow::setInactivityWarningText(const std::string& value) { notices_->setInactivityWarningText(value); }

void ViewerWindow::dismissInactivityWarning() { notices_->dismissInactivityWarning(); }

void ViewerWindow::showControlModePermissionWarning() { notices_->showControlModePermissionWarning(); }

// MARK: - Monitors

void ViewerWindow::setMonitorsCount(size_t count) {
    // A compact counter beside the tabs; its tooltip names it.
    monitorsButton_->setText(count > 0 ? QString::number(count) : QString());
    monitorsButton_->setIcon(QIcon(QPixmap::fromImage(yelmMainMenuImage("btn-monitors"))));
    monitorsButton_->setToolTip(toQString(VuLanguage::get("monitors")) +
                                (count > 0 ? QString(" (%1)").arg(count) : QString()));
    monitorsButton_->show();
}

void ViewerWindow::setBottomMonitorButtonEnabled(bool enabled) {
    noxaBottomBar_->remoteDesktopMonitorButton()->setEnabled(enabled);
}

void ViewerWindow::setShareScreens(const std::vector<std::string>& titles) {
    // A new applet session reads the screens again: its list replaces the
    // last one.
    popovers_->setShareScreens(titles);
    // Both share buttons show only while the list has titles, and an empty list hides them.
    shareScreenButton_->setVisible(!titles.empty());
    shareScreenControlButton_->setVisible(!titles.empty());
}

void ViewerWindow::setSessionWindowTitle(const std::string& title) { setWindowTitle(toQString(title)); }

void ViewerWindow::setMainMenuConnectionActive(bool active) { mainMenu_->setConnectionActive(active); }

void ViewerWindow::setMainMenuConnectionModel(std::shared_ptr<NoxaConnectionInfoModel> model) {
    mainMenu_->setConnectionModel(std::move(model));
}

void ViewerWindow::showNetworkStatistics(const ServerInfo& server, std::shared_ptr<NoxaConnectionInfoModel> model) {
    networkStatistics_->show(server, std::move(model));
}

void ViewerWindow::setVideoRecording(bool recording) { mainMenu_->setVideoRecording(recording); }

void ViewerWindow::setRecordingStatusShown(bool shown) { recordingStatus_->setVisible(shown); }

void ViewerWindow::setInteractionRecordButton(const RecordingControl::RecordButton& button) {
    auto* menu = popovers_->interactionMenu();
    // Does nothing until the interactions popover has made its menu and record button.
    if (menu == nullptr || menu->VideoRecordingBtn == nullptr) return;
    // The menu keeps its own title, which follows the running recording.
    menu->VideoRecordingBtn->setEnabled(button.enabled);
    menu->VideoRecordingBtn->setVisible(button.visible);
}

void ViewerWindow::setTabBlocked(ViewerController::Tab tab, bool blocked) {
    QWidget* overlay = blockedOverlays_[static_cast<size_t>(tab)];
    overlay->setVisible(blocked);
    // Raised so the overlay lies above the tab's content.
    if (blocked) overlay->raise();
}

void ViewerWindow::initializeFileTransfer(const std::shared_ptr<VuConnection>& connection, int32_t sessionType) {
    fileTab_->initialize(connection, sessionType);
}

void ViewerWindow::stopFileTransfer() { fileTab_->stop(); }

void ViewerWindow::uploadDraggedFiles(const std::vector<std::string>& paths, const std::string& remoteFolder) {
    // Checks fileTab_, so with no file tab dropped files are ignored.
    if (fileTab_) fileTab_->view()->HandleDraggedFilesToUpload(paths, remoteFolder);
}

bool ViewerWindow::fileTransfersPending() const {
    // False when there is no file tab.
    return fileTab_ && fileTab_->view()->CheckIfHasPendingDownloadsOrUploads();
}

void ViewerWindow::cancelAllFileTransfers() {
    if (fileTab_) fileTab_->view()->CancelAllElementsOnProgressQueue();
}

void ViewerWindow::setFileTransferProgress(double percent) { fileTab_->setProgress(percent); }

void ViewerWindow::setFileTransferProgressShown(bool shown) { fileTab_->setProgressShown(shown); }

void ViewerWindow::removeFileTransferTemporaryFiles() {
    if (fileTab_) fileTab_->removeTemporaryFiles();
}

void ViewerWindow::setChatButtonEnabled(bool enabled) {
    if (auto* chat = mainMenu_->toolButton(YelmMainMenuViewController::kChatCode)) chat->setEnabled(enabled);
}

void ViewerWindow::setViewOnly() {
    // One-way: this sets view-only on and hides the bottom bar's control and remote desktop tools,
    // and nothing in this method shows them again.
    remoteDesktop_->setViewOnly(true);
    noxaBottomBar_->controlButtonsContainer()->hide();
    noxaBottomBar_->remoteDesktopButtonsContainer()->hide();
}

void ViewerWindow::setFitToWindow(bool fit) { screen_->setFitToWindow(fit); }

void ViewerWindow::switchViewOnly() { remoteDesktop_->ViewOnly(); }

bool ViewerWindow::isViewOnly() const { return remoteDesktop_->viewOnly(); }

void ViewerWindow::takeScreenshot() { remoteDesktop_->takeScreenshot(); }

void ViewerWindow::setAlwaysOnTop(bool onTop) {
    // Returns early when the flag already matches, so the window is not hidden and shown without
    // need.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    // Changing the flags hides the window; a shown one comes back.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) QMainWindow::show();
}

void ViewerWindow::showAdvancedOptions(const AdvancedOptionsModel& model,
                                       std::function<void(const AdvancedOptionsModel&)> onSubmit) {
    screen_->showAdvancedOptions(model, std::move(onSubmit));
}

void ViewerWindow::HandleMonitorsClick() { screen_->toggleMonitorsWindow(); }

void ViewerWindow::dismissMonitorsWindow() { screen_->dismissMonitorsWindow(); }

// MARK: - Full screen, top bar and window level

void ViewerWindow::toggleFullScreen() {
    const auto controller = controller_.lock();
    // The session's own state decides, and the change is reported here
    // when the window's state event does not come (no window manager).
    const bool leaving = controller ? controller->isFullscreen() : isFullScreen();
    // While this is true, reportWindowState, which may run from the state event during the switch,
    // skips the will-step already sent here.
    fullScreenAnnounced_ = true;
    if (leaving) {
        if (controller) controller->windowWillExitFullScreen();
        showNormal();
    } else {
        if (controller) controller->windowWillEnterFullScreen();
        showFullScreen();
    }
    fullScreenAnnounced_ = false;
    // When the controller's full-screen state has already changed, the state event has reported
    // the did-step and this returns. When it has not, the did-step is sent here. For example, when
    // entering full screen leaving is false; if isFullscreen is still false afterwards,
    // windowDidEnterFullScreen is called.
    if (!controller || controller->isFullscreen() != leaving) return;
    if (leaving) {
        controller->windowDidExitFullScreen();
    } else {
        controller->windowDidEnterFullScreen();
    }
}

void ViewerWindow::reportWindowState(ViewerController& controller, Qt::WindowStates old) {
    // The will and did calls are sent only when the window and the controller disagree about full
    // screen, so a matching state sends nothing.
    if (isFullScreen() != controller.isFullscreen()) {
        // The window manager may change the state without our toggle: the
        // will-step is then reported here.
        if (isFullScreen()) {
            if (!fullScreenAnnounced_) controller.windowWillEnterFullScreen();
            controller.windowDidEnterFullScreen();
        } else {
            if (!fullScreenAnnounced_) controller.windowWillExitFullScreen();
            controller.windowDidExitFullScreen();
        }
    }
    // Newly minimised only when the old state lacked the minimised flag; the will and did calls
    // are then sent together.
    if (!old.testFlag(Qt::WindowMinimized) && isMinimized()) {
        controller.windowWillMiniaturize();
        controller.windowDidMiniaturize();
    }
}

void ViewerWindow::setFullscreenButtonImage(const std::string& imageName) {
    // The name is kept even when the bar has no full-screen tool.
    fullscreenButtonImage_ = imageName;
    // The bar's images are drawn white.
    if (auto* button = mainMenu_->toolButton(YelmMainMenuViewController::kFullscreenCode)) {
        button->setImage(yelmMainMenuImage(toQString(imageName)), kButtonStateNormal);
    }
}

void ViewerWindow::setRemoteDesktopFullscreen(bool fullscreen) {
    remoteDesktop_->setIsFullscreen(fullscreen);
    // Full screen hides the menu bar, and the top bar floats over the
    // picture instead of pushing it down when it comes back.
    menuBar()->setVisible(!fullscreen);
    auto* layout = static_cast<QVBoxLayout*>(sessionPage_->layout());
    // Returns when the layout already matches: in full screen with the bar outside the layout, or
    // windowed with it inside.
    if (fullscreen == (layout->indexOf(mainMenu_) < 0)) return;
    if (fullscreen) {
        layout->removeWidget(mainMenu_);
        // The floating bar starts at the page's top-left with the page's width, and the resize tap
        // keeps that width.
        mainMenu_->setGeometry(0, 0, sessionPage_->width(), mainMenu_->height());
        mainMenu_->raise();
    } else {
        layout->insertWidget(0, mainMenu_);
    }
}

FullscreenTopBar::Frame ViewerWindow::mainMenuFrame() const {
    const QRect frame(mainMenu_->mapToGlobal(QPoint(0, 0)), mainMenu_->size());
    // Full screen puts the window's top at the screen's: the frame is
    // measured from the window's top edge.
    const QPoint top = mapToGlobal(QPoint(0, 0));
    // Taken relative to the window's top-left, so a bar at global y 130 in a window whose top is
    // at global y 100 gives y = 30.
    return {.x = double(frame.x() - top.x()),
            .y = double(frame.y() - top.y()),
            .width = double(frame.width()),
            .height = double(frame.height())};
}

void ViewerWindow::setTopBarShown(bool shown, bool animate) {
    topBarShown_ = shown;
    // Any running slide stops first, and its finished handler then reads the new topBarShown_.
    topBarSlide_->stop();
    // Outside full screen the layout closes the gap the bar leaves; in full
    // screen the bar floats over the picture and, when asked, slides up by
    // its own height or back down.
    const bool floating = sessionPage_->layout()->indexOf(mainMenu_) < 0;
    const QPoint shownAt(0, 0);
    const QPoint hiddenAt(0, -mainMenu_->height());
    // Without animation, or while the bar sits in the layout, the bar is just shown or hidden, and
    // a floating bar is put back at the top.
    if (!animate || !floating) {
        if (floating) mainMenu_->move(shownAt);
        mainMenu_->setVisible(shown);
        if (shown) mainMenu_->raise();
        return;
    }
    // A hidden bar starts its slide from above the window, for example y = -40 for a bar 40 high;
    // a visible bar slides from where it is, even mid-slide.
    const QPoint from = mainMenu_->isHidden() ? hiddenAt : mainMenu_->pos();
    mainMenu_->move(from);
    mainMenu_->show();
    mainMenu_->raise();
    topBarSlide_->setStartValue(from);
    topBarSlide_->setEndValue(shown ? shownAt : hiddenAt);
    topBarSlide_->start();
}

void ViewerWindow::bringToFront() {
    raise();
    activateWindow();
}

void ViewerWindow::setWindowFrame(double x, double y, double width, double height) {
    // Each value is truncated to an int, so 10.9 becomes 10.
    setGeometry(int(x), int(y), int(width), int(height));
}

std::optional<ConfigFileModel::WindowFrame> ViewerWindow::windowFrame() const {
    // In full screen or maximised the normal geometry is used, so the saved frame is the restored
    // window's frame; an invalid frame gives no value.
    const QRect frame = isFullScreen() || isMaximized() ? normalGeometry() : geometry();
    if (!frame.isValid()) return std::nullopt;
    return ConfigFileModel::WindowFrame{
        .x = double(frame.x()), .y = double(frame.y()), .width = double(frame.width()), .height = double(frame.height())};
}

// MARK: - Bottom bar

void ViewerWindow::setBottomBarToolGroups(bool remoteDesktop, bool commandLine) {
    noxaBottomBar_->remoteDesktopButtonsContainer()->setVisible(remoteDesktop);
    noxaBottomBar_->systemShellButtonsContainer()->setVisible(commandLine);
}

void ViewerWindow::setBottomBarPermissions(const WindowBarsRules::BottomBarPermissions& permissions) {
    noxaBottomBar_->btnComputer()->setEnabled(permissions.computerEnabled);
    for (NoxaButton* button : {noxaBottomBar_->remoteDesktopViewButton(), noxaBottomBar_->remoteDesktopCommandsButton(),
                               noxaBottomBar_->remoteDesktopInteractionsButton()}) {
        button->setEnabled(permissions.remoteDesktopToolsEnabled);
    }
    // The top bar is reloaded after the bottom bar's permissions change.
    mainMenu_->reloadTopBar();
}

void ViewerWindow::hideAtLoad(const WindowBarsRules::HiddenAtLoad& hidden) {
    if (hidden.remoteDesktopTools) noxaBottomBar_->remoteDesktopButtonsContainer()->hide();
    // The command line's tools show with their tab only.
    noxaBottomBar_->systemShellButtonsContainer()->hide();
    if (hidden.recordingStatus) recordingStatus_->hide();
}

bool ViewerWindow::statisticsButtonHidden() const { return noxaBottomBar_->buttonStats()->isHidden(); }

}  // namespace viewer
