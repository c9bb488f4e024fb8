#pragma once

#include <memory>

#include "console/app/ConsoleAppInterfaces.h"
#include "console/launch/VornLaunchedApplicationsController.h"

namespace console {

// The viewers launched for one sign-in, as the application controller
// sees them: the launch controller, its changes passed on to the
// application controller.
//
// Threads: main thread only.
class LaunchedViewers final : public LaunchedApplications, public VornLaunchedApplicationsControllerDelegate {
public:
    LaunchedViewers(std::shared_ptr<UserData> userData, std::weak_ptr<LaunchedApplicationsDelegate> delegate,
                    LauncherServices services, LaunchFailureAlert showAlert);

    void launchApplicationWithRequest(const LaunchRequest& request) override;
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) override;
    std::vector<LaunchRequest> activeConnections() override;
    LaunchRequest selectedViewer() override;

    void updateApplicationsWithRequests(const std::vector<LaunchRequest>& requests) override;

    VornLaunchedApplicationsController& controller() { return controller_; }

private:
    std::weak_ptr<LaunchedApplicationsDelegate> delegate_;
    VornLaunchedApplicationsController controller_;
};

}  // namespace console
