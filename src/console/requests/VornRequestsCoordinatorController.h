#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "console/backend/ConnectToPcRequest.h"
#include "console/requests/ClassicRequestPanes.h"
#include "console/legacy/ConsoleControllerPanes.h"

namespace console {

// Ties the classic console window's request panes together: takes every
// raw requests-feed answer, keeps the list differences, announces the
// newest request, runs accept, decline, details, transfer (destinations
// first, then the choice made in the transfer window) and the online
// technicians' poll, and tells the console window what to show and launch.
//
// Every routine's transport failure is shown; a failure with no internet
// connection also stops the technicians' poll and, once the alert is
// closed, asks the console to sign out.
//
// Threads: main thread only; routine answers and the poll's timer arrive on
// the main queue.
class VornRequestsCoordinatorController : public VornRequestsListViewControllerDelegate,
                                          public VornRequestDetailsViewControllerDelegate,
                                          public VornRequestTransferWindowControllerDelegate,
                                          public VornActiveRequestsControllerDelegate,
                                          public VornTechSessionsControllerDelegate,
                                          public VornRequestCommunicationRoutinesControllerDelegate,
                                          public std::enable_shared_from_this<VornRequestsCoordinatorController> {
public:
    // The transport error of a missing internet connection.
    static constexpr int64_t kNoInternetErrorCode = -1009;

    struct Services {
        // Every routine's page; empty: the endpoints manager's.
        std::string webServiceURL;
        // By default the installed one.
        std::shared_ptr<platform::UserNotificationCenter> notificationCenter;
    };

    // Creates the coordinator over the four panes and wires them; the
    // console then sets `delegate` and the session data.
    static std::shared_ptr<VornRequestsCoordinatorController> initWithListViewController(
        std::shared_ptr<VornRequestListPane> listViewController,
        std::shared_ptr<VornRequestDetailsPane> detailsViewController,
        std::shared_ptr<VornTechSessionsPane> techSessionsViewController,
        std::shared_ptr<VornRequestTransferPane> transferWindowController, std::shared_ptr<ClassicAlertPresenter> alerts,
        Services services = {});
    ~VornRequestsCoordinatorController() override;

    // The console window, which outlives the coordinator it creates.
    void setDelegate(VornRequestsCoordinatorControllerDelegate* delegate) { delegate_ = delegate; }
    // Keeps the session data weakly; a different object starts a new poll
    // of the online technicians.
    void setUserData(const std::shared_ptr<UserData>& userData);
    std::shared_ptr<UserData> userData() const { return userData_.lock(); }

    // One raw requests-list answer of the feed.
    void handleRawRequestsResponse(const std::string& response);
    void clearNotifications();

    const std::shared_ptr<VornNotificationsController>& notificationsController() const {
        return notificationsController_;
    }
    const std::shared_ptr<VornRequestCommunicationRoutinesController>& routinesController() const {
        return routinesController_;
    }
    const std::shared_ptr<VornActiveRequestsController>& activeRequestsController() const {
        return activeRequestsController_;
    }
    const std::shared_ptr<VornTechSessionsController>& techSessionsController() const {
        return techSessionsController_;
    }

    // The list.
    void requestsListViewControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& request) override;
    std::shared_ptr<UserData> getUserData() override { return userData(); }
    void requestsListViewControllerDidUpdatedList(size_t count) override;

    // The details pane.
    bool requestDetailsViewControllerCanDecline() override;
    void requestDetailsViewControllerDidSelectAccept() override;
    void requestDetailsViewControllerDidSelectDecline() override;
    void requestDetailsViewControllerDidSelectGetDepartmentTechs() override;

    // The transfer window.
    void requestTransferWindowControllerDidConfirmTransferRecepient(unsigned type, const std::string& requestId,
                                                                  const std::string& identifier) override;
    void requestTransferWindowControllerDidCancel() override;

    void activeRequestsControllerDidReceiveUpdate(VornActiveRequestsController& controller,
                                                  const VornRequestsUpdate& update) override;

    void sessionsControllerDidReceive(VornTechSessionsController& controller,
                                      const VornTechSessionsUpdate& onlineSessionsUpdate,
                                      const VornTechSessionsUpdate& offlineSessionsUpdate) override;
    void sessionsControllerDidRequestUpdate(VornTechSessionsController& controller) override;

    void requestDetailsCommunicationControllerDidSucceed(
        VornRequestCommunicationRoutinesController& controller,
        const std::shared_ptr<VornBaseCommunicationRoutine>& routine) override;
    void requestDetailsCommunicationControllerDidFail(VornRequestCommunicationRoutinesController& controller,
                                                      const std::shared_ptr<VornBaseCommunicationRoutine>& routine,
                                                      const ComServerError& error) override;

    VornRequestsCoordinatorController(std::shared_ptr<VornRequestListPane> listViewController,
                                      std::shared_ptr<VornRequestDetailsPane> detailsViewController,
                                      std::shared_ptr<VornTechSessionsPane> techSessionsViewController,
                                      std::shared_ptr<VornRequestTransferPane> transferWindowController,
                                      std::shared_ptr<ClassicAlertPresenter> alerts, Services services);

private:
    void wire();
    void run(std::shared_ptr<VornBaseCommunicationRoutine> routine);
    std::string shownRequestId() const;
    std::shared_ptr<VornRequestData> listedRequest(const std::string& requestId) const;
    std::shared_ptr<TechPermission> permissions() const;
    void didAccept(const VornAcceptRequestCommunicationRoutine& routine);
    void didGetDepartmentTechs(const VornGetDepartmentTechsCommunicationRoutine& routine);
    void didTransfer(const VornTransferRequestCommunicationRoutine& routine);
    static ClassicAlert defaultFailureAlert();

    std::shared_ptr<VornRequestListPane> listViewController_;
    std::shared_ptr<VornRequestDetailsPane> detailsViewController_;
    std::shared_ptr<VornTechSessionsPane> techSessionsViewController_;
    std::shared_ptr<VornRequestTransferPane> transferWindowController_;
    std::shared_ptr<ClassicAlertPresenter> alerts_;
    Services services_;
    std::shared_ptr<VornNotificationsController> notificationsController_;
    std::weak_ptr<UserData> userData_;
    const UserData* userDataIdentity_ = nullptr;
    VornRequestsCoordinatorControllerDelegate* delegate_ = nullptr;
    std::shared_ptr<VornRequestCommunicationRoutinesController> routinesController_;
    std::shared_ptr<VornActiveRequestsController> activeRequestsController_;
    std::shared_ptr<VornTechSessionsController> techSessionsController_;
    bool backendUnreachable_ = false;
};

}  // namespace console
