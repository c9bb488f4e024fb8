// The devices tab's menus against the development peer's device tree: each
// group and device action changes the peer's tree and the tab shows it
// after the model's refresh; adding a device shows the peer's PIN, waking
// and restarting send their requests, a ticket opens the peer's page, and
// closing a chat tells the peer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeView>

#include <filesystem>

#include "../../console/backend/BackendTest.h"
#include "../../console/devicesui/RecordingDevicesTabHost.h"
#include "PeerChat.h"
#include "PeerDevices.h"
#include "console/common/ConfigIniManager.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/NoxaAddDeviceViewController.h"
#include "console/devicesui/NoxaDevicesViewController.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/devicesui/NoxaSelectGroupViewController.h"
#include "console/devicesui/NoxaUpdateDeviceViewController.h"
#include "console/devicesui/NoxaWOLViewController.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaTextField.h"
#include "console/widgets/NoxaTextInputPopup.h"
#include "platform/Paths.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"

namespace {

using namespace test::console;
using console::LaunchRequest;

// Each test drives the tab against a device peer and a chat peer, both answering on the fixture's
// tech server. The members are declared so that the peers, the recording host and the tab all
// exist before the constructor body registers the responders and loads the view.
class DevicesTabPeerTest : public BackendTest {
protected:
    DevicesTabPeerTest() {
        farlink::test::qtApplication();
        // Both responders are added to the same server. Each request is offered to the device peer
        // first and then to the chat peer.
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return peer.respond(request); });
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return chat.respond(request); });
        view = tab.loadView();
        view->resize(1100, 560);
        view->show();
        // The constructor waits for the model's first tree. The tests look up groups and devices
        // by name and would find nothing without it.
        EXPECT_TRUE(runUntil([&] { return tab.computersModel()->root() != nullptr; }));
        // Stops the model's own list fetching once the first tree is in, so the tree changes only
        // through the refreshes that settleAndRefresh asks for; that helper stops it again after
        // each refresh.
        tab.computersModel()->stopGetPcsList();
    }
    ~DevicesTabPeerTest() override {
        // The server outlives the services it answers from: a request
        // still arriving on its thread must not reach them.
        techServer.setResponder({});
        // A visible alert left over from one test would be returned by alert() in the next, so
        // every visible alert is hidden here.
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<console::NoxaAlert*>(widget) && widget->isVisible()) widget->hide();
        }
    }
    // Waits for the action's answer, then refreshes the tab from the peer.
    void settleAndRefresh() {
        // The first wait lets the action's own request finish. Without it the refresh could read
        // the peer's tree from before the change.
        ASSERT_TRUE(runUntil([&] { return tab.computersModel()->pendingRequests() == 0; }));
        tab.refreshAction();
        // The refresh sends requests of its own, so the helper waits again until none are pending.
        ASSERT_TRUE(runUntil([&] { return tab.computersModel()->pendingRequests() == 0; }));
        tab.computersModel()->stopGetPcsList();
        QApplication::processEvents();
    }
    // Returns every row's display text in top-to-bottom order, for example "Lab (0)" for a group
    // holding no devices.
    QStringList treeTexts() {
        QStringList texts;
        auto* tree = tab.groupsOutlineView();
        // indexBelow only steps through expanded rows, so without expandAll the walk would miss
        // subgroups and their devices. The loop ends when indexBelow returns an invalid index past
        // the last row.
        tree->expandAll();
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
            texts << index.data().toString();
        }
        return texts;
    }
    // Depth-first search from the model's root. The !found check keeps the first group with that
    // name, and the result is nullptr when no group matches.
    std::shared_ptr<console::ComputerGroup> group(const std::string& name) {
        std::shared_ptr<console::ComputerGroup> found;
        // A std::function is used here because a lambda cannot call itself by name.
        std::function<void(const std::shared_ptr<console::ComputerGroup>&)> walk =
            [&](const std::shared_ptr<console::ComputerGroup>& at) {
                if (!found && at->name == name) found = at;
                for (const auto& sub : at->SubGroups) walk(sub);
            };
        walk(tab.computersModel()->root());
        return found;
    }
    // Linear scan over every device under the root. It returns the first device whose name
    // matches, or nullptr.
    std::shared_ptr<console::Computer> device(const std::string& name) {
        for (const auto& found : tab.computersModel()->root()->allServers()) {
            if (found->name == name) return found;
        }
        return nullptr;
    }
    template <typename Sheet>
    Sheet* sheet() {
        // Processing events first lets a sheet opened by a queued event become the current one.
        // The cast yields nullptr when the current sheet is of another type.
        QApplication::processEvents();
        return dynamic_cast<Sheet*>(tab.currentSheet());
    }
    // Returns the first visible alert among the top-level widgets, or nullptr when none is shown.
    console::NoxaAlert* alert() {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* shown = dynamic_cast<console::NoxaAlert*>(widget); shown && shown->isVisible()) return shown;
        }
        return nullptr;
    }
    // Fills the text prompt that the last action opened and confirms it, which sends the change to
    // the peer.
    void prompt(const QString& value) {
        auto* popup = sheet<console::NoxaTextInputPopup>();
        ASSERT_NE(popup, nullptr);
        popup->setValue(value);
        popup->okAction();
    }
    // Picks a group in the shown group picker.
    void pick(const std::string& name) {
        auto* picker = sheet<console::NoxaSelectGroupViewController>();
        ASSERT_NE(picker, nullptr);
        auto* tree = picker->groupsViewController();
        std::shared_ptr<console::NoxaServerBase> target;
        // The search runs over the picker's own display tree, because selectItem takes a node from
        // that tree rather than from the tab's model. Unlike group(), a later match overwrites an
        // earlier one.
        std::function<void(const std::shared_ptr<console::ComputerGroup>&)> find =
            [&](const std::shared_ptr<console::ComputerGroup>& at) {
                if (at->name == name) target = at;
                for (const auto& sub : at->SubGroups) find(sub);
            };
        find(tree->model().displayRootGroup());
        ASSERT_NE(target, nullptr) << name;
        tree->selectItem(target);
        // Lets the selection reach the picker before selectAction reads it.
        QApplication::processEvents();
        picker->selectAction();
    }

    // The device peer's agent has name "DEVPEER-1" and uid "UID-1". The WOL check further down
    // expects "UID-1" to come back as the request's host.
    devpeer::PeerDevices peer{kTechHost, "DEVPEER-1", "UID-1"};
    devpeer::PeerChat chat{nullptr};
    RecordingDevicesTabHost host{userData, "devices-tab-peer-test.json"};
    console::NoxaDevicesViewController tab{host};
    std::unique_ptr<QWidget> view;
};

