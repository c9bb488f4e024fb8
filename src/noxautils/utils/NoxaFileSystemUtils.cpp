/*
 * Gives the platform's library folder and unpacks zip archives by running the unzip program
 * through `runCommand`, each path passed as its own argument.
 */
#include "noxautils/utils/NoxaFileSystemUtils.h"

#include <algorithm>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/utils/NoxaSystemUtils.h"
#include "platform/Paths.h"

namespace noxa {

std::filesystem::path NoxaFileSystemUtils::libraryPath() { return platform::Paths::library(); }

bool NoxaFileSystemUtils::decompressFileOnPath(const std::string& archivePath, const std::string& destinationPath) {
    if (!hasContent(archivePath) || !hasContent(destinationPath)) {
        noxa::log::info("NoxaFileSystemUtils::decompressFileOnPath - Path is empty...");
        return false;
    }
    // Quiet, overwriting existing files; unzip itself refuses entries that
    // would land outside the destination.
    const auto result = NoxaSystemUtils::runCommand({"unzip", "-q", "-o", archivePath, "-d", destinationPath}, true);
    if (result.exitStatus != 0) {
        noxa::log::error("NoxaFileSystemUtils::decompressFileOnPath - unzip ended with status {}", result.exitStatus);
        return false;
    }
    return true;
}

}  // namespace noxa
