/*
 * Starts the viewer process: the command-line arguments select a flavour, meaning a session type,
 * viewer tag, log folder, log name and label. Start-up then begins logging and FIPS mode and hands
 * the link or connection data to that flavour's delegate, which makes the viewer window; the
 * AppDelegate adopts the window and sets itself as the window's delegate.
 * applicationWillFinishLaunching drives start-up, and crash records left by earlier runs are sent
 * once a session start has been attempted. Termination requests ask the window first, and an
 * ordered end is bounded by a timer. Terminate and fatal-signal hooks reach the single instance
 * through a global pointer, store a crash record through Faultsweep and exit.
 */
#include "viewer/app/launch/AppDelegate.h"

#include <execinfo.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include <fmt/format.h>

#include "noxautils/faultsweep/Crash.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/logger/NoxaLogger.h"
#include "noxautils/network/NoxaFIPSMode.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/MainQueue.h"
#include "viewer/app/launch/Uninstaller.h"
#include "viewer/app/launch/ViewerUsage.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/backend/NoxaLogUploader.h"

namespace viewer {

namespace log = noxa::log;

namespace {

using Type = CommunicationManager;

// Each row gives the flag, session type, optional viewer tag, log folder, log app name and label.
// The last row's empty flag is never matched by CheckWhoCalledMe, so that row is reached only as
// flavourFor's fallback.
constexpr AppDelegate::Flavour kFlavours[] = {
    {"-is_hubfold", Type::kDeviceManagement, "farlink-viewer for Hubfold", "/Farlink/Viewer Hubfold/",
     "HubfoldViewer", "Hubfold"},
    {"-is_noxa", Type::kStandalone, std::nullopt, "/Farlink/Viewer Noxa Standalone/", "NoxaStandaloneViewer",
     "Noxa Standalone"},
    {"-is_enduser", Type::kEndUser, "End-User Viewer", "/Farlink/Viewer End User/", "NoxaEndUserViewer", "End User"},
    {"-is_steerwell", Type::kMonitoring, "farlink-viewer for TOVAN", "/Farlink/Viewer Steerwell/", "SteerwellViewer",
     "Steerwell"},
    {"-is_jessa", Type::kSecondBrand, "Jessa Wexo Viewer", "/JessaWexo/Viewer/", "JessaViewer", "Jessa Viewer"},
    // A process started for a link of the viewer's own scheme.
    {"", Type::kUndecided, std::nullopt, "/Farlink/Viewer Noxa Standalone/", "NoxaStandaloneViewer",
     "Noxa Standalone"},
};

// The flavours an uninstall finds by the program's path, in this order.
constexpr std::pair<std::string_view, int64_t> kUninstallPaths[] = {
    {"farlink-viewer for TOVAN", Type::kMonitoring},
    {"farlink-viewer for Hubfold", Type::kDeviceManagement},
    {"Jessa Wexo Viewer", Type::kSecondBrand},
};

// The signals whose handler records a crash. SA_RESETHAND restores the default action after the
// first delivery.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kMaxStackFrames = 128;
// 64 KiB alternate stack for the signal handler.
constexpr size_t kSignalStackSize = 64 * 1024;

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
AppDelegate* gSharedInstance = nullptr;
// Set by the first failure; a failure inside the hook ends the process.
std::atomic<bool> gHandlingCrash{false};

// Returns an empty name when the effective user has no password entry.
std::string userName() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr) {
        return entry->pw_name;
    }
    return {};
}

std::string hostName() {
    std::array<char, 256> name{};
    // Passing one byte less than the buffer keeps the final zero of the value-initialised array,
    // so the name stays terminated even if the host name was cut short.
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

// Only the first caller goes on; a re-entrant or concurrent failure exits at once with status 1.
// The stderr line is written when there is no delegate or when exceptionHandler returns. _exit
// skips atexit handlers and static destructors.
[[noreturn]] void endAfterCrash(const std::string& name, const std::string& reason) {
    if (gHandlingCrash.exchange(true)) _exit(1);
    if (AppDelegate* delegate = AppDelegate::sharedInstance()) {
        delegate->exceptionHandler(name, reason, AppDelegate::GetStackTrace());
    }
    // Before or after the delegate's life there is no log to write to.
    const std::string line = "farlink-viewer: " + name + ": " + reason + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    _exit(1);
}

// Names the active exception by its dynamic type and what() text. typeid names are
// implementation-defined and may be mangled. A thrown value that is not a std::exception gets
// "unknown exception" with an empty reason.
void onTerminate() {
    std::string name = "std::terminate";
    std::string reason = "terminate called without an active exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            name = typeid(exception).name();
            reason = exception.what();
        } catch (...) {
            name = "unknown exception";
            reason.clear();
        }
    }
    endAfterCrash(name, reason);
}

