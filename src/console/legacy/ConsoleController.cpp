/*
 * Drives the older console window: it fills in the window's texts, runs the clock, session-status
 * and logout timers, starts and stops the background pollers, answers the options menu, and ends
 * the session by logout or quit. It reaches the window only through ConsoleControllerView's
 * element calls and the server through VuComServerComm calls. Each call is kept in a member or
 * list, so the shared answer and failure handlers can tell by address which call answered. Timers
 * and alert callbacks hold weak pointers and do nothing once the controller is gone, which needs
 * the controller to be owned by a shared_ptr before windowDidLoad. A failed ordinary call closes
 * the window and shows sign-in again, only once per session.
 */
#include "console/backend/ComServerAnswer.h"
#include "console/legacy/ConsoleController.h"

#include <algorithm>
#include <cctype>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/utils/NoxaSystemUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace console {

namespace log = noxa::log;

namespace {

// Each word's first letter in upper case.
std::string capitalizedWords(std::string text) {
    // Every whitespace character starts a new word, and the rest of each word is lowered: "CHANGE
    // my password" becomes "Change My Password".
    bool wordStart = true;
    for (char& c : text) {
        // The cast keeps bytes above 127 from reaching isspace, toupper and tolower as negative
        // values, which those functions do not accept.
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            wordStart = true;
        } else if (wordStart) {
            c = static_cast<char>(std::toupper(u));
            wordStart = false;
        } else {
            c = static_cast<char>(std::tolower(u));
        }
    }
    return text;
}

std::string upperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

ConsoleController::ConsoleController(std::shared_ptr<UserData> userData,
                                     std::weak_ptr<LegacyLoginController> loginController, ConsoleControllerView& view,
                                     Services services)
    : userData_(std::move(userData)),
      loginController_(std::move(loginController)),
      view_(view),
      services_(std::move(services)) {
    // Only the services left empty or unset get a default; the ones the caller supplied are kept.
    if (services_.webServiceURL.empty()) services_.webServiceURL = consoleWebServiceURL();
    if (services_.logsFolder.empty()) services_.logsFolder = ConfigIniManager::fullLogsPath();
    if (!services_.processIsRunning) {
        services_.processIsRunning = [](int64_t pid) {
            // A pid of zero or below counts as not running, without asking the system.
            return pid > 0 && noxa::NoxaSystemUtils::processIsRunning(static_cast<pid_t>(pid));
        };
    }
    if (services_.serviceStatusURL.empty()) {
        services_.serviceStatusURL = noxa::Configuration::shared().get("console.service_status_address");
    }
}

// The pollers and timers stop first; then every call still held is cancelled, including each one
// in the log-upload and chat-closing lists.
ConsoleController::~ConsoleController() {
    log::info("ConsoleController::dealloc - Called...");
    stopThreads();
    stopLogoutTimer();
    // Calls still in flight end with the window.
    for (const auto& call : {logout_, quitServerComm_, sendLogs_, getChat_}) {
        if (call) call->cancel();
    }
    for (const auto& call : logCalls_) call->cancel();
    for (const auto& call : closeChatCalls_) call->cancel();
}

void ConsoleController::setPanes(std::shared_ptr<MyComputersPane> devices,
                                 std::shared_ptr<RequestsCoordinatorPane> requests) {
    computersListController_ = std::move(devices);
    requestsCoordinatorController_ = std::move(requests);
}

ConfigIniManager& ConsoleController::settings() {
    // A null settings object means the shared one; defaults() follows the same rule.
    return services_.settings != nullptr ? *services_.settings : ConfigIniManager::shared();
}

platform::UserDefaults& ConsoleController::defaults() {
    return services_.defaults != nullptr ? *services_.defaults : platform::UserDefaults::standard();
}

std::string ConsoleController::text(const char* key) const { return NoxaLanguage::get(key); }

// MARK: set-up

void ConsoleController::awakeFromNib() {
    // Only the requests pane is wired here; the devices pane gets its delegate later, in
    // windowDidLoad.
    if (requestsCoordinatorController_) {
        requestsCoordinatorController_->setDelegate(this);
        requestsCoordinatorController_->setUserData(userData_);
    }
    // The active-sessions box starts hidden.
    view_.setVisible(ConsoleElement::activeSessionsBox, false);
}

