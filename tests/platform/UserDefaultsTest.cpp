/*
 * Tests a per-application settings store kept as a JSON file under the settings directory. Typed
 * setters and getters round-trip through a fresh instance, and string values convert to booleans
 * and integers. A corrupt file reads as empty, writers in two processes keep each other's keys,
 * and an instance sees writes made through another.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/Paths.h"
#include "platform/UserDefaults.h"

using platform::UserDefaults;

TEST(UserDefaults, StoresTypedValuesInTheApplicationsFile) {
    UserDefaults defaults("typed-app");
    EXPECT_EQ(defaults.file(), platform::Paths::settings() / "typed-app.json");
    EXPECT_TRUE(defaults.set("text", "hello"));
    EXPECT_TRUE(defaults.set("number", 42));
    EXPECT_TRUE(defaults.set("flag", true));
    EXPECT_TRUE(defaults.set("ratio", 0.25));
    // Binary data goes through setData and comes back byte for byte, including the zero and 0xFF
    // bytes.
    EXPECT_TRUE(defaults.setData("blob", {0x00, 0xFF, 0x10, 0x20}));
    EXPECT_TRUE(defaults.set("list", nlohmann::json::array({1, "two"})));
    EXPECT_TRUE(defaults.set("dict", nlohmann::json{{"k", "v"}}));

    UserDefaults reread("typed-app");
    EXPECT_EQ(reread.string("text"), "hello");
    EXPECT_EQ(reread.integer("number"), 42);
    EXPECT_TRUE(reread.boolean("flag"));
    EXPECT_DOUBLE_EQ(reread.real("ratio"), 0.25);
    EXPECT_EQ(reread.data("blob"), (std::vector<uint8_t>{0x00, 0xFF, 0x10, 0x20}));
    EXPECT_EQ(reread.array("list")->size(), 2u);
    EXPECT_EQ((*reread.dictionary("dict"))["k"], "v");
    EXPECT_FALSE(reread.string("missing").has_value());
    // A missing key yields an empty optional, or the fallback when one is supplied.
    EXPECT_EQ(reread.integer("missing", 7), 7);

    EXPECT_TRUE(reread.remove("text"));
    // A removal made through reread is visible through defaults, which was opened earlier.
    EXPECT_FALSE(defaults.contains("text"));
}

TEST(UserDefaults, ConvertsBetweenTypesAsTheDefaultsSystemDid) {
    UserDefaults defaults("convert-app");
    defaults.set("yes", "YES");
    defaults.set("one", "1");
    defaults.set("no", "NO");
    defaults.set("numberText", "17abc");
    defaults.set("number", 3);
    EXPECT_TRUE(defaults.boolean("yes"));
    EXPECT_TRUE(defaults.boolean("one"));
    EXPECT_FALSE(defaults.boolean("no", true));
    // Integer reading takes the leading digits of a string, so "17abc" reads as 17.
    EXPECT_EQ(defaults.integer("numberText"), 17);
    EXPECT_EQ(defaults.string("number"), "3");
    EXPECT_FALSE(defaults.data("yes").has_value() && defaults.data("yes")->size() > 3);
}

TEST(UserDefaults, ACorruptFileReadsAsEmptyAndIsReplacedOnWrite) {
    UserDefaults defaults("corrupt-app");
    std::filesystem::create_directories(defaults.file().parent_path());
    // Puts text that is not valid JSON where the store expects its file.
    std::ofstream(defaults.file()) << "{ not json";
    EXPECT_FALSE(defaults.contains("anything"));
    EXPECT_TRUE(defaults.set("key", "value"));
    EXPECT_EQ(UserDefaults("corrupt-app").string("key"), "value");
}

TEST(UserDefaults, TwoProcessesWritingAtOnceLoseNoKeys) {
    constexpr int kPerProcess = 40;
    // Written before the fork, so both processes start from a file that already has a key, and
    // that key must also survive.
    UserDefaults("shared-app").set("seed", 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    {
        UserDefaults defaults("shared-app");
        for (int i = 0; i < kPerProcess; ++i) defaults.set(std::string(who) + std::to_string(i), i);
    }
    // The child leaves with _exit, so it skips the exit handlers and static destructors of the
    // test process it was copied from.
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    UserDefaults reread("shared-app");
    for (int i = 0; i < kPerProcess; ++i) {
        // The -1 fallback tells a lost key apart from a stored value.
        EXPECT_EQ(reread.integer("child" + std::to_string(i), -1), i);
        EXPECT_EQ(reread.integer("parent" + std::to_string(i), -1), i);
    }
    EXPECT_EQ(reread.integer("seed"), 1);
}

TEST(UserDefaults, SeesChangesAnotherProcessMade) {
    UserDefaults mine("watch-app");
    mine.set("key", "old");
    EXPECT_EQ(mine.string("key"), "old");
    UserDefaults("watch-app").set("key", "new");
    EXPECT_EQ(mine.string("key"), "new");
}
