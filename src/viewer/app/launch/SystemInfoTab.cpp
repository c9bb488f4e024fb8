/*
 * Builds the System tab feature for one session window and registers it with the window's
 * controller. The feature reaches the session only through the host's callbacks. Each callback
 * locks the controller's weak reference when it is called. Once the controller, its viewer,
 * session or connection is gone, the callback gives an empty or false answer, so the feature can
 * outlive the window without touching freed objects.
 */
#include "viewer/app/launch/SystemInfoTab.h"

#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/dialogs/NoxaTxtExportController.h"
#include "viewer/app/dialogs/TxtExportSaveDialog.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/sysinfoui/SystemInfoTabFeature.h"

namespace viewer {

std::shared_ptr<SystemInfoTabFeature> addSystemInfoTab(ViewerController& controller) {
    // The controller owns its features: they hold it weakly.
    const std::weak_ptr<ViewerController> weak = controller.weak_from_this();
    // One exporter is made per tab and shared by every call of exportText, since the closure holds
    // it by value.
    auto exporter = NoxaTxtExportController::initWithDelegate({});
    auto feature = std::make_shared<SystemInfoTabFeature>(SystemInfoTabHost{
        .channel = [weak]() -> std::shared_ptr<SystemInfoChannel> {
            const auto self = weak.lock();
            const auto viewer = self ? self->viewer() : nullptr;
            return viewer ? viewer->systemInfo() : nullptr;
        },
        .permissions = [weak] {
            const auto self = weak.lock();
            // A gone controller yields default permissions, not the last ones it had.
            return self ? self->GetPermissions() : SessionPermissions{};
        },
        .requestId = [weak] {
            const auto self = weak.lock();
            return self ? self->getRequestID() : std::string();
        },
        .autoStartDelayedAllowed = [weak] {
            const auto self = weak.lock();
            const auto session = self ? self->sessionData() : nullptr;
            const auto agent = session ? session->agent() : nullptr;
            // False when any link from controller to agent is missing, not only when the server
            // lacks the capability.
            return agent && agent->serverSupportsServiceAutoDelayedStart;
        },
        .addCategoryEvent = [weak](const std::string& text) {
            const auto self = weak.lock();
            const auto connection = self ? self->getVuConn() : nullptr;
            const auto events = connection ? connection->sessionEvents() : nullptr;
            // Without session events, viewing a category is simply not recorded.
            if (!events) return;
            // Recorded off the main thread.
            platform::GlobalQueue::async([events, text] {
                events->addEvent(SystemInfoTabFeature::kCategoryViewedEvent, text, 0, 0.0,
                                 platform::Clock::shared()->wallNow());
            });
        },
        .handleTovanProcChecks = [weak](const std::string& name) {
            const auto self = weak.lock();
            if (const auto viewer = self ? self->viewer() : nullptr) viewer->handleTovanProcChecks(name);
        },
        .handleTovanSrvChecks = [weak](const std::string& name) {
            const auto self = weak.lock();
            if (const auto viewer = self ? self->viewer() : nullptr) viewer->handleTovanSrvChecks(name);
        },
        .exportText = [exporter](const SystemInfoExport& request, QWidget* window) {
            // The save dialog is built on the requesting window and lives only for this call.
            TxtExportSaveDialog sheet(window);
            exporter->exportData(request.text, request.exportName, request.sessionIdentifier, sheet);
        },
        .texts = [](const std::string& key) { return VuLanguage::get(key); }});
    controller.windowFeatures().add(feature);
    return feature;
}

}  // namespace viewer