void ConsoleController::windowDidLoad() {
    // The window title ends with the version taken from the services, in "[v.<version>]" form.
    view_.setText(ConsoleElement::window, "Quenda Steerwell Console - [v." + services_.appVersion + "]");
    view_.setText(ConsoleElement::btnHome, text("home"));
    view_.setText(ConsoleElement::btnHistory, text("history"));
    view_.setText(ConsoleElement::btnAdminArea, text("admin_area"));
    view_.setText(ConsoleElement::btnInbox, text("inbox"));
    view_.setText(ConsoleElement::btnTabMyPcs, text("tab_my_computer"));
    view_.setText(ConsoleElement::btnTabRequests, text("tab_requests"));
    view_.setText(ConsoleElement::miChangePassword, capitalizedWords(text("change_password")));
    view_.setText(ConsoleElement::miSignInAutomatically, text("sign_me_in_automatically"));
    view_.setText(ConsoleElement::miOpenLogs, text("open_logs"));
    view_.setText(ConsoleElement::miNetworkStatus, text("network_status"));
    view_.setText(ConsoleElement::miConfigureVideoUpload,
                  text("MIVO_CONSOLE_TEXT_TOP_POPUP_MENU_OPEN_VIDEO_UPLOADER_CONFIG"));
    view_.setText(ConsoleElement::miUploadSessionVideos,
                  text("MIVO_CONSOLE_TEXT_TOP_POPUP_MENU_UPLOAD_VIDEOS_TO_THE_CLOUD"));
    view_.setText(ConsoleElement::lblAppSwitchApplications, upperCased(text("system_options_3")));
    // The order matters: the clock label is filled at once instead of waiting a tick, and when
    // startThreads calls startClockTimer again, that call only logs that the timer already exists.
    signInAutomaticallyState();
    startClockTimer();
    clockTick();
    showSessionsList();
    CheckChatStatus();
    InitializeHelper();
    startThreads();
    SetTechPermissions();
    view_.setVisible(ConsoleElement::webview, false);
    view_.setVisible(ConsoleElement::vAppSwitch, false);
    // The devices pane gets this controller as its delegate only after startThreads has started
    // it.
    if (computersListController_) computersListController_->setDelegate(this);
    view_.setChecked(ConsoleElement::btnTabRequests, true);
    view_.setChecked(ConsoleElement::btnTabMyPcs, false);
    // Without an app-switch address, the switcher button is hidden and log off moves to the edge.
    const bool hasSwitcher = userData_ && !userData_->AppSwitchURL.empty();
    view_.setVisible(ConsoleElement::btnAppSwitch, hasSwitcher);
    view_.setLogOffAtEdge(!hasSwitcher);
    showUploaderState();
}

void ConsoleController::SetTechPermissions() {
    // With no user data or no permissions, all three buttons are disabled.
    const auto& permissions = userData_ ? userData_->Permissions : nullptr;
    view_.setEnabled(ConsoleElement::btnHistory, permissions && permissions->ButtonHistoryAvailable);
    view_.setEnabled(ConsoleElement::btnAdminArea, permissions && permissions->ButtonAdminAreaAvailable);
    view_.setEnabled(ConsoleElement::btnInbox, permissions && permissions->ButtonInboxAvailable);
}

void ConsoleController::showUploaderState() {
    const bool enabled = settings().videoUploaderEnabled();
    view_.setChecked(ConsoleElement::miUploadSessionVideos, enabled);
    // Configuring the uploader is offered only while uploading is on.
    view_.setEnabled(ConsoleElement::miConfigureVideoUpload, enabled);
}

// MARK: timers and pollers

void ConsoleController::startClockTimer() {
    if (clockTimer_.isValid()) {
        log::info("Clock Timer ALREADY started");
        return;
    }
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    // Each tick locks a weak pointer, so the repeating timer neither keeps the controller alive
    // nor calls into it after it is gone.
    clockTimer_ = platform::MainQueue::shared().every(kClockInterval, [weak] {
        if (auto self = weak.lock()) self->clockTick();
    });
    log::info("Clock Timer started");
}

