// Local file functions and listings on a temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "viewer/files/FTPModel.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace {

using namespace viewer;
using noxa::VuFtpFunctions;
namespace fs = std::filesystem;

// bytesStringFormat divides by 1024 only while the value is strictly above 1024, so 1024 stays
// "1024.00 B" and 1025 becomes 1025 / 1024 = 1.00 KB. The pairs pin both sides of each step, the
// two rounded decimals, and what happens after the last unit.
TEST(VuFtpFunctions, BytesStringFormat) {
    // 2^61 / 1024^5 = 2048 is still above 1024, so one more division gives 2.00 with no unit left.
    // -5000 never exceeds 1024 and stays in bytes. 1029 / 1024 = 1.0049 rounds to 1.00, and 1034 /
    // 1024 = 1.0098 rounds to 1.01.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0.00 B"},
        {512, "512.00 B"},
        {1024, "1024.00 B"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741825, "1.00 GB"},
        {int64_t(1) << 50, "1024.00 TB"},
        {(int64_t(1) << 50) + 1, "1.00 PB"},
        {int64_t(1) << 61, "2.00 "},  // past "PB": no unit
        {-5000, "-5000.00 B"},
        {1029, "1.00 KB"},
        {1034, "1.01 KB"},  // 1.00977 rounds up
    };
    for (const auto& [bytes, text] : cases) {
        // Tags each failure with its byte count; otherwise every case would be reported at the
        // same line of the loop.
        SCOPED_TRACE(bytes);
        EXPECT_EQ(VuFtpFunctions::bytesStringFormat(bytes), text);
    }
}

// ConvertToMACPath prefixes "/Volumes", adds a slash when the given path does not start with one,
// and turns backslashes into slashes. The slash check runs on the unconverted text, so "\\lead"
// gets a "/" added and then its own converted slash, giving "/Volumes//lead". An empty path gives
// "/Volumes/".
TEST(VuFtpFunctions, ConvertToMACPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Macintosh HD/x", "/Volumes/Macintosh HD/x"},
        {"Macintosh HD", "/Volumes/Macintosh HD"},
        {"Disk\\sub\\f.txt", "/Volumes/Disk/sub/f.txt"},
        {"\\lead", "/Volumes//lead"},  // the leading-slash test looks at the path as given
        {"", "/Volumes/"},
    };
    for (const auto& [path, converted] : cases) EXPECT_EQ(VuFtpFunctions::ConvertToMACPath(path), converted);
}

TEST(VuFtpFunctions, GenFileMagicIDRange) {
    // A hundred draws, each of which must stay below 0x7FFFFFFF, so every ID fits a non-negative
    // 32-bit signed integer.
    for (int i = 0; i < 100; ++i) EXPECT_LT(VuFtpFunctions::GenFileMagicID(), 0x7FFFFFFFu);
}

// Gives each test an empty folder of its own under the system temp directory, with HOME pointed at
// a fake home inside it that holds a Desktop folder; TearDown restores HOME and removes the
// folder.
class LocalFilesTest : public testing::Test {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // For parameterised tests name() looks like "ReadOnlyIsTheWriteBits/0", and the slash
        // would turn the folder name into a nested path.
        std::replace(name.begin(), name.end(), '/', '-');  // parameterised names hold a slash
        // The process ID and the test name keep concurrent runs and successive tests from sharing
        // a folder.
        root = fs::temp_directory_path() / ("farlink-files-" + std::to_string(::getpid()) + "-" + name);
        // Clears whatever a crashed earlier run may have left at the same path.
        fs::remove_all(root);
        // The Desktop folder under the fake home is what PathIsDesktopFolder and GetLocalDrives
        // are expected to find. HOME is redirected and XDG_DESKTOP_DIR removed below so that
        // nothing from the real environment points elsewhere.
        fs::create_directories(root / "home" / "Desktop");
        // HOME is saved only when it is set, and TearDown restores it only in that case.
        if (const char* home = std::getenv("HOME")) savedHome = home;
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_DESKTOP_DIR");
    }
    void TearDown() override {
        if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
        // Read-only (or, for root, immutable) items left by a test must not
        // stop the clean-up.
        std::error_code error;
        // The error_code overloads keep both the walk and the removal from throwing out of
        // TearDown.
        for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
            // Value 0 unlocks a file, as the SetAttributesTest case with bits 0 shows.
            VuFtpFunctions::MySetFileAttributes(entry.path().string(), 0);
            // Adding the owner's read, write and execute bits lets the walk enter folders and lets
            // remove_all delete their entries.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(root, error);
    }
    // Joins a path relative to the test folder and hands it back as a string for the functions
    // under test.
    std::string path(const std::string& relative) const { return (root / relative).string(); }
    void write(const std::string& relative, const std::string& content = "x") {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next call. The parent folder must already exist, or nothing is written.
        std::ofstream(path(relative)) << content;
    }

    fs::path root;
    std::optional<std::string> savedHome;
};

