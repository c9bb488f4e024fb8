/*
 * Runs real child processes to check NoxaSystemUtils: capturing output from an argument vector,
 * exit status and start failure, whether a process exists, and killing it. Then it checks the
 * NoxaProcessInfoProvider process list and its priority and CPU texts, zip unpacking in
 * NoxaFileSystemUtils, and the NoxaVersionUtils version texts and kernel release parsing. The
 * unpacking test needs a zip program on the path.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "noxautils/utils/NoxaFileSystemUtils.h"
#include "noxautils/utils/NoxaProcessInfoProvider.h"
#include "noxautils/utils/NoxaSystemUtils.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/Paths.h"

using noxa::NoxaFileSystemUtils;
using noxa::NoxaProcessInfoProvider;
using noxa::NoxaSystemUtils;
using noxa::NoxaVersionUtils;
namespace fs = std::filesystem;

TEST(NoxaSystemUtils, CapturesStandardErrorAndPassesArgumentsUnparsed) {
    // Characters a shell would act on reach the program untouched.
    const std::string tricky = "a b; $(touch x) `id` 'q' \"d\" & | > *";
    // printf with %s prints its argument verbatim, so output equal to tricky shows it reached the
    // program as one argv entry, with no shell splitting, substitution or globbing.
    EXPECT_EQ(NoxaSystemUtils::runShellCommand({"printf", "%s", tricky}), tricky);
    // Standard error is captured as well; in a sh -c call the word "ignored" only becomes $0 of
    // the script.
    EXPECT_EQ(NoxaSystemUtils::runShellCommand({"sh", "-c", "printf err >&2", "ignored"}), "err");
    // With false as the second argument, no text comes back even though the command succeeds.
    EXPECT_EQ(NoxaSystemUtils::runShellCommand({"printf", "x"}, false), std::nullopt);
    // A lone 0xFF byte is not valid UTF-8, so the text form gives nullopt while the data form
    // returns the raw byte.
    EXPECT_EQ(NoxaSystemUtils::runShellCommand({"printf", "\\377"}), std::nullopt) << "not UTF-8";
    EXPECT_EQ(NoxaSystemUtils::runShellCommandData({"printf", "\\377"}), noxa::Bytes{0xFF});

    // started tells a launched process apart from one that could not run, and exitStatus carries
    // the script's exit code 3.
    const auto failing = NoxaSystemUtils::runCommand({"sh", "-c", "exit 3"}, true);
    EXPECT_TRUE(failing.started);
    EXPECT_EQ(failing.exitStatus, 3);
    EXPECT_FALSE(NoxaSystemUtils::runCommand({"/no/such/program"}, true).started);
    EXPECT_EQ(NoxaSystemUtils::runShellCommandData({"/no/such/program"}), std::nullopt);
}

TEST(NoxaSystemUtils, TestsAndEndsProcesses) {
    EXPECT_TRUE(NoxaSystemUtils::processIsRunning(getpid()));
    // Ids 0 and -1 name no single process, and both report false.
    EXPECT_FALSE(NoxaSystemUtils::processIsRunning(0));
    EXPECT_FALSE(NoxaSystemUtils::processIsRunning(-1));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child waits in pause() until a signal arrives; _exit skips the exit handlers the forked
    // copy of the test program would otherwise run.
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_TRUE(NoxaSystemUtils::processIsRunning(child));
    NoxaSystemUtils::killProcessWithPID(child);
    int status = 0;
    // waitpid reaps the child, so its id no longer names a process by the final check.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died from SIGKILL, not from a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(NoxaSystemUtils::processIsRunning(child));
}

TEST(NoxaProcessInfoProvider, ListsThisProcessWithItsUser) {
    const auto list = NoxaProcessInfoProvider::runningProcessesListFullInfo();
    ASSERT_FALSE(list.empty());
    EXPECT_GT(std::stol(list.front().pid), std::stol(list.back().pid)) << "highest id first";
    const auto self = std::find_if(list.begin(), list.end(),
                                   [](const auto& info) { return info.pid == std::to_string(getpid()); });
    ASSERT_NE(self, list.end());
    EXPECT_FALSE(self->processName.empty());
    EXPECT_GT(std::stol(self->mem), 0);
    EXPECT_FALSE(self->user.empty());
    EXPECT_FALSE(self->priority.empty());

    const auto brief = NoxaProcessInfoProvider::runningProcessesList();
    ASSERT_FALSE(brief.empty());
    EXPECT_TRUE(brief.front().cpu.empty() && brief.front().user.empty());
}

TEST(NoxaProcessInfoProvider, PriorityScaleAndCpuCap) {
    // Kernel priority against displayed text: 0 shows as 31, 39 as 0, and values past either end
    // clamp to 31 or 0.
    const std::pair<long, const char*> priorities[] = {{0, "31"}, {20, "15"}, {24, "11"}, {31, "6"},
                                                       {39, "0"}, {45, "0"}, {-50, "31"}};
    for (const auto& [kernel, shown] : priorities) EXPECT_EQ(NoxaProcessInfoProvider::priorityText(kernel), shown);
    // CPU above 100 is capped and shown as "100" with no decimal, while exactly 100.0 keeps one
    // decimal and 3.25 shows as "3.2".
    EXPECT_EQ(NoxaProcessInfoProvider::cpuText(250.3), "100");
    EXPECT_EQ(NoxaProcessInfoProvider::cpuText(100.0), "100.0");
    EXPECT_EQ(NoxaProcessInfoProvider::cpuText(3.25), "3.2");
}

TEST(NoxaFileSystemUtils, UnpacksArchivesAndReportsFailure) {
    // A folder per process id keeps parallel runs apart, and remove_all clears what an earlier run
    // left behind.
    const fs::path folder = platform::Paths::temporary() / ("unzip-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    std::ofstream(folder / "in" / "a file.txt") << "content";
    // A name with blanks and quotes proves nothing is parsed by a shell.
    const fs::path archive = folder / "my \"archive\".zip";
    // zip -j stores the file without its folders, so it unpacks straight into the output folder.
    ASSERT_EQ(NoxaSystemUtils::runCommand({"zip", "-q", "-j", archive.string(), (folder / "in" / "a file.txt").string()},
                                          true)
                  .exitStatus,
              0);
    const fs::path out = folder / "out dir";
    EXPECT_TRUE(NoxaFileSystemUtils::decompressFileOnPath(archive.string(), out.string()));
    std::ifstream unpacked(out / "a file.txt");
    std::string text;
    unpacked >> text;
    EXPECT_EQ(text, "content");

    // A blank destination, an empty archive path and a missing archive all return false.
    EXPECT_FALSE(NoxaFileSystemUtils::decompressFileOnPath(archive.string(), " "));
    EXPECT_FALSE(NoxaFileSystemUtils::decompressFileOnPath("", out.string()));
    EXPECT_FALSE(NoxaFileSystemUtils::decompressFileOnPath((folder / "missing.zip").string(), out.string()));
    EXPECT_EQ(NoxaFileSystemUtils::libraryPath(), platform::Paths::library());
    fs::remove_all(folder);
}

TEST(NoxaVersionUtils, TextsKeepTheBackEndsFormFilledWithTheSystemVersion) {
    // torqVersion fills a fixed "mac MacOS" text with the version and repeats the patch number
    // after "B".
    EXPECT_EQ(NoxaVersionUtils::torqVersion({13, 6, 7}), "mac MacOS 13.6.7 B 7");
    EXPECT_EQ(NoxaVersionUtils::torqVersion({14, 5, 0}), "mac MacOS 14.5.0 B 0");
    EXPECT_EQ(NoxaVersionUtils::OSVersion({6, 1, 0}), "6.1.0");

    const std::pair<const char*, NoxaVersionUtils::Version> releases[] = {
        {"6.1.0-18-amd64", {6, 1, 0}}, {"5.15", {5, 15, 0}}, {"4.19.276+", {4, 19, 276}},
        {"abc", {0, 0, 0}},            {"", {0, 0, 0}},      {"99999999999999999999.1", {0, 0, 0}},
    };
    for (const auto& [release, expected] : releases) {
        const auto version = NoxaVersionUtils::parseRelease(release);
        EXPECT_EQ(NoxaVersionUtils::OSVersion(version), NoxaVersionUtils::OSVersion(expected)) << release;
    }
    const auto running = NoxaVersionUtils::systemVersion();
    EXPECT_GT(running.major, 0);
    // With no argument, torqVersion uses the running system's version.
    EXPECT_EQ(NoxaVersionUtils::torqVersion(), NoxaVersionUtils::torqVersion(running));
}
