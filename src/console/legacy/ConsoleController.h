#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/ConsoleAccountCalls.h"
#include "console/backend/ConsoleKeepAlive.h"
#include "console/backend/GetRequests.h"
#include "console/backend/RealtimeClient.h"
#include "console/backend/VuComServerComm.h"
#include "console/legacy/ConsoleControllerPanes.h"
#include "console/legacy/ConsoleControllerView.h"
#include "console/legacy/ProcessCommSQLiteHelper.h"
#include "platform/Timer.h"

namespace platform {
class UserDefaults;
}

namespace console {

class ConfigIniManager;
struct TechPermission;
struct UserData;

// The classic console window's decisions, without a toolkit: the window
// (`ConsoleControllerView`) shows what this controller tells it and hands
// its clicks back. While the window is open the controller owns the
// keep-alive, the requests feed, the devices pane's refresh, the clock, the
// 2 s running-viewer check and the no-connection countdown; it signs the
// technician out or quits, uploads the console's logs on request, opens
// chats and loads the web panes.
//
// The panes come in through the interfaces of ConsoleControllerPanes.h;
// either may be missing.
//
// Threads: main thread only; timers run on the main queue and follow the
// installed clock.
class ConsoleController : public VuComServerCommDelegate,
                          public ConsoleKeepAliveDelegate,
                          public GetRequestsDelegate,
                          public MyComputersControllerDelegate,
                          public VornRequestsCoordinatorControllerDelegate,
                          public ConsoleAccountCalls,
                          public std::enable_shared_from_this<ConsoleController> {
public:
    static constexpr const char* kSignInAutomaticallyKey = "signInAutomatically";
    static constexpr auto kClockInterval = std::chrono::seconds(1);
    static constexpr auto kSessionsStatusInterval = std::chrono::seconds(2);
    static constexpr auto kLogoutCountdown = std::chrono::seconds(60);
    // The check count at which a session whose viewer never reported is
    // dropped from the bar.
    static constexpr int64_t kMaxNotConnectedChecks = 10;
    // The console's own log files; system logs are never uploaded.
    static constexpr const char* kLogFilePrefix = "Vu Mac Console";
    static constexpr const char* kCurrentLogFilePrefix = "Farlink_Console_";

    struct Services {
        // The technician web-service page; by default the endpoints
        // manager's.
        std::string webServiceURL;
        // The requests feed's push client; none: timed polls only.
        RealtimeClientFactory realtimeClients;
        // Settings: saved credentials, the uploader switch; by default the
        // process's.
        ConfigIniManager* settings = nullptr;
        // The "signInAutomatically" default; by default the standard ones.
        platform::UserDefaults* defaults = nullptr;
        // The console's log folder; by default the settings' one.
        std::filesystem::path logsFolder;
        // Holds Farlink/Data of the running-viewer table; empty: the user's
        // Library folder.
        std::filesystem::path library;
        // Whether a viewer's process still runs; by default a signal-0 probe.
        std::function<bool(int64_t pid)> processIsRunning;
        // Launches (or brings forward) the viewer of a request.
        std::function<void(const LaunchRequest&)> launchApplication;
        // Starts or stops the recordings uploader.
        std::function<void(bool start)> videoUploader;
        // The application's short version, for the title.
        std::string appVersion;
        // The service-status page; by default the configuration's.
        std::string serviceStatusURL;
    };

    ConsoleController(std::shared_ptr<UserData> userData, std::weak_ptr<LegacyLoginController> loginController,
                      ConsoleControllerView& view, Services services);
    ~ConsoleController() override;
    ConsoleController(const ConsoleController&) = delete;
    ConsoleController& operator=(const ConsoleController&) = delete;

    // The panes, before `windowDidLoad`; either may be none.
    void setPanes(std::shared_ptr<MyComputersPane> devices, std::shared_ptr<RequestsCoordinatorPane> requests);

    // Where the window's launches go, when the services gave none.
    void setLaunchApplication(std::function<void(const LaunchRequest&)> launch) {
        services_.launchApplication = std::move(launch);
    }

    // Set-up once the window is built: texts, permissions, timers, pollers.
    void awakeFromNib();
    void windowDidLoad();
    void startThreads();
    void stopThreads();

    // Session end.
    void doLogout();
    void doQuit();
    void HandleLogoutSession(bool silent);
    void doLogoutTimer();
    void cancelLogoutTimer() override;
    void callKeepAlive() override;
    void refreshRequests();
    void requestsListReceived(const std::string& response) override;
    void setInboxCounter(const std::string& counter) override;
    void sendLogs(const std::string& requestId) override;
    void logoutSilent(bool silent) override;
    void handleError(const std::string& message) override;
    std::shared_ptr<VuComServerCommUserDataProtocol> userData() override;
    bool signInAutomaticallyState();
    void setSignInAutomaticallyState(bool on);
    // The close button: asks the quit question; the window stays open.
    bool windowShouldClose();
    void receiveSleepNotification();

    // Buttons and the options menu.
    void btnLogoffClick();
    void btnHomeClick();
    void btnHistoryClick();
    void btnInboxClick();
    void btnAdminAreaClick();
    void btnAppSwitchClick();
    void btnChatClick();
    void btnTabRequestsClick();
    void btnTabMyPcsClick();
    void miChangePasswordClick();
    void miSingMeInAutomaticallyClick();
    void miOpenLogsClick();
    void miNetworkStatusClick();
    void miUploadSessionVideosClick();
    void miConfigureVideoUploadClick();
    void windowDidBecomeMain();
    // The switcher's web view: whether a navigation stays in it.
    bool appSwitchNavigationStaysInView(const std::string& url);

    // The devices pane.
    void myComputersController(const LaunchRequest& request) override;
    void AddViewerSession(const std::string& name, const std::string& email, const std::string& requestID) override;
    void addChatWindow(const std::string& chatURL, const std::string& deviceName,
                       const std::string& chatToken) override;
    void webWindowWillClose(const std::string& closeAddress);

    // The requests coordinator.
    void requestsCoordinatorControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& request) override;
    void requestsCoordinatorControllerDidRequestUnpauseSessionWithId(const std::string& sessionId) override;
    void requestsCoordinatorControllerDidRequestRefresh() override;
    void requestsCoordinatorControllerDidRefresh(int64_t count) override;
    void requestsCoordinatorControllerDidCommitConnectRequest(const LaunchRequest& request) override;
    void requestsWithRequestsCoordinatorControllerDidFailedGetRequests() override;

