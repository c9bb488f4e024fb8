#include "console/requests/NoxaRequestsController.h"

#include <algorithm>

#include "console/backend/ComServerAnswer.h"
#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

// The alert kind of the request errors (the console's error alert).
constexpr int kRequestErrorAlert = 3;

// The production feed: the timed poll with its push channel.
class RequestsFeed final : public NoxaRequestsController::Feed {
public:
    explicit RequestsFeed(std::shared_ptr<GetRequests> feed) : feed_(std::move(feed)) {}
    void cancelFetch() override { feed_->cancelFetch(); }

private:
    std::shared_ptr<GetRequests> feed_;
};

}  // namespace

std::shared_ptr<NoxaRequestsController> NoxaRequestsController::initWithAppController(
    std::weak_ptr<NoxaRequestsControllerHost> host, Services services) {
    auto controller = std::make_shared<NoxaRequestsController>(std::move(host), std::move(services));
    controller->activeRequestsController_->setDelegate(controller);
    controller->notificationsController_ =
        VornNotificationsController::create(controller, controller->services_.notificationCenter);
    controller->routinesController_ =
        VornRequestCommunicationRoutinesController::create(controller, controller->services_.webServiceURL);
    return controller;
}

NoxaRequestsController::NoxaRequestsController(std::weak_ptr<NoxaRequestsControllerHost> host, Services services)
    : host_(std::move(host)),
      services_(std::move(services)),
      activeRequestsController_(std::make_shared<VornActiveRequestsController>()) {
    if (!services_.feeds) {
        const std::string url = services_.webServiceURL;
        services_.feeds = [url](std::weak_ptr<GetRequestsDelegate> delegate,
                                const UserData& session) -> std::shared_ptr<Feed> {
            auto feed = GetRequests::create(std::move(delegate), LongPollRealtimeClient::factory(), url);
            feed->getRequests(true, session.Username, session.LoginKey, session.Channel, session.SubscriptionKey);
            return std::make_shared<RequestsFeed>(std::move(feed));
        };
    }
}

NoxaRequestsController::~NoxaRequestsController() {
    if (getRequests_) getRequests_->cancelFetch();
    for (const auto& call : urgentCalls_) call->cancel();
}

std::string NoxaRequestsController::webServiceURL() const {
    if (!services_.webServiceURL.empty()) return services_.webServiceURL;
    return noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL().value_or(std::string());
}

// MARK: feed

void NoxaRequestsController::startFetch() {
    cancelFetch();
    const auto host = host_.lock();
    const auto session = host ? host->sessionData() : nullptr;
    if (!session) {
        noxa::log::warning("No technician signed in: the request feed does not start");
        return;
    }
    getRequests_ = services_.feeds(weak_from_this(), *session);
}

void NoxaRequestsController::cancelFetch() {
    if (getRequests_) getRequests_->cancelFetch();
    notificationsController_->removeDeliveredNotifications();
    getRequests_.reset();
}

void NoxaRequestsController::newUserData() { startFetch(); }

void NoxaRequestsController::userLogedOut() {
    noxa::log::info("User logout");
    cancelFetch();
}

void NoxaRequestsController::callKeepAlive() {
    if (const auto host = host_.lock()) host->fireKeepAlive();
}

void NoxaRequestsController::doLogoutTimer() {
    if (const auto host = host_.lock()) host->startLogoutTimer();
}

void NoxaRequestsController::cancelLogoutTimer() {
    if (const auto host = host_.lock()) host->cancelLogoutTimer();
}

void NoxaRequestsController::requestsListReceived(const std::string& response) {
    requests_ = VornActiveRequestsController::uniqueRequests(VornRequestDataParser::dataFromRawResponse(response));
    activeRequestsController_->processRequests(requests_);
}

void NoxaRequestsController::activeRequestsControllerDidReceiveUpdate(VornActiveRequestsController& /*controller*/,
                                                                      const VornRequestsUpdate& update) {
    if (!update.added.empty() || !update.removed.empty()) {
        if (const auto host = host_.lock()) host->setRequestsCount(static_cast<int64_t>(requests_.size()));
        notificationsController_->scheduleNotificationForMostRecentRequest(update.added);
    }
    notifyObserversForRequest(nullptr);
}

void NoxaRequestsController::notificationsControllerDidActivateNotificationForRequestWithId(
    VornNotificationsController& /*controller*/, const std::string& requestId) {
    const std::string path = std::string("noxa://") + kRequestListHost + "?" + kRequestIdKey + "=" + requestId;
    if (const auto host = host_.lock()) host->showWindowForPath(path);
}

// MARK: observers

void NoxaRequestsController::subscribeObserver(const std::shared_ptr<NoxaRequestsControllerObserver>& observer) {
    if (!observer) return;
    std::erase_if(observers_, [](const auto& known) { return known.expired(); });
    for (const auto& known : observers_) {
        if (known.lock() == observer) return;
    }
    observers_.push_back(observer);
}

