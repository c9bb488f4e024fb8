// The quick dashboard: the agent's document read into a record, and the
// tiles and grid places drawn from it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/chat/ChatModel.h"
#include "viewer/chat/QuickDashTiles.h"

namespace {

using viewer::ChatModel;

std::string dashKey(const std::string& text) { return "[" + text + "]"; }

// A document with a single Windows `os` entry of the given major and minor version.
std::string osDocument(const std::string& major, const std::string& minor) {
    return "<qd><os><n>Windows</n><mjv>" + major + "</mjv><mnv>" + minor + "</mnv></os></qd>";
}

TEST(QuickDashboardTest, NewerThanWindows7) {
    struct Case {
        std::string major, minor;
        bool newer;
    };
    // 6.2 and 10.0 count as newer than Windows 7, while 6.1 and 5.3 do not. An empty major version
    // also counts as not newer.
    for (const auto& c : std::vector<Case>{{"6", "2", true}, {"6", "1", false}, {"10", "0", true}, {"5", "3", false},
                                           {"", "2", false}}) {
        SCOPED_TRACE(c.major + "." + c.minor);
        EXPECT_EQ(ChatModel::readQuickDashboard(osDocument(c.major, c.minor)).IsHigherThan7, c.newer);
    }
    // Any qualifying system sets it; a later one does not clear it.
    EXPECT_TRUE(ChatModel::readQuickDashboard(
                    "<qd><os><mjv>6</mjv><mnv>3</mnv></os><os><n>last</n><mjv>6</mjv><mnv>1</mnv></os></qd>")
                    .IsHigherThan7);
}

TEST(QuickDashboardTest, AnUnreadableDocumentGivesEmptyParts) {
    // An empty text, an unclosed element, plain text and a document declaring an external entity
    // all give a record with no values and empty lists.
    for (const std::string text : {"", "<qd><os>", "not xml", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>"}) {
        const auto record = ChatModel::readQuickDashboard(text);
        EXPECT_FALSE(record.so.n);
        EXPECT_FALSE(record.ram.tpm);
        EXPECT_TRUE(record.cpus.cpus.empty());
        EXPECT_TRUE(record.drives.drives.empty());
    }
}

TEST(QuickDashboardTest, TilesOfAFullRecord) {
    // Both CPUs are read but give a single tile. Drive D: has type 2 and drive E: has a total of
    // 0, so C: is the only disk tile, and 1 OS + 1 CPU + 1 memory + 2 adapters + 1 disk = 6 tiles.
    const auto record = ChatModel::readQuickDashboard(
        "<qd><os><n>Windows 7</n><x64>1</x64><csd>SP1</csd><bn>7601</bn><cn>PC-1</cn></os>"
        "<cpus><cpu><n>Xeon</n><pc>4</pc><lc>8</lc></cpu><cpu><n>second</n></cpu></cpus>"
        "<memory><tpm>16777216</tpm><fpm>0</fpm><upm>8193023</upm></memory>"
        "<netadapters><netad><n>eth0</n><mac>00:11</mac></netad><netad><n>wlan</n></netad></netadapters>"
        "<drvs><drv><d>C:</d><t>3</t><ts>512110190592</ts><fs>212110190592</fs></drv>"
        "<drv><d>D:</d><t>2</t><ts>100</ts><fs>1</fs></drv><drv><d>E:</d><t>3</t><ts>0</ts></drv></drvs></qd>");
    const auto tiles = viewer::quickDashTiles(record, false, dashKey);
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[0].image, "icon-quick-dash-os");
    EXPECT_EQ(tiles[0].title, "[os]");
    // "1" in `x64` shows as "x64", and the computer name goes on a second line.
    EXPECT_EQ(tiles[0].description, "Windows 7 x64 SP1 Build 7601\r\n[computer_name_request_details] PC-1");
    EXPECT_EQ(tiles[1].description, "Xeon\r\n[cores_string]: 4 (8 [logical])");
    // 16777216 / 1024 = 16384 MB, and 8193023 / 1024 = 8000.99, shown as 8000. No free line
    // appears here.
    EXPECT_EQ(tiles[2].description, "[total_space]: 16384 MB\r\n[used_space]: 8000 MB") << "kilobytes shown as megabytes";
    EXPECT_EQ(tiles[3].description, "eth0\r\nMAC: 00:11");
    EXPECT_EQ(tiles[4].description, "wlan");
    EXPECT_EQ(tiles[5].image, "icon-quick-dash-disk");
    // 512110190592 / 1048576 ≈ 488386.3 and 212110190592 / 1048576 ≈ 202284.4. The difference,
    // 300000000000 / 1048576 ≈ 286102.3, is cut to whole megabytes.
    EXPECT_EQ(tiles[5].description, "[total_space]: 488386 MB\r\n[free_space]: 202284 MB\r\n[used_space]: 286102 MB");
}

TEST(QuickDashboardTest, DiskFiguresOutOfRangeShowAsUnknown) {
    struct Case {
        std::string total, free, description;
    };
    const std::string oneGigabyte = "1073741824";
    const std::vector<Case> cases = {
        {oneGigabyte, "inf", "[total_space]: 1024 MB\r\n[free_space]: [unknown]\r\n[used_space]: [unknown]"},
        {oneGigabyte, "nan", "[total_space]: 1024 MB\r\n[free_space]: [unknown]\r\n[used_space]: [unknown]"},
        {oneGigabyte, "-1e30", "[total_space]: 1024 MB\r\n[free_space]: [unknown]\r\n[used_space]: [unknown]"},
        {"1e30", "0", "[total_space]: [unknown]\r\n[free_space]: 0 MB\r\n[used_space]: [unknown]"},
        // Each figure fits, their difference does not.
        {"9e24", "-9e24",
         "[total_space]: 8583068691640352768 MB\r\n[free_space]: -8583068691640352768 MB\r\n[used_space]: [unknown]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total + " " + c.free);
        const auto tiles = viewer::quickDashTiles(
            ChatModel::readQuickDashboard("<qd><drvs><drv><t>3</t><ts>" + c.total + "</ts><fs>" + c.free +
                                          "</fs></drv></drvs></qd>"),
            false, dashKey);
        // A record with only a drive still gives the system and processor tiles, plus the disk
        // tile.
        ASSERT_EQ(tiles.size(), 3u);
        EXPECT_EQ(tiles[2].description, c.description);
    }
}

TEST(QuickDashboardTest, EmptyRecordStillShowsSystemAndProcessor) {
    // A total memory of 0 gives no memory tile. The `true` argument switches the system tile to
    // the Mac icon.
    const auto tiles = viewer::quickDashTiles(ChatModel::readQuickDashboard("<qd><memory><tpm>0</tpm></memory></qd>"),
                                              true, dashKey);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].image, "icon-quick-dash-mac");
    EXPECT_EQ(tiles[0].description, "");
    EXPECT_EQ(tiles[1].image, "icon-quick-dash-cpu");
}

// Tile i goes to column i % 3, so seven tiles fill two rows of 3 and one row of 1.
TEST(QuickDashboardTest, SevenTilesFillRowsOfThreeThreeAndOne) {
    std::vector<int> perRow(3, 0);
    for (int i = 0; i < 7; ++i) {
        const auto place = viewer::quickDashPlace(i);
        ASSERT_LT(place.row, 3);
        ++perRow[size_t(place.row)];
        EXPECT_EQ(place.column, i % 3);
    }
    EXPECT_EQ(perRow, (std::vector<int>{3, 3, 1}));
}

}  // namespace
