/*
 * Builds and owns the classic console's request panes and wires them into one
 * VornRequestsCoordinatorController. The constructor creates the list, details, technicians,
 * transfer and new-session controllers, then hands them to the coordinator together with a sheet
 * alert presenter anchored on the list view. The RequestsCoordinatorPane calls either forward to
 * the coordinator or act directly on the list or the new-session form. makeRequestsPanes builds a
 * pane with no window and packs its four views with the pane itself, so that holding the parts
 * keeps every controller alive.
 */
#include "console/requestsui/ClassicRequestsCoordinatorPane.h"

#include "console/requestsui/ClassicRequestPanesUi.h"
#include "console/requestsui/GeneratePIN.h"
#include "console/requestsui/VornRequestDetailsViewController.h"
#include "console/requestsui/VornRequestListViewController.h"
#include "console/requestsui/VornRequestTransferWindowController.h"

namespace console {

// Members are built in declaration order, so techsView_ already exists when techs_ wraps it.
ClassicRequestsCoordinatorPane::ClassicRequestsCoordinatorPane(const std::shared_ptr<UserData>& userData,
                                                               QWidget* window, Services services)
    : list_(std::make_shared<VornRequestListViewController>(services.webServiceURL)),
      details_(std::make_shared<VornRequestDetailsViewController>()),
      techsView_(new VornTechSessionsView),
      techs_(std::make_shared<ClassicTechSessionsPane>(techsView_)),
      transfer_(std::make_shared<VornRequestTransferWindowController>(window)),
      generatePIN_(new GeneratePIN(userData, services.webServiceURL)) {
    // With no window, the transfer sheet anchors on the list view and so opens over whichever
    // window later holds the list.
    if (!window) transfer_->setSheetAnchor(list_->view());
    // The coordinator comes last because it takes every other controller and the alert presenter.
    coordinator_ = VornRequestsCoordinatorController::initWithListViewController(
        list_, details_, techs_, transfer_, std::make_shared<ClassicSheetAlerts>(list_->view()),
        {services.webServiceURL, services.notificationCenter});
}

ClassicRequestsCoordinatorPane::~ClassicRequestsCoordinatorPane() {
    // The coordinator goes first, so it is released before any view it drives is deleted.
    coordinator_.reset();
    // Views the window never took are ours to delete.
    if (techsView_ && !techsView_->parent()) delete techsView_.data();
    if (generatePIN_ && !generatePIN_->parent()) delete generatePIN_.data();
}

ConsoleRequestsPaneParts ClassicRequestsCoordinatorPane::makeRequestsPanes(const std::shared_ptr<UserData>& userData,
                                                                          Services services) {
    // A null window: the transfer sheet anchors on the list view, as in the constructor.
    auto pane = std::make_shared<ClassicRequestsCoordinatorPane>(userData, nullptr, std::move(services));
    ConsoleRequestsPaneParts parts;
    parts.requestsList = pane->requestsList();
    parts.newSessionForm = pane->newSessionForm();
    parts.techSessions = pane->techSessions();
    parts.requestDetails = pane->requestDetails();
    // The pane is moved in last, after its views have been read from it.
    parts.coordinator = std::move(pane);
    return parts;
}

void ClassicRequestsCoordinatorPane::setDelegate(VornRequestsCoordinatorControllerDelegate* delegate) {
    coordinator_->setDelegate(delegate);
}

void ClassicRequestsCoordinatorPane::setUserData(std::shared_ptr<UserData> userData) {
    coordinator_->setUserData(userData);
}

void ClassicRequestsCoordinatorPane::handleRawRequestsResponse(const std::string& response) {
    coordinator_->handleRawRequestsResponse(response);
}

void ClassicRequestsCoordinatorPane::clearSelection() { list_->deselectAll(); }

void ClassicRequestsCoordinatorPane::showNewSessionForm() {
    // Only switches the form back to its first page; clearing the fields is clearNewSessionFields'
    // job.
    if (generatePIN_) generatePIN_->HidePinViewDetails();
}

void ClassicRequestsCoordinatorPane::clearNewSessionFields() {
    if (generatePIN_) generatePIN_->ResetView();
}

QWidget* ClassicRequestsCoordinatorPane::requestsList() const { return list_->view(); }
// Null if the form widget has already been destroyed, since it is held by a QPointer.
QWidget* ClassicRequestsCoordinatorPane::newSessionForm() const { return generatePIN_; }
GeneratePIN* ClassicRequestsCoordinatorPane::generatePIN() const { return generatePIN_; }
QWidget* ClassicRequestsCoordinatorPane::techSessions() const { return techsView_; }
QWidget* ClassicRequestsCoordinatorPane::requestDetails() const { return details_->mainView(); }

}  // namespace console
