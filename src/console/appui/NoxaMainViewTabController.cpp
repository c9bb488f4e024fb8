/*
 * Gives each main-window tab a view that is made once on first request, a default empty panel, and
 * session data reached through the main window controller.
 */
#include "console/appui/NoxaMainViewTabController.h"

#include "console/app/NoxaConsoleAppController.h"
#include "console/appui/NoxaMainWindowController.h"

namespace console {

QWidget* NoxaMainViewTabController::view() {
    // The view is built on the first call and kept by the tab, so later calls return the same
    // widget.
    if (!view_) view_ = loadView();
    return view_.get();
}

std::shared_ptr<UserData> NoxaMainViewTabController::userData() const {
    // Gives no session data until the tab has been attached to a main window controller.
    return mainController_ != nullptr ? mainController_->appController().sessionData() : nullptr;
}

std::unique_ptr<QWidget> NoxaMainViewTabController::loadView() {
    auto panel = std::make_unique<QWidget>();
    panel->setObjectName("emptyTabPanel");
    return panel;
}

}  // namespace console