void NoxaRequestsController::unsubscribeObserver(const std::shared_ptr<NoxaRequestsControllerObserver>& observer) {
    std::erase_if(observers_, [&](const auto& known) {
        const auto strong = known.lock();
        return !strong || strong == observer;
    });
}

void NoxaRequestsController::notifyObserversForRequest(const std::shared_ptr<VornRequestData>& request) {
    std::weak_ptr<NoxaRequestsController> weak = weak_from_this();
    for (const auto& observer : observers_) {
        platform::MainQueue::shared().async([weak, observer, request] {
            const auto self = weak.lock();
            const auto strong = observer.lock();
            if (self && strong) strong->requestControllerDataUpdated(*self, request);
        });
    }
}

// MARK: actions

std::shared_ptr<VornRequestData> NoxaRequestsController::findRequest(const std::string& requestId) const {
    const auto found = std::find_if(requests_.begin(), requests_.end(),
                                    [&](const auto& record) { return record->identifier == requestId; });
    return found == requests_.end() ? nullptr : *found;
}

void NoxaRequestsController::runRoutine(std::shared_ptr<VornBaseCommunicationRoutine> routine) {
    routinesController_->initiateCommunicationRoutine(std::move(routine));
}

void NoxaRequestsController::acceptRequest(const std::string& requestId) {
    noxa::log::info("Accept Request {}", requestId);
    notificationsController_->removeDeliveredNotifications();
    const auto host = host_.lock();
    runRoutine(std::make_shared<VornAcceptRequestCommunicationRoutine>(host ? host->sessionData() : nullptr, requestId));
}

void NoxaRequestsController::declineRequest(const std::string& requestId) {
    noxa::log::info("Decline Request {}", requestId);
    notificationsController_->removeDeliveredNotifications();
    const auto host = host_.lock();
    runRoutine(std::make_shared<VornDeclineRequestCommunicationRoutine>(host ? host->sessionData() : nullptr, requestId));
}

void NoxaRequestsController::fetchRequestDetails(const std::string& requestId) {
    noxa::log::info("Fetch Details for Request {}", requestId);
    const auto host = host_.lock();
    runRoutine(
        std::make_shared<VornGetRequestDetailsCommunicationRoutine>(host ? host->sessionData() : nullptr, requestId));
}

void NoxaRequestsController::requestTransferRequestId(const std::string& requestId, unsigned recepientType,
                                                      const std::optional<std::string>& recepientId,
                                                      const std::string& comment, bool urgent) {
    const auto host = host_.lock();
    const auto session = host ? host->sessionData() : nullptr;
    std::optional<std::string> recipient = recepientId;
    if (recepientType == VornTransferRequestCommunicationRoutineBuilder::Technician && !recipient && session) {
        recipient = session->TechID;
    }
    VornTransferRequestCommunicationRoutineBuilder builder;
    builder.userData = session;
    builder.requestId = requestId;
    builder.recepientType = recepientType;
    builder.recepientId = recipient;
    builder.comment = comment;
    builder.isUrgent = urgent;
    runRoutine(std::make_shared<VornTransferRequestCommunicationRoutine>(builder));
}

void NoxaRequestsController::updateRequest(const std::string& requestId, bool urgent) {
    noxa::log::info("Updating request {} to important {}", requestId, urgent ? 1 : 0);
    const auto host = host_.lock();
    auto call = VuComServerComm::create(weak_from_this(), host ? host->sessionData() : nullptr);
    call->addParam("action", kUpdateRequestAction);
    call->addParam("id", requestId);
    call->addParam("urgent", urgent ? "1" : "0");
    call->setUserInfo(UrgentTag{requestId});
    urgentCalls_.push_back(call);
    call->callComServerURL(webServiceURL());
}

void NoxaRequestsController::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    std::erase_if(urgentCalls_, [&](const auto& known) { return known.get() == &call; });
    const auto* tag = std::any_cast<UrgentTag>(&call.userInfo());
    if (!tag) return;
    noxa::log::info("Request success, {} {}", kUpdateRequestTag, tag->requestId);
    if (responseWithSuccess(response)) {
        if (const auto request = findRequest(tag->requestId)) request->important = !request->important;
    } else {
        noxa::log::warning("The urgent mark of request {} was refused", tag->requestId);
    }
    notifyObserversForRequest(nullptr);
    startFetch();
}

void NoxaRequestsController::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    std::erase_if(urgentCalls_, [&](const auto& known) { return known.get() == &call; });
    const auto* tag = std::any_cast<UrgentTag>(&call.userInfo());
    noxa::log::error("Request Failed: {} {}. Error: {}", kUpdateRequestTag, tag ? tag->requestId : "",
                     error.description);
}

