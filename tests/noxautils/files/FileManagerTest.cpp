/*
 * Tests FileManager's static file helpers on a folder under Paths::home(), with LogCapture
 * collecting the log lines they write. Each helper returns whether it worked, and on failure it
 * logs the path together with the system's error text. The Bundle test checks how the version
 * strings are joined.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "noxautils/files/Bundle.h"
#include "noxautils/files/FileManager.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using noxa::FileManager;

namespace {

class FileManagerTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(root_); }
    fs::path root_ = platform::Paths::home() / "files";
    LogCapture log_;
};

}  // namespace

TEST_F(FileManagerTest, CreatesFoldersWithParents) {
    EXPECT_TRUE(FileManager::createDirectoryAtPath(root_ / "a" / "b"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(FileManager::createDirectoryAtPath(root_ / "a" / "b"));  // already there
    std::ofstream(root_ / "plain") << "x";
    // A plain file in the parent path makes creation fail, and the failure is logged with the
    // path.
    EXPECT_FALSE(FileManager::createDirectoryAtPath(root_ / "plain" / "c"));
    EXPECT_TRUE(log_.contains("Can't create directory at path '" + (root_ / "plain" / "c").string() + "': "));
}

TEST_F(FileManagerTest, MovesWithoutReplacing) {
    std::ofstream(root_ / "one") << "1";
    std::ofstream(root_ / "two") << "2";
    // An existing destination is not replaced: the move fails and both files stay.
    EXPECT_FALSE(FileManager::moveItemAtPath(root_ / "one", root_ / "two"));
    EXPECT_TRUE(log_.contains("Can't move '" + (root_ / "one").string() + "' item to path '" + (root_ / "two").string() + "': "));
    EXPECT_TRUE(FileManager::moveItemAtPath(root_ / "one", root_ / "three"));
    EXPECT_FALSE(fs::exists(root_ / "one"));
    EXPECT_TRUE(fs::exists(root_ / "three"));
}

TEST_F(FileManagerTest, RemovesItemsAndLogsMissingOnesOnlyWhenAsked) {
    fs::create_directories(root_ / "folder" / "inner");
    std::ofstream(root_ / "folder" / "inner" / "file") << "x";
    EXPECT_TRUE(FileManager::removeItemAtPath(root_ / "folder", false));
    EXPECT_FALSE(fs::exists(root_ / "folder"));

    // A missing item fails either way, but only a true last argument writes the log line.
    EXPECT_FALSE(FileManager::removeItemAtPath(root_ / "missing", false));
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_FALSE(FileManager::removeItemAtPath(root_ / "missing", true));
    EXPECT_TRUE(log_.contains("FileManager::removeItemAtPath - Can't remove item at path '" + (root_ / "missing").string() +
                              "': No such file or directory"));
}

TEST_F(FileManagerTest, TellsFilesFromFolders) {
    std::ofstream(root_ / "file") << "x";
    EXPECT_TRUE(FileManager::isFileExistsAtPath(root_ / "file"));
    EXPECT_FALSE(FileManager::isFileExistsAtPath(root_));
    EXPECT_FALSE(FileManager::isFileExistsAtPath(root_ / "missing"));
    EXPECT_TRUE(FileManager::isPathExists(root_));
    // isPathExists is true only for a folder, while isFileExistsAtPath is true only for a file.
    EXPECT_FALSE(FileManager::isPathExists(root_ / "file"));
    EXPECT_FALSE(FileManager::isPathExists(root_ / "missing"));
}

TEST_F(FileManagerTest, ImmutableFlagIsSetWherePermittedAndReportedOtherwise) {
    // A missing item fails whatever the other two arguments are.
    EXPECT_FALSE(FileManager::setIsImmutable(root_ / "missing", true, false));
    EXPECT_TRUE(log_.contains("Can't set attributes for item '" + (root_ / "missing").string() + "': "));

    const fs::path file = root_ / "locked";
    std::ofstream(file) << "x";
    // Only with CAP_LINUX_IMMUTABLE on a file system that has the flag.
    if (!FileManager::setIsImmutable(file, true, true)) {
        EXPECT_TRUE(log_.contains("Can't set attributes for item '" + file.string() + "': "));
        return;
    }
    // While the flag is set, the file cannot be opened for appending.
    EXPECT_FALSE(std::ofstream(file, std::ios::app).is_open());
    EXPECT_TRUE(FileManager::setIsImmutable(file, false, false));
    EXPECT_TRUE(std::ofstream(file, std::ios::app).is_open());
}

TEST(Bundle, FullVersionJoinsVersionAndBuild) {
    EXPECT_FALSE(noxa::Bundle::appVersion().empty());
    EXPECT_FALSE(noxa::Bundle::appBuildNumber().empty());
    // For example, version "7.1.0" and build "88" give "7.1.0 (88)".
    EXPECT_EQ(noxa::Bundle::appFullVersion(), noxa::Bundle::appVersion() + " (" + noxa::Bundle::appBuildNumber() + ")");
}
