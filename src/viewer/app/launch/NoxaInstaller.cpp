/*
 * Uninstalls one viewer flavour on Linux: `flavourOf` turns the viewer type into its install
 * folder names and loader id, and `initWithViewerType` builds the paths from those and the layout.
 * `uninstall` first stops each logged-in user's legacy and current systemd user unit and kills the
 * loader processes still running, then deletes the install folders and both unit files. Every
 * command goes through the command runner, and each step only logs its failure. The logged-in
 * users and the running loaders come from the `System` hooks, which default to the live login list
 * and a scan of "/proc".
 */
#include "viewer/app/launch/NoxaInstaller.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "noxautils/accounts/NoxaCredentialsUtils.h"
#include "noxautils/files/FileManager.h"
#include "noxautils/log/Log.h"
#include "viewer/app/config/CommandRunner.h"

namespace viewer {

namespace fs = std::filesystem;
namespace log = noxa::log;

namespace {

constexpr const char* kUnitSuffix = ".service";
// The folder of links that enables a unit for every user.
constexpr const char* kWantsFolder = "default.target.wants";

// One flavour's names: every install folder it has had, the current loader id (also its program
// name and unit name), and the legacy loader's unit name.
struct Flavour {
    std::vector<std::string> appNames;
    std::string loaderBundleId;
    std::string legacyLoaderName;
};

std::optional<Flavour> flavourOf(int64_t viewerType) {
    switch (viewerType) {
        case NoxaInstaller::kDeviceManagementViewer:
            return Flavour{{"farlink-viewer", "farlink-viewer for Hubfold"},
                           "com.quenda.farlink.NoxaViewerLoaderHF",
                           "NoxaViewerHubfoldLoader"};
        case NoxaInstaller::kMonitoringViewer:
            return Flavour{{"farlink-viewer", "farlink-viewer for TOVAN"},
                           "com.quenda.farlink.noxaviewerloader",
                           "NoxaViewerSteerwellLoader"};
        case NoxaInstaller::kEndUserViewer:
            // The middle name is the end-user viewer of the former brand.
            return Flavour{{"Farlink End User Viewer", "Noxa End User Viewer", "End-User Viewer"},
                           "com.quenda.farlink.noxaviewerloaderend",
                           "NoxaViewerEndUserLoader"};
        default:
            return std::nullopt;
    }
}

// The account name of a user id, from the password database.
std::optional<std::string> accountName(uid_t uid) {
    // Too small a buffer makes `getpwuid_r` fail with ERANGE, which ends here as no account, just
    // like a missing entry or an empty name.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr || found->pw_name[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

// Processes whose program file has the name; a program replaced or
// removed while running still counts.
std::vector<pid_t> runningProcessesOfProgram(const std::string& programName) {
    std::vector<pid_t> found;
    std::error_code error;
    // Each numeric entry of /proc is a process id. An error opening or advancing the listing ends
    // the scan with whatever was found so far.
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        // The "exe" link of another user's process often cannot be read without privilege, and
        // such a process is skipped.
        std::string program = fs::read_symlink(it->path() / "exe", linkError).filename().string();
        if (linkError) continue;
        constexpr std::string_view kDeleted = " (deleted)";
        // The kernel appends " (deleted)" to the link target once the program file is gone, so the
        // suffix is cut before comparing. For example, "loader (deleted)" becomes "loader".
        if (program.ends_with(kDeleted)) program.resize(program.size() - kDeleted.size());
        // `stol` cannot throw here, because the name was checked to be all digits and non-empty.
        if (program == programName) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

std::vector<uid_t> liveLoginUsers() { return noxa::NoxaCredentialsUtils::currentLoggedUsersPID(); }

}  // namespace

// `runner_` is declared before `system_`, so it binds to `*system.runner` before the parameter is
// moved. A runner passed in is not owned and must outlive the installer.
NoxaInstaller::NoxaInstaller(System system)
    : runner_(system.runner ? *system.runner : CommandRunner::system()), system_(std::move(system)) {
    if (!system_.loggedUsers) system_.loggedUsers = liveLoginUsers;
    if (!system_.runningLoaders) system_.runningLoaders = runningProcessesOfProgram;
}

// Builds the installer with every hook left to the running system.
std::unique_ptr<NoxaInstaller> NoxaInstaller::initWithViewerType(int64_t viewerType) {
    return initWithViewerType(viewerType, System{});
}

// The constructor is private, so `make_unique` cannot reach it and `new` is used.
std::unique_ptr<NoxaInstaller> NoxaInstaller::initWithViewerType(int64_t viewerType, System system) {
    const auto flavour = flavourOf(viewerType);
    if (!flavour) {
        log::error("NoxaInstaller::initWithViewerType - Unknown viewer type {}", viewerType);
        return nullptr;
    }
    std::unique_ptr<NoxaInstaller> installer(new NoxaInstaller(std::move(system)));
    const Layout& layout = installer->system_.layout;
    installer->viewerType = viewerType;
    installer->appNames = flavour->appNames;
    installer->loaderBundleId = flavour->loaderBundleId;
    installer->applicationsFolder = layout.applicationsFolder;
    // For example, with the default layout the current unit is "/etc/systemd/user/<loader
    // id>.service". The legacy unit sits in the same folder under the legacy name.
    installer->fullPlistPath = layout.loadersFolder / (flavour->loaderBundleId + kUnitSuffix);
    installer->fullLegacyPlistPath = layout.loadersFolder / (flavour->legacyLoaderName + kUnitSuffix);
    return installer;
}

void NoxaInstaller::uninstall() {
    log::info("NoxaInstaller::uninstall - Uninstalling");
    // The loaders are stopped and killed before their installs and unit files are deleted.
    stopAndTerminateLoaders();
    deleteOldViewers();
}

void NoxaInstaller::stopAndTerminateLoaders() {
    log::info("NoxaInstaller::stopAndTerminateLoaders - Stopping loaders (legacy and modern)");
    // Both units are stopped for every user, whichever one that user has. A failed stop is only
    // logged.
    for (const uid_t uid : system_.loggedUsers()) {
        const auto user = accountName(uid);
        if (!user) {
            log::error("NoxaInstaller::stopAndTerminateLoaders - No account for logged-in user id {}; skipped", uid);
            continue;
        }
        loadUnloadLoader(false, *user, fullLegacyPlistPath);
        loadUnloadLoader(false, *user, fullPlistPath);
    }

    // The scan matches the program file name against the loader id.
    const std::vector<pid_t> loaders = system_.runningLoaders(loaderBundleId);
    if (loaders.empty()) {
        log::info("NoxaInstaller::stopAndTerminateLoaders - No running loaders found...");
        return;
    }
    for (const pid_t pid : loaders) {
        // `kill` reads 0 and negative ids as process groups, so only positive ids are passed to
        // it.
        if (pid <= 0) continue;
        const auto result = runner_.run({"kill", "-9", std::to_string(pid)});
        if (result.succeeded()) {
            log::info("NoxaInstaller::stopAndTerminateLoaders - Killed loader successfully...");
        } else {
            log::error("NoxaInstaller::stopAndTerminateLoaders - Failed to kill loader with pid {}: {}", pid,
                       result.output);
        }
    }
}

void NoxaInstaller::loadUnloadLoader(bool load, const std::string& user, const fs::path& unitPath) {
    const std::string verb = load ? "start" : "stop";
    // `systemctl` takes the unit name and not its path.
    const std::string unit = unitPath.filename().string();
    log::info("NoxaInstaller::loadUnloadLoader - Executing {} command for {} for user '{}'", verb, unit, user);
    // The user's own service manager, reached from root without a shell.
    const auto result = runner_.run({"systemctl", "--user", "--machine=" + user + "@.host", verb, unit});
    if (result.succeeded()) {
        log::info("NoxaInstaller::loadUnloadLoader - Success!");
    } else {
        log::error("NoxaInstaller::loadUnloadLoader - Failed ({}): {}", result.exitStatus, result.output);
    }
}

void NoxaInstaller::deleteOldViewers() {
    for (const std::string& name : appNames) {
        // Each folder name the flavour has ever used is tried, and only a removal that succeeds is
        // logged.
        if (noxa::FileManager::removeItemAtPath(applicationsFolder / name, false)) {
            log::info("NoxaInstaller::deleteOldViewers - Viewer '{}' deleted successfully", name);
        }
    }
    removeUnit(fullLegacyPlistPath);
    removeUnit(fullPlistPath);
}

void NoxaInstaller::removeUnit(const fs::path& unitPath) {
    // The enabling link is in the "default.target.wants" folder beside the unit. For
    // "/etc/systemd/user/X.service" that is "/etc/systemd/user/default.target.wants/X.service". It
    // is removed first, then the unit file, and neither result is checked.
    noxa::FileManager::removeItemAtPath(unitPath.parent_path() / kWantsFolder / unitPath.filename(), false);
    noxa::FileManager::removeItemAtPath(unitPath, false);
}

}  // namespace viewer
