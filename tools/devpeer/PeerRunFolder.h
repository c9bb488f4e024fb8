#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace devpeer {

// The peer's run folder below the system's temporary folder, which every
// program it starts writes in (settings, logs, key ring, Documents). The
// console starts viewers of its own, in sessions of their own, that may
// outlive the peer: a viewer left open writes its settings when it closes.
// The folder is therefore removed when the peer ends and once more after
// the last program of the run has ended, by the peer's own program started
// again as a janitor that outlives it.
//
// Threads: any thread; nothing is kept.
class PeerRunFolder {
public:
    // The argument that starts the peer's program as the janitor:
    //   farlink-devpeer --remove-run-folder <folder> <pid>...
    static constexpr const char* kJanitorArgument = "--remove-run-folder";

    // A new run folder ("farlink-devpeer-XXXXXX" in the temporary folder);
    // empty when none could be made.
    static std::filesystem::path make();

    // Whether `folder` is one that `make` makes: a janitor removes nothing
    // else.
    static bool isRunFolder(const std::filesystem::path& folder);

    // The processes of this user, other than this one and the web engine's
    // helpers, whose environment names the run's settings file
    // (FARLINK_CONFIG=<file>).
    static std::vector<pid_t> programsOfRun(const std::filesystem::path& settingsFile);

    // Removes `folder` now and, when `programs` are still running, starts
    // `peerProgram` as a detached janitor that removes it again once they
    // have all ended. False when the janitor could not be started.
    static bool removeWhenEnded(const std::filesystem::path& folder, const std::vector<pid_t>& programs,
                                const std::string& peerProgram);

    // The janitor's work: waits until every one of `programs` has ended,
    // then removes `folder` when it is a run folder. Answers the exit code:
    // 0 removed (or nothing to remove), 2 refused.
    static int runJanitor(const std::filesystem::path& folder, const std::vector<pid_t>& programs);
};

}  // namespace devpeer
