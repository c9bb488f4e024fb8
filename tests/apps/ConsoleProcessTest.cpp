// The console program as users start it twice: the second start hands over
// to the first and ends at once, without a window and without a log line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The parent's environment, copied into each child's.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Upper bound for each wait on a console process.
constexpr auto kLimit = 30s;

// Spawns the console program with its folders under a private home; a process that was started and
// never reaped is killed and reaped on destruction.
class ConsoleProcess {
public:
    // `output`, when given, receives the standard output and error.
    ConsoleProcess(const fs::path& home, const std::vector<std::string>& extraArguments = {},
                   const fs::path& output = {}) {
        // argv[0] is the program path itself, followed by any extra arguments.
        std::vector<std::string> arguments{FARLINK_CONSOLE_PROGRAM};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        // These entries come after the inherited ones and place every folder of the console under
        // `home`, with no display and a file-based secret store.
        for (const auto& [name, value] : std::map<std::string, std::string>{
                 {"HOME", home.string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"XDG_STATE_HOME", (home / "state").string()},
                 {"TMPDIR", (home / "tmp").string()},
                 {"QT_QPA_PLATFORM", "offscreen"},
                 {"FARLINK_SECRET_STORE", "file"}}) {
            environment.push_back(name + "=" + value);
        }
        // The pointer arrays point into the strings' buffers and end with a null, as posix_spawn
        // requires; the strings outlive the call.
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // The file replaces standard output and is emptied on open; duplicating it onto descriptor
        // 2 sends standard error to the same file.
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        }
        // A failed spawn leaves pid_ at -1, so started() is false and the destructor does nothing.
        if (posix_spawn(&pid_, arguments[0].c_str(), &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ConsoleProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }
    // The exit status, once the process ended within the limit.
    std::optional<int> waitForExit(std::chrono::seconds limit = kLimit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        return status_;
    }
    // Asks the process to end and waits up to the limit for it.
    void terminate() {
        ::kill(pid_, SIGTERM);
        waitForExit();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The line the first console logs once it accepts other starts.
const std::string kListening = "Listening for other starts of the console";

fs::path logFolder(const fs::path& home) {
    // Root logs to the system folder, which all runs share; other users log under home/state/Logs.
    const fs::path base = ::geteuid() == 0 ? fs::path("/var/log") : home / "state" / "Logs";
    return base / "Farlink" / "YelmConsole";
}

// Every log file of the console with its size.
std::map<std::string, uintmax_t> logFiles(const fs::path& home) {
    std::map<std::string, uintmax_t> files;
    std::error_code error;
    // With an error code, a missing folder yields an empty map instead of throwing, and the loop
    // stops at the first error.
    for (fs::directory_iterator entries(logFolder(home), error), end; !error && entries != end;
         entries.increment(error)) {
        files[entries->path().string()] = entries->file_size(error);
    }
    return files;
}

// How many times the console's logs say that it listens.
size_t listeningLines(const fs::path& home) {
    size_t count = 0;
    for (const auto& [path, size] : logFiles(home)) {
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);) {
            if (line.find(kListening) != std::string::npos) ++count;
        }
    }
    return count;
}

TEST(ConsoleProcess, SecondStartHandsOverAndEndsWithoutALogLine) {
    const fs::path home = fs::temp_directory_path() / ("farlink-console-process-" + std::to_string(::getpid()));
    fs::create_directories(home / "tmp");
    // The console's socket for this user, inside the TMPDIR given to the child.
    const fs::path socket = home / "tmp" / ("farlink-console-" + std::to_string(::getuid()));

    // Baseline, since a shared system log folder may already hold lines from earlier runs.
    const size_t earlier = listeningLines(home);
    ConsoleProcess first(home);
    ASSERT_TRUE(first.started());
    // Bounded wait for the first instance's socket and the last line it
    // writes at start.
    const auto until = std::chrono::steady_clock::now() + kLimit;
    // Both the socket and a new listening line are needed before the first console counts as
    // ready.
    while ((!fs::exists(socket) || listeningLines(home) == earlier) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fs::exists(socket)) << "the first console never listened for other starts";
    ASSERT_GT(listeningLines(home), earlier);
    // Names and sizes of all log files; the second start must leave them unchanged, with no new
    // file and no growth.
    const auto before = logFiles(home);

    ConsoleProcess second(home);
    ASSERT_TRUE(second.started());
    // A clean hand-over ends with status 0 within the limit.
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_EQ(logFiles(home), before);

    first.terminate();
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

// Help prints the usage and ends well, before any window or log; an
// argument the console does not take prints it too and fails.
TEST(ConsoleProcess, PrintsTheUsageForHelpAndFailsOnAnUnknownArgument) {
    const fs::path home = fs::temp_directory_path() / ("farlink-console-usage-" + std::to_string(::getpid()));
    fs::create_directories(home / "tmp");
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--verbose"}, 2}, {{"noxasvp://x", "extra"}, 2}};
    for (const auto& [arguments, status] : cases) {
        // Labels any failure with the case's last argument.
        SCOPED_TRACE(arguments.back());
        // The same file is emptied at each spawn, so each case reads only its own output.
        const fs::path output = home / "output.txt";
        const auto before = logFiles(home);
        ConsoleProcess console(home, arguments, output);
        ASSERT_TRUE(console.started());
        EXPECT_EQ(console.waitForExit(), status);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("Usage: farlink-console"), std::string::npos) << text.str();
        // Equal maps mean no log file was created or grew.
        EXPECT_EQ(logFiles(home), before) << "nothing was logged";
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

}  // namespace
