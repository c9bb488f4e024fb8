#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/app/ConsoleAppInterfaces.h"
#include "console/backend/ConsoleAccountCalls.h"
#include "console/backend/ConsoleKeepAlive.h"
#include "console/backend/VuComServerComm.h"
#include "platform/Timer.h"

namespace console {

class ConfigIniManager;

// The log upload in progress: the files still to send and how many were
// collected.
struct NoxaSendLogInfo {
    std::deque<std::filesystem::path> logsArray;
    int64_t initCount = 0;
};

// The account's way of showing dates: a date pattern and a fixed offset from
// GMT in seconds.
struct ConsoleDateFormat {
    std::string pattern;
    int32_t offsetSeconds = 0;
};

// The date pattern of a back-end date format (PHP letters). "Y" and "y" are
// the calendar year: a week-based year would print the wrong year for the
// days around New Year.
std::string consoleDatePattern(std::string_view phpFormat);

// The console's controller for the whole process: it owns the technician's
// session data after sign-in and everything that lives only while signed in
// (keep-alive, requests controller, launched viewers, counters, timers),
// switches between the sign-in window and the main window, runs logout and
// quit against the back end, uploads the console's log files when the back
// end asks for them, opens the support chat and runs the no-connection
// countdown. Observers are held weakly and told of every change.
//
// The windows, alerts, requests controller and launched viewers come from
// the factories of `Services`, so the controller runs without a window in
// tests.
//
// Threads: main thread only; timers run on the main queue and follow the
// installed clock.
class NoxaConsoleAppController : public VuComServerCommDelegate,
                                 public ConsoleKeepAliveDelegate,
                                 public LaunchedApplicationsDelegate,
                                 public ConsoleAccountCalls,
                                 public std::enable_shared_from_this<NoxaConsoleAppController> {
public:
    // Tags of this controller's calls.
    static constexpr const char* kLogoutTag = "logoutReques";
    static constexpr const char* kQuitTag = "quitReques";
    static constexpr const char* kChatTag = "getChatReques";
    static constexpr const char* kSendLogsTag = "sendLogsReques";

    static constexpr auto kClockInterval = std::chrono::seconds(1);
    static constexpr auto kSessionsCheckInterval = std::chrono::seconds(2);
    static constexpr auto kSessionStatusInterval = std::chrono::seconds(2);
    static constexpr auto kLogoutCountdown = std::chrono::seconds(60);

    struct Services {
        SignInWindowFactory loginWindows;
        MainWindowFactory mainWindows;
        std::shared_ptr<AppAlerts> alerts;
        // None: no requests feed runs.
        RequestsControllerFactory requestsControllers;
        // None: launches are logged and dropped.
        LaunchedApplicationsFactory launchedApplications;
        // The technician web-service page; by default the endpoints
        // manager's.
        std::string webServiceURL;
        // The settings; by default the process's.
        ConfigIniManager* settings = nullptr;
        // The console's log folder; by default the settings' one.
        std::filesystem::path logsFolder;
    };

    // The process-wide controller, installed once at start.
    static void install(std::shared_ptr<NoxaConsoleAppController> controller);
    static std::shared_ptr<NoxaConsoleAppController> defaultObject();

    // Applies the date format and the stored language.
    static std::shared_ptr<NoxaConsoleAppController> create(Services services);
    explicit NoxaConsoleAppController(Services services);
    ~NoxaConsoleAppController() override;

    // Windows.
    void showLoginWindowMinimized(bool miniaturized, bool disableAutologin);
    void prepareWithUserData(std::shared_ptr<UserData> userData);
    void showMainWindow();
    // Yes when a tab of the main window took the path (the window is then
    // made key).
    bool showWindowForPath(const std::string& path);

    // Observers, each at most once, held weakly.
    void addObserver(const std::shared_ptr<NoxaConsoleAppControllerObserver>& observer);
    void notifyObserverWithBlock(const std::function<void(NoxaConsoleAppControllerObserver&)>& block);

    // The keep-alive's delegate.
    void setInboxCounter(const std::string& counter) override;
    void sendLogs(const std::string& requestId) override;
    void logoutSilent(bool silent) override;
    void cancelLogoutTimer() override;
    void handleError(const std::string& message) override;
    std::shared_ptr<VuComServerCommUserDataProtocol> userData() override;

    // For the requests controller.
    void setRequestsCount(int64_t count);
    void fireKeepAlive();
    void startLogoutTimer();
    const std::shared_ptr<RequestsController>& requestsController() const { return requestsController_; }
    // For the requests and devices tabs.
    void launchApplicationWithRequest(const LaunchRequest& request);
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests);
    std::vector<LaunchRequest> activeConnections();
    LaunchRequest selectedViewer();
    const std::shared_ptr<UserData>& sessionData() const { return userData_; }
    void updateApplicationsWithRequests(const std::vector<LaunchRequest>& requests) override;

