// Shared main of every test program: no test reads or writes the real home
// folder, and windows are drawn offscreen.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Loads the sanitizer's symbolizer before any test starts a thread. Loaded
// later by an error report from a thread still running at exit, it waits
// for the dynamic loader's lock, which the leak check at exit holds while
// it waits for that report to end: the report stops before its stack and
// the process hangs. Loaded now, the report prints whole and ends the
// process at once.
void loadSymbolizer() {
#if defined(__SANITIZE_ADDRESS__)
    char text[256];
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&loadSymbolizer), "%p %F %L", text, sizeof text);
#endif
}

// How long the process may take to exit once the tests have run: static
// destructors and the sanitizers' leak check take a few seconds at most.
// The limit still ends a hang the loaded symbolizer does not prevent (a
// report whose stack runs through a library loaded since).
constexpr unsigned kExitLimitSeconds = 30;

void onExitOverdue(int) {
    static const char kMessage[] =
        "The test program did not exit in time after its tests. An error report from a thread still running "
        "at exit can deadlock with the leak check in the sanitizer runtime; look for a report above.\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(3);
}

// Ends the process with a failure when its exit hangs, instead of letting
// it run into the test runner's time-out.
void boundTheExit() {
    struct sigaction action {};
    action.sa_handler = onExitOverdue;
    sigaction(SIGALRM, &action, nullptr);
    alarm(kExitLimitSeconds);
}

namespace fs = std::filesystem;

// Points HOME and the XDG folders at a new empty folder; answers it, or
// nothing when none could be made.
std::optional<fs::path> freshHome() {
    std::string pattern = (fs::temp_directory_path() / "farlink-test-XXXXXX").string();
    const char* root = mkdtemp(pattern.data());
    if (root == nullptr) return std::nullopt;
    const fs::path home(root);
    setenv("HOME", root, 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home / "Pictures").c_str(), 1);
    return home;
}

// Every test case starts with a home folder of its own, as if it ran alone,
// and its folder goes when it ends.
class FreshHomePerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { home_ = freshHome(); }
    void OnTestEnd(const testing::TestInfo&) override {
        std::error_code ignored;
        if (home_) fs::remove_all(*home_, ignored);
        home_.reset();
    }

private:
    std::optional<fs::path> home_;
};

}  // namespace

int main(int argc, char** argv) {
    loadSymbolizer();
    // The program's own folder, for what runs outside a test case.
    const std::optional<fs::path> home = freshHome();
    if (!home) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("FARLINK_CONFIG");

    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(*home, ignored);
    boundTheExit();
    return status;
}
