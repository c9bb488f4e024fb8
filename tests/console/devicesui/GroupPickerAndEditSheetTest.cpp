// The group picker sheet over a small tree (a group move leaves the moved
// branch out and starts with select disabled) and the device edit sheet's
// save rules.

#include <gtest/gtest.h>

#include <QApplication>

#include "console/devices/MyComputersModel.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/devicesui/NoxaSelectGroupViewController.h"
#include "console/devicesui/NoxaUpdateDeviceViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaTextField.h"
#include "platform/XmlElement.h"
#include "support/QtApplication.h"

namespace {

using console::ComputerGroup;
using console::NoxaSelectGroupViewController;

// Builds Root holding Office and Home, with Back room and the device PC (id 7) under Office. The
// tests reach Office as SubGroups[0], Home as SubGroups[1] and PC as Office's Servers[0], so they
// depend on the parse keeping document order.
std::shared_ptr<ComputerGroup> sheetTree() {
    const auto element = platform::XmlElement::parse(
        "<group><id>1</id><name>Root</name><group_content>"
        "<group><id>2</id><name>Office</name><group_content><group><id>3</id><name>Back room</name></group>"
        "<srv><id>7</id><n>PC</n><st>1</st></srv></group_content></group>"
        "<group><id>4</id><name>Home</name></group>"
        "</group_content></group>");
    return console::MyComputersModel::parseFullPCListXML(*element, false);
}

// Expands every row first, because indexBelow skips the children of collapsed rows. The walk
// starts at the first top-level row and ends when indexBelow passes the last visible row and
// returns an invalid index.
QStringList shownNames(console::NoxaOutlineView& tree) {
    QStringList names;
    tree.expandAll();
    for (QModelIndex index = tree.model()->index(0, 0); index.isValid(); index = tree.indexBelow(index)) {
        names << index.data().toString();
    }
    return names;
}

TEST(GroupPickerSheetTest, AMovedGroupIsLeftOutAndSelectWaitsForAnotherGroup) {
    farlink::test::qtApplication();
    const auto root = sheetTree();
    const auto office = root->SubGroups[0];
    std::vector<std::shared_ptr<ComputerGroup>> picked;
    // With the third argument true, Office and its child Back room are left out of the sheet's
    // tree, so only Root and Home remain to be shown.
    NoxaSelectGroupViewController sheet(root, office, true,
                                        [&](const std::shared_ptr<ComputerGroup>& group) { picked.push_back(group); });
    // Lets any work the sheet has posted to the event loop run before the tree is read.
    QApplication::processEvents();
    auto& tree = *sheet.groupsViewController()->outlineView();
    EXPECT_EQ(shownNames(tree), (QStringList{"Root", "Home"}));
    EXPECT_FALSE(sheet.selectButton()->isControlEnabled());  // nothing picked yet
    {
        // Selecting before any pick hands nothing on, least of all the
        // moved group itself.
        NoxaSelectGroupViewController early(root, office, true, [&](const auto& group) { picked.push_back(group); });
        early.selectAction();
        EXPECT_TRUE(picked.empty());
    }

    // Root is the first shown row. Making it current is enough to enable the select button, with
    // no click needed.
    tree.setCurrentIndex(tree.model()->index(0, 0));  // the root
    EXPECT_TRUE(sheet.selectButton()->isControlEnabled());
    sheet.selectAction();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0]->ID, "1");
    // The sheet hands on the group from its own tree: the ID matches the tab's root, but the
    // pointer does not.
    EXPECT_NE(picked[0], root);  // the shown copy
    EXPECT_EQ(root->SubGroups.size(), 2u);  // the tab's tree is untouched

    // Without hiding, the starting group is preselected and cannot be picked.
    NoxaSelectGroupViewController same(root, office, false, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(same.selectedGroup()->ID, "2");
    EXPECT_FALSE(same.selectButton()->isControlEnabled());
}

TEST(GroupPickerSheetTest, WithDevicesOnlyDevicesAreSelectable) {
    farlink::test::qtApplication();
    const auto root = sheetTree();
    std::shared_ptr<console::NoxaServerBase> chosen;
    // Here the tree lists devices as rows under their groups. A device row becoming current is
    // reported to the callback.
    console::NoxaGroupsTreeViewController tree(root, nullptr, false, true,
                                               [&](const auto& item) { chosen = item; });
    EXPECT_EQ(shownNames(*tree.outlineView()), (QStringList{"Root", "Office", "Back room", "PC", "Home"}));
    const auto model = tree.outlineView()->model();
    // Group rows lack ItemIsSelectable. Root is checked as the example.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable);
    // Three steps below Root (Office, Back room, then PC) reach the device, the fourth shown row.
    const QModelIndex device = tree.outlineView()->indexBelow(tree.outlineView()->indexBelow(
        tree.outlineView()->indexBelow(model->index(0, 0))));
    // Making the row current fires the callback without any click event.
    tree.outlineView()->setCurrentIndex(device);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, "PC");
}

TEST(DeviceEditSheetTest, SaveStopsAtTheNameAndHandsBackTheFiveTexts) {
    farlink::test::qtApplication();
    const auto root = sheetTree();
    const auto device = root->SubGroups[0]->Servers[0];
    std::shared_ptr<console::Computer> saved;
    std::shared_ptr<ComputerGroup> group;
    // On a successful save, the callback gets the edited computer and the group picked in the
    // sheet.
    console::NoxaUpdateDeviceViewController sheet(device, root, [&](const auto& computer, const auto& chosen) {
        saved = computer;
        group = chosen;
    });
    EXPECT_EQ(sheet.computerNameTextField()->text(), "PC");
    // The sheet starts on the device's own group, Office.
    EXPECT_EQ(sheet.selectedGroup(), root->SubGroups[0]);

    // A name of only a blank counts as empty. The email is also invalid here, but only the name is
    // marked, so the checks stop at the name.
    sheet.computerNameTextField()->setText(" ");
    sheet.customerEmailTextField()->setText("no-at-sign");
    sheet.saveAction();
    EXPECT_FALSE(saved);
    EXPECT_EQ(sheet.computerNameTextField()->currentState(), console::NoxaControlState::error);
    EXPECT_NE(sheet.customerEmailTextField()->currentState(), console::NoxaControlState::error);

    // With a valid name, the email check is reached and blocks the save.
    sheet.computerNameTextField()->setText("Front PC");
    sheet.saveAction();
    EXPECT_FALSE(saved);
    EXPECT_EQ(sheet.customerEmailTextField()->currentState(), console::NoxaControlState::error);

    // An empty email passes, so only a malformed one blocks.
    sheet.customerEmailTextField()->setText("");
    sheet.customerNameTextField()->setText("Ann");
    // The group chosen here reaches the callback as its second argument: Home, ID 4.
    sheet.setSelectedGroup(root->SubGroups[1]);
    sheet.saveAction();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Front PC");
    EXPECT_EQ(saved->CustomerName, "Ann");
    EXPECT_EQ(saved->CustomerEmail, "");
    EXPECT_EQ(group->ID, "4");
    // The sheet saves a separate computer object, so the device in the tree keeps its old name.
    EXPECT_EQ(device->name, "PC");  // the edited device itself is unchanged
}

}  // namespace