// Builds the reason from strsignal, with the faulting address added for SIGSEGV and SIGBUS. The
// name is "SIG" plus the short name, for example SIGSEGV, or just "signal" when no short name
// exists.
void onFatalSignal(int signal, siginfo_t* info, void*) {
    // Storing the record is more than a signal handler may safely do; the
    // process is lost either way, and a second failure ends it at once.
    std::string reason = ::strsignal(signal);
    if ((signal == SIGSEGV || signal == SIGBUS) && info != nullptr) {
        reason += fmt::format(" at address {}", info->si_addr);
    }
    endAfterCrash(sigabbrev_np(signal) != nullptr ? std::string("SIG") + sigabbrev_np(signal) : "signal", reason);
}

}  // namespace

std::span<const AppDelegate::Flavour> AppDelegate::flavours() { return kFlavours; }

// Returns the first row whose session type matches. Both kUndecided and any unlisted type end at
// the last row, so a type never seen still gets a log folder and name.
const AppDelegate::Flavour& AppDelegate::flavourFor(int64_t sessionType) {
    for (const Flavour& flavour : kFlavours) {
        if (flavour.sessionType == sessionType) return flavour;
    }
    return kFlavours[std::size(kFlavours) - 1];
}

AppDelegate::AppDelegate(Platform& platform)
    : platform_(platform), communicationManager(std::make_shared<CommunicationManager>()) {
    gSharedInstance = this;
}

// Cancelling the ordered-end timer keeps it from calling terminate through a destroyed instance.
AppDelegate::~AppDelegate() {
    orderedEndLimit_.cancel();
    if (gSharedInstance == this) gSharedInstance = nullptr;
}

AppDelegate* AppDelegate::sharedInstance() { return gSharedInstance; }

std::shared_ptr<ServerSessionData> AppDelegate::sessionData() const {
    // Null until a window has been adopted.
    return viewerController ? viewerController->sessionData() : nullptr;
}

ViewerController::Factory AppDelegate::windowFactory() {
    // The factory captures this, so it must not be called after the delegate is destroyed.
    return [this](std::shared_ptr<CommunicationManager> manager) {
        return platform_.makeViewerController(std::move(manager));
    };
}

// MARK: - Start-up

int64_t AppDelegate::CheckWhoCalledMe(const std::vector<std::string>& arguments, CommunicationManager& manager,
                                      bool& isUninstall, const std::string& bundlePath) {
    // Arguments are read in order, and a later flavour flag overrides an earlier one's session
    // type. The values after -p2p are also scanned as ordinary arguments. The result is whatever
    // type the manager then holds, which is the caller's kUndecided when no flag matched.
    isUninstall = false;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "-u") {
            log::error(
                "AppDelegate::CheckWhoCalledMe - -u (update) flag was found, but it shouldn't be used for viewer");
        } else if (argument == "-p2p") {
            // Both values must follow -p2p; otherwise the flag is ignored.
            if (at + 2 < arguments.size()) {
                manager.setP2PAddress(arguments[at + 1]);
                manager.setP2PPort(arguments[at + 2]);
            }
        } else if (argument == "-uninstall") {
            isUninstall = true;
            // The first listed name found in the bundle path sets the type. If no name is found,
            // the type stays unchanged and only isUninstall is set.
            for (const auto& [path, type] : kUninstallPaths) {
                if (bundlePath.find(path) == std::string::npos) continue;
                manager.setSessionType(type);
                break;
            }
        } else {
            for (const Flavour& flavour : kFlavours) {
                if (flavour.flag.empty() || argument != flavour.flag) continue;
                manager.setSessionType(flavour.sessionType);
                if (flavour.viewerTag) manager.setViewerTag(std::string(*flavour.viewerTag));
            }
        }
    }
    return manager.SessionType();
}

