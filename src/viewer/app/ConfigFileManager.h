#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace viewer {

// The configuration file of one launch flavour, as the session coordinator
// uses it: the device-management server's URL and the remembered trust
// state of its certificate. The launcher's file storage implements it.
class ConfigFileManager {
public:
    // The flavour whose file the device-management session uses.
    static constexpr int kDeviceManagementViewer = 0;

    virtual ~ConfigFileManager() = default;

    virtual std::optional<std::string> hubfoldURL() = 0;
    virtual int64_t tlsStatus() = 0;
    virtual void setTlsStatus(int64_t status) = 0;
    // Writes the file at once.
    virtual void writeConfigFile() = 0;
};

}  // namespace viewer
