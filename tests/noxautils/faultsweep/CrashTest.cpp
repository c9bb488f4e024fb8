/*
 * Tests Crash, the record of a failure and of the computer it happened on, and the Faultsweep
 * helpers that turn launch types, region names and records into ids, URLs and form pairs. None of
 * these tests talks to a server. SnapshotOfThisComputer reads the live machine, so it checks the
 * shape of each value rather than the value itself.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "noxautils/faultsweep/Crash.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "support/TextShape.h"

using noxa::Crash;
using noxa::Faultsweep;

TEST(Crash, AppTypeCodeByLaunchFlavour) {
    // Type 2 gives "21"; 0, 3 and 6 give "19"; 1, 4, 5, 7 and the out-of-range -1 give "20".
    const std::pair<int64_t, const char*> cases[] = {{0, "19"}, {1, "20"}, {2, "21"}, {3, "19"}, {4, "20"},
                                                     {5, "20"}, {6, "19"}, {7, "20"}, {-1, "20"}};
    for (const auto& [type, code] : cases) EXPECT_EQ(Crash::appTypeForSessionType(type), code) << type;
}

TEST(Crash, ProcessorLoadIsTheMeanShareWithoutNaN) {
    // The aggregate "cpu " line is left out: counting its 20 percent would give (20 + 30 + 0) / 2
    // = 25, not the 15 expected.
    const std::string stat =
        "cpu  10 0 10 80 0 0 0 0 0 0\n"
        "cpu0 10 5 15 70 3 0 0 0 0 0\n"
        "cpu1 0 0 0 0 0 0 0 0 0 0\n"
        "intr 12345\n";
    // cpu0: busy 30 of 100 -> 30; cpu1 has no ticks -> 0; mean over 2.
    EXPECT_EQ(Crash::cpuUsageFromStat(stat, 2), "15%");
    // A core with no ticks at all counts as 0% instead of dividing by zero.
    EXPECT_EQ(Crash::cpuUsageFromStat("cpu0 0 0 0 0\n", 1), "0%");
    // Text without any per-core line gives no value at all.
    EXPECT_EQ(Crash::cpuUsageFromStat("intr 1\n", 1), std::nullopt);
}

TEST(Crash, SnapshotOfThisComputer) {
    // The screen size provider is static, so it is cleared first; without one the width becomes
    // "0.000000", as checked below.
    Crash::setScreenSizeProvider(nullptr);
    Crash crash;
    // The seventh argument becomes error_line and the session type 2 becomes application type
    // "21".
    crash.InitializeCrash("t1", "Tech", "srv", "sess", "trace", "reason", "NSRangeException", 2);
    EXPECT_EQ(crash.tech_id, "t1");
    EXPECT_EQ(crash.error_line, "NSRangeException");
    EXPECT_EQ(crash.appType, "21");
    std::istringstream version(crash.os_name);
    // os_name must be a dotted version made only of digit groups.
    for (std::string part; std::getline(version, part, '.');) EXPECT_TRUE(isDigits(part)) << crash.os_name;
    EXPECT_FALSE(crash.app_version.empty());
    EXPECT_TRUE(hasShape(crash.local_date, "DDDD-DD-DD DD:DD:DD")) << crash.local_date;
    EXPECT_EQ(crash.screen_resolution_w, "0.000000");
    EXPECT_TRUE(isDigits(crash.free_ram)) << crash.free_ram;
    EXPECT_TRUE(isDigits(crash.free_disk)) << crash.free_disk;
    EXPECT_TRUE(crash.cpu_used.ends_with('%') &&
                isDigits(std::string_view(crash.cpu_used).substr(0, crash.cpu_used.size() - 1)))
        << crash.cpu_used;

    Crash::setScreenSizeProvider([] { return std::pair{1440.0, 900.0}; });
    crash.getScreenResolution();
    // Cleared again so the 1440 by 900 size does not leak into later tests.
    Crash::setScreenSizeProvider(nullptr);
    EXPECT_EQ(crash.screen_resolution_w, "1440.000000");
    EXPECT_EQ(crash.screen_resolution_h, "900.000000");
}

TEST(Faultsweep, ApplicationIdsRegionsAndPages) {
    const std::pair<int64_t, const char*> ids[] = {{0, "ST_MAC_VIEWER"}, {4, "ST_MAC_VIEWER"}, {5, "ST_MAC_APPLET"},
                                                   {6, "ST_MAC_AGENT"}};
    for (const auto& [type, id] : ids) EXPECT_EQ(Faultsweep(type, "app", nullptr).appIdTag(), id);

    Faultsweep reporter;
    // Case is ignored and extra characters still match: "EU2" and "eu" give 1, "Stage-US" gives 2,
    // and anything else, empty included, gives 0.
    const std::pair<const char*, int64_t> regions[] = {{"EU2", 1}, {"eu", 1}, {"Stage-US", 2}, {"us3", 0}, {"", 0}};
    for (const auto& [name, region] : regions) {
        reporter.setRegionByName(name);
        EXPECT_EQ(reporter.region(), region) << name;
    }
    reporter.setRegionByName("eu");
    EXPECT_TRUE(reporter.faultsweepUrl().starts_with("https://")) << reporter.faultsweepUrl();
    EXPECT_TRUE(reporter.faultsweepUrl().ends_with("/api/reportCrash"));
    reporter.setRegionByName("us");
    const std::string us = reporter.faultsweepUrl();
    reporter.setRegionByName("stage");
    // The staging URL must differ from the US one.
    EXPECT_NE(reporter.faultsweepUrl(), us);
}

TEST(Faultsweep, ReportCarriesEighteenPairs) {
    Crash crash;
    crash.InitializeCrash();
    crash.appType = "19";
    crash.local_date = "2024-01-02 03:04:05";
    crash.error_line = "Name";
    const auto pairs = Faultsweep::reportPairs(crash);
    // The "os" pair is "2" here whatever the computer, and "app", "date_local" and "line" come
    // straight from appType, local_date and error_line.
    EXPECT_EQ(pairs.size(), 18u);
    EXPECT_EQ(pairs.at("os"), "2");
    EXPECT_EQ(pairs.at("app"), "19");
    EXPECT_EQ(pairs.at("date_local"), "2024-01-02 03:04:05");
    EXPECT_EQ(pairs.at("line"), "Name");
}