void ConsoleController::stopClockTimer() {
    if (!clockTimer_.isValid()) {
        log::info("Clock Timer NOT started");
        return;
    }
    clockTimer_.cancel();
    // The timer is reset to an empty one, so isValid turns false and the timer can be started
    // again.
    clockTimer_ = {};
    log::info("Clock Timer stopped");
}

void ConsoleController::clockTick() {
    view_.setText(ConsoleElement::lblClock, noxa::DateFormatter::nowHumanReadableTimeString());
}

void ConsoleController::startSessionsStatusTimer() {
    if (sessionsStatusTimer_.isValid()) {
        log::info("Sessions Status Timer ALREADY started");
        return;
    }
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    sessionsStatusTimer_ = platform::MainQueue::shared().every(kSessionsStatusInterval, [weak] {
        if (auto self = weak.lock()) self->verifySessionsStatus();
    });
    log::info("Sessions Status Timer started");
}

void ConsoleController::stopSessionsStatusTimer() {
    if (!sessionsStatusTimer_.isValid()) {
        log::info("Session status Timer NOT started");
        return;
    }
    sessionsStatusTimer_.cancel();
    sessionsStatusTimer_ = {};
    log::info("Session status Timer stopped");
}

void ConsoleController::doLogoutTimer() {
    if (logoutTimer_.isValid()) {
        log::info("Logout timer already started");
        return;
    }
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    // This timer fires once: after kLogoutCountdown the technician is warned, and dismissing the
    // alert with any button logs them out.
    logoutTimer_ = platform::MainQueue::shared().after(kLogoutCountdown, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The timer is cleared before the alert, so a later doLogoutTimer can arm a new countdown.
        self->logoutTimer_ = {};
        self->view_.showAlert({self->text("internet_warning"), self->text("internet_warning_details"), "ErrorIcon.png",
                               {self->text("ok")}},
                              [weak](int) {
                                  if (auto again = weak.lock()) again->doLogout();
                              });
    });
    log::info("Logout timer started");
}

void ConsoleController::stopLogoutTimer() {
    if (!logoutTimer_.isValid()) {
        log::info("Logout timer NOT started");
        return;
    }
    logoutTimer_.cancel();
    logoutTimer_ = {};
    log::info("Logout timer stopped");
}

void ConsoleController::cancelLogoutTimer() { stopLogoutTimer(); }

void ConsoleController::startThreads() {
    startClockTimer();
    // The clock runs even without user data; the keep-alive, the requests poller and the status
    // timer do not.
    if (!userData_) return;
    consoleKeepAlive_ = ConsoleKeepAlive::create(weak_from_this(), services_.webServiceURL);
    getRequests_ = GetRequests::create(weak_from_this(), services_.realtimeClients, services_.webServiceURL);
    getRequests_->getRequests(true, userData_->Username, userData_->LoginKey, userData_->Channel,
                              userData_->SubscriptionKey);
    const bool devices = userData_->Permissions && userData_->Permissions->MyPcsAvailable;
    // The devices tab shows only with the MyPcsAvailable permission, and the pane is started only
    // then and only if one was set.
    view_.setVisible(ConsoleElement::btnTabMyPcs, devices);
    if (devices && computersListController_) computersListController_->startWithUserData(userData_);
    // timeToDie_ is cleared here and set again by stopThreads.
    timeToDie_ = false;
    startSessionsStatusTimer();
}

void ConsoleController::stopThreads() {
    log::info("ConsoleController::stopThreads - Called...");
    if (consoleKeepAlive_) {
        consoleKeepAlive_->disableKeepAlive();
        consoleKeepAlive_.reset();
    }
    if (computersListController_) {
        computersListController_->stopRefresh();
        // The devices pane is released, not just stopped, so a later startThreads starts no
        // devices pane unless setPanes supplies one again.
        computersListController_.reset();
    }
    if (getRequests_) {
        getRequests_->cancelFetch();
        getRequests_->unsubscribeRealtimeChannels();
        getRequests_.reset();
    }
    stopSessionsStatusTimer();
    stopClockTimer();
    timeToDie_ = true;
}

void ConsoleController::callKeepAlive() {
    // These forwarders do nothing once stopThreads has released the poller they use.
    if (consoleKeepAlive_) consoleKeepAlive_->callKeepAlive();
}

