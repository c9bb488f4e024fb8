/*
 * Joins the support-requests controller to the app controller in both directions. The factory
 * builds a link that holds the app only weakly, creates the requests controller with the link as
 * its host, and registers the link as an observer of the app. Calls from the app side are passed
 * on to the requests controller once it exists. Host calls from the requests controller reach the
 * app only while the app is still alive. Alerts go to the given alert service, and addresses open
 * through the platform opener only when they are web addresses.
 */
#include "console/app/RequestsControllerLink.h"

#include "console/app/NoxaConsoleAppController.h"
#include "console/app/WebAddresses.h"
#include "noxautils/log/Log.h"
#include "platform/URLOpener.h"

namespace console {

RequestsControllerFactory RequestsControllerLink::factory(std::shared_ptr<AppAlerts> alerts,
                                                          NoxaRequestsController::Services services) {
    // The returned function keeps the alerts and services it was given, and each call builds a new
    // link and requests controller from them for the app controller it is handed.
    return [alerts = std::move(alerts), services = std::move(services)](NoxaConsoleAppController& app) {
        // The app is held as a weak reference, so the link does not keep the app controller alive.
        auto link = std::make_shared<RequestsControllerLink>(app.weak_from_this(), alerts);
        // requests_ is filled in after construction because the requests controller needs the link
        // as its host, and the link must already be a shared pointer for that. Until this line,
        // the forwarding methods do nothing.
        link->requests_ = NoxaRequestsController::initWithAppController(link, services);
        // Registering as an observer is what lets the app's sign-out and user-data notices reach
        // this link.
        app.addObserver(link);
        return std::static_pointer_cast<RequestsController>(link);
    };
}

RequestsControllerLink::RequestsControllerLink(std::weak_ptr<NoxaConsoleAppController> app,
                                               std::shared_ptr<AppAlerts> alerts)
    : app_(std::move(app)), alerts_(std::move(alerts)) {}

void RequestsControllerLink::startFetch() {
    // Each forwarding call is skipped while requests_ is still null.
    if (requests_) requests_->startFetch();
}

void RequestsControllerLink::cancelFetch() {
    if (requests_) requests_->cancelFetch();
}

void RequestsControllerLink::userLogedOut() {
    if (requests_) requests_->userLogedOut();
}

// The data itself is not passed on: the requests controller is only told that new data came, and
// the session data stays reachable through sessionData.
void RequestsControllerLink::newUserData(const std::shared_ptr<UserData>& /*userData*/) {
    if (requests_) requests_->newUserData();
}

std::shared_ptr<UserData> RequestsControllerLink::sessionData() {
    const auto app = app_.lock();
    // Returns null once the app controller is gone.
    return app ? app->sessionData() : nullptr;
}

void RequestsControllerLink::setRequestsCount(int64_t count) {
    if (const auto app = app_.lock()) app->setRequestsCount(count);
}

void RequestsControllerLink::fireKeepAlive() {
    if (const auto app = app_.lock()) app->fireKeepAlive();
}

void RequestsControllerLink::startLogoutTimer() {
    if (const auto app = app_.lock()) app->startLogoutTimer();
}

void RequestsControllerLink::cancelLogoutTimer() {
    if (const auto app = app_.lock()) app->cancelLogoutTimer();
}

void RequestsControllerLink::launchApplicationWithRequest(const LaunchRequest& request) {
    if (const auto app = app_.lock()) app->launchApplicationWithRequest(request);
}

bool RequestsControllerLink::showWindowForPath(const std::string& path) {
    const auto app = app_.lock();
    // Returns false both when the app is gone and when the app does not show the path.
    return app && app->showWindowForPath(path);
}

void RequestsControllerLink::showAlert(int type, const std::string& title, const std::string& message,
                                       const std::vector<std::string>& buttons,
                                       std::function<void(int index)> completion) {
    // With no alert service, only the title is logged and the completion is dropped without being
    // called.
    if (!alerts_) {
        noxa::log::warning("No alerts: \"{}\" not shown", title);
        return;
    }
    alerts_->showAlert(type, title, message, buttons, std::move(completion));
}

void RequestsControllerLink::openWebAddress(const std::string& url) {
    // Only http and https addresses written with "://" are opened. Anything else is logged without
    // the address itself.
    if (!isWebAddress(url)) {
        noxa::log::warning("Not opening a request's address: not a web address");
        return;
    }
    platform::URLOpener::open(url);
}

}  // namespace console
