/*
 * Hosts the requests tab's view. The view is built on first use with this object as its host, and
 * each host call goes through the application controller of the main window, or the default
 * controller before the tab is attached. Path claims are handed to the view. Mail addresses go to
 * the desktop mail program, and any other address goes to the browser.
 */
#include "console/appui/NoxaRequestsTab.h"

#include "console/app/NoxaConsoleAppController.h"
#include "console/app/RequestsControllerLink.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/requestsui/NoxaRequestTabView.h"
#include "console/signin/SignInBrowser.h"
#include "console/widgets/UnopenedAlert.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "platform/UserDefaults.h"

namespace console {

NoxaRequestsTab::NoxaRequestsTab() = default;
NoxaRequestsTab::~NoxaRequestsTab() = default;

std::shared_ptr<NoxaConsoleAppController> NoxaRequestsTab::controller() const {
    // Before the tab is attached to a main window, the default application controller is used
    // instead.
    if (mainController() != nullptr) return mainController()->appController().shared_from_this();
    return NoxaConsoleAppController::defaultObject();
}

std::unique_ptr<QWidget> NoxaRequestsTab::loadView() { return std::make_unique<NoxaRequestTabView>(*this); }

// view() may build the view, which is why the const_cast is needed. The cast gives null if the
// view is not a NoxaRequestTabView.
NoxaRequestTabView* NoxaRequestsTab::tabView() const { return dynamic_cast<NoxaRequestTabView*>(const_cast<NoxaRequestsTab*>(this)->view()); }

bool NoxaRequestsTab::checkAppPathOwnershipAndProcessIfCan(const std::string& path) {
    auto* view = tabView();
    return view != nullptr && view->checkAppPathOwnershipAndProcessIfCan(path);
}

std::shared_ptr<NoxaRequestsController> NoxaRequestsTab::requestsController() {
    const auto app = controller();
    // Gives null when there is no application controller or when its requests controller is not a
    // RequestsControllerLink.
    const auto link = app ? std::dynamic_pointer_cast<RequestsControllerLink>(app->requestsController()) : nullptr;
    return link ? link->requests() : nullptr;
}

std::shared_ptr<UserData> NoxaRequestsTab::sessionData() {
    const auto app = controller();
    return app ? app->sessionData() : nullptr;
}

bool NoxaRequestsTab::showPath(const std::string& path) {
    const auto app = controller();
    return app && app->showWindowForPath(path);
}

std::string NoxaRequestsTab::webServiceURL() {
    // An unset endpoint gives an empty string.
    return noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL().value_or(std::string());
}

void NoxaRequestsTab::openAddress(const std::string& url) {
    if (url.starts_with("mailto:")) {
        // The alert target is taken from the view when the call is made. If no mail program takes
        // the message, the failure is logged and the notice is shown over the view.
        openOnDesktop(DesktopItem::mailMessage, url, [tell = unopenedAlertOver(view())](const UnopenedNotice& notice) {
            noxa::log::error("Failed to launch mail to -> no mail program took the message");
            tell(notice);
        });
        return;
    }
    openInBrowser(url);
}

std::optional<std::string> NoxaRequestsTab::myTechId() { return platform::UserDefaults::standard().string("my_tech_id"); }

}  // namespace console
