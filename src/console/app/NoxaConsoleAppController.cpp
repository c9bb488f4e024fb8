/*
 * Runs the console's signed-in life cycle on the main queue. Sign-in arrives through the login
 * window's blocks, which hand the session data to prepareWithUserData. That starts the keep-alive,
 * the requests feed, the viewer launcher and the timers, and startThreads always stops the
 * previous set first. Logout, quit, chat and log-upload calls are tagged in newCall, held in
 * commRequests_ while in flight, and routed back by tag in the two delegate methods. Observers
 * hear of changes through notifyObserverWithBlock, which calls only those still alive, and
 * clearUserDataAndShowLogin takes everything back to signed out.
 */
#include "console/backend/ComServerAnswer.h"
#include "console/app/NoxaConsoleAppController.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include "console/app/WebAddresses.h"
#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/dates/Dates.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "platform/URLOpener.h"

namespace console {

namespace {

// Alert styles passed to showAlert: the first for yes/no questions, the second for the
// lost-connection warning.
constexpr int kInformationAlert = 0;
constexpr int kWarningAlert = 2;

// The console's own log files: its daily files and the older ones.
constexpr std::string_view kLogFilePrefixes[] = {"Farlink_Console_", "Vu Mac Console"};

// A function-local static, so the slot exists before any install. defaultObject returns an empty
// pointer until install runs, and a later install replaces the controller.
std::shared_ptr<NoxaConsoleAppController>& installedController() {
    static std::shared_ptr<NoxaConsoleAppController> controller;
    return controller;
}

std::string tagOf(const VuComServerComm& call) {
    // newCall stores the tag as a std::string. A call whose user info holds anything else gets an
    // empty tag, which matches none of the four tags.
    if (const auto* tag = std::any_cast<std::string>(&call.userInfo())) return *tag;
    return {};
}

// The leading integer of a text, 0 when it has none.
int64_t integerValue(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Leading spaces, tabs and one plus sign are skipped first, because from_chars accepts none of
    // them. It reads an optional minus and digits and stops at the first other character. With no
    // digits, or on overflow, value stays 0. Example: " +42 new" gives 42, and "abc" gives 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool isConsoleLogFile(const std::string& name) {
    // Prefix match only: any name starting with either prefix is collected, whatever its
    // extension.
    return std::any_of(std::begin(kLogFilePrefixes), std::end(kLogFilePrefixes),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace

std::string consoleDatePattern(std::string_view phpFormat) {
    std::string pattern = noxa::phpToCocoaDateFormat(phpFormat);
    // Every capital Y in the converted pattern is replaced, wherever it stands.
    std::replace(pattern.begin(), pattern.end(), 'Y', 'y');
    return pattern;
}

void NoxaConsoleAppController::install(std::shared_ptr<NoxaConsoleAppController> controller) {
    installedController() = std::move(controller);
}

std::shared_ptr<NoxaConsoleAppController> NoxaConsoleAppController::defaultObject() { return installedController(); }

std::shared_ptr<NoxaConsoleAppController> NoxaConsoleAppController::create(Services services) {
    auto controller = std::make_shared<NoxaConsoleAppController>(std::move(services));
    // userData_ is still empty here, so applyDateFormat does nothing. applyLanguage sets the
    // stored language and, with no main window yet, reloads nothing.
    controller->applyDateFormat();
    controller->applyLanguage();
    return controller;
}

NoxaConsoleAppController::NoxaConsoleAppController(Services services) : services_(std::move(services)) {
    // Empty values are replaced by the defaults once, at construction.
    if (services_.webServiceURL.empty()) services_.webServiceURL = consoleWebServiceURL();
    if (services_.logsFolder.empty()) services_.logsFolder = ConfigIniManager::fullLogsPath();
}

NoxaConsoleAppController::~NoxaConsoleAppController() {
    // Timers and the keep-alive stop first; then every call still in flight is cancelled.
    stopThreads();
    for (const auto& call : commRequests_) call->cancel();
}

ConfigIniManager& NoxaConsoleAppController::settings() {
    return services_.settings != nullptr ? *services_.settings : ConfigIniManager::shared();
}

// MARK: windows

void NoxaConsoleAppController::showLoginWindowMinimized(bool miniaturized, bool disableAutologin) {
    // Without a window factory, or when it returns no window, nothing is shown.
    if (!services_.loginWindows) return;
    auto login = services_.loginWindows();
    if (!login) return;
    login->setDisableAutologin(disableAutologin);
    // The blocks hold only a weak pointer. The window keeping them does not keep the controller
    // alive, and a block that runs after the controller is gone does nothing.
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    login->setBlocks({
        [weak](std::shared_ptr<UserData> userData) {
            const auto self = weak.lock();
            if (!self) return;
            // The session is set up before the main window is built, so the window factory sees
            // the session and its running feed.
            self->prepareWithUserData(std::move(userData));
            // The login window is closed here because showMainWindow only drops the pointer.
            if (const auto shown = self->loginWindowController_) shown->closeWindow();
            self->loginWindowController_.reset();
            self->showMainWindow();
        },
        [weak] {
            // The second and third blocks log out, without and with quitting.
            if (const auto self = weak.lock()) self->doLogoutShouldQuit(false);
        },
        [weak] {
            if (const auto self = weak.lock()) self->doLogoutShouldQuit(true);
        },
    });
    login->showWindow(miniaturized);
    loginWindowController_ = std::move(login);
}

void NoxaConsoleAppController::showMainWindow() {
    // The main window is built once per sign-in. clearUserDataAndShowLogin drops it, so the next
    // sign-in builds a new one.
    if (!mainConsoleController_ && services_.mainWindows) mainConsoleController_ = services_.mainWindows(*this);
    if (mainConsoleController_) mainConsoleController_->showWindow();
    loginWindowController_.reset();
}

void NoxaConsoleAppController::prepareWithUserData(std::shared_ptr<UserData> userData) {
    userData_ = std::move(userData);
    // A null session starts nothing and leaves running timers as they are, but observers are told
    // either way. A new session clears the counters before the keep-alive can set them.
    if (userData_) {
        notificationsInfo_ = {};
        startThreads();
    }
    const auto data = userData_;
    notifyObserverWithBlock([&](NoxaConsoleAppControllerObserver& observer) { observer.newUserData(data); });
}

bool NoxaConsoleAppController::showWindowForPath(const std::string& path) {
    // False without a main window or when no tab takes the path.
    if (!mainConsoleController_ || !mainConsoleController_->checkAppPathOwnershipAndProcessIfCan(path)) return false;
    mainConsoleController_->makeKeyWindow();
    return true;
}

// MARK: observers

void NoxaConsoleAppController::addObserver(const std::shared_ptr<NoxaConsoleAppControllerObserver>& observer) {
    // A null observer is ignored, and one already held is not added again. Expired entries are
    // pruned only when a new observer is added.
    if (!observer) return;
    for (const auto& known : observers_) {
        if (known.lock() == observer) return;
    }
    std::erase_if(observers_, [](const auto& known) { return known.expired(); });
    observers_.push_back(observer);
}

void NoxaConsoleAppController::notifyObserverWithBlock(
    const std::function<void(NoxaConsoleAppControllerObserver&)>& block) {
    // Strong references are taken before any call. Each observer then lives through the loop, and
    // one added or dropped during a callback does not change who is called this time.
    std::vector<std::shared_ptr<NoxaConsoleAppControllerObserver>> live;
    for (const auto& observer : observers_) {
        if (auto strong = observer.lock()) live.push_back(std::move(strong));
    }
    for (const auto& observer : live) block(*observer);
}

// MARK: timers and what a sign-in starts

bool NoxaConsoleAppController::timersRunning() const {
    // The logout countdown is not counted here.
    return clockTimer_.isValid() || checkSessionsToRemoveTimer_.isValid() || sessionsStatusTimer_.isValid();
}

void NoxaConsoleAppController::startThreads() {
    // A sign-in without a logout before it replaces what the last one
    // started, so that one set of timers and one feed run.
    stopThreads();
    auto& main = platform::MainQueue::shared();
    // The clock timer runs even with no session; all that follows needs userData_.
    clockTimer_ = main.every(kClockInterval, [] {});
    if (!userData_) return;
    // The session's date format can be applied now that userData_ is set.
    applyDateFormat();
    applyLanguage();
    // Each sign-in gets a new keep-alive with a weak link back; stopThreads disables it.
    keepAlive_ = ConsoleKeepAlive::create(weak_from_this(), services_.webServiceURL);
    if (services_.requestsControllers) {
        // The factory may return none, and then no feed runs.
        requestsController_ = services_.requestsControllers(*this);
        if (requestsController_) requestsController_->startFetch();
    }
    if (services_.launchedApplications) {
        // Replaced on each start. stopThreads leaves it alone; only clearUserDataAndShowLogin
        // drops it.
        launchedApplicationsController_ = services_.launchedApplications(userData_, weak_from_this());
    }
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    // Cleared, so the first check after a sign-in only records the current sessions and logs
    // nothing.
    sessionsSeen_.clear();
    // Every 2 s this logs vanished sessions, then posts the session-list update to the main queue,
    // so observers hear of it after this tick returns.
    checkSessionsToRemoveTimer_ = main.every(kSessionsCheckInterval, [weak] {
        if (const auto self = weak.lock()) self->logRemovedSessions();
        platform::MainQueue::shared().async([weak] {
            if (const auto self = weak.lock()) {
                self->notifyObserverWithBlock([](auto& observer) { observer.sessionListUpdated(); });
            }
        });
    });
    sessionsStatusTimer_ = main.every(kSessionStatusInterval, [] {});
}

void NoxaConsoleAppController::logRemovedSessions() {
    // The check runs every few seconds while sessions stand: only a session
    // that has gone since the last check is worth a line.
    std::vector<LaunchRequest> current = activeConnections();
    // Each session seen last time and missing now gets one line. Example: seen {A, B} and now {B,
    // C} logs once, for A, and {B, C} becomes the record.
    for (const auto& seen : sessionsSeen_) {
        if (std::find(current.begin(), current.end(), seen) == current.end())
            noxa::log::info("Session to be removed");
    }
    sessionsSeen_ = std::move(current);
}

void NoxaConsoleAppController::stopThreads() {
    // Stops what a sign-in started, except the viewer launcher, the logout countdown and the
    // session data. With nothing running, only the resets happen.
    clockTimer_.cancel();
    checkSessionsToRemoveTimer_.cancel();
    sessionsStatusTimer_.cancel();
    // The keep-alive is told to stop before the controller lets go of it.
    if (keepAlive_) keepAlive_->disableKeepAlive();
    keepAlive_.reset();
    if (requestsController_) requestsController_->cancelFetch();
    requestsController_.reset();
}

void NoxaConsoleAppController::startLogoutTimer() {
    // A second start is only logged, so the 60 s never restart. This holds even after the
    // countdown fired, until cancelLogoutTimer.
    if (logoutTimer_) {
        noxa::log::info("Logout timer already started");
        return;
    }
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    // After 60 s the warning is shown. The weak pointer keeps a pending countdown from holding the
    // controller.
    logoutTimer_ = platform::MainQueue::shared().after(kLogoutCountdown, [weak] {
        if (const auto self = weak.lock()) self->doLogoutTimerPerform();
    });
    noxa::log::info("Logout timer started");
}

void NoxaConsoleAppController::cancelLogoutTimer() {
    // Cancelling with no countdown only logs.
    if (!logoutTimer_) {
        noxa::log::info("Logout timer NOT started");
        return;
    }
    logoutTimer_->cancel();
    logoutTimer_.reset();
    noxa::log::info("Logout timer stopped");
}

void NoxaConsoleAppController::doLogoutTimerPerform() {
    // Without an alerts service, the countdown's end does nothing and the technician stays signed
    // in.
    if (!services_.alerts) return;
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    services_.alerts->showAlert(kWarningAlert, NoxaLocalizedString("internet_warning"),
                                NoxaLocalizedString("internet_warning_details"), {NoxaLocalizedString("ok")},
                                [weak](int) {
                                    if (const auto self = weak.lock()) self->doLogoutShouldQuit(false);
                                });
}

void NoxaConsoleAppController::fireKeepAlive() {
    // Does nothing while signed out, as keepAlive_ exists only between startThreads and
    // stopThreads.
    if (keepAlive_) keepAlive_->callKeepAlive();
}

// MARK: keep-alive's delegate

void NoxaConsoleAppController::setInboxCounter(const std::string& counter) {
    // The counter comes as text: "7" sets 7, and an empty or non-numeric text sets 0.
    notificationsInfo_.ticketCounter = integerValue(counter);
    notifyCounters();
}

void NoxaConsoleAppController::setRequestsCount(int64_t count) {
    notificationsInfo_.requestsCounter = count;
    notifyCounters();
}

void NoxaConsoleAppController::notifyCounters() {
    // A copy, so every observer gets the same values even if one of them changes the counters.
    const NoxaNotificationInfo info = notificationsInfo_;
    notifyObserverWithBlock([&](NoxaConsoleAppControllerObserver& observer) { observer.processNotifications(info); });
}

void NoxaConsoleAppController::logoutSilent(bool silent) {
    // Silent: log out at once, without asking.
    if (silent) {
        doLogoutShouldQuit(false);
        return;
    }
    // The keep-alive has given up on the login key: the requests feed
    // stops polling with it while the technician decides. Staying signed
    // in starts it again.
    if (requestsController_) requestsController_->cancelFetch();
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    askQuestion(
        "log_off", "log_off_details",
        [weak] {
            if (const auto self = weak.lock()) self->doLogoutShouldQuit(false);
        },
        [weak] {
            const auto self = weak.lock();
            // The feed restarts only if the technician is still signed in and a requests
            // controller exists.
            if (self && self->userData_ && self->requestsController_) self->requestsController_->startFetch();
        });
}

void NoxaConsoleAppController::handleError(const std::string& message) {
    // The back end's message has no place to be shown in this window.
    noxa::log::info("Back-end message: {}", message);
}

// Empty while signed out.
std::shared_ptr<VuComServerCommUserDataProtocol> NoxaConsoleAppController::userData() { return userData_; }

// MARK: launched viewers

void NoxaConsoleAppController::launchApplicationWithRequest(const LaunchRequest& request) {
    // Dropped with a warning when no launcher exists (none built, or signed out) or the request is
    // empty; the log names the request's id or "(none)".
    if (!launchedApplicationsController_ || !request) {
        noxa::log::warning("No viewer launcher: request {} not launched",
                           request ? request->_id.value_or("(none)") : "(none)");
        return;
    }
    launchedApplicationsController_->launchApplicationWithRequest(request);
}

void NoxaConsoleAppController::closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) {
    if (launchedApplicationsController_) launchedApplicationsController_->closeApplicationsWithRequests(requests);
}

std::vector<LaunchRequest> NoxaConsoleAppController::activeConnections() {
    // Without a launcher there are no sessions and no selected viewer.
    return launchedApplicationsController_ ? launchedApplicationsController_->activeConnections()
                                           : std::vector<LaunchRequest>{};
}

LaunchRequest NoxaConsoleAppController::selectedViewer() {
    return launchedApplicationsController_ ? launchedApplicationsController_->selectedViewer() : nullptr;
}

void NoxaConsoleAppController::updateApplicationsWithRequests(const std::vector<LaunchRequest>&) {
    // The list itself is not passed on; observers are only told that it changed.
    notifyObserverWithBlock([](NoxaConsoleAppControllerObserver& observer) { observer.sessionListUpdated(); });
}

// MARK: logout, quit and the support chat

void NoxaConsoleAppController::askQuestion(const char* title, const char* message, std::function<void()> onYes,
                                           std::function<void()> onNo) {
    // Title and message are localization keys. Without an alerts service, neither answer runs.
    if (!services_.alerts) return;
    services_.alerts->showAlert(kInformationAlert, NoxaLocalizedString(title), NoxaLocalizedString(message),
                                {NoxaLocalizedString("yes"), NoxaLocalizedString("no")},
                                [onYes = std::move(onYes), onNo = std::move(onNo)](int index) {
                                    // Button 0 is Yes. Any other index counts as No and runs onNo
                                    // only when one was given.
                                    if (index == 0) onYes();
                                    if (index != 0 && onNo) onNo();
                                });
}

void NoxaConsoleAppController::doLogoutForWindow() {
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    // Only Yes acts; No leaves the technician signed in.
    askQuestion("log_off", "log_off_details", [weak] {
        if (const auto self = weak.lock()) self->doLogoutShouldQuit(false);
    });
}

void NoxaConsoleAppController::doQuitForWindow() {
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    askQuestion("quit", "quit_details", [weak] {
        if (const auto self = weak.lock()) self->doLogoutShouldQuit(true);
    });
}

void NoxaConsoleAppController::doStartChatForWindow() {
    std::weak_ptr<NoxaConsoleAppController> weak = weak_from_this();
    askQuestion("chat", "start_chat_session", [weak] {
        const auto self = weak.lock();
        if (!self) return;
        // A chat address in the session data is opened directly; only without one is the back end
        // asked.
        if (self->userData_ && noxa::hasContent(self->userData_->LiveChatSupportURL)) {
            self->openWebAddress("live chat", self->userData_->LiveChatSupportURL);
        } else {
            self->getChatUrl();
        }
    });
}

std::shared_ptr<VuComServerComm> NoxaConsoleAppController::newCall(const std::string& tag) {
    // Each call reports back through a weak link and carries the current session. The tag set as
    // user info is what tagOf reads when the answer arrives.
    auto call = VuComServerComm::create(weak_from_this(), userData_);
    call->clearParams();
    call->setUserInfo(tag);
    return call;
}

void NoxaConsoleAppController::doLogoutShouldQuit(bool quit) {
    // The tag records whether this logout quits, which decides later whether the login window
    // returns. Nothing is cleared until the back end answers or the call fails.
    auto call = newCall(quit ? kQuitTag : kLogoutTag);
    call->addParam("action", kLogoutAction);
    call->addParam("version", kVersion);
    call->addParam("lang", NoxaLanguage::getCurrentLanguage());
    // Held before the call is sent, so it stays alive while in flight and an answer that comes at
    // once still finds it to remove.
    commRequests_.push_back(call);
    call->callComServerURL(services_.webServiceURL);
}

void NoxaConsoleAppController::getChatUrl() {
    auto call = newCall(kChatTag);
    call->addParam("action", kChatAction);
    call->addParam("lang", NoxaLanguage::getCurrentLanguage());
    commRequests_.push_back(call);
    call->callComServerURL(services_.webServiceURL);
}

void NoxaConsoleAppController::handleLogoutResponse(const std::string& response, bool quit) {
    // Timers and the feed stop whatever the answer says.
    stopThreads();
    const auto retcode = responseVariable(response, "retcode");
    if (retcode == kSuccess) {
        noxa::log::info("Logout sucessfully...");
        const auto ssoLogout = responseVariable(response, "sso_logout_url");
        // The single sign-on logout address is unescaped from its XML form and opened only if it
        // is a web address.
        if (ssoLogout && noxa::hasContent(*ssoLogout)) {
            openWebAddress("single sign-on logout", noxa::xmlSimpleUnescape(*ssoLogout));
        }
    } else {
        // An answer without a return code is a failed logout too: the
        // technician is signed out here all the same, and a quit quits.
        noxa::log::info("Logout Failure - {}", retcode.value_or("(no return code)"));
    }
    // A logout shows the login window again; a quit does not.
    clearUserDataAndShowLogin(!quit);
}

void NoxaConsoleAppController::clearUserDataAndShowLogin(bool showLogin) {
    cancelLogoutTimer();
    stopThreads();
    // Observers are told before the session and the launcher are dropped, so sessionData still
    // answers while they run.
    notifyObserverWithBlock([](NoxaConsoleAppControllerObserver& observer) { observer.userLogedOut(); });
    userData_.reset();
    launchedApplicationsController_.reset();
    // Kept in a local so the window can still be closed after its pointer is dropped. When the
    // login window is wanted, it is shown before the main window closes.
    const auto mainWindow = mainConsoleController_;
    if (showLogin) {
        showLoginWindowMinimized(false, true);
        mainConsoleController_.reset();
    }
    if (mainWindow) mainWindow->closeWindow();
    if (!showLogin) mainConsoleController_.reset();
}

void NoxaConsoleAppController::handleGetChatResponse(const std::string& response) {
    const auto retcode = responseVariable(response, "retcode");
    // An answer without a return code is ignored with no log line.
    if (!retcode) return;
    if (*retcode != kSuccess) {
        noxa::log::info("VuComServerCommResponseReceived - Error Getting Chat URL");
        return;
    }
    const auto chat = responseVariable(response, "support_chat_url");
    // Nothing is opened when the address is missing or empty.
    if (chat && noxa::hasContent(*chat)) openWebAddress("support chat", *chat);
}

void NoxaConsoleAppController::openWebAddress(const std::string& what, const std::string& url) {
    if (!isWebAddress(url)) {
        // Only the scheme and host are logged, not the whole address.
        noxa::log::warning("Not opening the {} address: not a web address ({})", what, schemeAndHost(url));
        return;
    }
    platform::URLOpener::open(url);
}

// MARK: log upload

void NoxaConsoleAppController::sendLogs(const std::string& requestId) {
    // An empty request id starts nothing and leaves any upload in progress alone.
    if (requestId.empty()) return;
    logRequestId_ = requestId;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // Listing stops at the first error, whether opening the folder or stepping on; the files found
    // until then are still sent.
    for (std::filesystem::directory_iterator entries(services_.logsFolder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (isConsoleLogFile(name)) files.push_back(entries->path());
    }
    if (error) noxa::log::info("Could not list the log folder: {}", error.message());
    // Oldest first, as the daily files are named by date.
    std::sort(files.begin(), files.end());
    // The queue is replaced, dropping files still waiting from an earlier upload, and initCount
    // keeps the total. Example: three files give initCount 3 and a queue of three.
    sendLogInfo_.logsArray.assign(files.begin(), files.end());
    sendLogInfo_.initCount = static_cast<int64_t>(files.size());
    // Starts the chain; an empty folder sends nothing.
    sendLog();
}

void NoxaConsoleAppController::sendLog() {
    // One file per call. The next goes only when this call's answer or failure arrives, so a chain
    // has one call in flight at a time.
    if (sendLogInfo_.logsArray.empty()) return;
    const std::filesystem::path file = sendLogInfo_.logsArray.front();
    sendLogInfo_.logsArray.pop_front();
    auto call = newCall(kSendLogsTag);
    call->addParam("action", kSendLogAction);
    call->addParam("version", kVersion);
    call->addParam("idlogrequest", logRequestId_);
    // The total collected, the same in every call of the upload, not the number left.
    call->addParam("file_count", std::to_string(sendLogInfo_.initCount));
    call->addParam("file_name", file.filename().string());
    std::ifstream stream(file, std::ios::binary);
    // A file that cannot be opened is still sent, with size 0 and no content.
    if (stream) {
        const noxa::Bytes bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        call->addParam("file_size", std::to_string(bytes.size()));
        // The whole file is read into memory and sent Base64-encoded with Dash padding.
        call->addParam("file_content", noxa::base64Encode(bytes, noxa::Base64Padding::Dash));
    } else {
        call->addParam("file_size", "0");
    }
    commRequests_.push_back(call);
    call->callComServerURL(services_.webServiceURL);
}

void NoxaConsoleAppController::handleSendLogResponse(const std::string& response) {
    const auto retcode = responseVariable(response, "retcode");
    // A failure is logged only when a return code came and differs; the next file follows either
    // way.
    if (retcode && *retcode != kSuccess) noxa::log::info("VuComServerCommResponseReceived - Error Sending Logs");
    sendLog();
}

// MARK: answers

void NoxaConsoleAppController::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    const std::string tag = tagOf(call);
    // The call leaves commRequests_ by address before its answer is handled.
    std::erase_if(commRequests_, [&](const auto& known) { return known.get() == &call; });
    // Answers of untagged or unknown calls are dropped.
    if (tag == kLogoutTag) {
        handleLogoutResponse(response, false);
    } else if (tag == kQuitTag) {
        handleLogoutResponse(response, true);
    } else if (tag == kSendLogsTag) {
        handleSendLogResponse(response);
    } else if (tag == kChatTag) {
        handleGetChatResponse(response);
    }
}

void NoxaConsoleAppController::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    const std::string tag = tagOf(call);
    std::erase_if(commRequests_, [&](const auto& known) { return known.get() == &call; });
    // A failed log upload only moves on to the next file.
    if (tag == kSendLogsTag) {
        noxa::log::info("VuComServerCommRequestFailed - Error Sending Logs - Error Code: {}", error.code);
        sendLog();
        return;
    }
    // Any other failure, a chat call or an untagged one included, signs out; the login window
    // returns unless the call was a quit.
    noxa::log::info("ConsoleMain - VuComServerCommRequestFailed - Error Code: {}", error.code);
    // The back end could not be told; the technician is signed out here,
    // and a quit still quits.
    clearUserDataAndShowLogin(tag != kQuitTag);
}

// MARK: language and dates

void NoxaConsoleAppController::applyLanguage() {
    // The stored language, or "en" when none is stored. The back-end calls then get whatever
    // language NoxaLanguage settled on.
    const std::string code = settings().language().value_or("en");
    NoxaLanguage::setLanguage(code);
    VuComServerComm::setLanguageCode(NoxaLanguage::getCurrentLanguage());
    // A window already open is reloaded in the new language.
    if (mainConsoleController_) reloadMainWindow();
}

void NoxaConsoleAppController::reloadMainWindow() {
    mainConsoleController_->reloadTabs();
    // The counters are sent again after the tabs reload.
    notifyCounters();
}

void NoxaConsoleAppController::applyDateFormat() {
    // Before sign-in, the format keeps its last values.
    if (!userData_) return;
    // An account without its own format gets "Y/m/d H:i:s"; the offset is taken as it is.
    dateFormat_.pattern = consoleDatePattern(userData_->timeFormat.value_or("Y/m/d H:i:s"));
    dateFormat_.offsetSeconds = userData_->timeOffset;
}

}  // namespace console
