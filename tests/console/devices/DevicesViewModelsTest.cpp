// The picker tree's copy, the details panel's facts and edit rules, and the
// launched-sessions bar's rebuild and close-menu decisions.

#include <gtest/gtest.h>

#include "console/devices/DeviceDetailsModel.h"
#include "console/devices/GroupsTreeModel.h"
#include "console/devices/MyComputersModel.h"
#include "console/devices/ViewersBarModel.h"
#include "platform/XmlElement.h"

namespace {

using console::Computer;
using console::ComputerGroup;
using console::GroupsTreeModel;
using console::NoxaServerBase;
using console::ViewersBarModel;

// Root 1 > A 2 (> B 3 > X 9), C 4 (> X 9 again, never reached first), device D.
std::shared_ptr<ComputerGroup> pickerTree() {
    // Group 9 appears twice, and the second copy is named X2, so a test can tell which copy the
    // picker left out and which one it found by ID. D comes after X2 inside C, so the test can
    // check that devices are listed after subgroups.
    const auto element = platform::XmlElement::parse(
        "<group><id>1</id><name>Root</name><group_content>"
        "<group><id>2</id><name>A</name><group_content>"
        "<group><id>3</id><name>B</name><group_content><group><id>9</id><name>X</name></group></group_content>"
        "</group></group_content></group>"
        "<group><id>4</id><name>C</name><group_content><group><id>9</id><name>X2</name></group>"
        "<srv><id>7</id><n>D</n><st>1</st></srv></group_content></group>"
        "</group_content></group>");
    // The tests index the parsed result as SubGroups[0] for A, SubGroups[1] for C and C's
    // Servers[0] for D, so parsing must keep the document's order.
    return console::MyComputersModel::parseFullPCListXML(*element, false);
}

// A record without a name shows up as "?" in a failed comparison instead of dereferencing an empty
// optional.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<NoxaServerBase>>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item->name.value_or("?"));
    return names;
}

TEST(GroupsTreeModelTest, TheCopyLeavesOutTheFirstStartingBranchDepthFirst) {
    const auto root = pickerTree();
    const auto groupC = root->SubGroups[1];
    const auto hiddenX = root->SubGroups[0]->SubGroups[0]->SubGroups[0];
    // The picker starts from X under B. With these flags the shown copy drops that first match.
    // The starting item is then looked up in the copy by ID, so it lands on X2 under C.
    GroupsTreeModel tree(root, hiddenX, true, false);
    const auto& shown = tree.displayRootGroup();
    // X under B went (the first found, depth first); X2 under C stays.
    EXPECT_TRUE(shown->SubGroups[0]->SubGroups[0]->SubGroups.empty());
    EXPECT_EQ(namesOf(tree.children(*shown->SubGroups[1])), (std::vector<std::string>{"X2"}));
    // The tab's tree is untouched.
    EXPECT_EQ(root->SubGroups[0]->SubGroups[0]->SubGroups.size(), 1u);
    EXPECT_EQ(tree.startingShownItem()->name, "X2");  // matched by ID
    EXPECT_EQ(tree.groupsToExpand().size(), 3u);      // Root, A, B (B's copy is still shown)

    // A direct subgroup goes before any deeper one.
    GroupsTreeModel direct(root, groupC, true, false);
    EXPECT_EQ(direct.displayRootGroup()->SubGroups.size(), 1u);
    // Once C's copy is gone, no shown item carries C's ID, so there is no starting item to select.
    EXPECT_EQ(direct.startingShownItem(), nullptr);
}

TEST(GroupsTreeModelTest, DevicesFollowSubgroupsAndAloneCanBeSelected) {
    const auto root = pickerTree();
    const auto device = root->SubGroups[1]->Servers[0];
    // The fourth argument is true here, and C's children include the device D. The groupsOnly
    // model below passes false and lists only X2.
    GroupsTreeModel withDevices(root, device, false, true);
    const auto shownC = withDevices.displayRootGroup()->SubGroups[1];
    EXPECT_EQ(namesOf(withDevices.children(*shownC)), (std::vector<std::string>{"X2", "D"}));
    // When the start is a device, its parent group is not marked for selection; only the device
    // itself is.
    EXPECT_FALSE(withDevices.shouldSelect(*shownC));
    EXPECT_TRUE(withDevices.shouldSelect(*device));
    EXPECT_EQ(withDevices.startingShownItem(), device);
    // The last group to expand is C's copy, the device's parent, so the device row exists once the
    // expansion has run.
    EXPECT_EQ(withDevices.groupsToExpand().back(), shownC);

    // With A as the start and both flags false, A is not removed: Root keeps two subgroups, and
    // index 1 is still C. The display root itself can be selected.
    GroupsTreeModel groupsOnly(root, root->SubGroups[0], false, false);
    EXPECT_EQ(namesOf(groupsOnly.children(*groupsOnly.displayRootGroup()->SubGroups[1])),
              (std::vector<std::string>{"X2"}));
    EXPECT_TRUE(groupsOnly.shouldSelect(*groupsOnly.displayRootGroup()));
}

