/*
 * Runs helper programs from an argument vector with `posix_spawnp`. The child's standard input
 * comes from /dev/null, and its standard output and standard error can both go into one pipe. When
 * capturing, the pipe is read to its end before the child is reaped. The text and byte wrappers
 * build on `runCommand`, and the process test and kill go straight to `kill`.
 */
#include "noxautils/utils/NoxaSystemUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"

extern char** environ;

namespace noxa {

namespace {

int waitForChild(pid_t child) {
    int status = 0;
    // A wait cut short by a signal is retried; any other error, or a child ended by a signal,
    // gives -1.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

NoxaSystemUtils::CommandResult NoxaSystemUtils::runCommand(const std::vector<std::string>& arguments,
                                                           bool captureOutput) {
    CommandResult result;
    // A missing or empty program name is refused with `started` left false.
    if (arguments.empty() || arguments.front().empty()) {
        noxa::log::error("NoxaSystemUtils::runCommand - no program given");
        return result;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The cast only meets the exec-style signature: the strings are not changed and live in
    // `arguments` until the spawn is done.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; the copies made by `dup2` onto its
    // output streams stay open there.
    if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        noxa::log::error("NoxaSystemUtils::runCommand - cannot make a pipe: {}", std::strerror(errno));
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    }
    pid_t child = -1;
    const int spawnError = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed at once, otherwise the read below would never see end
    // of file while the parent still holds a writer.
    if (captureOutput) close(pipeEnds[1]);
    if (spawnError != 0) {
        noxa::log::error("NoxaSystemUtils::runCommand - cannot start {}: {}", arguments.front(),
                         std::strerror(spawnError));
        if (captureOutput) close(pipeEnds[0]);
        return result;
    }
    result.started = true;
    if (captureOutput) {
        uint8_t buffer[4096];
        for (;;) {
            // Reading until end of file comes before the wait, so a child that fills the pipe
            // cannot block forever while the parent waits for it to exit. Interrupted reads are
            // retried, and any other error ends the reading.
            const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
            if (count > 0) {
                result.output.insert(result.output.end(), buffer, buffer + count);
            } else if (count == 0 || errno != EINTR) {
                break;
            }
        }
        close(pipeEnds[0]);
    }
    result.exitStatus = waitForChild(child);
    return result;
}

std::optional<std::string> NoxaSystemUtils::runShellCommand(const std::vector<std::string>& arguments,
                                                            bool captureOutput) {
    auto bytes = runShellCommandData(arguments, captureOutput);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // Output that `utf8::decode` rejects gives no text at all.
    if (!utf8::decode(text)) return std::nullopt;
    return text;
}

std::optional<Bytes> NoxaSystemUtils::runShellCommandData(const std::vector<std::string>& arguments,
                                                          bool captureOutputData) {
    CommandResult result = runCommand(arguments, captureOutputData);
    // Without capturing there are no bytes to give, so the result is none even when the program
    // ran.
    if (!result.started || !captureOutputData) return std::nullopt;
    return std::move(result.output);
}

bool NoxaSystemUtils::processIsRunning(pid_t pid) {
    if (pid <= 0) return false;
    // Signal 0 only tests: EPERM means the process exists but is not ours.
    return kill(pid, 0) == 0 || errno == EPERM;
}

void NoxaSystemUtils::killProcessWithPID(pid_t pid) {
    if (pid <= 0) {
        noxa::log::error("NoxaSystemUtils::killProcessWithPID - refused process id {}", pid);
        return;
    }
    // The result of `kill` is not checked, so a process that is already gone passes unnoticed.
    kill(pid, SIGKILL);
}

}  // namespace noxa
