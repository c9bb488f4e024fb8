#include "console/requests/VornRequestsCoordinatorController.h"

#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// The picture of the failures' alerts.
constexpr const char* kErrorPicture = "ErrorIcon.png";

}  // namespace

std::shared_ptr<VornRequestsCoordinatorController> VornRequestsCoordinatorController::initWithListViewController(
    std::shared_ptr<VornRequestListPane> listViewController, std::shared_ptr<VornRequestDetailsPane> detailsViewController,
    std::shared_ptr<VornTechSessionsPane> techSessionsViewController,
    std::shared_ptr<VornRequestTransferPane> transferWindowController, std::shared_ptr<ClassicAlertPresenter> alerts,
    Services services) {
    auto coordinator = std::make_shared<VornRequestsCoordinatorController>(
        std::move(listViewController), std::move(detailsViewController), std::move(techSessionsViewController),
        std::move(transferWindowController), std::move(alerts), std::move(services));
    coordinator->wire();
    return coordinator;
}

VornRequestsCoordinatorController::VornRequestsCoordinatorController(
    std::shared_ptr<VornRequestListPane> listViewController, std::shared_ptr<VornRequestDetailsPane> detailsViewController,
    std::shared_ptr<VornTechSessionsPane> techSessionsViewController,
    std::shared_ptr<VornRequestTransferPane> transferWindowController, std::shared_ptr<ClassicAlertPresenter> alerts,
    Services services)
    : listViewController_(std::move(listViewController)),
      detailsViewController_(std::move(detailsViewController)),
      techSessionsViewController_(std::move(techSessionsViewController)),
      transferWindowController_(std::move(transferWindowController)),
      alerts_(std::move(alerts)),
      services_(std::move(services)) {}

VornRequestsCoordinatorController::~VornRequestsCoordinatorController() {
    if (techSessionsController_) techSessionsController_->unscheduleTimer();
    // The panes outlive nothing of ours: they stop calling back now.
    if (listViewController_) listViewController_->setDelegate(nullptr);
    if (detailsViewController_) detailsViewController_->setDelegate(nullptr);
    if (transferWindowController_) transferWindowController_->setDelegate(nullptr);
}

void VornRequestsCoordinatorController::wire() {
    routinesController_ = VornRequestCommunicationRoutinesController::create(weak_from_this(), services_.webServiceURL);
    listViewController_->setRoutinesController(routinesController_);
    listViewController_->setDelegate(this);
    detailsViewController_->setDelegate(this);
    // A click on a notification selects the request in the list.
    notificationsController_ = VornNotificationsController::create(listViewController_, services_.notificationCenter);
    transferWindowController_->setDelegate(this);
    activeRequestsController_ = std::make_shared<VornActiveRequestsController>(weak_from_this());
}

void VornRequestsCoordinatorController::setUserData(const std::shared_ptr<UserData>& userData) {
    const bool different = userData.get() != userDataIdentity_;
    userData_ = userData;
    userDataIdentity_ = userData.get();
    if (!different) return;
    if (techSessionsController_) techSessionsController_->unscheduleTimer();
    techSessionsController_ = VornTechSessionsController::create(weak_from_this());
}

void VornRequestsCoordinatorController::handleRawRequestsResponse(const std::string& response) {
    const RequestList requests = VornRequestDataParser::dataFromRawResponse(response);
    activeRequestsController_->processRequests(requests);
    notificationsController_->scheduleNotificationForMostRecentRequest(requests);
}

void VornRequestsCoordinatorController::clearNotifications() { notificationsController_->removeDeliveredNotifications(); }

void VornRequestsCoordinatorController::run(std::shared_ptr<VornBaseCommunicationRoutine> routine) {
    routinesController_->initiateCommunicationRoutine(std::move(routine));
}

std::string VornRequestsCoordinatorController::shownRequestId() const {
    const auto shown = detailsViewController_->requestData();
    return shown && shown->identifier ? *shown->identifier : std::string();
}

std::shared_ptr<VornRequestData> VornRequestsCoordinatorController::listedRequest(const std::string& requestId) const {
    for (const auto& request : activeRequestsController_->activeRequests()) {
        if (request && request->identifier == requestId) return request;
    }
    return nullptr;
}

std::shared_ptr<TechPermission> VornRequestsCoordinatorController::permissions() const {
    const auto session = userData();
    return session ? session->Permissions : nullptr;
}

// MARK: the list and the differences

void VornRequestsCoordinatorController::activeRequestsControllerDidReceiveUpdate(VornActiveRequestsController&,
                                                                                const VornRequestsUpdate& update) {
    listViewController_->handleUpdate(update);
    detailsViewController_->handleUpdate(update);
}

void VornRequestsCoordinatorController::requestsListViewControllerDidUpdatedList(size_t count) {
    if (auto* delegate = delegate_) delegate->requestsCoordinatorControllerDidRefresh(int64_t(count));
}

