/*
 * Implements the session window's controller. On Start it creates the Viewer coordinator once,
 * then turns the coordinator's progress, ready and end calls into status text on the View. Closing
 * goes from the confirmation, to the coordinator's close report, to ending the application. Calls
 * that may come from other threads reach the view only through onView, which posts to the main
 * queue with a weak reference.
 */
#include "viewer/app/ViewerController.h"

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/app/AppDelegate.h"
#include "viewer/app/VuLanguage.h"

namespace viewer {

namespace log = noxa::log;

// The constructor is private, so this factory is the only way in, and the controller is always
// owned by a shared_ptr as weak_from_this requires.
std::shared_ptr<ViewerController> ViewerController::initWithCommunicationManager(
    std::shared_ptr<CommunicationManager> communicationManager, Services services) {
    return std::shared_ptr<ViewerController>(
        new ViewerController(std::move(communicationManager), std::move(services)));
}

ViewerController::ViewerController(std::shared_ptr<CommunicationManager> communicationManager, Services services)
    : communicationManager_(std::move(communicationManager)), services_(std::move(services)) {}

void ViewerController::setView(std::unique_ptr<View> view) { view_ = std::move(view); }

void ViewerController::onView(std::function<void(View&)> change) {
    // The weak pointer keeps a queued change from extending the controller's life; if the
    // controller or its view is gone when the queue runs, the change is dropped.
    platform::MainQueue::shared().async([weak = weak_from_this(), change = std::move(change)] {
        const auto self = weak.lock();
        if (self && self->view_) change(*self->view_);
    });
}

void ViewerController::showWindow(bool bringToFront) {
    if (view_) view_->show(bringToFront);
}

void ViewerController::LoadingViewerTypeLbl(const std::string& text) {
    if (view_) view_->setLoadingViewerType(text);
}

void ViewerController::setCommunicationManager(std::shared_ptr<CommunicationManager> manager) {
    communicationManager_.set(std::move(manager));
}

void ViewerController::Start(const Viewer::DirectSessionParameters& launch) {
    auto viewer = viewer_.get();
    if (!viewer) {
        // The coordinator gets no preferences, config-file opener or tunnel rules here. Its
        // request to end the application comes back through terminate(), which does nothing once
        // the controller is gone.
        Viewer::Services services{.network = services_.network,
                                  .preferences = nullptr,
                                  .openConfigFile = {},
                                  .tunnelRules = nullptr,
                                  .terminateApplication = [weak = weak_from_this()] {
                                      if (const auto self = weak.lock()) self->terminate();
                                  }};
        viewer = Viewer::initWithViewerController(weak_from_this(), communicationManager_.get(), std::nullopt,
                                                  std::move(services));
        viewer_.set(viewer);
    }
    // A second Start reuses the existing coordinator and only hands it the new values.
    viewer->HandleSessionParameters(launch);
}

void ViewerController::showCloseSessionAlert() {
    if (!view_) return;
    // Only a yes, while the controller is still alive, ends the session; no or a dead controller
    // leaves everything as it was.
    view_->askToCloseSession([weak = weak_from_this()](bool close) {
        const auto self = weak.lock();
        if (!self || !close) return;
        self->setShouldClose(true);
        self->CloseViewer();
    });
}

void ViewerController::CloseViewer() {
    log::info("ViewerController::CloseViewer - Called...");
    shouldClose_ = true;
    // With a coordinator, ending the application is left to the close report; without one it ends
    // at once.
    if (const auto viewer = viewer_.get()) {
        // The close report ends the application once the back end answered.
        viewer->CallCloseViewer();
        return;
    }
    terminate();
}

bool ViewerController::windowShouldClose() {
    showCloseSessionAlert();
    // The window always stays open here; it closes later only if the alert is answered yes.
    return false;
}

std::string ViewerController::getRequestID() const {
    const auto session = sessionData();
    return session ? session->RequestID().value_or("") : std::string();
}

std::shared_ptr<ServerSessionData> ViewerController::sessionData() const {
    const auto viewer = viewer_.get();
    return viewer ? viewer->sessionData() : nullptr;
}

void ViewerController::terminate() {
    shouldClose_ = true;
    if (services_.terminateApplication) services_.terminateApplication();
}

// MARK: - SessionWindow

void ViewerController::HandleConnectingError(const std::string& message, bool isCustomError) {
    log::info("ViewerController::HandleConnectingError - {} error: {}", isCustomError ? "Custom" : "Plain", message);
    // An empty message means there is no specific text, so the generic cannot-connect text is
    // shown instead.
    if (message.empty()) {
        DisplayCannotConnectWarning();
        return;
    }
    onView([message](View& view) { view.setStatusText(message); });
}

void ViewerController::DisplayCannotConnectWarning() {
    log::info("ViewerController::DisplayCannotConnectWarning - Called...");
    onView([](View& view) { view.setStatusText(VuLanguage::get("we_were_unable_to_connect_to_this_pc")); });
}

void ViewerController::initViewer() {
    connected_ = true;
    // Each ready call adds one to the coordinator's connection count, so a reconnect is counted
    // again.
    if (const auto viewer = viewer_.get()) viewer->setNumberOfConnections(viewer->NumberOfConnections() + 1);
    log::info("ViewerController::initViewer - The session is ready (request {})", getRequestID());
    const auto session = sessionData();
    // The name is read here, off the main queue, and copied into the closure; an empty name leaves
    // the view's title alone.
    const std::string computer = session ? session->agent()->ComputerName.value_or("") : std::string();
    onView([computer](View& view) {
        view.setStatusText(VuLanguage::get("connected", "Connected"));
        if (!computer.empty()) view.setComputerName(computer);
    });
}

void ViewerController::setTvLoadingText(const std::string& text) {
    onView([text](View& view) { view.setStatusText(text); });
}

void ViewerController::showMasterPasswordAuthView() {
    log::warning("ViewerController::showMasterPasswordAuthView - The master password form is not available");
}

void ViewerController::showRemoteAccountAuthView() {
    log::warning("ViewerController::showRemoteAccountAuthView - The remote account form is not available");
}

void ViewerController::showTFACodeAuthView() {
    log::warning("ViewerController::showTFACodeAuthView - The two-factor code form is not available");
}

void ViewerController::HandleConnectionEnded(ConnectionEndedDef reason) {
    // The flag is cleared at once, before the status text reaches the view.
    connected_ = false;
    log::info("ViewerController::HandleConnectionEnded - Reason: {}", reason.reason);
    onView([](View& view) { view.setStatusText(VuLanguage::get("disconnected", "Disconnected")); });
}

void ViewerController::DisplayModalWindowWithOneButton(const std::string& title, const std::string& text,
                                                       const std::string& buttonTitle, std::function<void()> onClick) {
    onView([title, text, buttonTitle, onClick = std::move(onClick)](View& view) {
        view.showAlert(title, text, buttonTitle, onClick);
    });
}

void ViewerController::showSessionSurveyAndExit() { terminate(); }

}  // namespace viewer