void AppDelegate::applicationWillFinishLaunching(const std::vector<std::string>& arguments) {
    viewerController.reset();
    VuLanguage::sharedLanguage();
    // Resetting to undecided before the scan means only this launch's arguments decide the type.
    communicationManager->setSessionType(CommunicationManager::kUndecided);

    bool isUninstall = false;
    const int64_t type = CheckWhoCalledMe(arguments, *communicationManager, isUninstall, platform_.bundlePath());

    // The variables count when they exist, whatever their value.
    communicationManager->endpoints().setIsStaging(std::getenv("USE_STAGING") != nullptr);
    isLockwellStagingSSO = std::getenv("USE_LOCKWELL_STAGING_SSO") != nullptr;

    const Flavour& flavour = flavourFor(type);
    // kUndecided and any unlisted type take the link path.
    switch (type) {
        case CommunicationManager::kStandalone:
        case CommunicationManager::kSecondBrand:
            startStandalone(arguments, flavour);
            break;
        case CommunicationManager::kEndUser:
            startEndUser(arguments, flavour);
            break;
        case CommunicationManager::kDeviceManagement:
        case CommunicationManager::kMonitoring:
            startLinkFlavour(arguments, flavour, isUninstall);
            break;
        default:
            startWithoutFlavour(arguments);
            break;
    }
}

void AppDelegate::startFlavourProcess(const Flavour& flavour) {
    // The logger starts before the banner, so the banner lands in that flavour's own log folder.
    StartLogger(flavour.logFolder, flavour.logAppName);
    logInitialInfo(flavour.label);
    noxa::NoxaEnableOpenSSLFIPSMode(noxa::kNoxaOpenSSLFIPSModeOn);
}

void AppDelegate::startStandalone(const std::vector<std::string>& arguments, const Flavour& flavour) {
    startFlavourProcess(flavour);
    log::info("AppDelegate::applicationWillFinishLaunching - [ApplicationWillFinishLaunching] - Running At - {}",
              platform_.bundlePath());
    communicationManager->ProcessSessionType();

    std::string keyFilePath;
    bool enciphered = false;
    // Each -enc overwrites the key path, so the last one followed by a value gives the path.
    for (size_t at = 0; at + 1 < arguments.size(); ++at) {
        if (arguments[at] != "-enc") continue;
        keyFilePath = arguments[at + 1];
        if (!keyFilePath.empty()) enciphered = true;
    }

    // One process runs one session: the first connection data counts.
    const auto first = std::find(arguments.begin(), arguments.end(), "-cd");
    // Without -cd, the process exits with status 0 before any crash records are sent.
    if (first == arguments.end()) {
        log::error("AppDelegate::applicationWillFinishLaunching - No connection data given; nothing to start");
        closeApp();
        return;
    }
    if (std::count(first, arguments.end(), "-cd") > 1) {
        log::warning("AppDelegate::applicationWillFinishLaunching - Only the first connection data is read");
    }
    // A -cd that is the last argument has no data; the alert then ends the process once Close is
    // pressed.
    if (first + 1 == arguments.end()) {
        log::error("AppDelegate::applicationWillFinishLaunching - Error, missing connection data!!! Showing alert...");
        showLaunchFailureAlert();
    } else {
        // The delegate is made only when a value follows -cd, so storeCrashRecord finds no
        // noxaDelegate otherwise.
        noxaDelegate = std::make_unique<NoxaDelegate>(windowFactory(), communicationManager->endpoints());
        if (noxaDelegate->readConnectionDataString(*(first + 1), enciphered, keyFilePath)) {
            log::info("AppDelegate::applicationWillFinishLaunching - Got all parameters successfully...starting "
                      "establishing connection");
            communicationManager->ProcessSessionType();
            adoptViewerController(noxaDelegate->startNoxaSessionWithCommunicatioManager(communicationManager));
        } else {
            log::error("AppDelegate::applicationWillFinishLaunching - Error, invalid parameters!!! Showing alert...");
            showLaunchFailureAlert();
        }
    }
    // Reached after an invalid parameter too, while the failure alert is still open.
    CheckIfHasCrashesToSend();
}

