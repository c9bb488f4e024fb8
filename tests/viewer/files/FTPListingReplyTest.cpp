// The agent's listing replies: paths, order, dates and the caps.

#include <gtest/gtest.h>

#include "fixtures/files/RemoteFileSystem.h"
#include "noxautils/dates/Dates.h"
#include "viewer/files/FTPListingReply.h"

namespace {

using namespace viewer;
using fixtures::ListedItem;
namespace agentfiles = fixtures::agentfiles;

// Collects each element's Path in list order, so the comparisons check order as well.
std::vector<std::string> paths(const FTPElementList& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e->Path());
    return out;
}

TEST(FTPListingReply, ItemPathsPerPlatform) {
    // The output is sorted by name regardless of case, so "admin" comes before "Windows", unlike
    // plain byte order.
    const auto reply = agentfiles::listingReply(
        {{"Windows", true}, {"boot.ini", false}, {"admin", true}, {"x.txt", false}});
    // A folder gets a separator only when the listed path lacks one; a file
    // always gets one.
    EXPECT_EQ(paths(FTPListingReply::folders(reply, "C:\\", '\\')),
              (std::vector<std::string>{"C:\\admin", "C:\\Windows"}));
    EXPECT_EQ(paths(FTPListingReply::files(reply, "C:\\", '\\')),
              (std::vector<std::string>{"C:\\\\boot.ini", "C:\\\\x.txt"}));
    // With '/' and a path that has no trailing separator, folders and files join the same way.
    EXPECT_EQ(paths(FTPListingReply::folders(reply, "/Users", '/')),
              (std::vector<std::string>{"/Users/admin", "/Users/Windows"}));
    EXPECT_EQ(paths(FTPListingReply::files(reply, "/Users", '/')),
              (std::vector<std::string>{"/Users/boot.ini", "/Users/x.txt"}));
}

TEST(FTPListingReply, FieldsAndOrder) {
    // After the name and folder flag come the attributes, the high and low file-time halves, and
    // the size, as the checks below read them.
    ListedItem file{"b.TXT", false, "21", 30459821, -1282762496, "211"};
    const auto reply =
        agentfiles::listingReply({file, {"A.txt", false}, {"c.txt", false}, {"Zed", true}, {"alpha", true}});
    const auto files = FTPListingReply::files(reply, "/d", '/');
    ASSERT_EQ(files.size(), 3u);
    // Files sort regardless of case: A.txt, b.TXT, c.txt.
    EXPECT_EQ(files[0]->Name(), "A.txt");
    EXPECT_EQ(files[1]->Name(), "b.TXT");
    EXPECT_EQ(files[2]->Name(), "c.txt");
    EXPECT_EQ(files[1]->Size(), "211");
    EXPECT_EQ(files[1]->Attributes(), "21");
    EXPECT_FALSE(files[1]->isFolder());
    // The low half is negative as a signed number, so it is taken as its 32-bit unsigned form
    // before joining the high half.
    EXPECT_EQ(files[1]->Modified(),
              noxa::dateWithFILETIME(uint64_t(30459821) << 32 | uint32_t(-1282762496)));
    // A file time of 0 is the first day file times hold, not today.
    EXPECT_EQ(files[0]->Modified(), noxa::FileDate(std::chrono::sys_days(std::chrono::year(1601) / 1 / 1)));
    const auto folders = FTPListingReply::folders(reply, "/d", '/');
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0]->Name(), "alpha");
    EXPECT_EQ(folders[1]->Name(), "Zed");
    EXPECT_TRUE(folders[0]->isFolder());
    // A listed folder gets an empty subfolder list rather than none.
    EXPECT_TRUE(folders[0]->subfolders() && folders[0]->subfolders()->empty());
}

TEST(FTPListingReply, DrivesKeepTheAgentsOrder) {
    const auto drives = FTPListingReply::drives(agentfiles::drivesReply({{"D:\\", "3"}, {"C:\\", "3"}, {"E:\\", "5"}}));
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0]->Name(), "D:\\");
    EXPECT_EQ(drives[0]->Path(), "D:\\");
    EXPECT_TRUE(drives[0]->isFolder());
    // A drive's name is also its path, it is a root folder, and its second field becomes Type.
    EXPECT_TRUE(drives[0]->isRoot());
    EXPECT_EQ(drives[2]->Type(), "5");
}