// MARK: routine answers

void NoxaRequestsController::requestDetailsCommunicationControllerDidSucceed(
    VornRequestCommunicationRoutinesController& /*controller*/,
    const std::shared_ptr<VornBaseCommunicationRoutine>& routine) {
    if (const auto* accept = dynamic_cast<const VornAcceptRequestCommunicationRoutine*>(routine.get())) {
        const auto* response = accept->typedResponse();
        if (!response || !response->isSucceed()) {
            noxa::log::info("Retcode isn't ok");
            showActionError(response ? response->errorMessage() : std::string());
            return;
        }
        noxa::log::info("Response is successfull");
        noxa::log::info("Got request key: {}", response->requestKey.size());
        noxa::log::info("Got request server id: {}", response->serverId.size());
        auto launch = std::make_shared<ConnectToPcRequest>(response->connectRequest(accept->requestId));
        if (const auto host = host_.lock()) host->launchApplicationWithRequest(launch);
        noxa::log::info("Added new viewer session to session list...");
        return;
    }
    if (dynamic_cast<const VornDeclineRequestCommunicationRoutine*>(routine.get())) {
        if (routine->response() && routine->response()->isSucceed()) {
            startFetch();
            return;
        }
        if (const auto host = host_.lock()) {
            host->showAlert(kRequestErrorAlert, NoxaLocalizedString("we_were_unable_to_cancel_this_request"),
                            NoxaLocalizedString("we_were_unable_to_cancel_this_request_please_check"),
                            {NoxaLocalizedString("ok")}, nullptr);
        }
        return;
    }
    if (const auto* transfer = dynamic_cast<const VornTransferRequestCommunicationRoutine*>(routine.get())) {
        const auto* response = transfer->typedResponse();
        if (response && !response->isSucceed()) {
            if (response->errorInfo) {
                showTransferChoice(*response->errorInfo);
            } else {
                showActionError(response->errorMessage());
            }
        }
        startFetch();
        return;
    }
    if (const auto* details = dynamic_cast<const VornGetRequestDetailsCommunicationRoutine*>(routine.get())) {
        const auto* response = details->typedResponse();
        std::shared_ptr<VornRequestData> record;
        if (response && response->requestData) record = VornRequestData::initWithRequestElement(*response->requestData);
        if (const auto request = findRequest(details->requestId); request && record) {
            request->updateWithRequestDataDetails(record->details);
        }
        notifyObserversForRequest(record);
        return;
    }
    noxa::log::error("Unknown request: {}", routine->name());
}

void NoxaRequestsController::requestDetailsCommunicationControllerDidFail(
    VornRequestCommunicationRoutinesController& /*controller*/,
    const std::shared_ptr<VornBaseCommunicationRoutine>& routine, const ComServerError& error) {
    noxa::log::error("Request ({}) failed: {}", routine->name(), error.description);
    // Accepting and transferring are what the technician waits on; a lost
    // answer is said rather than left silent.
    if (dynamic_cast<const VornAcceptRequestCommunicationRoutine*>(routine.get()) ||
        dynamic_cast<const VornTransferRequestCommunicationRoutine*>(routine.get())) {
        showActionError({});
    }
}

void NoxaRequestsController::showActionError(const std::string& message) {
    const auto host = host_.lock();
    if (!host) return;
    host->showAlert(kRequestErrorAlert, NoxaLocalizedString("error_"),
                    message.empty() ? NoxaLocalizedString("an_error_occurred_while_transferring_your_request") : message,
                    {NoxaLocalizedString("ok")}, nullptr);
}

void NoxaRequestsController::showTransferChoice(const VornTransferRequestCommunicationResponseErrorInfo& info) {
    const auto host = host_.lock();
    if (!host) return;
    const std::string message =
        info.message.empty() ? NoxaLocalizedString("an_error_occurred_while_transferring_your_request") : info.message;
    std::weak_ptr<NoxaRequestsControllerHost> weakHost = host_;
    auto open = [weakHost](const std::optional<std::string>& url) {
        if (!url) return;
        if (!isBrowsableURL(*url)) {
            noxa::log::warning("A transfer answer's address is not a web address; not opened");
            return;
        }
        if (const auto strong = weakHost.lock()) strong->openWebAddress(*url);
    };
    if (info.choiceError) {
        // No first, then yes.
        host->showAlert(kRequestErrorAlert, NoxaLocalizedString("error_"), message,
                        {NoxaLocalizedString("no"), NoxaLocalizedString("yes")},
                        [open, info](int index) { open(index == 1 ? info.confirmURLString : info.declineURLString); });
        return;
    }
    host->showAlert(kRequestErrorAlert, NoxaLocalizedString("error_"), message, {NoxaLocalizedString("ok")},
                    [open, info](int) { open(info.confirmURLString); });
}

}  // namespace console
