// The quick dashboard's tiles: which components of a record make a tile,
// in which order, and the texts of each, sizes in whole megabytes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer/sysinfo/QuickDashboard.h"
#include "viewer/sysinfo/QuickDashboardComponentFormatter.h"

namespace {

using viewer::QuickDashboard;
using viewer::QuickDashboardComponentFormatter;
using viewer::QuickDashboardViewModel;
namespace quickdash = viewer::quickdash;
using Line = std::optional<std::string>;

// Every key shows as itself in brackets, so a test sees which key was used.
std::string bracketed(const std::string& key) { return "[" + key + "]"; }

// The formatter is built with false, so dispatch picks the non-Mac system image; every text key
// comes back bracketed.
const QuickDashboardComponentFormatter kWindows(false, bracketed);

// This is one tile expected from a size record, with its three lines; a missing line is nullopt.
struct SizeCase {
    const char* name;
    std::optional<QuickDashboardViewModel> tile;
    Line upper, middle, lower;
};

TEST(QuickDashboardFormatterTest, SizesAreWholeMegabytesIn64Bits) {
    // Sizes divide with the remainder dropped. Disks divide by 1048576 bytes, so 500107862016
    // gives 476940; memory divides by 1024 kilobytes, so 8388608 gives 8192. Used memory comes
    // from upm (4194305 gives 4096), not total minus free, which would give 4097. An unreadable
    // upm gives 0, and 2199023255552 kilobytes gives 2147483648 MB, one above the largest signed
    // 32-bit value.
    const std::vector<SizeCase> cases = {
        {"half-full disk",
         kWindows.viewModelFromDrive({.t = "3", .ts = "500107862016", .fs = "250053931008"}),
         "[total_space]: 476940 MB", "[free_space]: 238470 MB", "[used_space]: 238470 MB"},
        // The fraction of each size is dropped before the difference.
        {"fractions dropped",
         kWindows.viewModelFromDrive({.t = "3", .ts = "3145727", .fs = "1048577"}),
         "[total_space]: 2 MB", "[free_space]: 1 MB", "[used_space]: 1 MB"},
        {"disk above 2 TB",
         kWindows.viewModelFromDrive({.t = "3", .ts = "21990232555520", .fs = "0"}),
         "[total_space]: 20971520 MB", "[free_space]: 0 MB", "[used_space]: 20971520 MB"},
        {"memory in kilobytes",
         kWindows.viewModelFromRAM({.tpm = "8388608", .fpm = "4194303", .upm = "4194305"}),
         "[total_space]: 8192 MB", "[free_space]: 4095 MB", "[used_space]: 4096 MB"},
        // Beyond what a 32-bit figure holds, in kilobytes and in megabytes.
        {"memory above 2 TB",
         kWindows.viewModelFromRAM({.tpm = "3221225472", .fpm = "2199023255552", .upm = "x"}),
         "[total_space]: 3145728 MB", "[free_space]: 2147483648 MB", "[used_space]: 0 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.tile);
        EXPECT_EQ(c.tile->upperDescription, c.upper);
        EXPECT_EQ(c.tile->middleDescription, c.middle);
        EXPECT_EQ(c.tile->lowerDescription, c.lower);
    }
    // A 1 MB drive still makes a tile, with the disk image and caption key.
    const auto disk = kWindows.viewModelFromDrive({.t = "3", .ts = "1048576", .fs = "0"});
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->imageName, "icon-quick-dash-disk");
    EXPECT_EQ(disk->caption, "[diskspace]");
    // A memory total of 1 kilobyte rounds down to 0 MB yet still makes a tile, unlike a total of 0
    // below.
    const auto memory = kWindows.viewModelFromRAM({.tpm = "1"});
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->imageName, "icon-quick-dash-ram");
    EXPECT_EQ(memory->caption, "[ram]");
    EXPECT_EQ(memory->upperDescription, "[total_space]: 0 MB");
}

