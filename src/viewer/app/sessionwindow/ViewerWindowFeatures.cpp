// The session window's dialogs that its features make.

#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/connection/VuConnection.h"

namespace viewer {

// Returns null when the controller has gone, since the window holds it only weakly; otherwise the
// controller's features build the form.
std::shared_ptr<PrivilegesElevationForm> ViewerWindow::makePrivilegesElevationForm(
    const std::shared_ptr<VuConnection>& connection, std::function<void()> onRequestSent,
    std::function<void()> onRequestCancelled) {
    const auto controller = controller_.lock();
    if (!controller) return nullptr;
    // The vault and password-manager callbacks capture only this weak reference, so the form never
    // keeps the controller alive, and each callback does nothing once the controller has gone.
    const std::weak_ptr<ViewerController> weak = controller;
    // The form is handed the connection as a weak PacketSender, so the form does not own it.
    return controller->windowFeatures().makePrivilegesElevationForm(
        {.connection = std::weak_ptr<PacketSender>(connection),
         .window = this,
         .onRequestSent = std::move(onRequestSent),
         .onRequestCancelled = std::move(onRequestCancelled),
         .openVault = [weak] {
             if (const auto held = weak.lock()) held->handleVaultsOpenRequest();
         },
         .openPasswordManager = [weak] {
             if (const auto held = weak.lock()) held->handleLockwellOpenRequest();
         }});
}

}  // namespace viewer
