#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/launch/VornApplicationsLauncher.h"

namespace console {

class VornLaunchedApplicationsControllerDelegate {
public:
    virtual ~VornLaunchedApplicationsControllerDelegate() = default;
    // The launched viewers changed; in launch order.
    virtual void updateApplicationsWithRequests(const std::vector<LaunchRequest>& requests) = 0;
};

// What the launched-sessions strip tells its owner.
class VornLaunchedApplicationsViewControllerDelegate {
public:
    virtual ~VornLaunchedApplicationsViewControllerDelegate() = default;
    // The technician picked `selected` (none: nothing is selected).
    virtual void launchedApplicationsViewControllerDidUpdateSelection(const LaunchRequest& selected) = 0;
    virtual void launchedApplicationsViewController(const std::vector<LaunchRequest>& closeRequests) = 0;
};

// The launched-sessions strip of the older console window, as the
// controller drives it.
class LaunchedApplicationsStrip {
public:
    virtual ~LaunchedApplicationsStrip() = default;
    virtual void setDelegate(VornLaunchedApplicationsViewControllerDelegate* delegate) = 0;
    virtual void setLaunchedRequests(const std::vector<LaunchRequest>& requests) = 0;
    virtual void updateFocusedRequest(const LaunchRequest& active) = 0;
};

// Shows a warning alert: title, message and the one button's text.
using LaunchFailureAlert =
    std::function<void(const std::string& title, const std::string& message, const std::string& button)>;

// Owns the viewer launcher and stands between it and the console's
// windows: forwards launch and close requests, tells its delegate (the
// application controller) or mirrors into its strip (the older window)
// whenever the launched viewers change, and shows each launch failure as a
// warning alert.
//
// Threads: main thread only.
class VornLaunchedApplicationsController final : public VornBundleAppLauncherDelegate,
                                                 public VornLaunchedApplicationsViewControllerDelegate {
public:
    // The main console: changes go to `delegate`.
    VornLaunchedApplicationsController(std::shared_ptr<UserData> userData,
                                       VornLaunchedApplicationsControllerDelegate* delegate, LauncherServices services,
                                       LaunchFailureAlert showAlert);
    // The older window: changes are mirrored into `strip`, whose choices
    // come back here.
    VornLaunchedApplicationsController(std::shared_ptr<UserData> userData, LaunchedApplicationsStrip* strip,
                                       LauncherServices services, LaunchFailureAlert showAlert);
    ~VornLaunchedApplicationsController() override;

    // Starts the viewer of the request, or brings its running viewer to the
    // front.
    void launchApplicationWithRequest(const LaunchRequest& request);
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests);
    std::vector<LaunchRequest> launchedRequests() const;
    LaunchRequest selectedLaunchedRequest() const;
    const std::shared_ptr<UserData>& userData() const;
    // Called with the number of launched viewers after every change (the
    // recordings uploader pauses while there are any).
    platform::ObserverList<size_t>& launchedApplicationCountChanged();

    // The launcher's and the strip's notices.
    void bundleAppLauncher(VornApplicationsLauncher& launcher, const LaunchError& error) override;
    void bundleAppLauncherDidUpdate(VornApplicationsLauncher& launcher) override;
    void launchedApplicationsViewControllerDidUpdateSelection(const LaunchRequest& selected) override;
    void launchedApplicationsViewController(const std::vector<LaunchRequest>& closeRequests) override;

private:
    VornLaunchedApplicationsControllerDelegate* const delegate_;
    LaunchedApplicationsStrip* const viewController_;
    const LaunchFailureAlert showAlert_;
    std::unique_ptr<VornApplicationsLauncher> applicationsLauncher_;
};

}  // namespace console