void AppDelegate::startEndUser(const std::vector<std::string>& arguments, const Flavour& flavour) {
    // The delegate exists before the logger starts, unlike the other flavours.
    endUserDelegate = std::make_unique<NoxaEndUserDelegate>(windowFactory(), communicationManager->endpoints());
    startFlavourProcess(flavour);
    const std::string link = NoxaEndUserDelegate::GetDataFromURL(arguments);
    communicationManager->setSessionType(CommunicationManager::kEndUser);
    if (link.empty()) {
        log::error("AppDelegate::applicationWillFinishLaunching - [AppDelegate::applicationWillFinishLaunching] "
                   "[EndUser] - URL is empty....");
        closeApp();
        return;
    }
    auto window = endUserDelegate->StartEndUserViewerFromURL(link, communicationManager);
    if (!window) {
        // Nothing was started and nothing is shown: the process has no more
        // to do.
        closeApp();
        return;
    }
    adoptViewerController(std::move(window));
    CheckIfHasCrashesToSend();
}

// kMonitoring gets the Steerwell delegate and every other type gets the Hubfold one. Only
// kMonitoring is set on the manager here; device management keeps the type that CheckWhoCalledMe
// set.
void AppDelegate::startLinkFlavour(const std::vector<std::string>& arguments, const Flavour& flavour,
                                   bool isUninstall) {
    startFlavourProcess(flavour);
    LinkFlavourDelegate::Services services{.makeWindow = windowFactory()};
    LinkFlavourDelegate* delegate = nullptr;
    if (flavour.sessionType == CommunicationManager::kMonitoring) {
        steerwellDelegate = std::make_unique<SteerwellDelegate>(std::move(services));
        communicationManager->setSessionType(CommunicationManager::kMonitoring);
        delegate = steerwellDelegate.get();
    } else {
        hubfoldDelegate = std::make_unique<HubfoldDelegate>(std::move(services));
        delegate = hubfoldDelegate.get();
    }
    if (isUninstall) {
        log::info("AppDelegate::applicationWillFinishLaunching - It's an uninstall call...");
        // The uninstall runs and start-up then goes on to look for a link.
        Uninstaller::silentUninstall(flavour.sessionType);
    }
    const std::string link = LinkFlavourDelegate::linkInArguments(arguments, delegate->flavour());
    if (link.empty()) {
        log::error("AppDelegate::applicationWillFinishLaunching - [AppDelegate::applicationWillFinishLaunching] "
                   "[Steerwell] - URL is empty....");
        closeApp();
        return;
    }
    // StartViewerFromURL receives this object and may call ShowAlertError, which sets the flag
    // again. Clearing it first means only this attempt's alert counts.
    failureAlertShown_ = false;
    auto window = delegate->StartViewerFromURL(link, communicationManager, *this);
    if (!window) {
        // A refused list shows its alert, which ends the application once
        // answered; a link too short shows nothing.
        if (!failureAlertShown_) closeApp();
        return;
    }
    adoptViewerController(std::move(window));
    CheckIfHasCrashesToSend();
}

// On this path no flavour logger is started before the usage text, so the failure reaches only
// stderr and the exit status.
void AppDelegate::startWithoutFlavour(const std::vector<std::string>& arguments) {
    // Links of the viewer's own scheme arrive as an argument of a new
    // process (the desktop's scheme handler starts one for each link).
    const auto link = BundleAppLauncher::linkInArguments(arguments);
    if (!link) {
        log::error("AppDelegate::applicationWillFinishLaunching - Invalid Params...");
        // Whoever typed the command learns what the viewer takes; a script
        // learns from the status that nothing was started.
        std::fputs(ViewerUsage::text("farlink-viewer").c_str(), stderr);
        platform_.exitNow(ViewerUsage::kBadArgumentsStatus);
        return;
    }
    HandleNoxaProtocolCalled(*link);
    CheckIfHasCrashesToSend();
}

bool AppDelegate::addActiveWindow(const std::string& requestID) {
    bool added = false;
    // The duplicate check and the insertion run in one update. A requestID already listed returns
    // false and is not added twice.
    active_windows_.update([&](std::vector<std::string>& list) {
        if (std::find(list.begin(), list.end(), requestID) != list.end()) return;
        list.push_back(requestID);
        added = true;
    });
    return added;
}

void AppDelegate::adoptViewerController(std::shared_ptr<ViewerController> controller) {
    viewerController = std::move(controller);
    // Adopting null clears the window without setting any delegate.
    if (viewerController) viewerController->setDelegate(this);
}

