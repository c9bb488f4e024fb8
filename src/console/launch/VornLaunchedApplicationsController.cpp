/*
 * Creates a VornApplicationsLauncher with itself as that launcher's delegate, and passes launch,
 * close and query calls straight to it. Each launcher update is read back as the current request
 * list. The list goes into the strip together with the focused request, and to the delegate. Each
 * launch failure becomes a warning alert. Each constructor sets just one of the two receivers,
 * leaving the other null.
 */
#include "console/launch/VornLaunchedApplicationsController.h"

#include "console/common/NoxaLanguage.h"

namespace console {

VornLaunchedApplicationsController::VornLaunchedApplicationsController(
    std::shared_ptr<UserData> userData, VornLaunchedApplicationsControllerDelegate* delegate,
    LauncherServices services, LaunchFailureAlert showAlert)
    : delegate_(delegate),
      viewController_(nullptr),
      showAlert_(std::move(showAlert)),
      applicationsLauncher_(std::make_unique<VornApplicationsLauncher>(std::move(userData), this, std::move(services))) {}

VornLaunchedApplicationsController::VornLaunchedApplicationsController(std::shared_ptr<UserData> userData,
                                                                       LaunchedApplicationsStrip* strip,
                                                                       LauncherServices services,
                                                                       LaunchFailureAlert showAlert)
    : delegate_(nullptr),
      viewController_(strip),
      showAlert_(std::move(showAlert)),
      applicationsLauncher_(std::make_unique<VornApplicationsLauncher>(std::move(userData), this, std::move(services))) {
    // Once set, the strip's selections and close requests come back through this controller.
    if (viewController_) viewController_->setDelegate(this);
}

VornLaunchedApplicationsController::~VornLaunchedApplicationsController() {
    // Cleared in the body, before applicationsLauncher_ is destroyed with the members, so the
    // strip can't call into a controller being torn down.
    if (viewController_) viewController_->setDelegate(nullptr);
}

void VornLaunchedApplicationsController::launchApplicationWithRequest(const LaunchRequest& request) {
    applicationsLauncher_->launchApplicationWithRequest(request);
}

void VornLaunchedApplicationsController::closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) {
    applicationsLauncher_->closeApplicationsWithRequests(requests);
}

std::vector<LaunchRequest> VornLaunchedApplicationsController::launchedRequests() const {
    return applicationsLauncher_->launchedRequests();
}

LaunchRequest VornLaunchedApplicationsController::selectedLaunchedRequest() const {
    return applicationsLauncher_->selectedLaunchedRequest();
}

const std::shared_ptr<UserData>& VornLaunchedApplicationsController::userData() const {
    return applicationsLauncher_->userData();
}

platform::ObserverList<size_t>& VornLaunchedApplicationsController::launchedApplicationCountChanged() {
    return applicationsLauncher_->launchedApplicationCountChanged();
}

void VornLaunchedApplicationsController::bundleAppLauncherDidUpdate(VornApplicationsLauncher& launcher) {
    // Read once and shared by strip and delegate, so both see the same list.
    const std::vector<LaunchRequest> requests = launcher.launchedRequests();
    if (viewController_) {
        viewController_->setLaunchedRequests(requests);
        viewController_->updateFocusedRequest(launcher.selectedLaunchedRequest());
    }
    if (delegate_) delegate_->updateApplicationsWithRequests(requests);
}

void VornLaunchedApplicationsController::bundleAppLauncher(VornApplicationsLauncher&, const LaunchError& error) {
    // Without an alert function, failures are dropped silently; an empty description falls back to
    // the general localized message.
    if (!showAlert_) return;
    const std::string message = error.localizedDescription.empty() ? NoxaLanguage::get("Failed to launch an application.")
                                                                   : error.localizedDescription;
    showAlert_(NoxaLanguage::get("error_"), message, NoxaLanguage::get("ok"));
}

void VornLaunchedApplicationsController::launchedApplicationsViewControllerDidUpdateSelection(
    const LaunchRequest& selected) {
    // A selection launches or raises its viewer; a null selection returns at once in the launcher,
    // and an already active viewer isn't raised again.
    applicationsLauncher_->launchApplicationWithRequest(selected);
}

void VornLaunchedApplicationsController::launchedApplicationsViewController(
    const std::vector<LaunchRequest>& closeRequests) {
    // Only running viewers are asked to end; the list changes when their end notices arrive.
    applicationsLauncher_->closeApplicationsWithRequests(closeRequests);
}

}  // namespace console
