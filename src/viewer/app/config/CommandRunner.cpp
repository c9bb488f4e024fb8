/*
 * Backs `CommandRunner::system()` with one runner that hands the argument vector to the library's
 * command runner and copies its start flag, exit status and output bytes into a `Result`.
 */
#include "viewer/app/config/CommandRunner.h"

#include "noxautils/utils/NoxaSystemUtils.h"

namespace viewer {

namespace {

class SystemCommandRunner final : public CommandRunner {
public:
    Result run(const std::vector<std::string>& arguments) override {
        const auto ran = noxa::NoxaSystemUtils::runCommand(arguments, true);
        return Result{ran.started, ran.exitStatus, std::string(ran.output.begin(), ran.output.end())};
    }
};

}  // namespace

CommandRunner& CommandRunner::system() {
    // One instance for the process; a function-local static is initialised once, even when the
    // first calls come from several threads at the same time.
    static SystemCommandRunner runner;
    return runner;
}

}  // namespace viewer
