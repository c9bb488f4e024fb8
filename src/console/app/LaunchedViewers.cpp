/*
 * Adapts the launch controller to the application controller. Requests and queries go straight to
 * the owned controller, and its change reports come back here, as its delegate, and go on to the
 * weakly held application delegate.
 */
#include "console/app/LaunchedViewers.h"

namespace console {

LaunchedViewers::LaunchedViewers(std::shared_ptr<UserData> userData,
                                 std::weak_ptr<LaunchedApplicationsDelegate> delegate, LauncherServices services,
                                 LaunchFailureAlert showAlert)
    : delegate_(std::move(delegate)), controller_(std::move(userData), this, std::move(services), std::move(showAlert)) {}

void LaunchedViewers::launchApplicationWithRequest(const LaunchRequest& request) {
    controller_.launchApplicationWithRequest(request);
}

void LaunchedViewers::closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) {
    controller_.closeApplicationsWithRequests(requests);
}

std::vector<LaunchRequest> LaunchedViewers::activeConnections() { return controller_.launchedRequests(); }

LaunchRequest LaunchedViewers::selectedViewer() { return controller_.selectedLaunchedRequest(); }

void LaunchedViewers::updateApplicationsWithRequests(const std::vector<LaunchRequest>& requests) {
    // Once the delegate is gone, changes are dropped.
    if (const auto delegate = delegate_.lock()) delegate->updateApplicationsWithRequests(requests);
}

}  // namespace console
