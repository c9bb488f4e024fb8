// The device and group records: flags, status, dates, equality and the
// walks over the tree, a tree with a cycle included.

#include <gtest/gtest.h>

#include "console/devices/DeviceRecords.h"
#include "platform/XmlElement.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"

namespace {

using console::Computer;
using console::ComputerGroup;
using console::OptionalText;

// Wraps the given child elements in a srv element and builds a Computer from it; an empty string
// gives a record with every field missing.
std::shared_ptr<Computer> device(const std::string& children) {
    const auto element = platform::XmlElement::parse("<srv>" + children + "</srv>");
    EXPECT_TRUE(element) << children;
    return Computer::initWithXML(*element);
}

TEST(DeviceRecordsTest, FlagsAndStatus) {
    // True values include any nonzero number, even with leading zeros, a space or a plus sign,
    // plus "true", "t" and "yes" in the cases shown; zero in any form, empty, blank or an unknown
    // word is false.
    for (const char* text : {"1", "true", "YES", "007", " +0012", "t", "Yes"}) {
        EXPECT_TRUE(console::flagIsTrue(std::string(text))) << text;
    }
    for (const char* text : {"0", "false", "no", "", "-0", "000", " ", "x"}) {
        EXPECT_FALSE(console::flagIsTrue(std::string(text))) << text;
    }
    // A missing flag counts as false.
    EXPECT_FALSE(console::flagIsTrue(std::nullopt));

    // Without st the device is offline whatever lc says; st 1 with lc 1 gives status 2 (limited
    // connection), st 1 otherwise gives 1 (online), st 0 gives 0.
    const struct {
        const char* children;
        int status;
        const char* image;
    } cases[] = {
        {"<lc>1</lc>", 0, "computer_offline"},
        {"<st>1</st><lc>1</lc>", 2, "computer_limited_connection"},
        {"<st>1</st><lc>0</lc>", 1, "computer_online"},
        {"<st>1</st>", 1, "computer_online"},
        {"<st>0</st><lc>1</lc>", 0, "computer_offline"},
    };
    for (const auto& c : cases) {
        const auto computer = device(c.children);
        EXPECT_EQ(computer->status(), c.status) << c.children;
        EXPECT_EQ(computer->statusImage(), c.image) << c.children;
    }
}

TEST(DeviceRecordsTest, FieldsKeepMissingApartFromEmptyAndDatesAreGmt) {
    // The zone is five hours behind UTC, so a date parsed as local time would be off by 18000
    // seconds.
    ScopedTimeZone zone("<-05>5");
    const auto computer = device(
        "<id>7</id><n>Reception</n><uid>U-7</uid><cn></cn><sv>9.1</sv><ls>2024-03-01 17:05:09</ls>"
        "<la>2024-03-01T17:05:09Z</la>");
    EXPECT_EQ(computer->ID, "7");
    EXPECT_EQ(computer->name, "Reception");
    // An empty cn element gives an empty name, while a missing customer number stays nullopt.
    EXPECT_EQ(computer->CustomerName, "");
    EXPECT_EQ(computer->CustomerNumber, std::nullopt);
    ASSERT_TRUE(computer->LastSeen);
    // 1709312709 is 2024-03-01 17:05:09 read as GMT: 1709251200 for midnight plus 61509 seconds.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*computer->LastSeen), 1709312709);
    // The la value in T...Z form yields no LastAccess; only the space-separated form parses.
    EXPECT_FALSE(computer->LastAccess);
}

// Names are ignored; a group with the same ID is unequal in both directions, and two records
// without any ID count as equal.
TEST(DeviceRecordsTest, EqualityFollowsClassAndIdOnly) {
    const auto a = device("<id>5</id><n>One</n>");
    const auto b = device("<id>5</id><n>Other</n>");
    const auto c = device("<id>6</id><n>One</n>");
    auto group = ComputerGroup::init();
    group->ID = "5";
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*c));
    EXPECT_FALSE(a->isEqual(*group));
    EXPECT_FALSE(group->isEqual(*a));
    EXPECT_TRUE(device("<n>x</n>")->isEqual(*device("<n>y</n>")));  // neither has an ID
}

