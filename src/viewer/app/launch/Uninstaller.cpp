/*
 * Maps a launch's session type to an installer viewer type and, when running as root, asks that
 * installer to remove its install. The silent variants then flush the log and end the process with
 * status 0 whatever happened.
 */
#include "viewer/app/launch/Uninstaller.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Marks the table slots for session types that have no installer to remove.
constexpr int64_t kRefused = -1;
// Installer viewer type by session type 0..7.
constexpr std::array<int64_t, 8> kInstallerTypes = {
    NoxaInstaller::kDeviceManagementViewer,  // device management
    kRefused,                                // standalone, started by the console
    NoxaInstaller::kEndUserViewer,           // end user
    NoxaInstaller::kDeviceManagementViewer,  // device management on staging
    kRefused,                                // reserved
    NoxaInstaller::kMonitoringViewer,        // monitoring
    NoxaInstaller::kDeviceManagementViewer,  // device management, old infrastructure
    kRefused,                                // second brand
};

}  // namespace

std::optional<int64_t> Uninstaller::installerViewerType(int64_t sessionType) {
    // Out-of-range types are refused before indexing. For example, 8 or -1 give nothing, 5 gives
    // the monitoring type, and 4 gives nothing through its refused slot.
    if (sessionType < 0 || sessionType >= static_cast<int64_t>(kInstallerTypes.size())) return std::nullopt;
    const int64_t type = kInstallerTypes[static_cast<size_t>(sessionType)];
    if (type == kRefused) return std::nullopt;
    return type;
}

void Uninstaller::uninstall(int64_t sessionType, const Options& options) {
    // An explicit runningAsRoot in the options decides instead of the process's effective user.
    if (!options.runningAsRoot.value_or(geteuid() == 0)) {
        log::error("Uninstaller::silentUninstall - Error, must run as root");
        return;
    }
    const auto viewerType = installerViewerType(sessionType);
    if (!viewerType) {
        log::error("Uninstaller::silentUninstall - Unknown viewer type");
        log::error("Uninstaller::silentUninstall - Can't uninstall viewer with given session type");
        return;
    }
    // A null installer means nothing is removed and nothing is logged.
    if (const auto installer = NoxaInstaller::initWithViewerType(*viewerType, options.system)) installer->uninstall();
}

void Uninstaller::silentUninstall(int64_t sessionType) { silentUninstall(sessionType, Options{}); }

void Uninstaller::silentUninstall(int64_t sessionType, const Options& options) {
    uninstall(sessionType, options);
    // Flushing first makes sure the errors logged above are written before std::exit ends the
    // process.
    spdlog::default_logger()->flush();
    std::exit(0);
}

}  // namespace viewer
