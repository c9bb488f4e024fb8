#pragma once

#include <cstdint>
#include <optional>

#include "viewer/app/launch/NoxaInstaller.h"

namespace viewer {

// The silent uninstall that the device-management and monitoring products
// run with "-uninstall": as root, removes the viewer installs and loaders of
// the flavour that the session type names, then ends the process with exit
// status 0 whatever happened.
//
// Threads: the main thread, at start-up.
class Uninstaller {
public:
    struct Options {
        // Nothing: the process's effective user decides.
        std::optional<bool> runningAsRoot;
        NoxaInstaller::System system;
    };

    [[noreturn]] static void silentUninstall(int64_t sessionType);
    [[noreturn]] static void silentUninstall(int64_t sessionType, const Options& options);
    // The work of `silentUninstall` without ending the process.
    static void uninstall(int64_t sessionType, const Options& options);
    // The installer's viewer type for a launch flavour; nothing for the
    // flavours that have no launcher install (1, 4 and 7) and unknown ones.
    static std::optional<int64_t> installerViewerType(int64_t sessionType);
};

}  // namespace viewer
