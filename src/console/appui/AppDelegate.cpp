/*
 * Runs the console program from its command line to its exit. runApplication handles help and
 * unknown arguments and hands links to an already running instance when there is one. Otherwise it
 * installs the platform services and the settings, fills in the app controller's services, and
 * drives one AppDelegate through launch, the event loop and termination before uninstalling the
 * services. The delegate creates and installs the app controller, listens on the system bus for
 * power-off notices, and owns the recordings uploader. It pauses and resumes that uploader as the
 * count of launched viewers changes.
 */
#include "console/appui/AppDelegate.h"

#include <QApplication>
#include <QDBusConnection>
#include <QHostInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/app/ConsoleUsage.h"
#include "console/app/LaunchedViewers.h"
#include "console/app/RequestsControllerLink.h"
#include "console/app/VideoUploaderLink.h"
#include "console/app/WebAddresses.h"
#include "console/appui/ConsoleAlerts.h"
#include "console/appui/ConsoleLoginWindow.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/appui/SingleInstanceGuard.h"
#include "console/common/AutostartEntry.h"
#include "console/common/ConfigIniManager.h"
#include "console/widgets/NoxaAlertRules.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/logger/NoxaLogger.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "platform/WindowActivation.h"
#include "platform/net/NetworkThread.h"
#include "platform/qt/DBusNotificationCenter.h"
#include "platform/qt/DesktopURLOpener.h"
#include "platform/qt/KeychainSecretStore.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/X11WindowActivation.h"

namespace console {

namespace {

// The program's delegate while it runs; main thread only.
AppDelegate* runningDelegate = nullptr;

std::string loginName() {
    // Falls back to the numeric user id when the account has no passwd entry.
    if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_name;
    return std::to_string(::getuid());
}

// Links handed over on the command line.
std::vector<std::string> linksIn(int argc, char* argv[]) {
    std::vector<std::string> links;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // Any argument containing "://" counts as a link; other arguments are skipped here.
        if (argument.find("://") != std::string::npos) links.push_back(argument);
    }
    return links;
}

}  // namespace