    // The running-viewer check (the 2 s timer's action).
    void verifySessionsStatus();

    // Kept for the panes that may call them.
    // A bar entry without a running-viewer row.
    void AddViewerSession(const std::string& name, const std::string& email);
    // Deletes the rows of the request id.
    void RemoveSessionFromList(const std::string& requestID);
    // Shows the devices pane, leaving the tab buttons as they are.
    void SelectTabMyPcs();
    // Puts a session on the paused list; the unpause request then takes it
    // off again.
    void AddNewSessionID(const std::string& sessionId);
    bool HasSessionPaused() const { return HasSessionPaused_; }
    // Polls the requests, keeps alive and checks the viewers now.
    void resetThreads();
    std::shared_ptr<TechPermission> getTechPermissions() const;

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

    // State, for the window and the tests.
    const std::vector<ConsoleSessionsBarCollectionViewObject>& sessionsList() const { return sessionsList_; }
    const std::deque<std::filesystem::path>& logsArray() const { return logsArray_; }
    uint32_t logsCount() const { return logsCount_; }
    const std::string& logRequestId() const { return logRequestId_; }
    bool timeToDie() const { return timeToDie_; }
    bool clockRunning() const { return clockTimer_.isValid(); }
    bool sessionsStatusRunning() const { return sessionsStatusTimer_.isValid(); }
    bool logoutTimerRunning() const { return logoutTimer_.isValid(); }
    const std::shared_ptr<ConsoleKeepAlive>& keepAlive() const { return consoleKeepAlive_; }
    const std::shared_ptr<GetRequests>& getRequests() const { return getRequests_; }
    ProcessCommSQLiteHelper* helper() { return helper_.get(); }
    const std::shared_ptr<UserData>& sessionData() const { return userData_; }