TEST_F(DevicesTabPeerTest, GroupActionsChangeThePeersTree) {
    // The new group is created under the all-devices row. It starts empty, so its row reads "Lab
    // (0)".
    tab.newGroupAction();  // the all-devices row is selected
    prompt("Lab");
    settleAndRefresh();
    EXPECT_TRUE(treeTexts().contains("Lab (0)")) << treeTexts().join(", ").toStdString();

    tab.groupMenuChosen(group("Lab"), int(console::GroupMenuAction::rename));
    prompt("Workshop");
    settleAndRefresh();
    ASSERT_NE(group("Workshop"), nullptr);

    tab.groupMenuChosen(group("Workshop"), int(console::GroupMenuAction::moveTo));
    pick("Office");
    settleAndRefresh();
    EXPECT_EQ(group("Workshop")->parent(), group("Office"));

    // Removal asks for confirmation first. Button 1 goes ahead with the removal.
    tab.groupMenuChosen(group("Workshop"), int(console::GroupMenuAction::remove));
    ASSERT_NE(alert(), nullptr);
    alert()->buttonAction(1);
    settleAndRefresh();
    EXPECT_EQ(group("Workshop"), nullptr);
}

TEST_F(DevicesTabPeerTest, DeviceActionsChangeThePeersTree) {
    tab.computerMenuChosen(device("Media-Server"), int(console::DeviceMenuAction::rename));
    prompt("Media-Box");
    settleAndRefresh();
    ASSERT_NE(device("Media-Box"), nullptr);

    tab.computerMenuChosen(device("Family-Desktop"), int(console::DeviceMenuAction::moveTo));
    pick("Office");
    settleAndRefresh();
    EXPECT_EQ(device("Family-Desktop")->parent(), group("Office"));

    // The edit sheet gets only one changed field.
    tab.computerMenuChosen(device("Family-Desktop"), int(console::DeviceMenuAction::edit));
    auto* edit = sheet<console::NoxaUpdateDeviceViewController>();
    ASSERT_NE(edit, nullptr);
    edit->customerNameTextField()->setText("Samira");
    edit->saveAction();
    settleAndRefresh();
    EXPECT_EQ(device("Family-Desktop")->CustomerName, "Samira");
    // The sheet saves the four customer texts together; the others stay.
    EXPECT_EQ(device("Family-Desktop")->CustomerEmail, "sam@example.com");
    EXPECT_EQ(device("Family-Desktop")->CustomerDescription, "Family computer in the study");
    // After the save an alert appears, and button 0 dismisses it.
    EXPECT_TRUE(runUntil([&] { return alert() != nullptr; }));
    alert()->buttonAction(0);

    // Button 1 again confirms a removal, here of the device renamed at the start of this test.
    tab.computerMenuChosen(device("Media-Box"), int(console::DeviceMenuAction::remove));
    ASSERT_NE(alert(), nullptr);
    alert()->buttonAction(1);
    settleAndRefresh();
    EXPECT_EQ(device("Media-Box"), nullptr);
}