// PathToFileExists is true only for the file and PathExists only for the folder; both are false
// for a missing path.
TEST_F(LocalFilesTest, ExistenceCreateCopyMoveDelete) {
    write("f.txt");
    EXPECT_TRUE(VuFtpFunctions::PathToFileExists(path("f.txt")));
    EXPECT_FALSE(VuFtpFunctions::PathExists(path("f.txt")));
    EXPECT_TRUE(VuFtpFunctions::PathExists(path("home")));
    EXPECT_FALSE(VuFtpFunctions::PathToFileExists(path("home")));
    EXPECT_FALSE(VuFtpFunctions::PathExists(path("missing")));
    EXPECT_FALSE(VuFtpFunctions::PathToFileExists(path("missing")));

    // All three missing levels are created in one call.
    EXPECT_TRUE(VuFtpFunctions::CreateFolderAtPath(path("a/b/c")));
    write("a/b/c/g.txt");
    // f.txt is a file, so no folder can be made beneath it.
    EXPECT_FALSE(VuFtpFunctions::CreateFolderAtPath(path("f.txt/sub")));
    // CopyFile copies a folder with every level below it, as copy/b/c/g.txt shows.
    EXPECT_TRUE(VuFtpFunctions::CopyFile(path("a"), path("copy")));
    EXPECT_TRUE(VuFtpFunctions::PathToFileExists(path("copy/b/c/g.txt")));
    EXPECT_TRUE(VuFtpFunctions::RenameFile(path("copy"), path("renamed")));
    EXPECT_TRUE(VuFtpFunctions::MoveFile(path("f.txt"), path("renamed/f.txt")));
    EXPECT_FALSE(VuFtpFunctions::MoveFile(path("missing"), path("elsewhere")));
    EXPECT_TRUE(VuFtpFunctions::DeleteFile(path("renamed")));
    EXPECT_FALSE(fs::exists(path("renamed")));
    // A second delete of the removed folder reports failure, not success.
    EXPECT_FALSE(VuFtpFunctions::DeleteFile(path("renamed")));

    // The probe must leave no VuCreatTst item behind in the folder it tests.
    EXPECT_TRUE(VuFtpFunctions::hasPermissionsToCreateAtPath(path("a/")));
    EXPECT_FALSE(fs::exists(path("a/VuCreatTst")));
    write("plain");
    // A trailing slash after a plain file names no folder, so creation there is refused.
    EXPECT_FALSE(VuFtpFunctions::hasPermissionsToCreateAtPath(path("plain/")));
    EXPECT_GT(VuFtpFunctions::GetFreeDiskSpaceFromPath(root.string()), 0);
    // A missing path reports zero free space instead of failing.
    EXPECT_EQ(VuFtpFunctions::GetFreeDiskSpaceFromPath(path("missing")), 0);
}