TEST(GroupsTreeModelTest, SelectIsEnabledOnlyForAnotherGroup) {
    const auto root = pickerTree();
    const std::shared_ptr<NoxaServerBase> a = root->SubGroups[0];
    const std::shared_ptr<NoxaServerBase> c = root->SubGroups[1];
    EXPECT_FALSE(console::groupPickerCanSelect(nullptr, a->ID));  // before any click
    EXPECT_FALSE(console::groupPickerCanSelect(a, a->ID));
    // A selection is accepted only when its ID differs from the current group's ID; the same group
    // is refused.
    EXPECT_TRUE(console::groupPickerCanSelect(c, a->ID));
}

TEST(DeviceDetailsTest, FactsRowsAndEnablement) {
    const auto root = pickerTree();
    auto device = root->SubGroups[1]->Servers[0];
    device->ServerVersion = "9.1.0";
    device->CustomerEmail = "ann@example.com";
    // LastAccess is set one hour past the clock's zero so a value exists to format. The formatter
    // ignores its argument and returns DATE, so the row does not depend on time zones.
    device->LastAccess = noxa::WallTime{} + std::chrono::hours(1);
    const auto facts = console::deviceFacts(device.get(), [](noxa::WallTime) { return std::string("DATE"); });
    // Nine rows come back in this order. Fields the device lacks give empty values, and the group
    // row is the slash-joined path from Root to C.
    ASSERT_EQ(facts.size(), 9u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"last_seen", ""},          {"last_access", "DATE"}, {"computer_network", ""},
        {"service_version", "9.1.0"}, {"computer_group", "Root/C"}, {"name", ""},
        {"customer", ""},           {"email", "ann@example.com"}, {"computer_description", ""}};
    for (size_t i = 0; i < facts.size(); ++i) {
        EXPECT_EQ(facts[i].labelKey, expected[i].first);
        EXPECT_EQ(facts[i].value, expected[i].second);
    }
    // An empty std::function works here because a null device yields no rows, so nothing is
    // formatted.
    EXPECT_TRUE(console::deviceFacts(nullptr, {}).empty());

    // Of the three states tried, only "0" stops connecting.
    for (const auto& [state, canConnect] : std::vector<std::pair<std::string, bool>>{
             {"0", false}, {"1", true}, {"2", true}}) {
        device->State = state;
        EXPECT_EQ(console::deviceCanConnect(*device), canConnect) << state;
    }
}

TEST(DeviceDetailsTest, EditRulesStopAtTheFirstRefusal) {
    struct Case {
        std::string name, email, field, key;
    };
    // Each case trips only the first check. The blank name is refused before the bad e-mail in the
    // same row is examined, and "PC <1>" is refused as a name before the empty e-mail matters.
    const std::vector<Case> cases = {
        {"  ", "not-an-address", "name", "name_cannot_be_empty_"},
        {"PC <1>", "", "name", "MIVO_CONSOLE_TEXT_MY_COMPUTERS_INVALID_NAME"},
        {"PC", "ann.example.com", "email", "client_details_invalid_email"},
        {"PC", "", "", ""},
        {"PC", "ann@example.com", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.email);
        // The fields are name, customer name, e-mail, number and description, in that order, as
        // the saved record below confirms.
        const auto result = console::saveDeviceEdit({c.name, "Ann", c.email, "42", "Front desk"});
        EXPECT_EQ(result.refusedField, c.field);
        EXPECT_EQ(result.refusalKey, c.key);
        // A computer record comes back exactly when nothing was refused, that is, when
        // refusedField is empty.
        EXPECT_EQ(result.computer != nullptr, c.field.empty());
    }
    const auto saved = console::saveDeviceEdit({"PC", "Ann", "", "42", "Front desk"}).computer;
    EXPECT_EQ(saved->name, "PC");
    EXPECT_EQ(saved->CustomerName, "Ann");
    EXPECT_EQ(saved->CustomerEmail, "");
    EXPECT_EQ(saved->CustomerNumber, "42");
    EXPECT_EQ(saved->CustomerDescription, "Front desk");
    // saveDeviceEdit fills only the edited fields and leaves UID unset.
    EXPECT_EQ(saved->UID, std::nullopt);
}

