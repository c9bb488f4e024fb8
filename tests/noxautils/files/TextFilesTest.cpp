/*
 * Writes and reads a file in a folder under the platform home with verboseWriteToFile and
 * verboseStringWithContentOfFile. It checks the results and the log lines they emit for a success,
 * a rewrite, a missing file, bytes that are not UTF-8 and a missing parent folder.
 */
#include "noxautils/files/TextFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "support/LogCapture.h"

using namespace noxa;

TEST(TextFiles, VerboseReadingAndWriting) {
    LogCapture log;
    const auto folder = platform::Paths::home() / "verbose";
    std::filesystem::create_directories(folder);
    const auto path = folder / "note.txt";
    EXPECT_TRUE(verboseWriteToFile("h\u00E9llo", path));
    EXPECT_TRUE(log.contains("File '" + path.string() + "' was successfully written with size: 5"));
    EXPECT_EQ(verboseStringWithContentOfFile(path), "h\u00E9llo");
    EXPECT_TRUE(log.contains("File '" + path.string() + " was successfully read with size: 5"));
    // Replaced whole, with no temporary left beside it.
    EXPECT_TRUE(verboseWriteToFile("new", path));
    EXPECT_EQ(verboseStringWithContentOfFile(path), "new");
    // Exactly one entry in the folder shows the rewrite left nothing beside note.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    EXPECT_EQ(verboseStringWithContentOfFile(folder / "missing"), std::nullopt);
    EXPECT_TRUE(log.contains("Failed to read file '" + (folder / "missing").string() + "': "));
    // A lone 0xE9 byte starts a two-byte UTF-8 sequence with nothing after it, so the read is
    // expected to fail.
    std::ofstream(folder / "latin1") << "\xE9";
    EXPECT_EQ(verboseStringWithContentOfFile(folder / "latin1"), std::nullopt);
    // The parent folders are not created by the writer, so this write fails and logs the creation
    // failure.
    EXPECT_FALSE(verboseWriteToFile("x", folder / "no" / "such" / "folder"));
    EXPECT_TRUE(log.contains("Failed to create '" + (folder / "no" / "such" / "folder").string() + "': "));
}
