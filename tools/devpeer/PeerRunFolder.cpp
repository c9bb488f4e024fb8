/*
 * Makes a uniquely named run folder under the system temporary folder, recognises such folders by
 * their shape, finds the processes whose environment names the run's settings file, and removes
 * the folder twice. removeWhenEnded deletes the folder at once and, when processes are still
 * listed, starts the peer's program again with arguments laid out for runJanitor's parameters.
 * runJanitor deletes the folder only after isRunFolder accepts it and every listed process has
 * ended. No state is kept between calls.
 */
#include "PeerRunFolder.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

// posix_spawn passes the peer's own environment on to the janitor.
extern char** environ;

namespace devpeer {

namespace fs = std::filesystem;

namespace {

// mkdtemp needs six trailing X's, so isRunFolder expects a name of kPrefix's length plus 6, which
// is 22 characters.
constexpr std::string_view kPrefix = "farlink-devpeer-";

// A descriptor that becomes readable when the process ends; -1 when it has
// ended already (or was never there).
int processHandle(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

fs::path PeerRunFolder::make() {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return {};
    std::string pattern = (temporary / (std::string(kPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the X's in place in pattern's buffer and creates the folder; an empty path
    // means failure.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool PeerRunFolder::isRunFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    // A relative path is refused because only an absolute path can equal the normalised temporary
    // folder.
    if (error || !folder.is_absolute()) return false;
    fs::path normal = folder.lexically_normal();
    // "/tmp/farlink-devpeer-abc123/" normalises to a path with an empty filename, so the
    // parent_path step drops the separator.
    if (!normal.has_filename()) normal = normal.parent_path();  // a trailing separator
    const std::string name = normal.filename().string();
    // The folder must sit directly in the temporary folder, not deeper, and a name containing a
    // dot is refused.
    return normal.parent_path() == temporary.lexically_normal() && name.size() == kPrefix.size() + 6 &&
           name.starts_with(kPrefix) && name.find_first_of("/.") == std::string::npos;
}

std::vector<pid_t> PeerRunFolder::programsOfRun(const fs::path& settingsFile) {
    const std::string wanted = "FARLINK_CONFIG=" + settingsFile.string();
    std::vector<pid_t> programs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries in /proc are processes; entries such as "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        // The calling process is never listed, even when its own environment matches.
        if (pid == ::getpid()) continue;
        // The web engine's helper processes write nothing in the folder,
        // and a console ended by a signal may leave them behind.
        std::error_code noLink;
        // If the link cannot be read, the path is empty and does not match, so the process is
        // still checked.
        if (fs::read_symlink(entry.path() / "exe", noLink).filename() == "QtWebEngineProcess") continue;
        // Another user's processes cannot be read: they are not ours.
        std::ifstream environment(entry.path() / "environ", std::ios::binary);
        if (!environment) continue;
        const std::string all((std::istreambuf_iterator<char>(environment)), std::istreambuf_iterator<char>());
        // The environ entries are separated by NUL bytes: "A=1\0FARLINK_CONFIG=/x\0" yields "A=1"
        // from 0 to 3, then the next entry from 4.
        for (size_t start = 0; start < all.size();) {
            const size_t end = all.find('\0', start);
            const std::string_view variable =
                std::string_view(all).substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (variable == wanted) {
                programs.push_back(pid);
                break;
            }
            // The last entry may have no trailing NUL.
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return programs;
}

bool PeerRunFolder::removeWhenEnded(const fs::path& folder, const std::vector<pid_t>& programs,
                                    const std::string& peerProgram) {
    std::error_code ignored;
    // Errors are ignored, because the folder may already be gone.
    fs::remove_all(folder, ignored);
    // With nothing left running, no janitor is needed.
    if (programs.empty()) return true;
    std::vector<std::string> arguments{peerProgram, kJanitorArgument, folder.string()};
    for (const pid_t pid : programs) arguments.push_back(std::to_string(pid));
    std::vector<char*> pointers;
    // The arguments vector must outlive posix_spawn, since the pointers point into its strings.
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // In a session of its own: the terminal's Ctrl-C that stopped the peer
    // does not reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t janitor = -1;
    // The path is used as given, with no PATH search; the janitor is never waited on.
    const int failed = posix_spawn(&janitor, peerProgram.c_str(), nullptr, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return failed == 0;
}

int PeerRunFolder::runJanitor(const fs::path& folder, const std::vector<pid_t>& programs) {
    if (!isRunFolder(folder)) return 2;
    for (const pid_t pid : programs) {
        // A negative handle means the process has already ended, so there is nothing to wait for.
        const int handle = processHandle(pid);
        if (handle < 0) continue;
        pollfd ended{handle, POLLIN, 0};
        // Waits with no timeout and retries only on EINTR; any other poll error ends the wait for
        // that process.
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(handle);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

}  // namespace devpeer