void VornRequestsCoordinatorController::requestsListViewControllerDidSelectRequest(
    const std::shared_ptr<VornRequestData>& request) {
    if (auto* delegate = delegate_) delegate->requestsCoordinatorControllerDidSelectRequest(request);
    detailsViewController_->setRequestData(request);
    if (request && request->identifier) {
        run(std::make_shared<VornGetRequestDetailsCommunicationRoutine>(userData_, *request->identifier));
    }
}

// MARK: the details pane

bool VornRequestsCoordinatorController::requestDetailsViewControllerCanDecline() {
    const auto granted = permissions();
    return granted && granted->CanCancelRequests;
}

void VornRequestsCoordinatorController::requestDetailsViewControllerDidSelectAccept() {
    clearNotifications();
    run(std::make_shared<VornAcceptRequestCommunicationRoutine>(userData_, shownRequestId()));
}

void VornRequestsCoordinatorController::requestDetailsViewControllerDidSelectDecline() {
    clearNotifications();
    run(std::make_shared<VornDeclineRequestCommunicationRoutine>(userData_, shownRequestId()));
}

void VornRequestsCoordinatorController::requestDetailsViewControllerDidSelectGetDepartmentTechs() {
    run(std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData_, shownRequestId()));
}

// MARK: the transfer window

void VornRequestsCoordinatorController::requestTransferWindowControllerDidCancel() {
    clearNotifications();
    transferWindowController_->endSheet();
}

void VornRequestsCoordinatorController::requestTransferWindowControllerDidConfirmTransferRecepient(
    unsigned type, const std::string& requestId, const std::string& identifier) {
    clearNotifications();
    VornTransferRequestCommunicationRoutineBuilder builder;
    builder.userData = userData_;
    builder.requestId = requestId;
    builder.recepientType = type;
    builder.recepientId = identifier;
    builder.comment = transferWindowController_->comment();
    builder.isUrgent = transferWindowController_->urgent();
    run(std::make_shared<VornTransferRequestCommunicationRoutine>(builder));
}

// MARK: the online technicians

void VornRequestsCoordinatorController::sessionsControllerDidRequestUpdate(VornTechSessionsController&) {
    run(std::make_shared<VornGetTechCommunicationSessionsRoutine>(userData_));
}

void VornRequestsCoordinatorController::sessionsControllerDidReceive(VornTechSessionsController&,
                                                                     const VornTechSessionsUpdate& onlineSessionsUpdate,
                                                                     const VornTechSessionsUpdate&) {
    // Only the online technicians are shown.
    if (!onlineSessionsUpdate.isEmpty()) techSessionsViewController_->processUpdate(onlineSessionsUpdate);
}

// MARK: routine answers

void VornRequestsCoordinatorController::requestDetailsCommunicationControllerDidSucceed(
    VornRequestCommunicationRoutinesController&, const std::shared_ptr<VornBaseCommunicationRoutine>& routine) {
    const auto* response = routine->response();
    const bool succeeded = response && response->isSucceed();
    if (const auto* accept = dynamic_cast<const VornAcceptRequestCommunicationRoutine*>(routine.get())) {
        didAccept(*accept);
    } else if (const auto* details = dynamic_cast<const VornGetRequestDetailsCommunicationRoutine*>(routine.get())) {
        const auto* typed = details->typedResponse();
        if (!succeeded || !typed || !typed->requestData) return;
        const auto record = VornRequestData::initWithRequestElement(*typed->requestData);
        if (record) activeRequestsController_->processDetails(record->details, details->requestId);
    } else if (const auto* techs = dynamic_cast<const VornGetDepartmentTechsCommunicationRoutine*>(routine.get())) {
        didGetDepartmentTechs(*techs);
    } else if (dynamic_cast<const VornDeclineRequestCommunicationRoutine*>(routine.get())) {
        if (succeeded) {
            if (auto* delegate = delegate_) {
                delegate->requestsCoordinatorControllerDidSelectRequest(nullptr);
                delegate->requestsCoordinatorControllerDidRequestRefresh();
            }
            return;
        }
        alerts_->showAlert({NoxaLocalizedString("we_were_unable_to_cancel_this_request"),
                            NoxaLocalizedString("we-were-unable-to-cancel-this-request-please-check"),
                            {NoxaLocalizedString("ok")},
                            kErrorPicture},
                           nullptr);
    } else if (const auto* transfer = dynamic_cast<const VornTransferRequestCommunicationRoutine*>(routine.get())) {
        didTransfer(*transfer);
    } else if (const auto* sessions = dynamic_cast<const VornGetTechCommunicationSessionsRoutine*>(routine.get())) {
        const auto* typed = sessions->typedResponse();
        if (succeeded && typed && techSessionsController_) {
            techSessionsController_->processCommunicationSessions(typed->techSessions);
        }
    }
}