// No tile is made for memory whose total is zero, missing or negative. Nor is one made for a drive
// whose type is not 3 or not a number, or whose size is zero or missing.
TEST(QuickDashboardFormatterTest, ComponentsWithNothingToShowGiveNoTile) {
    EXPECT_FALSE(kWindows.viewModelFromRAM({.tpm = "0", .fpm = "100"}));
    EXPECT_FALSE(kWindows.viewModelFromRAM({}));
    EXPECT_FALSE(kWindows.viewModelFromRAM({.tpm = "-5"}));
    EXPECT_FALSE(kWindows.viewModelFromDrive({.t = "2", .ts = "1048576"}));  // removable
    EXPECT_FALSE(kWindows.viewModelFromDrive({.t = "3", .ts = "0"}));
    EXPECT_FALSE(kWindows.viewModelFromDrive({.t = "3"}));
    EXPECT_FALSE(kWindows.viewModelFromDrive({.t = "local", .ts = "1048576"}));
}

// The upper line is the name, or nullopt without one. The middle line gives the cores count,
// followed by the logical count in brackets only when that count is non-zero, otherwise by a
// trailing space. A zero or non-numeric cores count empties the middle line, and the lower line is
// always empty.
TEST(QuickDashboardFormatterTest, ProcessorLines) {
    struct Case {
        quickdash::CPU cpu;
        Line upper, middle;
    };
    const std::vector<Case> cases = {
        {{.n = "Core i5", .pc = "4", .lc = "0"}, "Core i5", "[cores_string] 4 "},
        {{.n = "Core i5", .pc = "4", .lc = "8"}, "Core i5", "[cores_string] 4 ([logical] 8)"},
        {{.n = "Core i5", .pc = "4"}, "Core i5", "[cores_string] 4 "},
        {{.n = "Core i5", .pc = "0", .lc = "8"}, "Core i5", ""},
        {{.pc = "many"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu.pc.value_or("-") + "/" + c.cpu.lc.value_or("-"));
        const auto tile = kWindows.viewModelFromCPU(c.cpu);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->imageName, "icon-quick-dash-cpu");
        EXPECT_EQ(tile->caption, "[cpu]");
        EXPECT_EQ(tile->upperDescription, c.upper);
        EXPECT_EQ(tile->middleDescription, c.middle);
        EXPECT_EQ(tile->lowerDescription, "");
    }
}

// The upper line is the name and a space, then x64 and a space only when x64 is exactly 1, then
// the service pack, so "Windows 7 " keeps its trailing space. Build and computer name lines are
// nullopt when missing, empty or whitespace only, and a blank name leaves the upper line nullopt.
TEST(QuickDashboardFormatterTest, SystemAndNetworkLines) {
    struct Case {
        quickdash::SO so;
        Line upper, middle, lower;
    };
    const std::vector<Case> cases = {
        {{.n = "Windows 10 Pro", .bn = "19045", .csd = "SP1", .x64 = "1", .cn = "DESK"},
         "Windows 10 Pro x64 SP1", "Build 19045", "[computer_name_request_details] DESK"},
        {{.n = "Windows 7", .x64 = "0"}, "Windows 7 ", std::nullopt, std::nullopt},
        {{.n = "Windows 7", .x64 = "yes"}, "Windows 7 ", std::nullopt, std::nullopt},
        // Without a name the first line stays empty, whatever else is known.
        {{.bn = "7601", .csd = "SP1", .x64 = "1", .cn = "  "}, std::nullopt, "Build 7601", std::nullopt},
        {{.n = "\t", .bn = ""}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.so.n.value_or("-"));
        // The explicit false here gives the non-Mac image; viewModelFromComponent, used below,
        // takes the image from the flag the formatter was built with.
        const auto tile = kWindows.viewModelFromSO(c.so, false);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->imageName, "icon-quick-dash-os");
        EXPECT_EQ(tile->caption, "[os]");
        EXPECT_EQ(tile->upperDescription, c.upper);
        EXPECT_EQ(tile->middleDescription, c.middle);
        EXPECT_EQ(tile->lowerDescription, c.lower);
    }
    // The formatter's own flag picks the image when it dispatches.
    const quickdash::SO so{.n = "macOS 14"};
    EXPECT_EQ(QuickDashboardComponentFormatter(true, bracketed).viewModelFromComponent(&so)->imageName,
              "icon-quick-dash-mac");
    EXPECT_EQ(kWindows.viewModelFromComponent(&so)->imageName, "icon-quick-dash-os");

    // The MAC line is the prefix plus the address, so an adapter with nothing known still gets a
    // tile that reads just "MAC: ".
    const auto adapter = kWindows.viewModelFromNetwork({.n = "Ethernet", .mac = "00:1A:2B:3C:4D:5E"});
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->imageName, "icon-quick-dash-network");
    EXPECT_EQ(adapter->caption, "[network]");
    EXPECT_EQ(adapter->upperDescription, "Ethernet");
    EXPECT_EQ(adapter->middleDescription, "MAC: 00:1A:2B:3C:4D:5E");
    EXPECT_EQ(adapter->lowerDescription, "");
    EXPECT_EQ(kWindows.viewModelFromNetwork({})->middleDescription, "MAC: ");
}

