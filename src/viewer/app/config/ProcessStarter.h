#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace viewer {

// Starts a program as a process of its own that outlives this one: the
// viewer starting a further viewer for a launch link. Programs get an
// argument vector; no shell ever reads it, so every argument reaches the
// program exactly as given. Tests put a recording starter in its place.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;

    // Starts `program` with `arguments` (its argv[1..]); false with the
    // system's reason in `error` when it could not be started.
    virtual bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               std::string& error) = 0;

    // The starter of real processes.
    static std::shared_ptr<ProcessStarter> system();
};

// The real starter. The program runs in a session of its own, is not this
// process's child (nobody need wait for it, and it lives on when this
// process ends), has its standard input, output and error on /dev/null
// (a pipe or terminal of this process's is not held open by it), and
// inherits no other open descriptor, so that sockets and files of this
// process stay closed to it.
//
// Threads: stateless; may be called from any thread. It blocks until the
// program has been executed or has failed to start.
class DetachedProcessStarter final : public ProcessStarter {
public:
    bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::string& error) override;
};

}  // namespace viewer