TEST(FTPListingReply, FileTimeHalves) {
    struct Case {
        const char* hdate;
        const char* ldate;
        uint64_t ticks;
    };
    // Each half parses as a signed number, allowing a leading space or '+', ignoring trailing text
    // and clamping to 32 bits, before the low half is taken as unsigned. So "1"/"-1" gives 2^33-1,
    // 99999999999 clamps to 0x7FFFFFFF and its negative to 0x80000000, and empty or non-numeric
    // text counts as 0.
    const Case cases[] = {
        {"1", "-1", (uint64_t(1) << 33) - 1},
        {"0", "99999999999", 0x7FFFFFFFu},
        {"0", "-99999999999", 0x80000000u},
        {"", "", 0},
        {"x", "12", 12},
        {"-1", "0", 0xFFFFFFFF00000000ull},
        {" 7abc", "+3", uint64_t(7) << 32 | 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hdate) + "/" + c.ldate);
        EXPECT_EQ(FTPListingReply::fileTime(c.hdate, c.ldate), c.ticks);
    }
}

TEST(FTPListingReply, BadRepliesListNothing) {
    // Empty, non-XML, truncated or mismatched-tag text gives no folders and no drives, not a
    // partial list.
    const std::string cases[] = {
        "",
        "not xml",
        "<list><folder name=\"a\"",  // cut short
        "<list><folder name=\"a\"/></lis>",
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(FTPListingReply::folders(c, "/", '/').empty());
        EXPECT_TRUE(FTPListingReply::drives(c).empty());
    }
    // Not UTF-8, or over the cap: no text at all.
    EXPECT_FALSE(FTPListingReply::textOf(noxa::Bytes{'<', 0xC3, 0x28, '>'}));
    EXPECT_FALSE(FTPListingReply::textOf(noxa::Bytes(FTPListingReply::kMaxReplyBytes + 1, ' ')));
    // A small well-formed reply within the cap does give text.
    EXPECT_TRUE(FTPListingReply::textOf(noxa::Bytes{'<', 'a', '/', '>'}));
}

TEST(FTPListingReply, EntitiesAreNotExpanded) {
    const std::string reply =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<list><folder name=\"&x;\"/><folder name=\"ok\"/></list>";
    const auto folders = FTPListingReply::folders(reply, "/", '/');
    // Whether or not the &x; folder is kept, no name may carry text from the referenced file,
    // checked by searching for "root".
    for (const auto& f : folders) EXPECT_EQ(f->Name().find("root"), std::string::npos);
}

TEST(FTPListingReply, NamesAndCountsAreCapped) {
    const std::string longName(FTPListingReply::kMaxNameBytes + 1, 'n');
    const auto reply = agentfiles::listingReply({{longName, true}, {"", true}, {"kept", true}});
    // The over-long name and the empty name are both dropped, leaving only "kept".
    EXPECT_EQ(paths(FTPListingReply::folders(reply, "/", '/')), std::vector<std::string>{"/kept"});

    std::vector<ListedItem> many(FTPListingReply::kMaxItems + 5, ListedItem{"f", false});
    // Items past kMaxItems are dropped, so five extra files still give exactly kMaxItems.
    EXPECT_EQ(FTPListingReply::files(agentfiles::listingReply(many), "/", '/').size(), FTPListingReply::kMaxItems);

    // The attributes and the 500-digit size are cut to kMaxValueBytes rather than dropping the
    // file.
    ListedItem wide{"w", false, std::string(FTPListingReply::kMaxValueBytes * 2, '1')};
    wide.size = std::string(500, '9');
    const auto files = FTPListingReply::files(agentfiles::listingReply({wide}), "/", '/');
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->Attributes().size(), FTPListingReply::kMaxValueBytes);
    EXPECT_EQ(files[0]->Size().size(), FTPListingReply::kMaxValueBytes);
}

}  // namespace