void AppDelegate::showLaunchFailureAlert() {
    platform_.showAlert(VuLanguage::get("close", "Close"),
                        VuLanguage::get("connection_cannot_be_completed", "Connection cannot be completed"),
                        VuLanguage::get("invalid_link", "Invalid Link"), [this](int64_t returnCode) {
                            // Only the first button ends the process, after kTerminateDelay on the
                            // main queue; any other button leaves the process running.
                            if (returnCode != kFirstButtonReturn) return;
                            platform::MainQueue::shared().after(kTerminateDelay, [this] { platform_.terminate(); });
                        });
}

// MARK: - Logger, banner, crash reports

void AppDelegate::StartLogger(std::string_view folder, std::string_view appName) {
    // Only error, warning and info messages pass the mask.
    log::levelMask = log::kError | log::kWarning | log::kInfo;
    noxa::initDefaultNoxaLoggerForAppPath(folder, appName, noxa::NoxaLoggerOptions{.logPid = true});
    // A feedback report sends this process's log folder through the
    // viewer's uploader.
    const auto uploader = NoxaLogUploader::sharedInstance();
    uploader->setAppName(std::string(appName));
    uploader->setLogFolders({noxa::NoxaLogsFolderForAppPath(folder)});
    // The shared Faultsweep uses the uploader, while the crash sender and the crash hook make
    // their own instances without one.
    noxa::Faultsweep::setSharedInstance(
        std::make_shared<noxa::Faultsweep>(kViewerAppType, std::string(appName), uploader));
}

void AppDelegate::logInitialInfo(std::string_view label) {
    log::info("AppDelegate::logInitialInfo - **************** Started ******************");
    log::info("AppDelegate::logInitialInfo - Farlink {} Mac Viewer Version - {}", label,
              noxa::Bundle::appFullVersion());
    log::info("AppDelegate::logInitialInfo - Running As - {}", userName());
    log::info("AppDelegate::logInitialInfo - Running At - {}", platform_.bundlePath());
    log::info("AppDelegate::logInitialInfo - MAC Version - {}", noxa::NoxaVersionUtils::OSVersion());
    log::info("AppDelegate::logInitialInfo - Computer Name - {}", hostName());
    if (communicationManager->endpoints().isStaging()) {
        log::info("AppDelegate::logInitialInfo - Using staging environment");
    }
}

void AppDelegate::CheckIfHasCrashesToSend() {
    // Kept as a member so the sender outlives this call. A second call replaces the earlier
    // sender.
    crashSender_ = std::make_shared<noxa::Faultsweep>(kViewerAppType, appName(), nullptr);
    crashSender_->InitializeHelper();
    crashSender_->SendCrashesToServer();
}

// MARK: - Links, termination

void AppDelegate::HandleNoxaProtocolCalled(const std::string& link) {
    // Logging always uses the fallback flavour here, whatever type the arguments held. An empty
    // link exits with status 0.
    const Flavour& flavour = flavourFor(CommunicationManager::kUndecided);
    startFlavourProcess(flavour);
    if (link.empty()) {
        log::error("AppDelegate::HandleNoxaProtocolCalled - Invalid data from protocol handler...Closing...");
        closeApp();
        return;
    }
    // The launcher is told whether a window already exists in this process.
    appLauncher = platform_.makeLinkLauncher(link, viewerController != nullptr);
    if (appLauncher) appLauncher->StartNewSession();
}

bool AppDelegate::applicationShouldTerminate() {
    // While the window refuses to close, termination is refused and the close-session alert is
    // shown instead.
    if (viewerController && !viewerController->shouldClose()) {
        viewerController->showCloseSessionAlert();
        return false;
    }
    return true;
}

void AppDelegate::applicationMustTerminate() {
    // A second request, a missing window or a window ready to close terminates at once. Only the
    // first request with an open session starts the ordered end.
    if (endOrdered_ || !viewerController || viewerController->shouldClose()) {
        log::info("AppDelegate::applicationMustTerminate - Terminating now...");
        platform_.terminate();
        return;
    }
    endOrdered_ = true;
    log::info("AppDelegate::applicationMustTerminate - Ending the session...");
    // The close report's answer ends the process; a back end that does not
    // answer must not keep it.
    orderedEndLimit_ = platform::MainQueue::shared().after(kOrderedEndLimit, [this] {
        log::warning("AppDelegate::applicationMustTerminate - The session did not end in time, terminating...");
        platform_.terminate();
    });
    viewerController->endSessionWithoutAsking();
}

