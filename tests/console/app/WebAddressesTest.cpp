/*
 * Table-driven checks of the console's pure address helpers. They cover the language item added to
 * web-tab and switcher addresses, which addresses may leave for the browser, the video download
 * path, log forms stripped of queries and credentials, the switcher's load-inside-then-browser
 * rule and popover size, the tab plan built from a sign-in's UserData, and the internal app path
 * format. Each case pairs an input with its exact expected output and prints the input when it
 * fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/app/TabPlan.h"
#include "console/app/WebAddresses.h"
#include "console/signin/UserData.h"

namespace {

using namespace console;

// One address and the exact text it must become.
struct AddressCase {
    std::string input;
    std::string expected;
};

TEST(WebTabAddress, CarriesExactlyOneLangItemWithTheCurrentCode) {
    // Every existing lang item is removed wherever it sits, then one is appended before any
    // fragment. In the third case both lang items go while a and b keep their order, giving
    // "a=1&b=2&lang=de".
    const AddressCase cases[] = {
        {"https://h.example/history", "https://h.example/history?lang=de"},
        {"https://h.example/history?lang=fr", "https://h.example/history?lang=de"},
        {"https://h.example/h?a=1&lang=fr&b=2&lang=it", "https://h.example/h?a=1&b=2&lang=de"},
        {"https://h.example/h?a=1#top", "https://h.example/h?a=1&lang=de#top"},
        // An item that only starts with "lang" is someone else's.
        {"https://h.example/h?language=x", "https://h.example/h?language=x&lang=de"},
    };
    for (const auto& c : cases) EXPECT_EQ(prepareWebTabUrl(c.input, "de"), c.expected) << c.input;
}

TEST(SwitcherAddress, UnescapesReplacesThePeriodAndDropsOneTrailingAmpersand) {
    // "&amp;" becomes "&", every 3099099 becomes 5000000, and one trailing "&" is dropped before
    // "&lang=en" is appended. With "&&", one "&" is left, so an empty item remains.
    const AddressCase cases[] = {
        {"https://s.example/apps?u=1&amp;k=2&", "https://s.example/apps?u=1&k=2&lang=en"},
        {"https://s.example/apps?p=3099099&q=3099099", "https://s.example/apps?p=5000000&q=5000000&lang=en"},
        // Only one "&" goes; an empty item stays.
        {"https://s.example/apps?a=1&&", "https://s.example/apps?a=1&&lang=en"},
        // An existing "lang" stays beside the console's.
        {"https://s.example/apps?lang=fr", "https://s.example/apps?lang=fr&lang=en"},
    };
    for (const auto& c : cases) EXPECT_EQ(switcherUrl(c.input, "en"), c.expected) << c.input;
}

// The scheme is matched without regard to case, and "//" must follow the colon; empty text and
// every other scheme are refused.
TEST(WebAddress, OnlyHttpAndHttpsLeaveForTheBrowser) {
    EXPECT_TRUE(isWebAddress("https://a.example/x"));
    EXPECT_TRUE(isWebAddress("HTTP://a.example"));
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "noxa://RequestList", "https:no-slashes",
                                "", "ftp://a.example/"}) {
        EXPECT_FALSE(isWebAddress(refused)) << refused;
    }
}

// The path must end in api/download_video; a query or fragment after it is allowed. In the last
// case "api" is the host, so the path is only /download_video and does not match.
TEST(WebAddress, VideoDownloadsAreTheDownloadPathOnly) {
    EXPECT_TRUE(isVideoDownloadAddress("https://b.example/api/download_video"));
    EXPECT_TRUE(isVideoDownloadAddress("https://b.example/v2/api/download_video?id=7#x"));
    EXPECT_FALSE(isVideoDownloadAddress("https://b.example/api/download_video/more"));
    EXPECT_FALSE(isVideoDownloadAddress("https://b.example/page?next=api/download_video"));
    EXPECT_FALSE(isVideoDownloadAddress("https://api/download_video"));
}

// Credentials, queries and fragments are dropped, while ports are kept. An address with no host
// keeps only its scheme, and unparseable text becomes a fixed placeholder.
TEST(WebAddress, LogFormsHideQueriesAndCredentials) {
    EXPECT_EQ(withoutQuery("https://s.example/a?key=secret#f"), "https://s.example/a");
    EXPECT_EQ(withoutFragment("https://s.example/a?k=1#f"), "https://s.example/a?k=1");
    EXPECT_EQ(schemeAndHost("noxasvp://user:pw@host.example:8443/path?key=1"), "noxasvp://host.example:8443");
    EXPECT_EQ(schemeAndHost("not a link"), "(not an address)");
    const std::pair<const char*, const char*> paths[] = {
        {"https://user:pw@apps.example.com:8443/open/app?token=secret#top", "https://apps.example.com:8443/open/app"},
        {"https://apps.example.com?token=secret", "https://apps.example.com"},
        {"https://apps.example.com/a/b/#x", "https://apps.example.com/a/b/"},
        {"mailto:someone@example.com?subject=key", "mailto:"},
        {"not a link", "(not an address)"},
    };
    for (const auto& [address, logged] : paths) EXPECT_EQ(schemeHostAndPath(address), logged) << address;
}

TEST(SwitcherNavigation, OnlyTheSwitcherPageLoadsInside) {
    // Between pageStarted and pageFinished every navigation loads inside, redirects included.
    // After pageFinished each one is sent to the browser.
    AppSwitcherNavigation navigation;
    navigation.pageStarted();
    // The page and its redirects, until it has loaded.
    EXPECT_EQ(navigation.decide(), AppSwitcherNavigation::Decision::allow);
    EXPECT_EQ(navigation.decide(), AppSwitcherNavigation::Decision::allow);
    navigation.pageFinished();
    EXPECT_EQ(navigation.decide(), AppSwitcherNavigation::Decision::openInBrowser);
    EXPECT_EQ(navigation.decide(), AppSwitcherNavigation::Decision::openInBrowser);
}

// A width of zero or less falls back to kSwitcherWidth. Unknown content gives the loading height,
// capped by the asked height (60 wins over it). Zero content keeps the minimum height, and an
// asked height of zero sets no cap.
TEST(SwitcherNavigation, PopoverIsAsTallAsItsEntriesWithinTheAskedHeight) {
    struct Case {
        int askedWidth;
        int askedHeight;
        std::optional<int> content;
        SwitcherSize size;
    };
    const Case cases[] = {
        {0, 700, std::nullopt, {kSwitcherWidth, kSwitcherLoadingHeight}},  // loading
        {0, 60, std::nullopt, {kSwitcherWidth, 60}},
        {0, 700, 180, {kSwitcherWidth, 180}},                            // fits its entries
        {0, 700, 2000, {kSwitcherWidth, 700}},                           // never taller than asked
        {0, 700, 0, {kSwitcherWidth, kSwitcherMinimumHeight}},           // an empty page keeps a row
        {400, 0, 180, {400, 180}},                                       // no limit asked
        {-5, -5, std::nullopt, {kSwitcherWidth, kSwitcherLoadingHeight}},
    };
    for (const auto& c : cases) {
        const SwitcherSize size = switcherPopoverSize(c.askedWidth, c.askedHeight, c.content);
        EXPECT_EQ(size, c.size) << c.askedWidth << "x" << c.askedHeight << " content " << c.content.value_or(-1);
    }
}

// Tags 0, 1 and 5 are always present; 2, 3 and 4 need their three addresses. A whitespace-only
// address counts as absent.
TEST(TabPlan, ShowsTheWebTabsOnlyWithTheirPages) {
    UserData none;
    UserData all;
    all.SessionHistoryURL = "https://h.example/history";
    all.TicketInboxURL = "https://h.example/inbox";
    all.onlineTechnitiansURL = "https://h.example/techs";
    UserData blanks;
    blanks.SessionHistoryURL = "   ";
    const auto tags = [](const UserData& data) {
        std::vector<int64_t> result;
        for (const auto& tab : TabPlan(data)) result.push_back(tab.tag);
        return result;
    };
    EXPECT_EQ(tags(none), (std::vector<int64_t>{0, 1, 5}));
    EXPECT_EQ(tags(all), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tags(blanks), (std::vector<int64_t>{0, 1, 5}));
    EXPECT_EQ(TabPlan(all)[3].tooltipKey, "inbox");
    EXPECT_EQ(TabPlan(all)[3].image, "email_20");

    // A stored history tab for an account without history selects nothing.
    EXPECT_EQ(tabToSelect(TabPlan(none), kHistoryTab), std::nullopt);
    // An unknown tag such as -1 also selects nothing rather than falling back to a default.
    EXPECT_EQ(tabToSelect(TabPlan(none), -1), std::nullopt);
    EXPECT_EQ(tabToSelect(TabPlan(all), kHistoryTab), kHistoryTab);
}

TEST(AppPath, BuildsAndReadsInternalPaths) {
    EXPECT_EQ(appPath("CreateRequest"), "noxa://CreateRequest");
    EXPECT_EQ(appPath("RequestList", "request_id", "42"), "noxa://RequestList?request_id=42");
    const auto parsed = parseAppPath("noxa://RequestList?request_id=42");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->target, "RequestList");
    EXPECT_EQ(parsed->name, "request_id");
    EXPECT_EQ(parsed->value, "42");
    EXPECT_EQ(parseAppPath("noxa://CreateRequest")->name, "");
    for (const char* refused : {"http://RequestList", "noxa://", "noxa://a/b", "noxa://List?novalue", "noxa://L?=1"}) {
        EXPECT_FALSE(parseAppPath(refused)) << refused;
    }
}

}  // namespace
