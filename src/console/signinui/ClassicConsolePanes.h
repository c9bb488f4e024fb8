#pragma once

#include <memory>

#include "console/legacyui/ConsoleControllerPanes.h"

namespace platform {
class UserDefaults;
}

namespace console {

class ConfigIniManager;

// The classic console window's real panes: the classic device list and the
// classic request panes with their coordinator. The web parts come from the
// window's web-engine wrapper around this factory.
//
// Threads: main thread only.
class ClassicConsolePanes final : public ConsoleControllerPanes {
public:
    // The defaults and settings outlive every window made with this.
    ClassicConsolePanes(platform::UserDefaults& defaults, ConfigIniManager& settings);

    ConsoleDevicesPaneParts makeDevicesPane(const std::shared_ptr<UserData>& userData) override;
    ConsoleRequestsPaneParts makeRequestsPanes(const std::shared_ptr<UserData>& userData) override;

private:
    platform::UserDefaults& defaults_;
    ConfigIniManager& settings_;
};

}  // namespace console
