/*
 * Checks how platform-style paths map onto XDG folders, and the fallbacks under HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Paths.h"

namespace Paths = platform::Paths;

TEST(Paths, MapsThePlatformFoldersOntoXdgFolders) {
    const std::string home = std::getenv("HOME");
    // ~/Library maps to the data folder except under Logs, which maps to the state folder. The
    // prefix must be a whole path component, so ~/LibraryX stays a plain home path, and paths
    // outside these roots pass through unchanged.
    struct Case {
        const char* platformPath;
        std::string expected;
    } cases[] = {
        {"~/Library/Logs/Farlink", home + "/state/Logs/Farlink"},
        {"~/Library/Logs", home + "/state/Logs"},
        {"~/Library/Farlink/Data/processes.db", home + "/data/Farlink/Data/processes.db"},
        {"~/Library", home + "/data"},
        {"~/LibraryX/a", home + "/LibraryX/a"},
        {"~/Documents/Farlink Recordings", home + "/Documents/Farlink Recordings"},
        {"~/Pictures/shot.png", home + "/Pictures/shot.png"},
        {"/Library/Logs/Farlink", "/var/log/Farlink"},
        {"/Library/Application Support/x", "/var/lib/Application Support/x"},
        {"~/.farlink", home + "/.farlink"},
        {"/usr/bin/true", "/usr/bin/true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::fromPlatformPath(c.platformPath).string(), c.expected) << c.platformPath;
    }
}

TEST(Paths, FallsBackToHomeWhenXdgVariablesAreUnsetOrRelative) {
    const std::string home = std::getenv("HOME");
    // Both variables must already be set, since their values are copied into strings and set back
    // at the end.
    const std::string savedData = std::getenv("XDG_DATA_HOME");
    const std::string savedState = std::getenv("XDG_STATE_HOME");
    unsetenv("XDG_DATA_HOME");
    // A relative XDG_STATE_HOME is treated like an unset one, so both folders fall back to
    // defaults under HOME.
    setenv("XDG_STATE_HOME", "relative/path", 1);
    EXPECT_EQ(Paths::userLibrary().string(), home + "/.local/share");
    EXPECT_EQ(Paths::userLogs().string(), home + "/.local/state/Logs");
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}
