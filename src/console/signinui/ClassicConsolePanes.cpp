#include "console/signinui/ClassicConsolePanes.h"

#include "console/devicesui/MyComputersController.h"
#include "console/requestsui/ClassicRequestsCoordinatorPane.h"

namespace console {

ClassicConsolePanes::ClassicConsolePanes(platform::UserDefaults& defaults, ConfigIniManager& settings)
    : defaults_(defaults), settings_(settings) {}

ConsoleDevicesPaneParts ClassicConsolePanes::makeDevicesPane(const std::shared_ptr<UserData>& /*userData*/) {
    // The window takes the view into its tab and owns it from then on.
    auto* list = new MyComputersController(defaults_, settings_);
    return {list->pane(), list};
}

ConsoleRequestsPaneParts ClassicConsolePanes::makeRequestsPanes(const std::shared_ptr<UserData>& userData) {
    return ClassicRequestsCoordinatorPane::makeRequestsPanes(userData);
}

}  // namespace console
