/*
 * Builds the brief system-information feature of a session window from callbacks and registers it
 * with the controller's window features. The callbacks reach the window through a QPointer, so
 * they yield null once the window is destroyed. They reach the controller through a weak pointer,
 * so a feature that outlives its controller reads no details and saves nothing.
 */
#include "viewer/app/launch/BriefSystemInfo.h"

#include <QPointer>

#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"

namespace viewer {

std::shared_ptr<BriefSystemInfoFeature> addBriefSystemInfo(ViewerController& controller, ViewerWindow* window) {
    // The controller owns its features: they hold it weakly.
    const std::weak_ptr<ViewerController> weak = controller.weak_from_this();
    const QPointer<ViewerWindow> shown = window;
    auto feature = std::make_shared<BriefSystemInfoFeature>(BriefSystemInfoHost{
        .window = [shown]() -> QWidget* { return shown.data(); },
        .anchor = [shown]() -> QWidget* {
            // Without the window or its main menu, the panel anchors to the window itself, or to
            // nothing once the window is gone.
            if (!shown || !shown->mainMenu()) return shown.data();
            return shown->mainMenu()->toolButton(YelmMainMenuViewController::kSystemInfoCode);
        },
        .requestDetails = [weak]() -> std::optional<RequestDetailsModel> {
            const auto self = weak.lock();
            // Once the controller is gone, there is nothing to show.
            if (!self) return std::nullopt;
            // What the technician saved last, else what the back end sent.
            if (self->requestDetailsModel()) return self->requestDetailsModel();
            const auto session = self->sessionData();
            if (!session) return std::nullopt;
            return session->requestDetailsModel();
        },
        .saveRequestDetails = [weak](const RequestDetailsModel& model) {
            if (const auto self = weak.lock()) self->saveCustomerDetailsWithModel(model);
        },
        .texts = [](const std::string& key) { return VuLanguage::get(key); }});
    controller.windowFeatures().add(feature);
    return feature;
}

}  // namespace viewer
