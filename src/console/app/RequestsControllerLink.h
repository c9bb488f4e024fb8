#pragma once

#include <memory>
#include <string>

#include "console/app/ConsoleAppInterfaces.h"
#include "console/requests/NoxaRequestsController.h"

namespace console {

// Puts the support-requests controller under the application controller:
// the app controller starts and stops it as its requests controller and
// tells it of sign-in and sign-out; the requests controller reaches the
// session data, the counter, the keep-alive, launches, internal paths and
// alerts through the app controller.
//
// Threads: main thread only.
class RequestsControllerLink final : public RequestsController,
                                     public NoxaConsoleAppControllerObserver,
                                     public NoxaRequestsControllerHost,
                                     public std::enable_shared_from_this<RequestsControllerLink> {
public:
    // A factory for `NoxaConsoleAppController::Services::requestsControllers`.
    // `alerts` shows the request errors; `services` as the requests
    // controller takes them.
    static RequestsControllerFactory factory(std::shared_ptr<AppAlerts> alerts,
                                             NoxaRequestsController::Services services = {});

    RequestsControllerLink(std::weak_ptr<NoxaConsoleAppController> app, std::shared_ptr<AppAlerts> alerts);

    const std::shared_ptr<NoxaRequestsController>& requests() const { return requests_; }

    void startFetch() override;
    void cancelFetch() override;

    void userLogedOut() override;
    void newUserData(const std::shared_ptr<UserData>& userData) override;

    std::shared_ptr<UserData> sessionData() override;
    void setRequestsCount(int64_t count) override;
    void fireKeepAlive() override;
    void startLogoutTimer() override;
    void cancelLogoutTimer() override;
    void launchApplicationWithRequest(const LaunchRequest& request) override;
    bool showWindowForPath(const std::string& path) override;
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int index)> completion) override;
    void openWebAddress(const std::string& url) override;

private:
    std::weak_ptr<NoxaConsoleAppController> app_;
    std::shared_ptr<AppAlerts> alerts_;
    std::shared_ptr<NoxaRequestsController> requests_;
};

}  // namespace console
