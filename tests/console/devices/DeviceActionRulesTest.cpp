// The devices tab's action decisions: menu tables, name rules, the edit
// difference, the add-device parameters and mail link, the wake-on-LAN
// host choice and the chat window's addresses.

#include <gtest/gtest.h>

#include "console/common/ConfigIniManager.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/XmlElement.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"

namespace {

using namespace console;

// Reduces a menu to its (tag, enabled) pairs, in listing order, so one EXPECT_EQ checks both which
// tags appear and the order they are listed in, which is not tag order (0, 2, 1, 3).
std::vector<std::pair<int, bool>> tagsAndStates(const std::vector<DeviceMenuEntry>& entries) {
    std::vector<std::pair<int, bool>> result;
    for (const auto& entry : entries) result.emplace_back(entry.tag, entry.enabled);
    return result;
}

TEST(DeviceMenus, EnablementFollowsRootAndStatus) {
    using Row = std::vector<std::pair<int, bool>>;
    // A root group's menu keeps only tag 0 enabled, and tags 2, 1 and 3 are greyed out. Any other
    // group gets all four enabled.
    EXPECT_EQ(tagsAndStates(groupMenuEntries(true)), (Row{{0, true}, {2, false}, {1, false}, {3, false}}));
    EXPECT_EQ(tagsAndStates(groupMenuEntries(false)), (Row{{0, true}, {2, true}, {1, true}, {3, true}}));
    // Status 0 is the only unreachable case. Tags 3 and 7 follow reachability, while the other six
    // entries stay enabled for every status.
    for (const int status : {0, 1, 2}) {
        const bool reachable = status != 0;
        EXPECT_EQ(tagsAndStates(deviceMenuEntries(status)), (Row{{0, true},
                                                                  {2, true},
                                                                  {1, true},
                                                                  {6, true},
                                                                  {3, reachable},
                                                                  {4, true},
                                                                  {5, true},
                                                                  {7, reachable}}))
            << status;
    }
    // Only the wake-on-LAN title is shown as it stands.
    for (const auto& entry : deviceMenuEntries(1)) EXPECT_EQ(entry.literal, entry.title == "Wake-on-LAN");
    // Row 0 and negative rows get no group menu, while row 1 does.
    EXPECT_FALSE(groupRowHasMenu(0));
    EXPECT_FALSE(groupRowHasMenu(-1));
    EXPECT_TRUE(groupRowHasMenu(1));
}

// Tags map straight to actions. A tag outside a menu's own table (4 for groups, whose tags stop at
// 3; 8 for devices, whose tags stop at 7) or a negative tag gives nullopt, not a fallback action.
TEST(DeviceMenus, TagsMapToActionsAndUnknownTagsToNothing) {
    EXPECT_EQ(groupMenuAction(2), GroupMenuAction::remove);
    EXPECT_EQ(groupMenuAction(4), std::nullopt);
    EXPECT_EQ(groupMenuAction(-1), std::nullopt);
    EXPECT_EQ(deviceMenuAction(6), DeviceMenuAction::moveTo);
    EXPECT_EQ(deviceMenuAction(3), DeviceMenuAction::restartService);
    EXPECT_EQ(deviceMenuAction(8), std::nullopt);
    EXPECT_EQ(deviceMenuAction(-1), std::nullopt);
}

TEST(DeviceNameRules, GroupAndDeviceNames) {
    // The rules return message keys, not shown text, so the test compares the keys themselves.
    const std::string tooBig = "CREATE_NEW_GROUP_ERROR_GROUP_NAME_TOO_BIG";
    struct Case {
        std::string name;
        bool renaming;
        std::optional<std::string> error;
    };
    // The group limit is 520: 520 letters pass, and 521 fail whether creating or renaming. An
    // empty name is an error only when renaming, and markup such as "<b>" passes the group rule.
    const Case cases[] = {
        {std::string(520, 'a'), false, std::nullopt},
        {std::string(521, 'a'), false, tooBig},
        {std::string(521, 'a'), true, tooBig},
        // Characters count, not bytes: 520 two-byte letters fit.
        {[] {
             std::string text;
             // Each appended pair is two bytes, so the name is 1040 bytes yet still passes. This
             // shows the limit counts characters.
             for (int i = 0; i < 520; ++i) text += "\xC3\xA9";
             return text;
         }(),
         true, std::nullopt},
        {"", true, "name_cannot_be_empty_"},
        {"", false, std::nullopt},
        {"<b>", true, std::nullopt},
    };
    // Streaming the byte size identifies which case failed.
    for (const auto& c : cases) EXPECT_EQ(groupNameError(c.name, c.renaming), c.error) << c.name.size();

    const std::string invalid = "MIVO_CONSOLE_TEXT_MY_COMPUTERS_INVALID_NAME";
    // Device names differ from group names. Empty fails even without the flag, a blank name with
    // the flag set gets its own key, '<' anywhere is rejected, and 600 characters still pass
    // because no length limit applies.
    EXPECT_EQ(deviceNameError("", false), "name_cannot_be_empty_");
    EXPECT_EQ(deviceNameError("  ", true), "please_enter_a_name");
    EXPECT_EQ(deviceNameError("a<b", false), invalid);
    EXPECT_EQ(deviceNameError("<", true), invalid);
    EXPECT_EQ(deviceNameError(std::string(600, 'x'), false), std::nullopt);
    // An empty address is accepted as an absent optional field, while a partial one such as a bare
    // "name@" is rejected.
    EXPECT_EQ(emailError(""), std::nullopt);
    EXPECT_EQ(emailError("ann@example.com"), std::nullopt);
    EXPECT_EQ(emailError("ann@"), "please_enter_a_valid_email_adress_");
    // Every occurrence of the token is replaced, not only the first.
    EXPECT_EQ(replacingToken("Delete #group# and #group#?", "#group#", "Office"), "Delete Office and Office?");
}

TEST(DeviceEdit, OnlyWhatChangedIsRequested) {
    // Two target groups with distinct IDs. Every device the lambda builds is parented to office,
    // so passing home as the chosen group is what signals a move.
    auto office = ComputerGroup::init();
    office->ID = "11";
    auto home = ComputerGroup::init();
    home->ID = "12";
    // The one customer argument fills all four customer fields, so a single differing value
    // changes every detail at once.
    const auto device = [&](OptionalText name, OptionalText customer) {
        auto computer = std::make_shared<Computer>();
        computer->name = std::move(name);
        computer->CustomerName = customer;
        computer->CustomerEmail = customer;
        computer->CustomerNumber = customer;
        computer->CustomerDescription = customer;
        computer->setParent(office);
        return computer;
    };
    const auto full = device("PC", "x");
    struct Case {
        std::shared_ptr<Computer> current, edited;
        std::shared_ptr<ComputerGroup> group;
        bool rename, details, move;
    };
    // Identical values in the same group request nothing. A different group alone yields
    // newGroupId, a new name alone yields newName, and a changed customer value alone yields
    // details.
    const Case cases[] = {
        {full, device("PC", "x"), office, false, false, false},
        {full, device("PC", "x"), home, false, false, true},
        {full, device("PC2", "x"), office, true, false, false},
        {full, device("PC", "y"), office, false, true, false},
        // Missing customer texts never compare equal.
        {device("PC", std::nullopt), device("PC", std::nullopt), office, false, true, false},
        {device("PC", std::nullopt), device("PC", ""), office, false, true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Each request is an optional, present only when that part differs between the current
        // device, the edited copy and the chosen group.
        const auto requests = deviceEditRequests(*c.current, *c.edited, c.group);
        EXPECT_EQ(requests.newName.has_value(), c.rename) << i;
        EXPECT_EQ(requests.details.has_value(), c.details) << i;
        EXPECT_EQ(requests.newGroupId.has_value(), c.move) << i;
    }
    // The details map carries all four fields under their service keys, with the description sent
    // as "computer_descr". newGroupId is the chosen group's ID, 12 here.
    const auto requests = deviceEditRequests(*full, *device("PC", "y"), home);
    EXPECT_EQ(*requests.newGroupId, "12");
    EXPECT_EQ(*requests.details, (std::map<std::string, std::string>{{"customer_name", "y"},
                                                                       {"customer_email", "y"},
                                                                       {"customer_number", "y"},
                                                                       {"computer_descr", "y"}}));
}

TEST(AddDevice, ParametersInOrderWithOptionalFieldsAndLogLines) {
    AddDeviceForm form;
    form.name = "Front desk";
    // A blank customer name is dropped from the parameters, while the number goes out as c_nr.
    form.customerName = " ";
    form.customerNumber = "42";
    form.linkExpiryDay = "2026-12-23";
    form.deviceExpiryDay = "2027-12-16";
    form.installationsIndex = 99;
    form.deviceTypeIndex = 3;
    LogCapture log;
    using Params = std::vector<std::pair<std::string, std::string>>;
    // Order is name, group (defaulting to "0" with no group chosen), customer fields, the two
    // dates with " 23:59:59" appended, installs, then type. Installs are the index plus one (99
    // gives "100"), while the type index is sent as is (3 gives "3").
    EXPECT_EQ(addDeviceParameters(form), (Params{{"computer_name", "Front desk"},
                                                 {"computer_groupid", "0"},
                                                 {"c_nr", "42"},
                                                 {"link_expiration_date", "2026-12-23 23:59:59"},
                                                 {"server_expiration_date", "2027-12-16 23:59:59"},
                                                 {"number_of_installs", "100"},
                                                 {"device_type", "3"}}));
    // The log records each day without the time suffix.
    EXPECT_TRUE(log.contains("Link expiration date: 2026-12-23"));
    EXPECT_TRUE(log.contains("Computer expiration date: 2027-12-16"));

    // Both never-expire boxes on: no dates at all.
    form.linkExpiryDay.reset();
    form.deviceExpiryDay.reset();
    // A chosen group replaces the "0" default in second place.
    form.groupId = "11";
    form.customerEmail = "ann@example.com";
    const auto params = addDeviceParameters(form);
    // Six parameters remain: name, group, email, number, installs and type. Email is listed before
    // the number, hence c_email at index 2.
    EXPECT_EQ(params.size(), 6u);
    EXPECT_EQ(params[1], (std::pair<std::string, std::string>{"computer_groupid", "11"}));
    EXPECT_EQ(params[2].first, "c_email");
}

TEST(AddDevice, DefaultDaysAreLocalDays) {
    // 2026-12-15 22:30 UTC is already the 16th three hours east.
    const std::time_t now = 1797373800;
    {
        // ScopedTimeZone sets the zone for its block only. localDayAfter adds the offset to now
        // and formats the resulting local calendar day, so the same instant gives a day that
        // depends on the zone in force.
        ScopedTimeZone utc("UTC0");
        EXPECT_EQ(localDayAfter(now, 0), "2026-12-15");
        EXPECT_EQ(localDayAfter(now, kLinkLifetimeSeconds), "2026-12-22");
    }
    // POSIX zone string for three hours east of UTC. Here the instant already falls on the next
    // local day.
    ScopedTimeZone east("<+03>-3");
    EXPECT_EQ(localDayAfter(now, 0), "2026-12-16");
    EXPECT_EQ(localDayAfter(now, kLinkLifetimeSeconds), "2026-12-23");
    EXPECT_EQ(localDayAfter(now, kDeviceLifetimeSeconds), "2027-12-16");
}

// The two TWIN devices sit at different depths: one in a subgroup of Office, one directly in Home.
// Office also holds an offline device and a limited one, for the host-choice tests.
const char* const kHostTree =
    "<response><group_content><parent><id>10</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<group><id>13</id><name>Deep</name><group_content>"
    "<srv><id>9</id><n>Deep twin</n><uid>TWIN</uid><st>1</st></srv></group_content></group>"
    "<srv><id>1</id><n>Target</n><uid>T</uid><st>1</st></srv>"
    "<srv><id>2</id><n>Off</n><uid>OFF</uid><st>0</st></srv>"
    "<srv><id>3</id><n>Limited</n><uid>LIM</uid><st>1</st><lc>1</lc></srv>"
    "</group_content></group>"
    "<group><id>12</id><name>Home</name><group_content>"
    "<srv><id>4</id><n>Home</n><uid>H</uid><st>1</st></srv>"
    "<srv><id>5</id><n>Home twin</n><uid>TWIN</uid><st>1</st></srv>"
    "</group_content></group></group_content></response>";

class WakeOnLanChoice : public ::testing::Test {
protected:
    // The settings file is removed first so choices stored by an earlier run cannot leak into
    // these checks. The fixed tree is then parsed into root.
    WakeOnLanChoice() {
        std::filesystem::remove(path);
        const auto element = platform::XmlElement::parse(kHostTree);
        root = MyComputersModel::parseFullPCListXML(*element, true);
    }
    // Stored choices live in this file. The UserDefaults are backed by it, and the
    // ConfigIniManager reads and writes through those defaults with empty services.
    std::filesystem::path path = platform::Paths::settings() / "wake-on-lan-choice-test.json";
    platform::UserDefaults defaults{path, 0};
    ConfigIniManager settings{defaults, ConfigIniManager::Services{}};
    std::shared_ptr<ComputerGroup> root;
};

TEST_F(WakeOnLanChoice, FindingAHostTakesTheFirstDepthFirst) {
    // Depth first, a group's own devices before its subgroups'.
    EXPECT_EQ(findDeviceWithID(std::string("TWIN"), root)->name, "Deep twin");
    // A UID held by one device only is found wherever it sits.
    EXPECT_EQ(findDeviceWithID(std::string("H"), root)->name, "Home");
    // Unknown and absent UIDs both give nullptr rather than failing.
    EXPECT_EQ(findDeviceWithID(std::string("nope"), root), nullptr);
    EXPECT_EQ(findDeviceWithID(std::nullopt, root), nullptr);
}

TEST_F(WakeOnLanChoice, RememberedHostIsPreselectedAndForgottenPerTarget) {
    // Nothing is preselected before any choice is stored.
    EXPECT_EQ(rememberedWakeHost(settings, root, "T"), nullptr);
    // Choices are stored per target, so the same host can be remembered for T and for OFF
    // separately.
    storeWakeHostChoice(settings, "H", "T", true);
    storeWakeHostChoice(settings, "H", "OFF", true);
    EXPECT_EQ(rememberedWakeHost(settings, root, "T")->UID, "H");
    // Storing with false forgets only this target's entry; OFF still maps to H.
    storeWakeHostChoice(settings, "H", "T", false);
    EXPECT_EQ(rememberedWakeHost(settings, root, "T"), nullptr);
    EXPECT_EQ(settings.defaultUIDForDevice("OFF"), "H");
    // A remembered host no longer in the tree is not preselected but kept.
    storeWakeHostChoice(settings, "GONE", "T", true);
    // Preselection needs the stored UID to resolve in the current tree. The raw entry stays
    // readable through defaultUIDForDevice.
    EXPECT_EQ(rememberedWakeHost(settings, root, "T"), nullptr);
    EXPECT_EQ(settings.defaultUIDForDevice("T"), "GONE");
}

TEST_F(WakeOnLanChoice, TheClassicWarningIsSkippedOnAnyStoredValue) {
    // Skipping depends on whether the key exists, not its value: even a stored false counts as
    // skipped. skipWakeWarning writes the string "NO".
    EXPECT_FALSE(wakeWarningSkipped(defaults));
    defaults.set(kWakeWarningSetting, false);
    EXPECT_TRUE(wakeWarningSkipped(defaults));
    defaults.remove(kWakeWarningSetting);
    skipWakeWarning(defaults);
    EXPECT_EQ(defaults.string(kWakeWarningSetting), "NO");
    EXPECT_TRUE(wakeWarningSkipped(defaults));
}

// The close address keeps only the page's scheme, lowercased, plus its host and port. It drops
// user info, path, query and fragment, and percent-encodes the token (space, '&' and '=' become
// %20, %26, %3D). Non-web schemes, a missing host or an empty page give nullopt. chatPageAllowed
// agrees exactly with whether a close address exists.
TEST(ChatAddresses, OnlyWebPagesAndTheCloseCallAtTheHostsRoot) {
    struct Case {
        std::string page;
        std::optional<std::string> close;
    };
    const Case cases[] = {
        {"https://chat.example.com/c/page?x=1", "https://chat.example.com/chat/closeChat?token=t%20k%26n%3D1"},
        {"HTTP://user:pw@chat.example.com:8443/c#f", "http://chat.example.com:8443/chat/closeChat?token=t%20k%26n%3D1"},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https:///nohost", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chatCloseURL(c.page, "t k&n=1"), c.close) << c.page;
        EXPECT_EQ(chatPageAllowed(c.page), c.close.has_value()) << c.page;
    }
}

}  // namespace
