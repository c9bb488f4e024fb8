/*
 * Checks how SessionEventsStats turns events, image sizes and keyboard layouts into one summary
 * string. Each test builds the stats with a LocalSystem whose two callables give the local screen
 * size and the local layout. It then feeds events through UpdateEventStats and the Add calls, and
 * compares BuildSessionEventSummary with a fixed text or parses it as JSON. The fixed texts pin
 * the member order, the spacing and which members are left out; the static helpers for counting,
 * average speed and the layout tag are checked on their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "viewer/backend/SessionEventsStats.h"
#include "viewer/feature/SessionEventCodes.h"

using viewer::SessionEvent;
using viewer::SessionEventsStats;
namespace codes = viewer::SessionEventCodes;

namespace {

// Sets only the type, integer and decimal values; the dates keep their defaults.
SessionEvent event(uint32_t type, int32_t v = 0, double d = 0) {
    SessionEvent e;
    e.EventType = int32_t(type);
    e.EventIntValue = v;
    e.EventDoubleValue = d;
    return e;
}

// The lambdas capture by value, so the stats can call them after the arguments are gone.
SessionEventsStats::LocalSystem localSystem(std::optional<std::pair<int32_t, int32_t>> screen, std::string layout) {
    return {[screen] { return screen; }, [layout] { return layout; }};
}

}  // namespace

TEST(SessionEventsStats, WritesEveryMemberInItsTemplateAndOrder) {
    SessionEventsStats stats(localSystem(std::pair{1920, 1080}, "U.S."));
    for (const auto type : {codes::SESSION_START, codes::FTP_START, codes::SESSION_START, codes::SESSION_END}) {
        stats.UpdateEventStats(event(type));
    }
    // Two downloads of 1000 and 3000 bytes make file_count 2 and max_file_size 3000.
    stats.UpdateEventStats(event(codes::FTP_GET_FILE_END, 1000));
    stats.UpdateEventStats(event(codes::FTP_GET_FILE_END, 3000));
    stats.UpdateEventStats(event(codes::MIVO_EVENT_FTP_RECEIVE_FILE_PERF_DATA, 1000, 1024));
    stats.UpdateEventStats(event(codes::MIVO_EVENT_FTP_RECEIVE_FILE_PERF_DATA, 3000, 4096));
    // One upload: its end event gives max_file_size 512, while the perf report's 2048 bytes at
    // 10240 give total_bytes 2048 and avg_speed 10240 / 1024 = 10.
    stats.UpdateEventStats(event(codes::FTP_SEND_FILE_END, 512));
    stats.UpdateEventStats(event(codes::MIVO_EVENT_FTP_SEND_FILE_PERF_DATA, 2048, 10240));
    // Mode 12 twice and mode 3 once give {"3": 1, "12": 2}, keys in numeric order.
    stats.UpdateEventStats(event(codes::IMAGE_FORMAT_CHANGE, 12));
    stats.UpdateEventStats(event(codes::IMAGE_FORMAT_CHANGE, 3));
    stats.UpdateEventStats(event(codes::IMAGE_FORMAT_CHANGE, 12));
    // tts averages the two values: (1000 + 2001) / 2 = 1500 with the fraction dropped.
    stats.UpdateEventStats(event(codes::CONNECTION_KIND, 1000));
    stats.UpdateEventStats(event(codes::CONNECTION_KIND, 2001));
    stats.UpdateEventStats(event(codes::FIRST_IMAGE_TIME, 300));
    // The repeated 1280x1024 is kept once, and 800x600 comes before it in the list although it was
    // added later.
    stats.AddNewResolution(1280, 1024);
    stats.AddNewResolution(800, 600);
    stats.AddNewResolution(1280, 1024);
    stats.AddRemoteKeyboardLayout("German");

    // The download figures are the example of two reports: 1000 bytes at
    // 1 KiB/s and 3000 bytes at 4 KiB/s average 3.
    const std::string expected =
        "{\"event_summary\": {\"1\": 2, \"2\": 1, \"200\": 1, \"203\": 1, \"205\": 2, \"5120\": 3} "
        ", \"file_download\": {\"file_count\": 2, \"total_bytes\": 4000 , \"max_file_size\": 3000 , \"avg_speed\": 3 }"
        ", \"file_upload\": {\"file_count\": 1, \"total_bytes\": 2048, \"max_file_size\": 512, \"avg_speed\": 10 }"
        ", \"color_modes\": {\"3\": 1, \"12\": 2} "
        ", \"resolution\": { \"local\": \"1920x1080\", \"image\":[\"800x600\",\"1280x1024\"]}"
        ", \"keyb_layout\": {\"local\": \"U.S.\", \"remote\" : \"German\"}"
        ", \"stat\": {\"tts\": 1500, \"ttfp\": 300}}";
    // The event_summary counts add up to ten of the sixteen events fed, so some events only feed
    // their own figures.
    const std::string summary = stats.BuildSessionEventSummary();
    EXPECT_EQ(summary, expected);
    EXPECT_TRUE(nlohmann::json::accept(summary)) << summary;
}

TEST(SessionEventsStats, AnEmptySessionStillGivesEveryFixedMember) {
    SessionEventsStats stats(localSystem(std::nullopt, ""));
    // An empty remote layout adds no remote member.
    stats.AddRemoteKeyboardLayout("");
    const std::string summary = stats.BuildSessionEventSummary();
    // Without a main screen the local size is 0x0, and the member closes.
    EXPECT_EQ(summary,
              "{\"event_summary\": {} , \"color_modes\": {} , \"resolution\": { \"local\": \"0x0\"}"
              ", \"keyb_layout\": {\"local\": \"\"}, \"stat\": {}}");
    EXPECT_TRUE(nlohmann::json::accept(summary));
}

TEST(SessionEventsStats, ExcludedEventsAreNotCountedButStillFeedTheirFigures) {
    SessionEventsStats stats(localSystem(std::pair{1, 1}, "x"));
    // These twelve types stay out of the count. Each one still carries 40 and 2048, which is where
    // the tts and ttfp of 40 below come from.
    for (const uint32_t type : {10u, 800u, 802u, 805u, 1024u, 4353u, 4700u, 4709u, 4712u, 4714u, 4800u, 5123u}) {
        stats.UpdateEventStats(event(type, 40, 2048));
        EXPECT_FALSE(SessionEventsStats::countsEventType(int32_t(type))) << type;
    }
    // The neighbours 799, 806, 4699 and 4715 are counted, so the excluded values tried lie inside
    // those bounds.
    for (const uint32_t type : {1u, 799u, 806u, 4699u, 4715u, 5120u}) {
        EXPECT_TRUE(SessionEventsStats::countsEventType(int32_t(type))) << type;
    }
    const auto summary = nlohmann::json::parse(stats.BuildSessionEventSummary());
    EXPECT_TRUE(summary["event_summary"].empty());
    // Download reports without a counted download make no member.
    EXPECT_FALSE(summary.contains("file_download"));
    EXPECT_EQ(summary["stat"], (nlohmann::json{{"tts", 40}, {"ttfp", 40}}));
}

TEST(SessionEventsStats, AverageSpeedAndStatMembers) {
    // Speeds are weighted by bytes: (1024·1000 + 4096·3000) / 4000 = 3328 bytes/s, which is 3.25
    // KiB/s, truncated to 3.
    EXPECT_EQ(SessionEventsStats::averageSpeed(1024.0 * 1000 + 4096.0 * 3000, 4000), 3u);
    // Zero bytes gives 0 instead of a division by zero, and a negative speed gives 0.
    EXPECT_EQ(SessionEventsStats::averageSpeed(0, 0), 0u);
    EXPECT_EQ(SessionEventsStats::averageSpeed(-5.0 * 1024 * 10, 10), 0u);

    SessionEventsStats downloadsOnly(localSystem(std::pair{1, 1}, ""));
    // A download end with no perf report leaves avg_speed at 0. First image times of 10 and 15
    // average to 12.
    downloadsOnly.UpdateEventStats(event(codes::FTP_GET_FILE_END, 77));
    downloadsOnly.UpdateEventStats(event(codes::FIRST_IMAGE_TIME, 10));
    downloadsOnly.UpdateEventStats(event(codes::FIRST_IMAGE_TIME, 15));
    const std::string summary = downloadsOnly.BuildSessionEventSummary();
    EXPECT_NE(summary.find("\"avg_speed\": 0 }"), std::string::npos) << summary;
    // Only "ttfp": no separator before it.
    EXPECT_NE(summary.find(", \"stat\": {\"ttfp\": 12}}"), std::string::npos) << summary;

    SessionEventsStats startOnly(localSystem(std::pair{1, 1}, ""));
    startOnly.UpdateEventStats(event(codes::CONNECTION_KIND, 9));
    EXPECT_NE(startOnly.BuildSessionEventSummary().find(", \"stat\": {\"tts\": 9}}"), std::string::npos);
}

TEST(SessionEventsStats, LayoutNamesFromEitherSideStayValidJson) {
    const std::string hostile = "US\"}, \"injected\": {\"x\": \"\\\x01\xff";
    SessionEventsStats stats(localSystem(std::pair{1, 1}, "local \"quoted\" \\ name"));
    stats.AddRemoteKeyboardLayout(hostile);
    // The later empty layout does not replace the one already set.
    stats.AddRemoteKeyboardLayout("");
    const std::string summary = stats.BuildSessionEventSummary();
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(summary)) << summary;
    EXPECT_FALSE(parsed.contains("injected"));
    // Quotes and backslashes in the local layout are escaped and come back unchanged.
    EXPECT_EQ(parsed["keyb_layout"]["local"], "local \"quoted\" \\ name");
    // The byte that is not UTF-8 is replaced; the rest arrives as sent.
    EXPECT_EQ(parsed["keyb_layout"]["remote"], "US\"}, \"injected\": {\"x\": \"\\\x01\xEF\xBF\xBD");
}

TEST(SessionEventsStats, RemoteLayoutComesFromTheHiddenMessageLayoutTag) {
    // The uppercase tag is found among other tags; an empty tag or no tag gives nullopt.
    EXPECT_EQ(SessionEventsStats::layoutOfHiddenMessage("<LAYOUT>French</LAYOUT><x>1</x>"), "French");
    EXPECT_EQ(SessionEventsStats::layoutOfHiddenMessage("<layout></layout>"), std::nullopt);
    EXPECT_EQ(SessionEventsStats::layoutOfHiddenMessage("<other>French</other>"), std::nullopt);
}

TEST(SessionEventsStats, DistinctImageSizesAndColourModesAreCapped) {
    SessionEventsStats stats(localSystem(std::pair{1, 1}, ""));
    const auto cap = static_cast<int32_t>(SessionEventsStats::kMaxDistinctValues);
    // cap + 10 distinct widths and colour modes are fed. Only the first cap of each are kept, so
    // the last image is 100 + cap - 1 wide and mode 1000 + cap is missing.
    for (int32_t i = 0; i < cap + 10; ++i) {
        stats.AddNewResolution(uint32_t(100 + i), 100);
        stats.UpdateEventStats(event(codes::IMAGE_FORMAT_CHANGE, 1000 + i));
    }
    // Values already known still count once the cap is reached.
    stats.UpdateEventStats(event(codes::IMAGE_FORMAT_CHANGE, 1000));
    const auto parsed = nlohmann::json::parse(stats.BuildSessionEventSummary());
    EXPECT_EQ(parsed["resolution"]["image"].size(), size_t(cap));
    EXPECT_EQ(parsed["resolution"]["image"].back(), std::to_string(100 + cap - 1) + "x100");
    EXPECT_EQ(parsed["color_modes"].size(), size_t(cap));
    EXPECT_EQ(parsed["color_modes"]["1000"], 2);
    EXPECT_FALSE(parsed["color_modes"].contains(std::to_string(1000 + cap)));
}