TEST_F(DevicesTabPeerTest, AddWakeRestartTicketAndChat) {
    tab.addDeviceAction();
    auto* form = sheet<console::NoxaAddDeviceViewController>();
    ASSERT_NE(form, nullptr);
    form->computerNameTextField()->setText("New-PC");
    // Generating the link is asynchronous. The results sheet replaces the form once the peer
    // answers.
    form->generateLinkAction();
    ASSERT_TRUE(runUntil([&] { return sheet<console::NoxaAddDeviceResultsViewController>() != nullptr; }));
    auto* results = sheet<console::NoxaAddDeviceResultsViewController>();
    // The PIN button groups the digits in threes, while the install link carries them without the
    // space.
    EXPECT_EQ(results->pinButton()->text(), "482 913");
    EXPECT_EQ(results->linkButton()->text().toStdString(), "https://" + kTechHost + "/install/482913");
    results->okButtonPressed();

    tab.wolComputer(device("Accounts-Laptop"));
    // An alert comes up before the WOL sheet, and button 0 moves past it.
    alert()->buttonAction(0);
    auto* wol = sheet<console::NoxaWOLViewController>();
    ASSERT_NE(wol, nullptr);
    // In the WOL sheet the agent's own device ("UID-1") is picked. The request names it as
    // suid_host and the device from the menu as suid_trgt ("UID-ACCOUNTS").
    wol->groupsViewController()->selectItem(
        console::findDeviceWithID(std::string("UID-1"), wol->groupsViewController()->model().displayRootGroup()));
    QApplication::processEvents();
    wol->okAction();
    // The fixture's service records the call under that command, and exactly one such call is
    // expected.
    ASSERT_TRUE(runUntil([&] { return service.calls("0x00000112").size() == 1; }));
    EXPECT_EQ(service.calls("0x00000112")[0].params.at("suid_host"), "UID-1");
    EXPECT_EQ(service.calls("0x00000112")[0].params.at("suid_trgt"), "UID-ACCOUNTS");
    EXPECT_TRUE(runUntil([&] { return alert() != nullptr; }));
    alert()->buttonAction(0);

    tab.computerMenuChosen(device("DEVPEER-PC"), int(console::DeviceMenuAction::restartService));
    // The restart is confirmed with button 1. Its result alert is dismissed below with button 0.
    alert()->buttonAction(1);
    ASSERT_TRUE(runUntil([&] { return service.calls("0x00000111").size() == 1; }));
    EXPECT_TRUE(runUntil([&] { return alert() != nullptr; }));
    alert()->buttonAction(0);

    // The opener records the address the ticket action opens.
    platform::RecordingURLOpener opener;
    tab.computerMenuChosen(device("DEVPEER-PC"), int(console::DeviceMenuAction::ticket));
    ASSERT_TRUE(runUntil([&] { return !opener.opened().empty(); }));
    EXPECT_EQ(opener.opened()[0], "https://" + kTechHost + "/inbox");

    tab.computerMenuChosen(device("DEVPEER-PC"), int(console::DeviceMenuAction::chat));
    ASSERT_TRUE(runUntil([&] { return host.chats.size() == 1; }));
    EXPECT_EQ(host.chats[0].url, "https://" + kTechHost + "/chat/page?device=UID-1");
    EXPECT_EQ(host.chats[0].title, "Chat with DEVPEER-PC");
    // Closing the chat window has to reach the peer as a closeChat request carrying the chat
    // token. The test therefore scans every request the server received for that exact target.
    host.chats[0].willClose();
    const auto closed = [&] {
        for (const auto& request : techServer.requests()) {
            if (request.target == "/chat/closeChat?token=devpeer-chat-token") return true;
        }
        return false;
    };
    EXPECT_TRUE(runUntil(closed));
}

}  // namespace