void ConsoleController::refreshRequests() {
    if (getRequests_) getRequests_->sendGetRequest();
}

void ConsoleController::requestsListReceived(const std::string& response) {
    if (requestsCoordinatorController_) requestsCoordinatorController_->handleRawRequestsResponse(response);
}

std::shared_ptr<VuComServerCommUserDataProtocol> ConsoleController::userData() { return userData_; }

void ConsoleController::setInboxCounter(const std::string& counter) {
    // An unchanged count does nothing; an empty count shows the plain inbox text, and "3" gives
    // the inbox text followed by " (3)".
    if (counter == tickets_) return;
    tickets_ = counter;
    std::string title = text("inbox");
    if (!counter.empty()) title += " (" + counter + ")";
    view_.setText(ConsoleElement::btnInbox, title);
}

// The keep-alive's sign-out order and messages, which this window answers
// like its other sign-outs.
void ConsoleController::logoutSilent(bool silent) { HandleLogoutSession(silent); }

void ConsoleController::handleError(const std::string& message) {
    log::info("ConsoleController::handleError - {}", message);
    view_.showAlert({text("internet_warning"), message, "ErrorIcon.png", {text("ok")}}, [](int) {});
}

// MARK: sign in automatically

bool ConsoleController::signInAutomaticallyState() {
    // The stored flag is applied at once; the asynchronous name check below may turn it off later.
    bool on = defaults().boolean(kSignInAutomaticallyKey, false);
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    const std::string user = userData_ ? userData_->Username : std::string();
    // The stored name answers later; another technician's name is removed
    // with its password and the setting turned off.
    settings().username([weak, user](std::optional<std::string> stored) {
        auto self = weak.lock();
        // Nothing is removed when no name is stored, when the stored name is empty, or when it is
        // this technician's.
        if (!self || !stored || stored->empty() || *stored == user) return;
        self->settings().setUsername(std::nullopt);
        self->settings().setPassword(std::nullopt, false);
        self->setSignInAutomaticallyState(false);
    });
    setSignInAutomaticallyState(on);
    return on;
}

void ConsoleController::setSignInAutomaticallyState(bool on) {
    signInAutomatically_ = on;
    defaults().set(kSignInAutomaticallyKey, on);
    view_.setChecked(ConsoleElement::miSignInAutomatically, on);
}

void ConsoleController::miSingMeInAutomaticallyClick() {
    // Flips the remembered flag, stores and shows it, then updates the stored sign-in name to
    // match.
    const bool on = !signInAutomatically_;
    setSignInAutomaticallyState(on);
    handleSigmeInAutomatically(on);
}

// Only the user name is kept for the next sign-in, in the secret store; the
// password is never saved.
void ConsoleController::handleSigmeInAutomatically(bool on) {
    if (on && userData_ && !userData_->Username.empty()) {
        settings().setUsername(userData_->Username);
        settings().setPassword(std::nullopt, false);
        return;
    }
    // Turning the setting off, or turning it on with no user name, clears both the stored name and
    // the password.
    settings().setUsername(std::nullopt);
    settings().setPassword(std::nullopt, false);
}

// MARK: options menu

void ConsoleController::miChangePasswordClick() {
    // The change-password address is preferred and the admin-area address is the fallback; with
    // neither, only an error is logged.
    if (userData_ && noxa::hasContent(userData_->changePasswdURL)) {
        openWebAddress("change password", userData_->changePasswdURL);
    } else if (userData_ && noxa::hasContent(userData_->AdminAreaURL)) {
        openWebAddress("admin area", userData_->AdminAreaURL);
    } else {
        log::error("AdminArea and changePassword URLs are empty");
    }
}

void ConsoleController::miOpenLogsClick() { view_.openFolder(services_.logsFolder); }

void ConsoleController::miNetworkStatusClick() {
    // The status page gets the current language as its "l" parameter.
    openWebAddress("network status", services_.serviceStatusURL + "?l=" + NoxaLanguage::getCurrentLanguage());
}

