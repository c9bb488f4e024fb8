/*
 * Starts a program with posix_spawn in a new session and watches it through a pidfd plus an
 * eventfd on one thread per object. When the pidfd fires, the watcher reaps the child, records its
 * status and posts onEnd to the main queue through `self_`, a shared box pointing back at the
 * object. The destructor clears that box under a process-wide mutex, wakes the watcher through the
 * eventfd, joins it and only then closes both descriptors, since the watcher polls them until it
 * returns.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/MainQueue.h"

extern char** environ;

namespace platform {

namespace {

// pidfd_open through the raw syscall; a failure returns -1 with errno set.
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Guards every `self_` pointer: the watcher reads it when it posts the end,
// the destructor clears it.
std::mutex& selfMutex() {
    static std::mutex mutex;
    return mutex;
}

// The pointers point into `texts`, so the list is valid only while those strings stay unchanged
// and alive; the trailing null ends the argv or envp array.
std::vector<char*> pointersOf(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::spawn(const std::string& program, const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& environment, EndHandler onEnd,
                                                  std::string& error) {
    // posix_spawn, unlike posix_spawnp, does not search PATH, so a relative name is rejected here.
    if (program.empty() || program.front() != '/') {
        error = "not an absolute path: \"" + program + "\"";
        return nullptr;
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    auto argvPointers = pointersOf(argv);
    auto envPointers = pointersOf(envp);

    // A session of its own, so that a terminal's signals to the console do
    // not reach the viewer; no signal blocked by a thread of ours is passed
    // on.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argvPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = program + ": " + std::strerror(result);
        return nullptr;
    }
    // If the child cannot be watched it is stopped and reaped here, so no unwatched child or
    // zombie is left behind.
    const int pidfd = openPidfd(pid);
    const int stopfd = ::eventfd(0, EFD_CLOEXEC);
    if (pidfd < 0 || stopfd < 0) {
        error = std::string("can't watch the started program: ") + std::strerror(errno);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        if (pidfd >= 0) ::close(pidfd);
        if (stopfd >= 0) ::close(stopfd);
        return nullptr;
    }
    auto child = std::make_shared<ChildProcess>(pid, pidfd, stopfd);
    child->watch(std::move(onEnd));
    return child;
}

ChildProcess::ChildProcess(pid_t pid, int pidfd, int stopfd)
    : pid_(pid), pidfd_(pidfd), stopfd_(stopfd), self_(std::make_shared<ChildProcess*>(this)) {}

void ChildProcess::watch(EndHandler onEnd) {
    watcher_ = std::thread([this, self = std::weak_ptr<ChildProcess*>(self_), onEnd = std::move(onEnd)] {
        // The pidfd becomes readable when the child ends; the eventfd becomes readable when the
        // destructor writes to it.
        pollfd watched[2] = {{pidfd_, POLLIN, 0}, {stopfd_, POLLIN, 0}};
        // Retries only on EINTR; any other poll error falls through to the check below and ends
        // the thread.
        while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
        }
        // A stop request, or a poll that returned with no pidfd event, ends the watcher without
        // reaping.
        if (watched[1].revents != 0 || watched[0].revents == 0) return;
        int status = -1;
        // The status is stored only when waitpid reaped this child; terminated_ is set either way.
        if (::waitpid(pid_, &status, 0) == pid_) waitStatus_ = status;
        terminated_ = true;
        const auto queue = MainQueue::current();
        // With no main queue installed the child is still reaped but onEnd is never called.
        if (!queue || !onEnd) return;
        queue->async([self, onEnd] {
            // Runs on the main thread, as does the destructor: the object
            // cannot go while this runs.
            const auto holder = self.lock();
            // A null pointer means the destructor ran after this was posted, so onEnd is skipped.
            ChildProcess* child = nullptr;
            if (holder) {
                std::lock_guard lock(selfMutex());
                child = *holder;
            }
            if (child) onEnd(*child);
        });
    });
}

ChildProcess::~ChildProcess() {
    {
        std::lock_guard lock(selfMutex());
        *self_ = nullptr;
    }
    // An eventfd takes writes of exactly eight bytes; any non-zero value makes it readable.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopfd_, &one, sizeof one);
    // Joined before the descriptors are closed, since the watcher may still be polling them.
    if (watcher_.joinable()) watcher_.join();
    // A child that ended is reaped by the watcher; one still running is
    // left running and reaped by nobody (it is re-parented when we end).
    ::close(pidfd_);
    ::close(stopfd_);
}

bool ChildProcess::terminate() { return sendSignal(SIGTERM); }

bool ChildProcess::sendSignal(int signal) {
    // After the watcher has reaped the child, no signal is sent.
    if (terminated_) return false;
    return ::syscall(SYS_pidfd_send_signal, pidfd_, signal, nullptr, 0) == 0;
}

std::vector<std::string> ChildProcess::currentEnvironment(const std::vector<std::string>& without) {
    std::vector<std::string> list;
    // environ itself may be null, which gives an empty list.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An entry without '=' makes find return npos, so the whole text is taken as the name.
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const auto& unwanted : without) dropped = dropped || unwanted == name;
        if (!dropped) list.push_back(text);
    }
    return list;
}

}  // namespace platform
