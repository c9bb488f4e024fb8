/*
 * Starts a helper program with posix_spawn, using an absolute path, an argument vector and the
 * viewer's own environment. It then checks without blocking whether the program has ended, reaping
 * it the first time it has; the destructor makes one last such check.
 */
#include "viewer/videochat/HelperProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace viewer {

std::shared_ptr<HelperProcess> HelperProcess::launch(const std::string& program,
                                                     const std::vector<std::string>& arguments, std::string& error) {
    // An empty or relative path is refused before spawning, so the program never depends on the
    // working directory.
    if (program.empty() || program.front() != '/') {
        error = "not an absolute path: \"" + program + "\"";
        return nullptr;
    }
    // The argv entries point into `program` and `arguments`, which outlive the spawn call; the
    // closing nullptr ends the vector as exec requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the path is used as given.
    const int result = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        // posix_spawn returns its error number instead of setting errno, so strerror reads
        // `result`.
        error = program + ": " + std::strerror(result);
        return nullptr;
    }
    return std::make_shared<HelperProcess>(pid);
}

HelperProcess::~HelperProcess() {
    // A helper still running is left running; one that ended is reaped.
    hasTerminated();
}

bool HelperProcess::hasTerminated() {
    std::lock_guard lock(mutex_);
    if (terminated_) return true;
    int status = 0;
    const pid_t result = waitpid(pid_, &status, WNOHANG);
    // A result of 0 means still running; ECHILD means no such child is left to wait for, which
    // also counts as ended.
    if (result == pid_ || (result < 0 && errno == ECHILD)) terminated_ = true;
    return terminated_;
}

}  // namespace viewer