void VornRequestsCoordinatorController::didAccept(const VornAcceptRequestCommunicationRoutine& routine) {
    const auto* response = routine.typedResponse();
    if (!response || !response->isSucceed()) {
        noxa::log::info("Retcode isn't ok");
        return;
    }
    noxa::log::info("Response is successfull");
    noxa::log::info("Got request key: {}", response->requestKey.size());
    noxa::log::info("Got request server id: {}", response->serverId.size());
    // The key of the answer belongs to the request that was accepted, not to
    // whatever the details pane shows by the time it arrives.
    const std::string& requestId = routine.requestId;
    auto* delegate = delegate_;
    if (!delegate) return;
    delegate->requestsCoordinatorControllerDidSelectRequest(nullptr);
    delegate->requestsCoordinatorControllerDidRequestUnpauseSessionWithId(requestId);
    delegate->requestsCoordinatorControllerDidCommitConnectRequest(
        std::make_shared<ConnectToPcRequest>(response->connectRequest(requestId)));
    noxa::log::info("Added new viewer session to session list...");
}

void VornRequestsCoordinatorController::didGetDepartmentTechs(const VornGetDepartmentTechsCommunicationRoutine& routine) {
    const auto* response = routine.typedResponse();
    if (!response || !response->isSucceed()) {
        alerts_->showAlert(defaultFailureAlert(), nullptr);
        return;
    }
    const auto granted = permissions();
    transferWindowController_->setTransferCanBeUrgent(granted && granted->CanMarkRequestAsUrgent);
    transferWindowController_->setTransferData(response->transferSessionData.value_or(
        std::vector<TransferDestinationItem>{}));
    const std::string requestId = response->requestId.empty() ? routine.requestId : response->requestId;
    transferWindowController_->setRequestId(requestId);
    // The urgent box starts from the request being transferred, which a
    // row's button may pick while the details pane shows another one.
    const auto transferred = listedRequest(requestId);
    transferWindowController_->setUrgent(transferred && transferred->important);
    transferWindowController_->beginSheet();
}

void VornRequestsCoordinatorController::didTransfer(const VornTransferRequestCommunicationRoutine& routine) {
    const auto* response = routine.typedResponse();
    if (response && response->isCompleted && response->isSucceed()) {
        transferWindowController_->endSheet();
        return;
    }
    ClassicAlert alert = defaultFailureAlert();
    std::optional<VornTransferRequestCommunicationResponseErrorInfo> info;
    if (response && response->errorInfo) {
        info = response->errorInfo;
        if (!info->message.empty()) alert.informative = info->message;
        alert.buttons = info->choiceError
                            ? std::vector<std::string>{NoxaLocalizedString("yes"), NoxaLocalizedString("no")}
                            : std::vector<std::string>{NoxaLocalizedString("ok")};
    }
    std::function<void(int)> completion;
    if (info) {
        std::weak_ptr<ClassicAlertPresenter> weakAlerts = alerts_;
        completion = [weakAlerts, info](int button) {
            const auto alerts = weakAlerts.lock();
            if (!alerts) return;
            const std::optional<std::string>& url =
                button == 0 && info->confirmURLString ? info->confirmURLString : info->declineURLString;
            if (!url) return;
            if (!isBrowsableURL(*url)) {
                noxa::log::warning("A transfer answer's address is not a web address; not opened");
                return;
            }
            alerts->openURL(*url);
        };
    }
    alerts_->showAlert(alert, std::move(completion));
    transferWindowController_->endSheet();
}

void VornRequestsCoordinatorController::requestDetailsCommunicationControllerDidFail(
    VornRequestCommunicationRoutinesController&, const std::shared_ptr<VornBaseCommunicationRoutine>& routine,
    const ComServerError& error) {
    noxa::log::error("Request ({}) failed: {}", routine->name(), error.description);
    if (error.code == kNoInternetErrorCode) {
        if (techSessionsController_) techSessionsController_->unscheduleTimer();
        backendUnreachable_ = true;
    }
    ClassicAlert alert = defaultFailureAlert();
    if (dynamic_cast<const VornGetDepartmentTechsCommunicationRoutine*>(routine.get())) {
        noxa::log::error("GetDepartmentsTechs - VuComServerCommRequestFailed");
    } else if (!error.description.empty()) {
        alert.informative = error.description;
    }
    transferWindowController_->endSheet();
    std::weak_ptr<VornRequestsCoordinatorController> weakSelf = weak_from_this();
    alerts_->showAlert(alert, [weakSelf](int) {
        const auto self = weakSelf.lock();
        if (!self || !self->backendUnreachable_) return;
        if (auto* delegate = self->delegate_) {
            delegate->requestsWithRequestsCoordinatorControllerDidFailedGetRequests();
        }
    });
}

ClassicAlert VornRequestsCoordinatorController::defaultFailureAlert() {
    return {NoxaLocalizedString("error_"), NoxaLocalizedString("an_error_occurred_while_transferring_your_request"),
            {NoxaLocalizedString("ok")}, kErrorPicture};
}

}  // namespace console
