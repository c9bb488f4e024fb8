#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace viewer {

// A helper program started by the viewer: launched from its absolute path
// with an argument vector (no shell, no PATH search), and reaped, never
// killed.
//
// Threads: `hasTerminated` from any thread; the reaped state is guarded by a
// mutex.
class HelperProcess {
public:
    // Starts `program` with `arguments` (argv[0] is the program itself);
    // nullptr with `error` set when it could not be started.
    static std::shared_ptr<HelperProcess> launch(const std::string& program, const std::vector<std::string>& arguments,
                                                 std::string& error);
    explicit HelperProcess(pid_t pid) : pid_(pid) {}
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Whether the process has ended; reaps it the first time it is seen
    // ended. Never waits.
    bool hasTerminated();
    pid_t pid() const { return pid_; }

private:
    const pid_t pid_;
    std::mutex mutex_;  // guards terminated_
    bool terminated_ = false;
};

}  // namespace viewer
