// The classic login window's tidying at start on a temporary folder: old
// log entries by age, settings of earlier versions, and an update's
// leftovers, which go only when they are what an update leaves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "console/signin/LoginHousekeeping.h"
#include "platform/UserDefaults.h"

namespace {

namespace fs = std::filesystem;
namespace housekeeping = console::LoginHousekeeping;
using namespace std::chrono_literals;

void touchFile(const fs::path& file) { std::ofstream(file) << "x"; }

// Each test gets a folder in the system temp directory, named by process id so that concurrent
// runs stay apart. It holds a program folder and an unrelated folder beside it. The settings file
// is a sibling of that folder, named after it with ".json", rather than inside it.
class LoginHousekeepingTest : public testing::Test {
protected:
    LoginHousekeepingTest() {
        // create_directories also creates root, and both folders must exist before any test writes
        // files into them.
        fs::create_directories(program);
        fs::create_directories(outside);
    }
    // remove_all takes everything the test left, links included. The settings file lies outside
    // root, so it needs its own removal.
    ~LoginHousekeepingTest() override {
        fs::remove_all(root);
        fs::remove(defaults.file());
    }

    // Declared before program and outside, so it is initialized before the paths built from it.
    fs::path root = fs::temp_directory_path() / ("classic-housekeeping-" + std::to_string(::getpid()));
    fs::path program = root / "program";
    fs::path outside = root / "elsewhere";
    platform::UserDefaults defaults{root.string() + ".json", 0};
};

// Age counts from the entry's creation time, and the time is passed in, so the test never waits.
// Both a file and a subfolder are aged, and only the folder's contents go.
TEST_F(LoginHousekeepingTest, LogEntriesGoFromTheSixteenthDay) {
    const fs::path logs = root / "logs";
    fs::create_directories(logs / "old-folder");
    touchFile(logs / "console.log");
    touchFile(logs / "old-folder" / "inside.log");
    const auto created = housekeeping::creationTime(logs / "console.log");
    // Without a creation time no age can be computed, so the test stops here.
    ASSERT_TRUE(created);

    // 15 × 24h + 23h is 383 hours, one hour short of 16 days (384 hours), so nothing is removed.
    housekeeping::cleanLogFolder(logs, *created + 15 * 24h + 23h);
    EXPECT_TRUE(fs::exists(logs / "console.log"));
    EXPECT_TRUE(fs::exists(logs / "old-folder"));

    // 384 hours plus one second is just past the limit.
    housekeeping::cleanLogFolder(logs, *created + 16 * 24h + 1s);
    EXPECT_FALSE(fs::exists(logs / "console.log"));
    EXPECT_FALSE(fs::exists(logs / "old-folder"));
    EXPECT_TRUE(fs::exists(logs));
    // A missing folder is no failure.
    housekeeping::cleanLogFolder(root / "none", *created);
}

TEST_F(LoginHousekeepingTest, ObsoleteSettingsAreRemovedOthersKept) {
    // Every listed obsolete key is seeded, and one unrelated key must survive with its value
    // intact.
    for (const auto key : housekeeping::kObsoleteDefaults) defaults.set(std::string(key), "old");
    defaults.set("cbLanguage", "Deutsch");
    housekeeping::removeObsoleteDefaults(defaults);
    for (const auto key : housekeeping::kObsoleteDefaults) EXPECT_FALSE(defaults.contains(std::string(key))) << key;
    EXPECT_EQ(defaults.string("cbLanguage"), std::optional<std::string>("Deutsch"));
}

// First the settings name leftovers inside the program folder, and both go, including a non-empty
// app bundle. Both settings end as an empty string, not removed (optional("") rather than
// nullopt).
TEST_F(LoginHousekeepingTest, NamedLeftoversGoAndBothSettingsAreEmptied) {
    touchFile(program / "MivoConsole.zip");
    fs::create_directories(program / "farlink-console - Temp.app" / "bin");
    touchFile(program / "farlink-console - Temp.app" / "bin" / "program");
    defaults.set(housekeeping::kDeleteZipFileKey, (program / "MivoConsole.zip").string());
    defaults.set(housekeeping::kDeleteTempFileKey, (program / "farlink-console - Temp.app").string());
    housekeeping::removeUpdateLeftovers(defaults, program);
    EXPECT_FALSE(fs::exists(program / "MivoConsole.zip"));
    EXPECT_FALSE(fs::exists(program / "farlink-console - Temp.app"));
    EXPECT_EQ(defaults.string(housekeeping::kDeleteZipFileKey), std::optional<std::string>(""));
    EXPECT_EQ(defaults.string(housekeeping::kDeleteTempFileKey), std::optional<std::string>(""));

    // The next start cleans the program's folder by the known names.
    touchFile(program / "MivoConsole.zip");
    fs::create_directories(program / "MivoMacConsole - Temp.app");
    touchFile(program / "farlink-console");
    // Both settings are now empty, so the removal falls back to the known leftover names in the
    // program folder. A file whose name lacks the temp suffix stays.
    housekeeping::removeUpdateLeftovers(defaults, program);
    EXPECT_FALSE(fs::exists(program / "MivoConsole.zip"));
    EXPECT_FALSE(fs::exists(program / "MivoMacConsole - Temp.app"));
    EXPECT_TRUE(fs::exists(program / "farlink-console"));
}

// Each case points a setting outside the program folder: an absolute outside path, a path climbing
// out through "..", a bare relative name, and a path through a link followed by "..".
TEST_F(LoginHousekeepingTest, SettingsNamingOtherFilesOrLinksDeleteNothing) {
    touchFile(outside / "MivoConsole.zip");
    touchFile(outside / "precious.txt");
    // The link carries a leftover's name but points at a file outside, so removing its target
    // would lose that file.
    fs::create_symlink(outside / "precious.txt", program / "farlink-console - Temp.app");
    struct Case {
        std::string zip;
        std::string temp;
    };
    for (const Case& c : {Case{(outside / "MivoConsole.zip").string(), (outside / "precious.txt").string()},
                          Case{(program / ".." / "elsewhere" / "MivoConsole.zip").string(),
                               (program / "farlink-console - Temp.app").string()},
                          Case{"MivoConsole.zip", (program / "farlink-console - Temp.app" / "..").string()}}) {
        SCOPED_TRACE(c.zip + " | " + c.temp);
        defaults.set(housekeeping::kDeleteZipFileKey, c.zip);
        defaults.set(housekeeping::kDeleteTempFileKey, c.temp);
        housekeeping::removeUpdateLeftovers(defaults, program);
        EXPECT_TRUE(fs::exists(outside / "MivoConsole.zip"));
        EXPECT_TRUE(fs::exists(outside / "precious.txt"));
        EXPECT_TRUE(fs::is_symlink(program / "farlink-console - Temp.app"));
        // In every round the zip setting is emptied, even though nothing was deleted.
        EXPECT_EQ(defaults.string(housekeeping::kDeleteZipFileKey), std::optional<std::string>(""));
    }
    // Cleaning by name leaves a link in place too.
    housekeeping::removeUpdateLeftovers(defaults, program);
    // The link itself is kept, not just its target.
    EXPECT_TRUE(fs::is_symlink(program / "farlink-console - Temp.app"));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
}

}  // namespace