// Collects the tiles' image names in order; each name identifies a tile's kind.
std::vector<std::string> imagesOf(const std::vector<QuickDashboardViewModel>& tiles) {
    std::vector<std::string> images;
    for (const auto& tile : tiles) images.push_back(tile.imageName);
    return images;
}

TEST(QuickDashboardFormatterTest, ARecordsTilesInOrder) {
    // One processor, no adapter, no memory total, a removable drive and an
    // empty local one: only the system and the processor.
    QuickDashboard sparse;
    sparse.cpus.cpus.push_back({.n = "Core i5", .pc = "4"});
    sparse.ram.tpm = "0";
    sparse.drives.drives = {{.d = "E:", .t = "2", .ts = "1048576"}, {.d = "C:", .t = "3", .ts = "0"}};
    // flattenedModel counts five components before filtering: the system, the processor, the
    // memory and both drives. viewModels keeps only the two of them that make a tile.
    EXPECT_EQ(sparse.flattenedModel().size(), 5u);
    EXPECT_EQ(imagesOf(sparse.viewModels(bracketed)),
              (std::vector<std::string>{"icon-quick-dash-os", "icon-quick-dash-cpu"}));

    // Every kind, several of some, on a Mac.
    QuickDashboard full;
    full.isMacOS = true;
    full.so.n = "macOS";
    full.cpus.cpus = {{.n = "first"}, {.n = "second"}};
    full.ram.tpm = "2048";
    full.networks.networks = {{.n = "en0"}, {.n = "en1"}};
    full.drives.drives = {{.d = "/", .t = "3", .ts = "1048576"}, {.d = "/Volumes/USB", .t = "2", .ts = "1048576"},
                          {.d = "/Data", .t = "3", .ts = "2097152"}};
    // Tiles follow the order system, processors, memory, adapters, drives, each kind in its own
    // order. The removable volume is skipped, so nine components give eight tiles.
    const auto tiles = full.viewModels(bracketed);
    EXPECT_EQ(imagesOf(tiles),
              (std::vector<std::string>{"icon-quick-dash-mac", "icon-quick-dash-cpu", "icon-quick-dash-cpu",
                                        "icon-quick-dash-ram", "icon-quick-dash-network", "icon-quick-dash-network",
                                        "icon-quick-dash-disk", "icon-quick-dash-disk"}));
    EXPECT_EQ(tiles[2].upperDescription, "second");
    EXPECT_EQ(tiles[5].upperDescription, "en1");
    // tiles[7] is /Data, whose 2097152 bytes give 2 MB.
    EXPECT_EQ(tiles[7].upperDescription, "[total_space]: 2 MB");
}

}  // namespace
