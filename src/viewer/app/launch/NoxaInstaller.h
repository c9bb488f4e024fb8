#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewer {

class CommandRunner;

// Removes a launcher-installed viewer of one flavour: the flavour's viewer
// installs in the applications folder and its loader, a systemd user unit
// installed for every user ("<loader id>.service" in the loaders folder,
// enabled by a link in its "default.target.wants" folder) whose program is
// named after the loader id.
//
// Every program runs through the command runner with an argument vector,
// and success is its exit status. User names come from the password
// database: a logged-in user id without an account is skipped.
//
// Threads: runs on the calling thread and waits for each command.
class NoxaInstaller {
public:
    static constexpr int64_t kDeviceManagementViewer = 0;
    static constexpr int64_t kMonitoringViewer = 1;
    static constexpr int64_t kEndUserViewer = 2;

    struct Layout {
        std::filesystem::path applicationsFolder = "/opt";
        std::filesystem::path loadersFolder = "/etc/systemd/user";
    };

    // What the uninstall touches outside itself; empty members take the
    // running system's.
    struct System {
        CommandRunner* runner = nullptr;
        // The user ids of the live logins.
        std::function<std::vector<uid_t>()> loggedUsers;
        // The processes running the loader program of that id.
        std::function<std::vector<pid_t>(const std::string& loaderBundleId)> runningLoaders;
        Layout layout;
    };

    // Nothing for a viewer type other than 0, 1 and 2.
    static std::unique_ptr<NoxaInstaller> initWithViewerType(int64_t viewerType);
    static std::unique_ptr<NoxaInstaller> initWithViewerType(int64_t viewerType, System system);

    // Stops and ends the loaders, then deletes the viewers and the units;
    // each step logs its outcome and the next runs regardless.
    void uninstall();
    // Stops the legacy and the current unit for each logged-in user, then
    // kills the loader processes still running.
    void stopAndTerminateLoaders();
    void deleteOldViewers();
    // Starts (`load`) or stops the unit in that user's service manager.
    void loadUnloadLoader(bool load, const std::string& user, const std::filesystem::path& unitPath);

    int64_t viewerType = 0;
    // Folder names in the applications folder of every install this flavour
    // has had.
    std::vector<std::string> appNames;
    std::string loaderBundleId;
    std::filesystem::path applicationsFolder;
    // The current and the legacy loader's unit files.
    std::filesystem::path fullPlistPath;
    std::filesystem::path fullLegacyPlistPath;

private:
    explicit NoxaInstaller(System system);
    void removeUnit(const std::filesystem::path& unitPath);

    CommandRunner& runner_;
    System system_;
};

}  // namespace viewer