// Exits at once with status 0.
void AppDelegate::closeApp() { platform_.exitNow(0); }

void AppDelegate::ShowAlertError(const std::string& buttonTitle, const std::string& message,
                                 const std::string& informativeText) {
    // Set before the alert shows, so startLinkFlavour sees it when StartViewerFromURL returns no
    // window.
    failureAlertShown_ = true;
    platform_.showAlert(buttonTitle, message, informativeText, [this](int64_t returnCode) {
        if (returnCode == kFirstButtonReturn) platform_.terminate();
    });
}

// MARK: - Crash hook

bool AppDelegate::storeCrashRecord(const std::string& name, const std::string& reason, const std::string& stackTrace) {
    // Each call makes its own reporter. Tech name and server UID come from the delegate matching
    // the session type, and stay empty for other types or when that delegate was never made. The
    // result is whether AddNewCrash stored the record.
    log::info("AppDelegate::exceptionHandler - Going to create faultsweep instance...");
    noxa::Faultsweep reporter(kViewerAppType, appName(), nullptr);
    reporter.InitializeHelper();
    const int64_t type = communicationManager->SessionType();
    std::string techName;
    std::string serverUID;
    if (type == CommunicationManager::kStandalone && noxaDelegate) {
        techName = noxaDelegate->getTechName();
        serverUID = noxaDelegate->getServerUID();
    } else if (type == CommunicationManager::kDeviceManagement && hubfoldDelegate) {
        techName = hubfoldDelegate->getTechName();
        serverUID = hubfoldDelegate->getServerUID();
    } else if (type == CommunicationManager::kMonitoring && steerwellDelegate) {
        techName = steerwellDelegate->getTechName();
        serverUID = steerwellDelegate->getServerUID();
    }
    const std::string requestID = viewerController ? viewerController->getRequestID() : std::string();
    log::info("AppDelegate::exceptionHandler - Going to create crash object...");
    noxa::Crash crash;
    crash.InitializeCrash("", techName, serverUID, requestID, stackTrace, reason, name, type);
    const bool stored = reporter.AddNewCrash(crash);
    if (stored) {
        log::info("AppDelegate::exceptionHandler - New Crash Added Successfully...");
    } else {
        log::error("AppDelegate::exceptionHandler - New Crash not added...");
    }
    return stored;
}

void AppDelegate::exceptionHandler(const std::string& name, const std::string& reason, const std::string& stackTrace) {
    // Logs the full report, stores the crash record, marks the window as closable and exits with
    // status 1.
    const std::string report = fmt::format("App Version: {}.\nException Name:{}\nException Reason:{}\nBacktrace:\n{}",
                                           noxa::Bundle::appFullVersion(), name, reason, stackTrace);
    log::error("AppDelegate::exceptionHandler - {}", report);
    storeCrashRecord(name, reason, stackTrace);
    if (viewerController) viewerController->setShouldClose(true);
    platform_.exitNow(1);
}

// Takes up to 128 frames, including those of the hook itself. If backtrace_symbols fails, raw
// addresses are used, one per line; with no frames the result is empty.
std::string AppDelegate::GetStackTrace() {
    std::array<void*, kMaxStackFrames> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    if (count <= 0) return {};
    char** symbols = ::backtrace_symbols(frames.data(), count);
    std::string trace;
    for (int at = 0; at < count; ++at) {
        if (symbols != nullptr) {
            trace += symbols[at];
        } else {
            trace += fmt::format("{}", frames[static_cast<size_t>(at)]);
        }
        trace += '\n';
    }
    std::free(symbols);
    return trace;
}

void AppDelegate::installCrashHandlers() {
    std::set_terminate(onTerminate);
    // A stack of its own, so that a stack overflow still reaches the hook.
    static std::array<char, kSignalStackSize> signalStack{};
    stack_t stack{};
    stack.ss_sp = signalStack.data();
    stack.ss_size = signalStack.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK runs the handler on that stack and SA_SIGINFO supplies the faulting address.
    // SA_RESETHAND means a repeat of the same signal gets the default action.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace viewer
