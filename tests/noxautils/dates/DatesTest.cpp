/*
 * Tests the date helpers: conversions to and from FILETIME counts, the shared formatters and
 * parsers, local-calendar days and midnights, past and future checks against the shared clock, and
 * the mapping of PHP date formats to platform patterns. LocalDates fixes the time zone at UTC+3
 * for a test, and tests that install a fake clock remove it afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/dates/Dates.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"

using namespace std::chrono;
using noxa::DateFormatter;
using noxa::WallTime;

namespace {

WallTime utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    // Builds a UTC time from calendar fields; the hour, minute, second and millisecond default to
    // zero.
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

// Local and GMT forms differ visibly at UTC+3 (no daylight saving).
class LocalDates : public testing::Test {
protected:
    // Removes any fake clock a test installed, so later tests read the real clock.
    void TearDown() override { platform::Clock::setShared(nullptr); }
    ScopedTimeZone zone_{"<+03>-3"};
};

}  // namespace

TEST(Dates, FileTimesConvertBothWays) {
    EXPECT_EQ(noxa::dateWithFILETIME(116444736000000000ULL), utc(1970, 1, 1));
    // FILETIME counts 100-ns ticks since 1601; 9999999 ticks past the 1970 value is just under a
    // second and is dropped.
    EXPECT_EQ(noxa::dateWithFILETIME(116444736009999999ULL), utc(1970, 1, 1));
    EXPECT_EQ(noxa::convertToFILETIME(utc(2000, 1, 1)), 125911584000000000ULL);
    // Milliseconds are dropped too, so converting gives whole seconds.
    EXPECT_EQ(noxa::convertToFILETIME(utc(2000, 1, 1, 0, 0, 0, 999)), 125911584000000000ULL);
    // Before 1970 the arithmetic is signed: 1960 stays 1960 both ways.
    const uint64_t fileTime1960 = noxa::convertToFILETIME(utc(1960, 6, 15, 12));
    EXPECT_LT(fileTime1960, 116444736000000000ULL);
    EXPECT_EQ(noxa::dateWithFILETIME(fileTime1960), utc(1960, 6, 15, 12));
    // Truncation toward zero before 1970 too.
    EXPECT_EQ(noxa::convertToFILETIME(utc(1969, 12, 31, 23, 59, 59, 500)), 116444736000000000ULL);
}

TEST(Dates, EveryFileTimeHasItsDate) {
    using noxa::FileDate;
    // Dates a nanosecond clock cannot hold: the listings' "no date" of 0,
    // one before 1678, and the largest signed file time.
    struct Case {
        uint64_t fileTime;
        FileDate date;
    };
    const Case cases[] = {
        {0, sys_days(year(1601) / 1 / 1)},
        {864'000'000'000ULL + 9'999'999, sys_days(year(1601) / 1 / 2)},
        {15'606'000'001'234'567ULL, sys_days(year(1650) / 6 / 15) + hours(12)},
        {0x7FFFFFFFFFFFFFFFULL, sys_days(year(30828) / 9 / 14) + hours(2) + minutes(48) + seconds(5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(noxa::dateWithFILETIME(c.fileTime), c.date) << c.fileTime;
        // Converting back gives the file time cut to a whole second (10^7 ticks).
        EXPECT_EQ(noxa::convertToFILETIME(c.date), c.fileTime - c.fileTime % 10'000'000) << c.fileTime;
    }
    // Dates outside the file times' range give the nearest end.
    EXPECT_EQ(noxa::convertToFILETIME(FileDate(sys_days(year(1500) / 1 / 1))), 0u);
    // Dates past the end clamp to the largest whole-second value of an unsigned 64-bit count, not
    // of a signed one.
    EXPECT_EQ(noxa::convertToFILETIME(FileDate(seconds(int64_t(1) << 50))), UINT64_MAX - UINT64_MAX % 10'000'000);
}

TEST_F(LocalDates, SharedFormattersWriteTheirZones) {
    auto clock = std::make_shared<platform::FakeClock>();
    clock->setWallTime(utc(2024, 1, 31, 22, 15, 2, 117));
    platform::Clock::setShared(clock);
    // The clock reads 22:15:02.117 UTC: these two strings and the GMT and JSON formatters give the
    // UTC digits, while the human-readable and POSIX ones give 01:15:02 on 1 February at UTC+3.
    EXPECT_EQ(DateFormatter::nowLocalTimeString(), "20240131221502");
    EXPECT_EQ(DateFormatter::nowLocalTimeStringExtended(), "20240131221502117");
    EXPECT_EQ(DateFormatter::nowHumanReadableTimeString(), "2024-02-01 01:15:02");
    EXPECT_EQ(DateFormatter::humanReadableGMTFormatter().format(clock->wallNow()), "2024-01-31 22:15:02");
    EXPECT_EQ(DateFormatter::jsonFormatter().format(clock->wallNow()), "2024-01-31 22:15:02");
    EXPECT_EQ(DateFormatter::humanReadablePosixFormatter().format(clock->wallNow()), "2024-02-01 01:15:02");
    // 23:00:00.005 UTC on 31 December 1969 is 02:00:00.005 local the next day.
    EXPECT_EQ(DateFormatter("yyyy/MM/dd HH:mm:ss:SSS", DateFormatter::Zone::Local).format(utc(1969, 12, 31, 23, 0, 0, 5)),
              "1970/01/01 02:00:00:005");
    // Single-letter M and d are not zero-padded.
    EXPECT_EQ(DateFormatter("yy_M_d", DateFormatter::Zone::GMT).format(utc(2024, 3, 5)), "24_3_5");
}

TEST_F(LocalDates, ReadingAcceptsOnlyThePattern) {
    const auto& posix = DateFormatter::humanReadablePosixFormatter();
    EXPECT_EQ(posix.parse("2024-02-01 01:15:02"), utc(2024, 1, 31, 22, 15, 2));
    EXPECT_EQ(DateFormatter::humanReadableGMTFormatter().parse("2024-01-31 22:15:02"), utc(2024, 1, 31, 22, 15, 2));
    // Seventeen digits: a 14-digit time with milliseconds, read as UTC.
    EXPECT_EQ(DateFormatter::localTimeDateFormatterExtended().parse("19691231235959999"),
              utc(1969, 12, 31, 23, 59, 59, 999));
    // Refused: empty or incomplete input, trailing text, an invalid month, day or hour, the wrong
    // separator, an unpadded hour, and the year 9999.
    for (const char* bad : {"", "2024-02-01", "2024-02-01 01:15:02 ", "2024-13-01 01:15:02", "2024-02-30 01:15:02",
                            "2024-02-01 24:00:00", "2024/02/01 01:15:02", "2024-02-01 1:15:02", "9999-01-01 00:00:00"}) {
        EXPECT_EQ(posix.parse(bad), std::nullopt) << bad;
    }
}

TEST_F(LocalDates, LocalCalendar) {
    // 21:30 UTC on 31 January is 00:30 on 1 February at UTC+3.
    EXPECT_EQ(noxa::localDay(utc(2024, 1, 31, 21, 30)), year(2024) / 2 / 1);
    // 20:59:59 UTC is 23:59:59 local, so the next midnight is one second away.
    EXPECT_EQ(noxa::nextLocalMidnight(utc(2024, 1, 31, 20, 59, 59)), utc(2024, 1, 31, 21));
    // At local midnight exactly, the next one is a day later.
    EXPECT_EQ(noxa::nextLocalMidnight(utc(2024, 1, 31, 21)), utc(2024, 2, 1, 21));
}

TEST(Dates, PastAndFutureFollowTheClock) {
    auto clock = std::make_shared<platform::FakeClock>();
    platform::Clock::setShared(clock);
    // Both checks are strict: the clock's own time is neither past nor future.
    EXPECT_TRUE(noxa::isPastDate(clock->wallNow() - seconds(1)));
    EXPECT_FALSE(noxa::isPastDate(clock->wallNow()));
    EXPECT_TRUE(noxa::isFutureDate(clock->wallNow() + seconds(1)));
    EXPECT_FALSE(noxa::isFutureDate(clock->wallNow()));
    platform::Clock::setShared(nullptr);
}

TEST(Dates, PhpFormatsBecomePlatformPatterns) {
    // Each case maps PHP letters to their pattern letters, keeps punctuation and escaped letters
    // such as "\d" as they are, turns v and u into fixed zeros, and maps an empty format to an
    // empty pattern.
    const std::pair<const char*, const char*> cases[] = {
        {"d.m.Y H:i", "dd.MM.YYYY HH:mm"},
        {"g:i A", "hh:mm a"},
        {"D, N", "E, VV"},
        {"j/n/y", "d/M/YY"},
        {"l F jS", "EEEE MMMM dS"},
        {"w z W", "c D w"},
        {"G:i:s.v u", "H:mm:ss.000 000000"},
        {"X x L", "YYYY Y EEEE"},
        {"e I O P p", "VV VV xx xxx XXX"},
        {"\\d M", "\\dd MMM"},
        {"h a", "hh a"},
        {"", ""},
    };
    for (const auto& [php, pattern] : cases) EXPECT_EQ(noxa::phpToCocoaDateFormat(php), pattern) << php;
}
