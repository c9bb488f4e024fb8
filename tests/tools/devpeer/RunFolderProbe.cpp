// Stands in for the console or the viewer under the development peer:
// exits 0 only when every folder the programs write in (settings, data,
// logs, Documents, Pictures) lies in the peer's run folder, the folder of
// the settings file it hands over (FARLINK_CONFIG), so that a run leaves
// the user's own folders untouched. Anything else is printed and exits 3.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace fs = std::filesystem;

int main() {
    const char* file = std::getenv("FARLINK_CONFIG");
    if (file == nullptr) {
        std::fprintf(stderr, "probe: no FARLINK_CONFIG\n");
        return 3;
    }
    const fs::path runFolder = fs::weakly_canonical(fs::path(file).parent_path());
    const std::vector<std::pair<const char*, fs::path>> folders{
        {"settings", platform::Paths::settings()},       {"data", platform::Paths::userLibrary()},
        {"logs", platform::Paths::userLogs()},           {"Documents", platform::Paths::documents()},
        {"Pictures", platform::Paths::pictures()},       {"temporary files", platform::Paths::temporary()}};
    int status = 0;
    for (const auto& [name, folder] : folders) {
        const fs::path relative = fs::weakly_canonical(folder).lexically_relative(runFolder);
        if (relative.empty() || *relative.begin() == "..") {
            std::fprintf(stderr, "probe: %s in %s, outside the run folder %s\n", name, folder.c_str(),
                         runFolder.c_str());
            status = 3;
        }
    }
    return status;
}