// The desktop under the fake home is recognised whether written plainly, with a trailing slash, or
// reached through "/elsewhere/..". A path inside it is not the desktop itself, and the desktop
// cannot be deleted, renamed or moved.
TEST_F(LocalFilesTest, TheDesktopFolderStaysInPlace) {
    const std::string desktop = path("home/Desktop");
    for (const auto& p : {desktop, desktop + "/", "/elsewhere/.." + desktop}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(VuFtpFunctions::PathIsDesktopFolder(p));
    }
    EXPECT_FALSE(VuFtpFunctions::PathIsDesktopFolder(""));
    EXPECT_FALSE(VuFtpFunctions::PathIsDesktopFolder(desktop + "/inside"));
    EXPECT_FALSE(VuFtpFunctions::DeleteFile(desktop));
    EXPECT_FALSE(VuFtpFunctions::RenameFile(desktop, path("moved")));
    // The trailing-slash spelling is refused for moves as well.
    EXPECT_FALSE(VuFtpFunctions::MoveFile(desktop + "/", path("moved")));
    EXPECT_TRUE(VuFtpFunctions::PathExists(desktop));
    EXPECT_FALSE(fs::exists(path("moved")));
}

// One parameter row: the bits passed in, whether MySetFileAttributes reports success, and whether
// isLocked holds afterwards.
struct AttributeCase {
    int32_t bits;
    bool result;
    bool locked;
};

class SetAttributesTest : public LocalFilesTest, public testing::WithParamInterface<AttributeCase> {};

// Each case starts from a read-only file. Bit values containing 1 leave it locked, 0 and 4 unlock
// it, and 8 leaves it as it began. 2 and 3 report failure, yet the lock afterwards still follows
// the 1 bit as in the other cases.
TEST_P(SetAttributesTest, ReadOnlyIsTheWriteBits) {
    const auto& c = GetParam();
    write("f.txt");
    ::chmod(path("f.txt").c_str(), 0444);  // start locked: only 8 leaves it so
    EXPECT_EQ(VuFtpFunctions::MySetFileAttributes(path("f.txt"), c.bits), c.result);
    EXPECT_EQ(VuFtpFunctions::isLocked(path("f.txt")), c.locked);
    // The listing text is 0x00000010 for an unlocked file and one more when locked, which ties
    // LocalAttributeText to the same check as isLocked.
    EXPECT_EQ(FTPModel::LocalAttributeText(path("f.txt")), c.locked ? "0x00000011" : "0x00000010");
}

// Seven rows; gtest appends their indices 0 to 6 to the test name, which is why SetUp replaces the
// slash.
INSTANTIATE_TEST_SUITE_P(Bits, SetAttributesTest,
                         testing::Values(AttributeCase{0, true, false}, AttributeCase{4, true, false},
                                         AttributeCase{1, true, true}, AttributeCase{5, true, true},
                                         AttributeCase{8, true, true},
                                         // Hiding means renaming here: refused.
                                         AttributeCase{2, false, false}, AttributeCase{3, false, true}));

// A name starting with a dot reads as hidden, 0x00000012, and 0x00000013 once it is also locked.
TEST_F(LocalFilesTest, HiddenIsADotName) {
    write(".secret");
    EXPECT_EQ(FTPModel::LocalAttributeText(path(".secret")), "0x00000012");
    // Bits 3, refused on f.txt above, are accepted here because the name already starts with a
    // dot.
    EXPECT_TRUE(VuFtpFunctions::MySetFileAttributes(path(".secret"), 3));
    EXPECT_EQ(FTPModel::LocalAttributeText(path(".secret")), "0x00000013");
    const auto element = FTPElement::CreateFileElement(".secret", path(".secret"));
    EXPECT_FALSE(FTPModel::SetAttributesToLocalFile(element, 0, 0, 0));  // unhiding is refused
    // With the second and third arguments set to 1 the call succeeds, and the file ends up
    // unlocked.
    EXPECT_TRUE(FTPModel::SetAttributesToLocalFile(element, 0, 1, 1));
    EXPECT_FALSE(VuFtpFunctions::isLocked(path(".secret")));
}

