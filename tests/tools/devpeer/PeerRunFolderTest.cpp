// The development peer's run folder: which folders its janitor may remove,
// which programs still run in it, and the janitor that removes it once the
// last of them has ended.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PeerRunFolder.h"

namespace {

namespace fs = std::filesystem;
using devpeer::PeerRunFolder;

// Starts `arguments` with `environment` and answers its process number.
pid_t start(std::vector<std::string> arguments, std::vector<std::string> environment) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0) << arguments[0];
    return pid;
}

// Waits (at most `limitMs`) for the child to end; its exit code, or -1.
int waitForExit(pid_t pid, int limitMs) {
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        pollfd ended{handle, POLLIN, 0};
        const int ready = ::poll(&ended, 1, limitMs);
        ::close(handle);
        if (ready <= 0) return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool running(pid_t pid) {
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) return false;
    pollfd ended{handle, POLLIN, 0};
    const bool alive = ::poll(&ended, 1, 0) == 0;
    ::close(handle);
    return alive;
}

TEST(PeerRunFolderTest, TheJanitorRemovesOnlyARunFolder) {
    const fs::path made = PeerRunFolder::make();
    ASSERT_FALSE(made.empty());
    const fs::path temporary = fs::temp_directory_path();
    struct Case {
        fs::path folder;
        bool runFolder;
    };
    for (const Case& c : {Case{made, true}, Case{made / "", true}, Case{made / "sub", false},
                          Case{made / "..", false}, Case{temporary, false}, Case{"/etc", false},
                          Case{temporary / "farlink-devpeer-abc", false},
                          Case{temporary / "other" / made.filename(), false},
                          Case{made.filename(), false}}) {
        EXPECT_EQ(PeerRunFolder::isRunFolder(c.folder), c.runFolder) << c.folder;
    }
    // A folder it may not remove stays, and the janitor says so.
    const fs::path other = temporary / ("farlink-devpeer-test-keep-" + std::to_string(::getpid()));
    fs::create_directories(other);
    EXPECT_EQ(PeerRunFolder::runJanitor(other, {}), 2);
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(other);
    // With no program left the folder goes at once.
    std::ofstream(made / "farlink.conf") << "# settings\n";
    EXPECT_TRUE(PeerRunFolder::removeWhenEnded(made, {}, FARLINK_DEVPEER_PROGRAM));
    EXPECT_FALSE(fs::exists(made));
}

TEST(PeerRunFolderTest, AProgramStillOpenInTheRunKeepsItsFolderUntilItEnds) {
    const fs::path folder = PeerRunFolder::make();
    ASSERT_FALSE(folder.empty());
    const fs::path settings = folder / "farlink.conf";
    std::ofstream(settings) << "# settings\n";
    // A viewer of this run, and a program of another run.
    const pid_t viewer = start({"/bin/sleep", "60"}, {"FARLINK_CONFIG=" + settings.string()});
    const pid_t stranger = start({"/bin/sleep", "60"}, {"FARLINK_CONFIG=" + settings.string() + ".other"});
    ASSERT_GT(viewer, 0);
    ASSERT_GT(stranger, 0);
    const auto programs = PeerRunFolder::programsOfRun(settings);
    EXPECT_EQ(programs, std::vector<pid_t>{viewer});

    // The janitor waits for the viewer; the viewer writes its settings as
    // it closes, in the folder made again.
    const pid_t janitor = start({FARLINK_DEVPEER_PROGRAM, PeerRunFolder::kJanitorArgument, folder.string(),
                                 std::to_string(viewer)},
                                {});
    ASSERT_GT(janitor, 0);
    EXPECT_TRUE(running(janitor));
    EXPECT_TRUE(fs::exists(settings));
    ::kill(viewer, SIGTERM);
    EXPECT_NE(waitForExit(viewer, 10000), 0) << "ended by the signal";
    EXPECT_EQ(waitForExit(janitor, 10000), 0);
    EXPECT_FALSE(fs::exists(folder));

    ::kill(stranger, SIGTERM);
    waitForExit(stranger, 10000);
}

}  // namespace
