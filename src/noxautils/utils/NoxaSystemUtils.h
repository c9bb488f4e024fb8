#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "noxautils/Bytes.h"

namespace noxa {

// Starting helper programs and testing processes. Programs are started with
// an argument vector (the first element names the program, found on PATH):
// no shell ever parses a command line, so paths and texts given as
// arguments reach the program exactly as they are.
//
// Thread safety: stateless; every operation may be called from any thread
// and blocks the caller until the child has ended.
class NoxaSystemUtils {
public:
    struct CommandResult {
        bool started = false;
        // The exit status when the child exited normally, else -1.
        int exitStatus = -1;
        // Standard output and standard error together, in the order written;
        // empty when the output was not captured.
        Bytes output;
    };

    // Runs the program and waits for it. With `captureOutput` one pipe takes
    // both its standard output and standard error; without it the child
    // writes to ours. A program that cannot be started is logged.
    static CommandResult runCommand(const std::vector<std::string>& arguments, bool captureOutput);

    // The combined output as UTF-8 text; nothing when it is not valid UTF-8,
    // when not capturing, or when the program could not be started.
    static std::optional<std::string> runShellCommand(const std::vector<std::string>& arguments,
                                                      bool captureOutput = true);
    // The combined output bytes (possibly empty); nothing when not capturing
    // or when the program could not be started.
    static std::optional<Bytes> runShellCommandData(const std::vector<std::string>& arguments,
                                                    bool captureOutputData = true);

    static bool processIsRunning(pid_t pid);
    // Sends SIGKILL to that one process. Ids of 0 and below name process
    // groups or every process of the user, so they are refused.
    static void killProcessWithPID(pid_t pid);
};

}  // namespace noxa