// Builds a launch request carrying only an ID and optional domain and computer names. The bar
// compares sessions by _id, which the same-IDs case below relies on.
console::LaunchRequest barRequest(const std::string& id, std::optional<std::string> domain = std::nullopt,
                                  std::optional<std::string> computer = std::nullopt) {
    auto request = std::make_shared<console::ConnectToPcRequest>();
    request->_id = id;
    request->computerdomain = std::move(domain);
    request->computername = std::move(computer);
    return request;
}

TEST(ViewersBarModelTest, RebuildsOnlyWhenTheSessionsChange) {
    ViewersBarModel bar("unknown");
    // The first update rebuilds even with no sessions, and it hides the holder while there are
    // none.
    auto first = bar.update({}, nullptr, false);
    EXPECT_TRUE(first.rebuild);
    EXPECT_TRUE(first.buttons.empty());
    EXPECT_TRUE(first.holderHidden);

    const auto one = barRequest("1", "OFFICE", "PC-1");
    // An empty domain and a missing computer name both fall back to the string given to the
    // constructor, shown below as "unknown".
    const auto two = barRequest("2", "", std::nullopt);
    auto built = bar.update({one, two}, two, false);
    ASSERT_TRUE(built.rebuild);
    ASSERT_EQ(built.buttons.size(), 2u);
    EXPECT_EQ(built.buttons[0].title, "OFFICE");
    EXPECT_EQ(built.buttons[0].subtitle, "PC-1");
    EXPECT_EQ(built.buttons[1].title, "unknown");
    EXPECT_EQ(built.buttons[1].subtitle, "unknown");
    // selectTag is the place of the selected request in the list: two sits at place 1.
    EXPECT_EQ(built.selectTag, 1);
    EXPECT_FALSE(built.holderHidden);

    // The same sessions again (new objects with the same IDs): only select.
    auto same = bar.update({barRequest("1"), barRequest("2")}, one, false);
    EXPECT_FALSE(same.rebuild);
    EXPECT_EQ(same.selectTag, 0);
    EXPECT_EQ(bar.connectionRequests()[0], one);  // the shown requests stay
    // Another order is a rebuild.
    EXPECT_TRUE(bar.update({two, one}, nullptr, false).rebuild);
}

TEST(ViewersBarModelTest, CloseMenuEntriesByPlace) {
    ViewersBarModel bar("unknown");
    const auto a = barRequest("a"), b = barRequest("b"), c = barRequest("c");
    bar.update({a, b, c}, nullptr, false);
    using Requests = std::vector<console::LaunchRequest>;
    // The click is on place 1, which is b. Close session takes b alone, close others takes a and
    // c, and close all takes every request in list order.
    EXPECT_EQ(bar.requestsToClose(ViewersBarModel::kCloseSession, 1), (Requests{b}));
    EXPECT_EQ(bar.requestsToClose(ViewersBarModel::kCloseOtherSessions, 1), (Requests{a, c}));
    EXPECT_EQ(bar.requestsToClose(ViewersBarModel::kCloseAllSessions, 1), (Requests{a, b, c}));
    // Between the buttons: no target, only "close all".
    EXPECT_TRUE(bar.requestsToClose(ViewersBarModel::kCloseSession, std::nullopt).empty());
    EXPECT_EQ(bar.requestsToClose(ViewersBarModel::kCloseAllSessions, std::nullopt), (Requests{a, b, c}));
    // With no button under the click, only tag 2 is enabled; on a button, all three are.
    for (int tag : {0, 1, 2}) {
        EXPECT_EQ(ViewersBarModel::menuItemEnabled(tag, false), tag == 2);
        EXPECT_TRUE(ViewersBarModel::menuItemEnabled(tag, true));
    }
    // With a single session there is no other session to close, even with the click on it.
    bar.update({a}, nullptr, false);
    EXPECT_TRUE(bar.requestsToClose(ViewersBarModel::kCloseOtherSessions, 0).empty());
}

}  // namespace