void ConsoleController::miUploadSessionVideosClick() {
    // The uploader setting is flipped and shown in the menu, then the optional callback hears the
    // new value.
    const bool enabled = !settings().videoUploaderEnabled();
    settings().setVideoUploaderEnabled(enabled);
    showUploaderState();
    if (services_.videoUploader) services_.videoUploader(enabled);
}

void ConsoleController::miConfigureVideoUploadClick() {
    if (settings().videoUploaderEnabled()) view_.showVideoUploaderSettings();
}

// MARK: log off and quit

bool ConsoleController::windowShouldClose() {
    // Closing is always refused here; the window closes only through the quit confirmation and the
    // server's answer to it.
    showExitPopup();
    return false;
}

void ConsoleController::showExitPopup() {
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    view_.showAlert({text("quit"), text("quit_details"), "InformationIcon.png", {text("yes"), text("no")}},
                    [weak](int button) {
                        auto self = weak.lock();
                        // Button 0 is "yes"; any other answer keeps the window open. The login
                        // controller is told the exit is expected before the quit call goes out.
                        if (!self || button != 0) return;
                        if (auto login = self->loginController_.lock()) login->setIsExitExpected(true);
                        self->doQuit();
                    });
}

void ConsoleController::btnLogoffClick() {
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    view_.showAlert({text("log_off"), text("log_off_details"), "InformationIcon.png", {text("yes"), text("no")}},
                    [weak](int button) {
                        // Only the "yes" button (index 0) logs off.
                        if (auto self = weak.lock(); self && button == 0) self->doLogout();
                    });
}

void ConsoleController::receiveSleepNotification() {
    // Sleep logs the technician out without asking.
    log::info("ConsoleController::receiveSleepNotification - Called, logging out...");
    doLogout();
}

std::shared_ptr<VuComServerComm> ConsoleController::newCall(bool withUserData) {
    // Only calls made with withUserData carry the technician's data; clearParams makes each call
    // start with no parameters.
    auto call = VuComServerComm::create(weak_from_this(), withUserData ? userData_ : nullptr);
    call->clearParams();
    return call;
}

void ConsoleController::doLogout() {
    // doLogout and doQuit send the same request; only the member holding the call differs, and
    // that decides whether handleLogoutResponse or handleQuitResponse runs. A new doLogout
    // replaces the held call, so only the newest call's answer reaches handleLogoutResponse.
    logout_ = newCall(true);
    logout_->addParam("action", kLogoutAction);
    logout_->addParam("version", kVersion);
    logout_->addParam("lang", NoxaLanguage::getCurrentLanguage());
    logout_->callComServerURL(services_.webServiceURL);
}

void ConsoleController::doQuit() {
    quitServerComm_ = newCall(true);
    quitServerComm_->addParam("action", kLogoutAction);
    quitServerComm_->addParam("version", kVersion);
    quitServerComm_->addParam("lang", NoxaLanguage::getCurrentLanguage());
    quitServerComm_->callComServerURL(services_.webServiceURL);
}

void ConsoleController::HandleLogoutSession(bool silent) {
    doLogout();
    // The logout goes out first; the notice shows only when not silent, and its button does
    // nothing more.
    if (!silent) {
        view_.showAlert({text("internet_warning"), text("mivo_console_text_main_form_session_remote_logout"),
                         "InformationIcon.png", {text("ok")}},
                        [](int) {});
    }
}

void ConsoleController::clearAllNotifications() {
    if (requestsCoordinatorController_) requestsCoordinatorController_->clearAllNotifications();
}

void ConsoleController::resetThreads() {
    refreshRequests();
    callKeepAlive();
    verifySessionsStatus();
}

std::shared_ptr<TechPermission> ConsoleController::getTechPermissions() const {
    return userData_ ? userData_->Permissions : nullptr;
}

void ConsoleController::openSsoLogout(const std::string& response) {
    const auto url = responseVariable(response, "sso_logout_url");
    // An absent or blank sso_logout_url only logs an error; otherwise the address is XML-unescaped
    // before it is opened.
    if (url && noxa::hasContent(*url)) {
        openWebAddress("single sign-on logout", noxa::xmlSimpleUnescape(*url));
    } else {
        log::error("Empty logout url!");
    }
}

