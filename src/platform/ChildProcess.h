#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// A program this process started, in a session of its own, never through a
// shell. Its end is seen on a pidfd (so a recycled process id can never be
// mistaken for it) and reported once on the main queue; the child is reaped
// then.
//
// Threads: `spawn`, `terminate` and the accessors may be called from any
// thread. One watcher thread per child waits on the pidfd; it stops when
// the object goes, which leaves a running child running.
class ChildProcess {
public:
    using EndHandler = std::function<void(ChildProcess&)>;

    // Starts `program` (an absolute path, used as given) with `arguments`
    // after argv[0] and the environment `environment` ("NAME=value" texts).
    // `onEnd` runs on the main queue when the child has ended, unless this
    // object is gone by then. None, with the system's reason in `error`,
    // when the program could not be started.
    static std::shared_ptr<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment, EndHandler onEnd,
                                               std::string& error);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isTerminated() const { return terminated_; }
    // Asks the child to end (SIGTERM). False when it has ended already or
    // the signal could not be sent.
    bool terminate();
    // Sends `signal` to the child while it runs; false when it has ended
    // already or the signal could not be sent.
    bool sendSignal(int signal);
    // The child's wait status once it has ended (see waitpid), else -1.
    int waitStatus() const { return waitStatus_; }

    // The process's environment as "NAME=value" texts, without the names
    // in `without`.
    static std::vector<std::string> currentEnvironment(const std::vector<std::string>& without = {});

    struct Private;
    ChildProcess(pid_t pid, int pidfd, int stopfd);

private:
    void watch(EndHandler onEnd);

    const pid_t pid_;
    const int pidfd_;
    const int stopfd_;  // an eventfd that stops the watcher
    std::atomic<bool> terminated_{false};
    std::atomic<int> waitStatus_{-1};
    std::shared_ptr<ChildProcess*> self_;  // the watcher's way back, cleared by the destructor
    std::thread watcher_;
};

}  // namespace platform