// Folders and files are listed separately, each sorted by name without regard to case ("alpha"
// before "Beta", "A.txt" before "b.txt"), and dot files are included.
TEST_F(LocalFilesTest, ListingsOfAFolder) {
    fs::create_directories(path("d/Beta"));
    fs::create_directories(path("d/alpha"));
    write("d/b.txt", "12345");
    write("d/A.txt");
    write("d/.hidden");
    const auto folders = FTPModel::GetFoldersAtPath(path("d"));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0]->Name(), "alpha");
    EXPECT_EQ(folders[0]->Path(), path("d/alpha"));
    EXPECT_EQ(folders[0]->Attributes(), "0x00000010");
    EXPECT_TRUE(folders[0]->Modified());
    EXPECT_TRUE(folders[1]->isFolder());

    const auto files = FTPModel::GetFilesAtPath(path("d") + "/*.*");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0]->Name(), ".hidden");
    EXPECT_EQ(files[0]->Attributes(), "0x00000012");
    EXPECT_EQ(files[1]->Name(), "A.txt");
    EXPECT_EQ(files[2]->Path(), path("d/b.txt"));
    // Size comes back as a decimal string, here the 5 bytes written.
    EXPECT_EQ(files[2]->Size(), "5");
    // With or without the pattern, and with a trailing slash: the same.
    EXPECT_EQ(FTPModel::GetFilesAtPath(path("d")).size(), 3u);
    EXPECT_EQ(FTPModel::GetFilesAtPath(path("d") + "/")[2]->Path(), path("d/b.txt"));
    // A missing folder yields an empty list rather than an error, as does the empty path below.
    EXPECT_TRUE(FTPModel::GetFilesAtPath(path("missing")).empty());
    EXPECT_TRUE(FTPModel::GetFoldersAtPath("").empty());
}

TEST_F(LocalFilesTest, DroppedItemsAndLocalMove) {
    fs::create_directories(path("dir"));
    write("file.txt", "abc");
    // "gone" does not exist and is skipped; the other two keep their given order.
    const auto dropped = FTPModel::HandleDraggedFTPFiles({path("dir"), path("gone"), path("file.txt")});
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_TRUE(dropped[0]->isFolder());
    EXPECT_EQ(dropped[1]->Name(), "file.txt");
    EXPECT_EQ(dropped[1]->Size(), "3");
    EXPECT_TRUE(FTPModel::MoveLocalFileTo(path("file.txt"), path("dir/file.txt")));
    // Fails because file.txt was already moved away by the previous call.
    EXPECT_FALSE(FTPModel::MoveLocalFileTo(path("file.txt"), path("dir/again.txt")));
    EXPECT_FALSE(FTPModel::MoveLocalFileTo("", path("x")));
}

// The mount table follows the /proc/mounts layout. The proc and tmpfs lines yield no drive, the
// desktop comes first, and then come the root and the USB mount point.
TEST_F(LocalFilesTest, DrivesAreTheDesktopThenTheMountedFileSystems) {
    fs::create_directories(path("mnt/usb key"));
    // In C++ source "\\040" writes the four characters \040, the table's escape for a space, which
    // GetLocalDrives must turn back into "usb key".
    std::ofstream(path("mounts")) << "proc /proc proc rw 0 0\n"
                                  << "/dev/sda1 / ext4 rw 0 0\n"
                                  << "/dev/sdb1 " << path("mnt/usb\\040key") << " vfat rw 0 0\n"
                                  << "tmpfs /run tmpfs rw 0 0\n";
    const auto drives = FTPModel::GetLocalDrives(path("mounts"));
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0]->Name(), "Desktop");
    EXPECT_EQ(drives[0]->Path(), path("home/Desktop"));
    EXPECT_EQ(drives[1]->Path(), "/");
    EXPECT_EQ(drives[2]->Name(), "usb key");
    EXPECT_EQ(drives[2]->Path(), path("mnt/usb key"));
    // A mounted file system's entry counts as a root.
    EXPECT_TRUE(drives[2]->isRoot());
    EXPECT_FALSE(drives[1]->Size().empty());
}

}  // namespace
