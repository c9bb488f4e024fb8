/*
 * Tests the console's startup helpers: choosing another running instance to bring forward, reading
 * the staging variable, building the banner lines and mapping a launched-viewer count to an
 * uploader action.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "console/app/ConsoleStartup.h"

namespace {

using namespace console;

const std::string kConsole = "com.farlink.console";

TEST(SingleInstanceWalk, BringsTheOtherInstanceForwardWhicheverComesFirst) {
    const RunningApplication self{kConsole, 100, "/opt/console-self"};
    const RunningApplication other{kConsole, 200, "/opt/console-other"};
    const RunningApplication third{kConsole, 300, "/opt/console-third"};
    const RunningApplication stranger{"org.example.editor", 50, "/opt/editor"};

    // Only an entry with the same bundle id and another process id counts, so an empty list, or
    // one with just this process and a stranger, gives nothing.
    EXPECT_FALSE(instanceToActivate({}, kConsole, 100));
    EXPECT_FALSE(instanceToActivate({stranger, self}, kConsole, 100));
    EXPECT_EQ(instanceToActivate({self, stranger, other}, kConsole, 100)->processIdentifier, 200);
    EXPECT_EQ(instanceToActivate({other, self}, kConsole, 100)->processIdentifier, 200);
    // A third start finds one of the two others.
    const auto chosen = instanceToActivate({other, third, self}, kConsole, 100);
    ASSERT_TRUE(chosen);
    EXPECT_NE(chosen->processIdentifier, 100);
}

TEST(Startup, StagingIsAnyValueOfTheVariable) {
    // Any set value, even an empty one, asks for staging; only a null pointer, meaning the
    // variable is unset, does not.
    EXPECT_TRUE(stagingRequested(""));
    EXPECT_TRUE(stagingRequested("0"));
    EXPECT_FALSE(stagingRequested(nullptr));
}

TEST(Startup, BannerLinesStandAsTheSupportTeamReadsThem) {
    const auto lines = startupBannerLines({"2.1 (57)", "dana", "12.4.0", "desk-7"});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "//------------------------STEERWELL CONSOLE---------------------------------//");
    EXPECT_EQ(lines[1], "ST Mac Console Version - 2.1 (57)");
    EXPECT_EQ(lines[4], "Computer Name - desk-7");
}

TEST(Startup, UploaderPausesWhileViewersRun) {
    // Only an int64_t count is read: zero resumes and a larger count pauses, while any other held
    // type or an empty any leaves the uploader alone.
    EXPECT_EQ(uploaderActionForLaunchedCount(std::any(int64_t{0})), UploaderAction::resume);
    EXPECT_EQ(uploaderActionForLaunchedCount(std::any(int64_t{2})), UploaderAction::pause);
    EXPECT_EQ(uploaderActionForLaunchedCount(std::any(std::string("1"))), UploaderAction::none);
    EXPECT_EQ(uploaderActionForLaunchedCount(std::any()), UploaderAction::none);
}

}  // namespace
