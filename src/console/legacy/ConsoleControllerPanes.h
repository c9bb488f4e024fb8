#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/backend/ConnectToPcRequest.h"

namespace console {

struct UserData;
class VornRequestData;

// The classic console window (`ConsoleController`) takes its panes through
// the small interfaces below, so that it never knows the device list, the
// request panes or the sign-in window it works with:
//
// - the devices pane (`MyComputersController`) implements `MyComputersPane`
//   and calls the window back through `MyComputersControllerDelegate`;
// - the requests coordinator (`VornRequestsCoordinatorController`, with its
//   list, details, technician-sessions and transfer panes and the
//   new-session form) implements `RequestsCoordinatorPane` and calls the
//   window back through `VornRequestsCoordinatorControllerDelegate`;
// - the classic sign-in window (`LoginController`) implements
//   `LegacyLoginController`; it opens the window with
//   `ConsoleWindow::initWithUserData` (console/legacyui/ConsoleWindow.h),
//   whose `ConsoleControllerPanes` factory hands over the panes' widgets.
//
// A missing pane is allowed: the window then shows an empty place and skips
// what it would have told the pane. Every call is on the main thread.

// What the devices pane asks of the window.
class MyComputersControllerDelegate {
public:
    virtual ~MyComputersControllerDelegate() = default;
    // The technician connects to a device: a viewer is launched for it.
    virtual void myComputersController(const LaunchRequest& request) = 0;
    // A launched session joins the sessions bar, and its row the
    // running-viewer table (none with an empty request id).
    virtual void AddViewerSession(const std::string& name, const std::string& email,
                                  const std::string& requestID) = 0;
    // A chat with the user of a device, in a web window titled after it.
    virtual void addChatWindow(const std::string& chatURL, const std::string& deviceName,
                               const std::string& chatToken) = 0;
};

// The devices pane, as the window drives it.
class MyComputersPane {
public:
    virtual ~MyComputersPane() = default;
    virtual void setDelegate(MyComputersControllerDelegate* delegate) = 0;
    // Starts the pane's data model for the signed-in technician: its list
    // and the list's refresh.
    virtual void startWithUserData(std::shared_ptr<UserData> userData) = 0;
    // Stops the list refresh; the pane is dropped right after.
    virtual void stopRefresh() = 0;
};

// What the requests coordinator tells the window, in the order of its
// protocol.
class VornRequestsCoordinatorControllerDelegate {
public:
    virtual ~VornRequestsCoordinatorControllerDelegate() = default;
    // A request was selected in the list; none when the selection was
    // cleared.
    virtual void requestsCoordinatorControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& request) = 0;
    virtual void requestsCoordinatorControllerDidRequestUnpauseSessionWithId(const std::string& sessionId) = 0;
    // Poll the request list now.
    virtual void requestsCoordinatorControllerDidRequestRefresh() = 0;
    // The list was refreshed and holds `count` requests.
    virtual void requestsCoordinatorControllerDidRefresh(int64_t count) = 0;
    // The technician accepted a request: a viewer is launched for it.
    virtual void requestsCoordinatorControllerDidCommitConnectRequest(const LaunchRequest& request) = 0;
    // The request list could not be read: the technician is signed out
    // silently.
    virtual void requestsWithRequestsCoordinatorControllerDidFailedGetRequests() = 0;
};

// The requests coordinator with its panes and the new-session form, as the
// window drives it.
class RequestsCoordinatorPane {
public:
    virtual ~RequestsCoordinatorPane() = default;
    virtual void setDelegate(VornRequestsCoordinatorControllerDelegate* delegate) = 0;
    virtual void setUserData(std::shared_ptr<UserData> userData) = 0;
    // The whole text of a successful request-list poll.
    virtual void handleRawRequestsResponse(const std::string& response) = 0;
    // The request list clears its selection (the requests tab was chosen).
    virtual void clearSelection() {}
    // The new-session form shows its form again and hides its PIN result.
    virtual void showNewSessionForm() {}
    // The new-session form's fields are emptied (home).
    virtual void clearNewSessionFields() {}
    // The session ends: the desktop notices of requests it showed go.
    virtual void clearAllNotifications() {}
};

// The classic sign-in window that opened the console window: what the
// console window tells it when the session ends.
class LegacyLoginController {
public:
    virtual ~LegacyLoginController() = default;
    // The quit that follows is asked for, not a failure.
    virtual void setIsExitExpected(bool expected) = 0;
    // Signed out: the sign-in box shows again with an empty password.
    virtual void onSuccessfulLogout() = 0;
    // After a failed call: the sign-in window shows again with its form
    // enabled (`enabled` true) or disabled.
    virtual void showWindow() = 0;
    virtual void changeLoginFormStatus(bool enabled) = 0;
    // The program quits: the sign-in window closes.
    virtual void closeWindow() = 0;
};

}  // namespace console
