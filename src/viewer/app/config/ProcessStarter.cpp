#include "viewer/app/config/ProcessStarter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace viewer {

namespace {

// Between fork and exec a threaded process may only make async-signal-safe
// calls: everything the children use is prepared before the first fork.
struct Prepared {
    std::vector<std::string> texts;
    std::vector<char*> argv;
    int highestDescriptor = 0;
};

[[noreturn]] void reportAndExit(int reportEnd, int code) {
    [[maybe_unused]] const ssize_t ignored = write(reportEnd, &code, sizeof code);
    _exit(127);
}

// In the grandchild: becomes the program.
[[noreturn]] void execProgram(const Prepared& prepared, int reportEnd) {
    // The program lives on after this process and keeps none of its
    // standard streams: a terminal or pipe that this process writes to
    // would otherwise stay open (`farlink-viewer link | cat` would wait for
    // the program to end). It logs to its own files.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) reportAndExit(reportEnd, errno);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (dup2(null, stream) < 0) reportAndExit(reportEnd, errno);
    }
    if (null > STDERR_FILENO) close(null);
    // Everything above standard error closes at exec, the report pipe among
    // them, whose closing tells the parent that the exec succeeded.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int descriptor = 3; descriptor <= prepared.highestDescriptor; ++descriptor) {
            fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        }
    }
    // The program starts with a clean signal state, not with what this
    // process blocked or ignored.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) sigaction(number, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execv(prepared.argv[0], prepared.argv.data());
    reportAndExit(reportEnd, errno);
}

}  // namespace

std::shared_ptr<ProcessStarter> ProcessStarter::system() {
    static const auto starter = std::make_shared<DetachedProcessStarter>();
    return starter;
}

bool DetachedProcessStarter::startDetached(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments, std::string& error) {
    Prepared prepared;
    prepared.texts.reserve(arguments.size() + 1);
    prepared.texts.push_back(program.string());
    prepared.texts.insert(prepared.texts.end(), arguments.begin(), arguments.end());
    for (auto& text : prepared.texts) prepared.argv.push_back(text.data());
    prepared.argv.push_back(nullptr);
    struct rlimit limit {};
    prepared.highestDescriptor =
        getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536
            ? static_cast<int>(limit.rlim_cur) - 1
            : 65535;

    // The grandchild writes errno here when it cannot become the program.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t middle = fork();
    if (middle < 0) {
        error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        // The middle child leaves at once, so the program is handed to init
        // and this process never has to reap it.
        close(report[0]);
        setsid();
        const pid_t child = fork();
        if (child < 0) reportAndExit(report[1], errno);
        if (child == 0) execProgram(prepared, report[1]);
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof code)) {
        error = std::strerror(code);
        return false;
    }
    return true;
}

}  // namespace viewer