// Builds root (r1, r2) with one subgroup, Office (o1, o2, o3); the parent link and the SubGroups
// entry are set separately, and both are needed for the walks below.
TEST(DeviceRecordsTest, PathsCountsAndCopies) {
    auto root = ComputerGroup::init();
    root->name = "My devices";
    auto office = ComputerGroup::init();
    office->name = "Office";
    office->setParent(root);
    root->SubGroups.push_back(office);
    for (const char* name : {"r1", "r2"}) root->Servers.push_back(device(std::string("<n>") + name + "</n>"));
    for (const char* name : {"o1", "o2", "o3"}) office->Servers.push_back(device(std::string("<n>") + name + "</n>"));

    // Names run from the root down, each followed by a backslash; a lone nameless group gives a
    // single backslash.
    EXPECT_EQ(office->getGroupNamePath(), "My devices\\Office\\");
    EXPECT_EQ(ComputerGroup::init()->getGroupNamePath(), "\\");
    EXPECT_EQ(root->getGroupPath(), std::vector<std::shared_ptr<ComputerGroup>>{root});
    EXPECT_EQ(office->getGroupPath(), (std::vector<std::shared_ptr<ComputerGroup>>{root, office}));
    // The count includes subgroups' devices, 2 + 3; allServers lists a group's own devices before
    // those of its subgroups.
    EXPECT_EQ(root->totalServersCount(), 5u);
    std::vector<std::string> names;
    for (const auto& server : root->allServers()) names.push_back(*server->name);
    EXPECT_EQ(names, (std::vector<std::string>{"r1", "r2", "o1", "o2", "o3"}));

    // The copy gets its own device list but shares the Computer objects, so adding to it leaves
    // root's list at 2 while a rename shows through; the copy has no parent.
    const auto copy = root->copy();
    copy->Servers.push_back(device("<n>extra</n>"));
    EXPECT_EQ(root->Servers.size(), 2u);
    copy->Servers.front()->name = "renamed";
    EXPECT_EQ(root->Servers.front()->name, "renamed");
    EXPECT_FALSE(copy->parent());

    LogCapture capture;
    // Making a group its own parent is refused: the old parent stays and the refusal is logged.
    office->setParent(office);
    EXPECT_EQ(office->parent(), root);
    EXPECT_TRUE(capture.contains("Stopped cyclic reference in the Tree"));
}

TEST(DeviceRecordsTest, ShownPathJoinsNamesWithSlashes) {
    // Names from the root down; the last one is the group asked.
    struct Case {
        std::vector<std::optional<std::string>> names;
        std::string shown;
    };
    // Empty or missing names are skipped rather than leaving an empty segment or a doubled slash,
    // and backslashes inside a name are kept as they are.
    const Case cases[] = {
        {{"My devices", "Office"}, "My devices/Office"},
        {{"My devices"}, "My devices"},
        {{"My devices", "Office", "Back room"}, "My devices/Office/Back room"},
        {{std::string()}, ""},
        {{std::nullopt, "Office"}, "Office"},
        {{"My devices", std::string(), "Lab"}, "My devices/Lab"},
        {{"A\\B", "C"}, "A\\B/C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::vector<std::shared_ptr<ComputerGroup>> chain;
        for (const auto& name : c.names) {
            auto group = ComputerGroup::init();
            group->name = name;
            if (!chain.empty()) group->setParent(chain.back());
            chain.push_back(group);
        }
        EXPECT_EQ(chain.back()->shownNamePath(), c.shown);
    }
}

// Each group is the other's parent and subgroup; every walk stops at the repeat: the name path
// holds two names, the group path two entries, and b's one device is counted once.
TEST(DeviceRecordsTest, ACycleOfTwoGroupsEndsEveryWalk) {
    LogCapture capture;
    auto a = ComputerGroup::init();
    a->name = "A";
    auto b = ComputerGroup::init();
    b->name = "B";
    a->setParent(b);
    b->setParent(a);
    a->SubGroups.push_back(b);
    b->SubGroups.push_back(a);
    b->Servers.push_back(device("<n>pc</n>"));
    EXPECT_EQ(a->getGroupNamePath(), "B\\A\\");
    EXPECT_EQ(a->getGroupPath().size(), 2u);
    EXPECT_EQ(a->totalServersCount(), 1u);
    EXPECT_TRUE(capture.contains("Stopped cyclic reference in the Tree"));
    a->SubGroups.clear();  // the cycle of owners would outlive the test
}

}  // namespace
