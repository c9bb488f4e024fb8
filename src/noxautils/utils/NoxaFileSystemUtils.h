#pragma once

#include <filesystem>
#include <string>

namespace noxa {

// Thread safety: stateless; may be called from any thread.
class NoxaFileSystemUtils {
public:
    // The system's Library folder for root, the user's otherwise.
    static std::filesystem::path libraryPath();
    // Unpacks a zip archive into the destination folder. False for an empty
    // path, and when the archive tool fails or cannot be started.
    static bool decompressFileOnPath(const std::string& archivePath, const std::string& destinationPath);
};

}  // namespace noxa
