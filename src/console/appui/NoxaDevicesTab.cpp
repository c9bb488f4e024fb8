/*
 * Adapts the devices view to the application controller. Each query goes through controller() and
 * gives an empty answer when there is no controller. A shared observer forwards session-list
 * changes to the view until the tab's destructor cuts it off.
 */
#include "console/appui/NoxaDevicesTab.h"

#include "console/app/NoxaConsoleAppController.h"
#include "console/appui/NoxaMainWindowController.h"
#include "console/common/ConfigIniManager.h"
#include "noxautils/dates/DateFormatter.h"

namespace console {

// The application controller holds its observers weakly; this is what it
// holds, and it forgets the tab when the tab goes.
class NoxaDevicesTab::Observer final : public NoxaConsoleAppControllerObserver {
public:
    explicit Observer(NoxaDevicesViewController* devices) : devices_(devices) {}
    void forget() { devices_ = nullptr; }
    void sessionListUpdated() override {
        if (devices_) devices_->sessionListUpdated();
    }
    void newUserData(const std::shared_ptr<UserData>&) override {}
    void userLogedOut() override {}

private:
    NoxaDevicesViewController* devices_;
};

// The observer keeps only the view's address and calls into the view only after loadView has
// registered it.
NoxaDevicesTab::NoxaDevicesTab(ChatWindows chatWindows)
    : observer_(std::make_shared<Observer>(&devices_)), chatWindows_(std::move(chatWindows)), devices_(*this) {}

// The controller may still hold the observer after the tab is gone; clearing the pointer makes any
// later notice do nothing.
NoxaDevicesTab::~NoxaDevicesTab() { observer_->forget(); }

std::shared_ptr<NoxaConsoleAppController> NoxaDevicesTab::controller() const {
    // With a main window, its controller is used; otherwise the process-wide default is used,
    // which may be null.
    if (mainController() != nullptr) return mainController()->appController().shared_from_this();
    return NoxaConsoleAppController::defaultObject();
}

std::unique_ptr<QWidget> NoxaDevicesTab::loadView() {
    auto view = devices_.loadView();
    // The observer is added once the view exists, so its first notice has a view to update.
    if (const auto app = controller()) app->addObserver(observer_);
    return view;
}

std::shared_ptr<UserData> NoxaDevicesTab::sessionData() {
    const auto app = controller();
    return app ? app->sessionData() : nullptr;
}

ConfigIniManager& NoxaDevicesTab::settings() { return ConfigIniManager::shared(); }

std::string NoxaDevicesTab::formatDate(noxa::WallTime date) {
    const auto app = controller();
    // With no controller or an empty pattern, the human-readable formatter is used. Otherwise the
    // pattern is applied in GMT after adding the offset; an offset of 3600 shows 12:00 GMT as
    // 13:00.
    if (!app || app->dateFormat().pattern.empty()) return noxa::DateFormatter::humanReadableFormatter().format(date);
    const auto& format = app->dateFormat();
    return noxa::DateFormatter(format.pattern, noxa::DateFormatter::Zone::GMT)
        .format(date + std::chrono::seconds(format.offsetSeconds));
}

std::vector<LaunchRequest> NoxaDevicesTab::activeConnections() {
    const auto app = controller();
    return app ? app->activeConnections() : std::vector<LaunchRequest>{};
}

LaunchRequest NoxaDevicesTab::selectedViewer() {
    const auto app = controller();
    return app ? app->selectedViewer() : nullptr;
}

void NoxaDevicesTab::launchApplicationWithRequest(const LaunchRequest& request) {
    if (const auto app = controller()) app->launchApplicationWithRequest(request);
}

void NoxaDevicesTab::closeApplicationsWithRequests(const std::vector<LaunchRequest>& requests) {
    if (const auto app = controller()) app->closeApplicationsWithRequests(requests);
}

void NoxaDevicesTab::presentChatWindow(const std::string& url, const std::string& title,
                                       std::function<void()> willClose) {
    // The supplied function opens the chat over the tab's window; without one, the host's default
    // handles it.
    if (chatWindows_) chatWindows_(url, title, view()->window(), std::move(willClose));
    else DevicesTabHost::presentChatWindow(url, title, std::move(willClose));
}

}  // namespace console
