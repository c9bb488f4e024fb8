#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"
#include "console/backend/GetRequests.h"
#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/backend/VornRequestCommunicationRoutinesController.h"
#include "console/backend/VuComServerComm.h"
#include "console/requests/VornActiveRequestsController.h"
#include "console/requests/VornNotificationsController.h"

namespace console {

struct UserData;
class NoxaRequestsController;

// What the requests controller asks of the application: the signed-in
// technician, the request counter, the keep-alive and no-connection
// countdown, viewer launches, internal paths and alerts.
class NoxaRequestsControllerHost {
public:
    virtual ~NoxaRequestsControllerHost() = default;
    // None while no technician is signed in.
    virtual std::shared_ptr<UserData> sessionData() = 0;
    virtual void setRequestsCount(int64_t count) = 0;
    virtual void fireKeepAlive() = 0;
    virtual void startLogoutTimer() = 0;
    virtual void cancelLogoutTimer() = 0;
    virtual void launchApplicationWithRequest(const LaunchRequest& request) = 0;
    virtual bool showWindowForPath(const std::string& path) = 0;
    // An alert over the active window; texts come translated, the
    // completion gets the pressed button's index (none: no completion).
    virtual void showAlert(int type, const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, std::function<void(int index)> completion) = 0;
    // Opens a web address from the back end in the browser.
    virtual void openWebAddress(const std::string& url) = 0;
};

// Views that follow the request queue. `request` is none when the list as
// a whole changed, or the request whose details arrived.
class NoxaRequestsControllerObserver {
public:
    virtual ~NoxaRequestsControllerObserver() = default;
    virtual void requestControllerDataUpdated(NoxaRequestsController& controller,
                                              const std::shared_ptr<VornRequestData>& request) = 0;
};

// The console's contact with the support-request queue while a technician
// is signed in: runs the requests feed, keeps the records and their
// differences, announces new requests, keeps the request counter, and
// carries out accept (which launches the viewer), decline, details,
// transfer and the urgent mark.
//
// A refused or failed accept or transfer is shown to the technician (the
// back end's message when it gives one); the urgent mark follows the back
// end's answer, changing only when it is accepted.
//
// Threads: main thread only; answers arrive on the main queue, observers
// are told on a later turn of it.
class NoxaRequestsController : public GetRequestsDelegate,
                               public VornActiveRequestsControllerDelegate,
                               public VornNotificationsControllerDelegate,
                               public VornRequestCommunicationRoutinesControllerDelegate,
                               public VuComServerCommDelegate,
                               public std::enable_shared_from_this<NoxaRequestsController> {
public:
    static constexpr const char* kUpdateRequestAction = "0x00000044";
    static constexpr const char* kUpdateRequestTag = "updateRequest";
    static constexpr const char* kRequestListHost = "RequestList";
    static constexpr const char* kRequestIdKey = "request_id";

    // A running feed, stopped by `cancelFetch`.
    class Feed {
    public:
        virtual ~Feed() = default;
        virtual void cancelFetch() = 0;
    };
    using FeedFactory = std::function<std::shared_ptr<Feed>(std::weak_ptr<GetRequestsDelegate> delegate,
                                                            const UserData& session)>;

    struct Services {
        // The technician web-service page; by default the endpoints
        // manager's.
        std::string webServiceURL;
        // Starts a feed; by default `GetRequests` with its push channel.
        FeedFactory feeds;
        // By default the installed one.
        std::shared_ptr<platform::UserNotificationCenter> notificationCenter;
    };

    // The feed is not started.
    static std::shared_ptr<NoxaRequestsController> initWithAppController(std::weak_ptr<NoxaRequestsControllerHost> host,
                                                                         Services services = {});
    NoxaRequestsController(std::weak_ptr<NoxaRequestsControllerHost> host, Services services);
    ~NoxaRequestsController() override;

    // A fresh feed from the current session data (the running one stopped
    // first, and the delivered notifications removed).
    void startFetch();
    void cancelFetch();
    bool isFetching() const { return getRequests_ != nullptr; }

    void subscribeObserver(const std::shared_ptr<NoxaRequestsControllerObserver>& observer);
    void unsubscribeObserver(const std::shared_ptr<NoxaRequestsControllerObserver>& observer);
    void notifyObserversForRequest(const std::shared_ptr<VornRequestData>& request);

    // The application's sign-in and sign-out.
    void newUserData();
    void userLogedOut();

    void acceptRequest(const std::string& requestId);
    void declineRequest(const std::string& requestId);
    void fetchRequestDetails(const std::string& requestId);
    // `recepientType` 0 the global queue, 1 a department, 2 a technician
    // (by default the signed-in one).
    void requestTransferRequestId(const std::string& requestId, unsigned recepientType,
                                  const std::optional<std::string>& recepientId, const std::string& comment,
                                  bool urgent);
    void updateRequest(const std::string& requestId, bool urgent);

    // The records of the latest feed answer, in feed order.
    const RequestList& requests() const { return requests_; }
    const std::shared_ptr<VornActiveRequestsController>& activeRequestsController() const {
        return activeRequestsController_;
    }
    const std::shared_ptr<VornNotificationsController>& notificationsController() const {
        return notificationsController_;
    }

    // The feed's delegate.
    void callKeepAlive() override;
    void doLogoutTimer() override;
    void cancelLogoutTimer() override;
    void requestsListReceived(const std::string& response) override;

    void activeRequestsControllerDidReceiveUpdate(VornActiveRequestsController& controller,
                                                  const VornRequestsUpdate& update) override;
    void notificationsControllerDidActivateNotificationForRequestWithId(VornNotificationsController& controller,
                                                                       const std::string& requestId) override;

    void requestDetailsCommunicationControllerDidFail(VornRequestCommunicationRoutinesController& controller,
                                                      const std::shared_ptr<VornBaseCommunicationRoutine>& routine,
                                                      const ComServerError& error) override;
    void requestDetailsCommunicationControllerDidSucceed(
        VornRequestCommunicationRoutinesController& controller,
        const std::shared_ptr<VornBaseCommunicationRoutine>& routine) override;

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

private:
    struct UrgentTag {
        std::string requestId;
    };
    void runRoutine(std::shared_ptr<VornBaseCommunicationRoutine> routine);
    std::shared_ptr<VornRequestData> findRequest(const std::string& requestId) const;
    // The accept's or transfer's refusal or failure, told to the technician.
    void showActionError(const std::string& message);
    void showTransferChoice(const VornTransferRequestCommunicationResponseErrorInfo& info);
    std::string webServiceURL() const;

    std::weak_ptr<NoxaRequestsControllerHost> host_;
    Services services_;
    RequestList requests_;
    std::shared_ptr<Feed> getRequests_;
    std::shared_ptr<VornActiveRequestsController> activeRequestsController_;
    std::shared_ptr<VornNotificationsController> notificationsController_;
    std::vector<std::weak_ptr<NoxaRequestsControllerObserver>> observers_;
    std::shared_ptr<VornRequestCommunicationRoutinesController> routinesController_;
    std::vector<std::shared_ptr<VuComServerComm>> urgentCalls_;
};

}  // namespace console