int AppDelegate::runApplication(int argc, char* argv[], NoxaMainWindowController::TabFactories tabs) {
    // Help needs no display and starts nothing.
    if (ConsoleUsage::asksForHelp(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
        std::fputs(ConsoleUsage::text("farlink-console").c_str(), stdout);
        return 0;
    }
    // QApplication takes argc by reference and removes its own options from argv, which is why the
    // unknown-argument check comes after this line.
    QApplication application(argc, argv);
    QApplication::setApplicationName("farlink-console");
    QApplication::setQuitOnLastWindowClosed(true);
    // The toolkit has taken its own options out; the rest must be links.
    if (const auto unknown =
            ConsoleUsage::firstUnknown(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
        std::fprintf(stderr, "farlink-console: unknown argument \"%s\"\n%s", unknown->c_str(),
                     ConsoleUsage::text("farlink-console").c_str());
        // stderr gets the unknown argument followed by the usage text.
        return ConsoleUsage::kBadArgumentsStatus;
    }
    const std::vector<std::string> links = linksIn(argc, argv);

    // Another instance of this user takes the links and comes to the front;
    // this start ends without a window or a log line.
    SingleInstanceGuard guard;
    // When the handover succeeds, this process ends with status 0 before any settings, logger or
    // window exists.
    if (guard.handOverToRunningInstance(links)) return 0;

    platform::UserDefaults::setApplicationName("farlink-console");
    // The main queue is installed before anything that posts to it, such as the launch-count
    // callback below.
    platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&application));
    platform::installDesktopURLOpener();
    ConfigIniManager::install(
        {platform::openSecretStore("farlink-console"), nullptr, std::make_shared<AutostartEntry>()});
    // The settings are installed once and from here on are used by reference in the services.
    ConfigIniManager& settings = ConfigIniManager::shared();

    NoxaConsoleAppController::Services services;
    services.loginWindows = [] { return std::make_shared<ConsoleLoginWindow>(); };
    // The main-window factory keeps a copy of the tab factories for every window it builds.
    services.mainWindows = [&settings, tabs](NoxaConsoleAppController& controller) {
        return NoxaMainWindowController::create(controller, settings, tabs);
    };
    // The alerts are given a function that returns whichever window is active when it is called.
    services.alerts = std::make_shared<ConsoleAlerts>([] { return QApplication::activeWindow(); });
    services.settings = &settings;
    // Viewers are launched with the discovery's sockets on a network thread
    // of their own; they are raised through the X server when there is one.
    if (auto activation = platform::X11WindowActivation::create()) platform::WindowActivation::install(activation);
    // launchNetwork is declared before the delegate's block, so it outlives the delegate and
    // everything the delegate holds. The launch factory captures it by reference.
    platform::NetworkThread launchNetwork;
    services.launchedApplications = [&launchNetwork, alerts = services.alerts](
                                        std::shared_ptr<UserData> userData,
                                        std::weak_ptr<LaunchedApplicationsDelegate> delegate) {
        auto viewers = std::make_shared<LaunchedViewers>(
            std::move(userData), std::move(delegate),
            LauncherServices{.network = launchNetwork,
                             .mainQueue = *platform::MainQueue::current(),
                             .windowActivation = platform::WindowActivation::shared(),
                             .endpoints = noxa::NoxaEndpointsManager::sharedInstance()},
            [alerts](const std::string& title, const std::string& message, const std::string& button) {
                alerts->showAlert(kNoxaAlertWarning, title, message, {button}, nullptr);
            });
        // The recordings uploader pauses while any viewer runs.
        viewers->controller().launchedApplicationCountChanged().add([](size_t count) {
            // The count is carried to the main queue because runningDelegate is read only on the
            // main thread. Once the delegate has ended, the pointer is null and the count is
            // dropped.
            platform::MainQueue::shared().async([count] {
                if (runningDelegate != nullptr) runningDelegate->launchedApplicationsNotification(std::any(count));
            });
        });
        return viewers;
    };

    // The support-request queue, with desktop notifications of new requests.
    platform::UserNotificationCenter::install(std::make_shared<platform::DBusNotificationCenter>(
        QStringLiteral("farlink-console"), QStringLiteral(":/images/requests")));
    // Request errors go through the same alerts as launch warnings.
    services.requestsControllers = RequestsControllerLink::factory(services.alerts);

    int status = 0;
    {
        // Each call of the uploader factory builds a VideoUploaderLink with its default folders
        // and tool.
        AppDelegate delegate(settings, std::move(services),
                             [] { return std::make_unique<VideoUploaderLink>(); });
        // runningDelegate is set before launch so that callbacks queued from then on can reach the
        // delegate.
        runningDelegate = &delegate;
        delegate.applicationDidFinishLaunching();
        // listen's first callback brings the windows to the front when another start hands over;
        // the second takes each handed-over link.
        if (guard.listen({[&delegate] { delegate.activate(); },
                          [&delegate](const std::string& url) { delegate.getUrl(url); }})) {
            noxa::log::info("Listening for other starts of the console");
        }
        // Links from this start's own command line are handled only after launch, the same way as
        // handed-over links.
        for (const auto& link : links) delegate.getUrl(link);
        status = QApplication::exec();
        // Runs after the event loop ends and before the delegate is destroyed, so the uploader is
        // stopped while the delegate still exists.
        delegate.applicationWillTerminate();
        runningDelegate = nullptr;
    }
    // The app controller, notification center, URL opener and main queue are uninstalled only
    // after the delegate is gone, with the main queue last.
    NoxaConsoleAppController::install(nullptr);
    platform::UserNotificationCenter::install(nullptr);
    platform::URLOpener::install(nullptr);
    platform::MainQueue::install(nullptr);
    return status;
}