void ConsoleController::handleLogoutResponse(const std::string& response) {
    stopThreads();
    const auto retcode = responseVariable(response, "retcode");
    // The window closes and the login controller hears of the logout whether or not the server
    // reported success; only success also stops the logout timer, clears notifications and opens
    // the single sign-on logout page.
    if (retcode == kSuccess) {
        log::info("Logout sucessfully...");
        stopLogoutTimer();
        clearAllNotifications();
        openSsoLogout(response);
    } else {
        // The failure detail comes from the held logout call, if there is one.
        log::error("Logout Failure: {}", logout_ ? logout_->description() : std::string());
    }
    sessionEnded_ = true;
    view_.closeWindow();
    if (auto login = loginController_.lock()) login->onSuccessfulLogout();
}

void ConsoleController::handleQuitResponse(const std::string& response) {
    // Unlike logout, quit stops the pollers, opens the single sign-on page and clears
    // notifications whatever the result code, and it closes the login window instead of reporting
    // a logout to it.
    const auto retcode = responseVariable(response, "retcode");
    if (retcode == kSuccess) {
        log::info("Logout Successfully...");
    } else {
        log::error("Logout Failed: {}", quitServerComm_ ? quitServerComm_->description() : std::string());
    }
    stopThreads();
    openSsoLogout(response);
    if (auto login = loginController_.lock()) login->closeWindow();
    clearAllNotifications();
    sessionEnded_ = true;
    view_.closeWindow();
}

// Removes the call from logCalls_ and reports whether it was there, so each log call is matched
// and forgotten once.
bool ConsoleController::forgetLogCall(VuComServerComm& call) {
    const auto found = std::find_if(logCalls_.begin(), logCalls_.end(),
                                    [&](const auto& known) { return known.get() == &call; });
    if (found == logCalls_.end()) return false;
    logCalls_.erase(found);
    return true;
}

void ConsoleController::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    // Log calls are forgotten before dispatch: the current upload is also sendLogs_ and reaches
    // its handler below, while a replaced upload only logs. Any call matched by nothing is treated
    // as a chat-closing call and dropped from that list.
    const bool logCall = forgetLogCall(call);
    if (logout_ && &call == logout_.get()) {
        handleLogoutResponse(response);
    } else if (quitServerComm_ && &call == quitServerComm_.get()) {
        handleQuitResponse(response);
    } else if (sendLogs_ && &call == sendLogs_.get()) {
        handleSendLogResponse(response);
    } else if (getChat_ && &call == getChat_.get()) {
        handleGetChatResponse(response);
    } else if (logCall) {
        // An upload that a newer log request replaced.
        log::info("VuComServerCommResponseReceived - Answer of an earlier log upload: {}", call.description());
    } else {
        std::erase_if(closeChatCalls_, [&](const auto& known) { return known.get() == &call; });
    }
}

void ConsoleController::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    if (forgetLogCall(call)) {
        // A log upload that failed never signs the technician out; only the
        // current upload moves on to its next file.
        log::info("VuComServerCommRequestFailed - Error Sending Logs - Error Code: {}", error.code);
        // The next file is sent only when the failed call is the current upload and files remain.
        if (sendLogs_ && &call == sendLogs_.get() && !logsArray_.empty()) SendLog();
        return;
    }
    const auto closeChat = std::find_if(closeChatCalls_.begin(), closeChatCalls_.end(),
                                        [&](const auto& known) { return known.get() == &call; });
    if (closeChat != closeChatCalls_.end()) {
        // Closing a chat is a courtesy to the chat server: its failure
        // does not end the technician's session.
        log::info("ConsoleController::webWindowWillClose - Close chat call failed - Error Code: {}", error.code);
        closeChatCalls_.erase(closeChat);
        return;
    }
    // Once the session has ended, later failures are ignored, so the window is not closed and
    // sign-in is not shown a second time.
    if (sessionEnded_) return;
    log::info("ConsoleMain - VuComServerCommRequestFailed - Error Code: {}", error.code);
    stopLogoutTimer();
    stopThreads();
    clearAllNotifications();
    sessionEnded_ = true;
    view_.closeWindow();
    if (auto login = loginController_.lock()) {
        login->showWindow();
        // The sign-in window comes back with its form status set to true.
        login->changeLoginFormStatus(true);
    }
}

}  // namespace console