    // The main window's title-bar buttons and close button.
    void doStartChatForWindow();
    void doLogoutForWindow();
    void doQuitForWindow();
    void doLogoutShouldQuit(bool quit);

    void applyLanguage();
    void applyDateFormat();
    const ConsoleDateFormat& dateFormat() const { return dateFormat_; }

    // The back-end answers of this controller's calls.
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

    // State, for the windows and the tests.
    const NoxaNotificationInfo& notificationsInfo() const { return notificationsInfo_; }
    bool hasMainWindow() const { return mainConsoleController_ != nullptr; }
    bool hasLoginWindow() const { return loginWindowController_ != nullptr; }
    const std::shared_ptr<ConsoleKeepAlive>& keepAlive() const { return keepAlive_; }
    size_t callsInFlight() const { return commRequests_.size(); }
    bool logoutTimerStarted() const { return logoutTimer_.has_value(); }
    bool timersRunning() const;
    const NoxaSendLogInfo& sendLogInfo() const { return sendLogInfo_; }

private:
    ConfigIniManager& settings();
    std::shared_ptr<VuComServerComm> newCall(const std::string& tag);
    void startThreads();
    void stopThreads();
    void logRemovedSessions();
    void doLogoutTimerPerform();
    void askQuestion(const char* title, const char* message, std::function<void()> onYes,
                     std::function<void()> onNo = nullptr);
    void handleLogoutResponse(const std::string& response, bool quit);
    void handleSendLogResponse(const std::string& response);
    void handleGetChatResponse(const std::string& response);
    void clearUserDataAndShowLogin(bool showLogin);
    void getChatUrl();
    void sendLog();
    void reloadMainWindow();
    void notifyCounters();
    // Opens a back-end address in the browser when it is a web address.
    void openWebAddress(const std::string& what, const std::string& url);

    Services services_;
    std::shared_ptr<RequestsController> requestsController_;
    std::shared_ptr<UserData> userData_;
    NoxaNotificationInfo notificationsInfo_;
    std::vector<std::weak_ptr<NoxaConsoleAppControllerObserver>> observers_;
    std::vector<std::shared_ptr<VuComServerComm>> commRequests_;
    std::shared_ptr<MainWindow> mainConsoleController_;
    std::shared_ptr<SignInWindow> loginWindowController_;
    std::string logRequestId_;
    std::shared_ptr<ConsoleKeepAlive> keepAlive_;
    std::shared_ptr<LaunchedApplications> launchedApplicationsController_;
    platform::Timer sessionsStatusTimer_;
    platform::Timer checkSessionsToRemoveTimer_;
    // The launched sessions at the last check, so that each removal is
    // logged once.
    std::vector<LaunchRequest> sessionsSeen_;
    platform::Timer clockTimer_;
    // Present from the countdown's start until it is cancelled, also after
    // it fired, so that no second countdown starts before that.
    std::optional<platform::Timer> logoutTimer_;
    NoxaSendLogInfo sendLogInfo_;
    ConsoleDateFormat dateFormat_;
};

}  // namespace console