AppDelegate::AppDelegate(ConfigIniManager& settings, NoxaConsoleAppController::Services services,
                         VideoUploaderFactory uploaders)
    : settings_(settings), services_(std::move(services)), uploaders_(std::move(uploaders)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    isShutingDown_ = false;
    startLogger();
    logInitialInfo();
    // Staging is switched on only when stagingRequested accepts the USE_STAGING value; getenv
    // returns null when the variable is unset.
    if (stagingRequested(std::getenv("USE_STAGING"))) {
        noxa::NoxaEndpointsManager::sharedInstance().setIsStaging(true);
        noxa::log::info("Using staging environment");
    }
    consoleAppController_ = NoxaConsoleAppController::create(services_);
    // The controller is both kept here and installed as the shared one; runApplication uninstalls
    // it after the delegate ends.
    NoxaConsoleAppController::install(consoleAppController_);
    consoleAppController_->showLoginWindowMinimized(settings_.startMinimized(), false);
    fileNotifications();
    // The uploader starts only when enabled in the settings. Otherwise the launch-count notices
    // find no uploader and do nothing.
    if (settings_.videoUploaderEnabled()) startVideoUploader();
}

void AppDelegate::startLogger() {
    // Logs go to the settings' logs folder under the name "Farlink_Console".
    noxa::initDefaultNoxaLoggerForAppPath(ConfigIniManager::logsFolder(), "Farlink_Console");
}

void AppDelegate::logInitialInfo() {
    StartupFacts facts;
    facts.fullVersion = noxa::Bundle::appFullVersion();
    facts.userName = loginName();
    facts.systemVersion = noxa::NoxaVersionUtils::OSVersion();
    facts.computerName = QSysInfo::machineHostName().toStdString();
    for (const auto& line : startupBannerLines(facts)) noxa::log::info("{}", line);
    noxa::log::info("Configuration:\n{}", noxa::Configuration::shared().describe());
}

void AppDelegate::fileNotifications() {
    // logind tells every listener before the computer powers off.
    const bool connected = QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"), this,
        SLOT(receivePowerOffNotification(bool)));
    // connect returns false when the system bus or the signal cannot be reached, and the console
    // then runs without power-off notices.
    if (!connected) noxa::log::info("No power-off notices: the system bus does not answer");
    isShutingDown_ = false;
}

void AppDelegate::receivePowerOffNotification(bool start) {
    // Only a true argument marks the shutdown; false is ignored and leaves the flag as it was.
    if (!start) return;
    noxa::log::info("receiveShutdownNote: {}", "PrepareForShutdown");
    isShutingDown_ = true;
}

// Only the scheme and host are logged, since links may carry keys; nothing else is done with the
// URL.
void AppDelegate::getUrl(const std::string& url) { noxa::log::info("Called for URL: {}", schemeAndHost(url)); }

void AppDelegate::activate() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Every visible top-level window other than a popup is restored if minimized, then raised
        // and activated.
        if (window->isVisible() && window->isWindow() && window->windowType() != Qt::Popup) {
            if (window->isMinimized()) window->showNormal();
            window->raise();
            window->activateWindow();
        }
    }
}

void AppDelegate::applicationWillTerminate() {
    noxa::log::info("Called....");
    isShutingDown_ = false;
    stopVideoUploader();
}

void AppDelegate::startVideoUploader() {
    // Does nothing when an uploader already runs or no factory was given. A factory that returns
    // null leaves the uploader unset.
    if (videoUploader_ || !uploaders_) return;
    videoUploader_ = uploaders_();
    if (videoUploader_) videoUploader_->start();
}

void AppDelegate::stopVideoUploader() {
    if (!videoUploader_) return;
    videoUploader_->stop();
    // Released after stopping so that a later start creates a new uploader.
    videoUploader_.reset();
}

void AppDelegate::launchedApplicationsNotification(const std::any& count) {
    if (!videoUploader_) return;
    // The count arrives wrapped in std::any, and uploaderActionForLaunchedCount chooses between
    // pause, resume and nothing.
    switch (uploaderActionForLaunchedCount(count)) {
        case UploaderAction::pause: videoUploader_->pause(); break;
        case UploaderAction::resume: videoUploader_->resume(); break;
        case UploaderAction::none: break;
    }
}

}  // namespace console
