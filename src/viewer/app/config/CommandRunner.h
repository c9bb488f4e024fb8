#pragma once

#include <string>
#include <vector>

namespace viewer {

// Starts helper programs with an argument vector (the first element names
// the program, looked up on PATH) and waits for them; no shell ever reads
// the arguments. Tests put a recording runner in its place.
//
// Threads: the system runner may be used from any thread.
class CommandRunner {
public:
    struct Result {
        bool started = false;
        // The exit status when the program exited normally, else -1.
        int exitStatus = -1;
        // Standard output and standard error together.
        std::string output;

        bool succeeded() const { return started && exitStatus == 0; }
    };

    virtual ~CommandRunner() = default;
    virtual Result run(const std::vector<std::string>& arguments) = 0;

    // The runner that starts real programs.
    static CommandRunner& system();
};

}  // namespace viewer
