#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"

namespace console {

struct UserData;
class NoxaConsoleAppController;

// The two counters the main window shows as badges.
struct NoxaNotificationInfo {
    int64_t ticketCounter = 0;
    int64_t requestsCounter = 0;
};

// What the application controller tells about sign-in, logout, counters and
// the launched sessions, always on the main thread. Only the first two are
// required.
class NoxaConsoleAppControllerObserver {
public:
    virtual ~NoxaConsoleAppControllerObserver() = default;
    virtual void userLogedOut() = 0;
    virtual void newUserData(const std::shared_ptr<UserData>& userData) = 0;
    virtual void processNotifications(const NoxaNotificationInfo& /*info*/) {}
    virtual void sessionListUpdated() {}
};

// The sign-in window as the controller drives it. Its blocks are set before
// it is shown. (Named apart from the classic login window, which the same
// program links: two classes of one name would share one destructor.)
class SignInWindow {
public:
    struct Blocks {
        // A successful sign-in with its session data.
        std::function<void(std::shared_ptr<UserData>)> onLogin;
        // The sign-in flow asks to log out.
        std::function<void()> doLogout;
        // The sign-in flow asks to log out and quit.
        std::function<void()> doClose;
    };
    virtual ~SignInWindow() = default;
    virtual void setDisableAutologin(bool disabled) = 0;
    virtual void setBlocks(Blocks blocks) = 0;
    virtual void showWindow(bool miniaturized) = 0;
    virtual void closeWindow() = 0;
};
using SignInWindowFactory = std::function<std::shared_ptr<SignInWindow>()>;

// The main window as the controller drives it. It registers itself as an
// observer when it is made.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
    // Brings the window to the front and gives it the keyboard.
    virtual void makeKeyWindow() = 0;
    // Yes when one of its tabs took the internal path.
    virtual bool checkAppPathOwnershipAndProcessIfCan(const std::string& path) = 0;
    // Every tab made again, the selected one kept (a language change).
    virtual void reloadTabs() = 0;
};
using MainWindowFactory = std::function<std::shared_ptr<MainWindow>(NoxaConsoleAppController& controller)>;

// The controller's questions and warnings over the active window. Texts
// come translated; the completion gets the index of the pressed button.
class AppAlerts {
public:
    virtual ~AppAlerts() = default;
    virtual void showAlert(int type, const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, std::function<void(int index)> completion) = 0;
};

// The support-requests controller: its feed runs while a technician is
// signed in.
class RequestsController {
public:
    virtual ~RequestsController() = default;
    virtual void startFetch() = 0;
    virtual void cancelFetch() = 0;
};
using RequestsControllerFactory =
    std::function<std::shared_ptr<RequestsController>(NoxaConsoleAppController& controller)>;

// What the launched-applications controller tells its owner.
class LaunchedApplicationsDelegate {
public:
    virtual ~LaunchedApplicationsDelegate() = default;
    virtual void updateApplicationsWithRequests(const std::vector<LaunchRequest>& requests) = 0;
};

// The viewers launched for this sign-in.
class LaunchedApplications {
public:
    virtual ~LaunchedApplications() = default;
    // Starts the viewer for the request, or brings its session to the front.
    virtual void launchApplicationWithRequest(const LaunchRequest& request) = 0;
    virtual void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) = 0;
    virtual std::vector<LaunchRequest> activeConnections() = 0;
    // None when no viewer is selected.
    virtual LaunchRequest selectedViewer() = 0;
};
using LaunchedApplicationsFactory = std::function<std::shared_ptr<LaunchedApplications>(
    std::shared_ptr<UserData> userData, std::weak_ptr<LaunchedApplicationsDelegate> delegate)>;

}  // namespace console