    // A back-end page for a web view: "&amp;" read as "&", "3099099" shown
    // as "5000000", and a "lang" item added to a query it already has.
    static std::string pageAddress(const std::string& url, const std::string& language);
    // The switcher's own page: "?new=1" added, or "&new=1" to an address
    // that has a query.
    static std::string appSwitchAddress(const std::string& appSwitchURL);
    // The chat's close address: "chat/closeChat?token=<token>" at the root
    // of the chat URL's scheme and host; empty when the chat URL has
    // neither.
    static std::string chatCloseAddress(const std::string& chatURL, const std::string& token);

private:
    ConfigIniManager& settings();
    platform::UserDefaults& defaults();
    std::string text(const char* key) const;
    void startClockTimer();
    void stopClockTimer();
    void startSessionsStatusTimer();
    void stopSessionsStatusTimer();
    void stopLogoutTimer();
    void clockTick();
    void SetTechPermissions();
    void CheckChatStatus();
    void handleSigmeInAutomatically(bool on);
    void showUploaderState();
    void handleTabRequestsClick();
    void InitializeHelper();
    void AddNewSessionOnDB(const std::string& requestID);
    void showSessionsList();
    void showExitPopup();
    void SendLog();
    void GetChatUrl();
    void loadURLContent(const std::string& url, bool appSwitch);
    void openWebAddress(const char* what, const std::string& url);
    std::shared_ptr<VuComServerComm> newCall(bool withUserData);
    void handleLogoutResponse(const std::string& response);
    void handleQuitResponse(const std::string& response);
    void handleSendLogResponse(const std::string& response);
    void handleGetChatResponse(const std::string& response);
    void openSsoLogout(const std::string& response);
    void clearAllNotifications();
    // True when `call` was a log upload (now forgotten).
    bool forgetLogCall(VuComServerComm& call);

    std::shared_ptr<UserData> userData_;
    std::weak_ptr<LegacyLoginController> loginController_;
    ConsoleControllerView& view_;
    Services services_;
    std::shared_ptr<MyComputersPane> computersListController_;
    std::shared_ptr<RequestsCoordinatorPane> requestsCoordinatorController_;
    std::shared_ptr<ConsoleKeepAlive> consoleKeepAlive_;
    std::shared_ptr<GetRequests> getRequests_;
    std::unique_ptr<ProcessCommSQLiteHelper> helper_;
    std::vector<ConsoleSessionsBarCollectionViewObject> sessionsList_;
    std::shared_ptr<VuComServerComm> logout_;
    std::shared_ptr<VuComServerComm> quitServerComm_;
    std::shared_ptr<VuComServerComm> sendLogs_;
    std::shared_ptr<VuComServerComm> getChat_;
    std::vector<std::shared_ptr<VuComServerComm>> closeChatCalls_;
    // Log-upload calls still in flight, the current one (`sendLogs_`)
    // included: an earlier one's answer or failure is only logged.
    std::vector<std::shared_ptr<VuComServerComm>> logCalls_;
    std::string logRequestId_;
    std::deque<std::filesystem::path> logsArray_;
    uint32_t logsCount_ = 0;
    std::string tickets_;
    platform::Timer clockTimer_;
    platform::Timer sessionsStatusTimer_;
    platform::Timer logoutTimer_;
    bool timeToDie_ = false;
    bool signInAutomatically_ = false;
    bool appSwitchShown_ = false;
    bool sessionEnded_ = false;
    std::vector<std::string> pausedSessions_;
    bool HasSessionPaused_ = false;
};

}  // namespace console
