// The device and group actions: each request's form as the simulated web
// service reads it, and the tree after its success answer.

#include <gtest/gtest.h>

#include "../backend/BackendTest.h"
#include "console/devices/MyComputersModel.h"
#include "platform/URLOpener.h"
#include "support/LogCapture.h"

namespace {

using namespace test::console;
using console::MyComputersModel;
using console::OptionalText;
using fixtures::answer;

// Records each callback as a string in arrival order so tests can compare the exact sequence. Chat
// requests are not recorded.
struct ActionsDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override { events.push_back("changed"); }
    void handleRestartRemoteServiceSuccess() override { events.push_back("restarted"); }
    void handleWOLSentSuccess() override { events.push_back("woken"); }
    void handleSavePCDetails() override { events.push_back("saved"); }
    void computersModelError(const std::string& message) override { events.push_back("error " + message); }
    void computerWasAddedWithPin(const std::string& pin, const std::string& link, const std::string& subject,
                                 const std::string& body) override {
        // Fields are joined with '|', so an empty subject and body show as two trailing bars.
        events.push_back("added " + pin + "|" + link + "|" + subject + "|" + body);
    }
    void newChatRequestForURL(const std::string&, const std::string&, const std::string&) override {}
    std::vector<std::string> events;
};

// Root 10: group 11 Office (devices U1 online, U2 offline, U5 limited),
// group 12 Home (device U3 online, subgroup 13 Attic).
const std::string kTree =
    "<response><retcode>0x00000001</retcode><id>10</id><name>Mine</name><group_content>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<srv><id>1</id><n>PC1</n><uid>U1</uid><st>1</st></srv>"
    "<srv><id>2</id><n>PC2</n><uid>U2</uid><st>0</st></srv>"
    "<srv><id>5</id><n>PC5</n><uid>U5</uid><st>1</st><lc>1</lc><cn>Old</cn></srv>"
    "</group_content></group>"
    "<group><id>12</id><name>Home</name><group_content>"
    "<group><id>13</id><name>Attic</name></group>"
    "<srv><id>3</id><n>PC3</n><uid>U3</uid><st>1</st></srv>"
    "</group_content></group></group_content></response>";

class DeviceActionsTest : public BackendTest {
protected:
    // Queues the tree answer, builds the model and waits for its first event, the load. Polling is
    // then stopped so later queued answers go to the actions and not to list refreshes, and the
    // load's events are cleared.
    DeviceActionsTest() {
        service.enqueue("0x00000102", answer(kTree));
        model = MyComputersModel::initWithData(userData, delegate);
        EXPECT_TRUE(runUntil([&] { return !delegate->events.empty(); }));
        model->stopGetPcsList();
        delegate->events.clear();
    }
    // Runs an action against a success answer; the call's parameters.
    std::map<std::string, std::string> succeed(const std::string& code, const std::function<void()>& start,
                                               const std::string& extra = "") {
        // Queues a success answer plus any extra XML, and notes how many calls this code already
        // has. The action is started and the helper waits for exactly one more call and no pending
        // requests, then returns the latest call's parameters.
        service.enqueue(code, answer("<retcode>0x00000001</retcode>" + extra));
        const size_t before = service.calls(code).size();
        start();
        EXPECT_TRUE(runUntil([&] { return service.calls(code).size() == before + 1 && model->pendingRequests() == 0; }))
            << code;
        return service.calls(code).back().params;
    }
    // Dereferences each device name, so it relies on the group existing and every name being
    // present.
    std::vector<std::string> deviceNames(const std::string& groupId) {
        std::vector<std::string> names;
        for (const auto& server : model->getGroupDataByID(groupId)->Servers) names.push_back(*server->name);
        return names;
    }

    std::shared_ptr<ActionsDelegate> delegate = std::make_shared<ActionsDelegate>();
    std::shared_ptr<MyComputersModel> model;
};

TEST_F(DeviceActionsTest, GroupActions) {
    // The new group is appended as the root's last subgroup, with the root as its parent, and the
    // request also carries the language.
    auto params = succeed("0x00000105", [&] { model->createNewGroup(std::string("10"), std::string("New")); },
                          "<new_groupid>20</new_groupid>");
    EXPECT_EQ(params.at("parent_groupid"), "10");
    EXPECT_EQ(params.at("group_name"), "New");
    EXPECT_EQ(params.at("lang"), "en");
    EXPECT_EQ(model->root()->SubGroups.back()->name, "New");
    EXPECT_EQ(model->root()->SubGroups.back()->parent(), model->root());
    // A returned ID of -1 adds nothing: the root keeps three subgroups, and only the first
    // creation produced a "changed" event.
    succeed("0x00000105", [&] { model->createNewGroup(std::string("10"), std::string("Ignored")); },
            "<new_groupid>-1</new_groupid>");
    EXPECT_EQ(model->root()->SubGroups.size(), 3u);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"changed"});

    params = succeed("0x0000010F", [&] { model->renameGroup(std::string("13"), std::string("Loft")); });
    EXPECT_EQ(params.at("groupid"), "13");
    EXPECT_EQ(params.at("name"), "Loft");
    EXPECT_EQ(model->getGroupDataByID(std::string("13"))->name, "Loft");

    // A move reparents locally and starts polling. Polling is stopped again so it does not consume
    // answers queued for later actions.
    params = succeed("0x00000104", [&] { model->moveGroup(std::string("13"), std::string("11")); });
    EXPECT_EQ(params.at("new_parent_groupid"), "11");
    EXPECT_EQ(model->getParentIDOfGroup(std::string("13")), "11");
    EXPECT_TRUE(model->isPolling());
    model->stopGetPcsList();
    // A destination outside the tree leaves the group detached, with a notice.
    delegate->events.clear();
    succeed("0x00000104", [&] { model->moveGroup(std::string("13"), std::string("404")); });
    // The detached group can no longer be found by ID.
    EXPECT_FALSE(model->getGroupDataByID(std::string("13")));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"changed"});

    params = succeed("0x00000106", [&] { model->deleteGroup(std::string("12")); });
    EXPECT_EQ(params.at("groupid"), "12");
    // Deleting group 12 also removes its device U3 from lookups.
    EXPECT_FALSE(model->editDeviceOnGroupByUID("U3", model->root()));  // its devices went with it
}

TEST_F(DeviceActionsTest, DeviceActions) {
    // Renaming changes the device in place, keeping its position in the group.
    auto params = succeed("0x0000010E", [&] { model->renameServer(std::string("U1"), std::string("Desk")); });
    EXPECT_EQ(params.at("server_uniqueid"), "U1");
    EXPECT_EQ(params.at("name"), "Desk");
    EXPECT_EQ(deviceNames("11"), (std::vector<std::string>{"Desk", "PC2", "PC5"}));

    params = succeed("0x00000103", [&] { model->moveServer(std::string("U2"), std::string("13")); });
    EXPECT_EQ(params.at("groupid"), "13");
    EXPECT_EQ(deviceNames("13"), std::vector<std::string>{"PC2"});
    // To a group outside the tree: gone locally, nobody told.
    delegate->events.clear();
    // Moving to an unknown group removes the device locally and sends no event.
    succeed("0x00000103", [&] { model->moveServer(std::string("U2"), std::string("404")); });
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_FALSE(model->editDeviceOnGroupByUID("U2", model->root()));

    params = succeed("0x00000107", [&] { model->deleteServer(std::string("U3")); });
    EXPECT_EQ(params.at("server_uniqueid"), "U3");
    EXPECT_TRUE(deviceNames("12").empty());

    // Details: the four fields go out; the device loses its limited flag.
    const auto pc5 = model->editDeviceOnGroupByUID("U5", model->root());
    // The limited device reports status 2. Saving details drops it to 1, and the request also
    // carries the version and the device UID.
    ASSERT_EQ(pc5->status(), 2);
    delegate->events.clear();
    params = succeed("0x00000110", [&] {
        model->savePCDetails({{"customer_name", "Ann"}, {"customer_email", "ann@example.com"},
                              {"customer_number", "7"}, {"computer_descr", "front desk"}},
                             std::string("U5"));
    });
    EXPECT_EQ(params.at("version"), "3.99.99");
    EXPECT_EQ(params.at("suid"), "U5");
    EXPECT_EQ(params.at("computer_descr"), "front desk");
    EXPECT_EQ(pc5->CustomerName, "Ann");
    EXPECT_EQ(pc5->status(), 1);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"saved"});
}

TEST_F(DeviceActionsTest, ServiceActionsAndTheTicketPage) {
    delegate->events.clear();
    // The given parameters go out unchanged plus the version. The answer's pin and install link
    // reach the delegate.
    auto params = succeed("0x0000010A", [&] { model->addServerWithParams({{"server_name", "New PC"}}); },
                          "<pin_number>1234</pin_number><install_link>https://x/i</install_link>");
    EXPECT_EQ(params.at("server_name"), "New PC");
    EXPECT_EQ(params.at("version"), "3.99.99");
    EXPECT_EQ(delegate->events.back(), "added 1234|https://x/i||");

    // A second tree answer is queued first because a restart reloads the list at once. The test
    // then waits for a second list call.
    service.enqueue("0x00000102", answer(kTree));
    params = succeed("0x00000111", [&] { model->restartRemoteService(std::string("U1")); });
    EXPECT_EQ(params.at("suid"), "U1");
    ASSERT_TRUE(runUntil([&] { return service.calls("0x00000102").size() == 2; }));  // at once, no timer

    // Host and target are sent as separate parameters, host first.
    params = succeed("0x00000112", [&] { model->sendWakeOnLan(std::string("U1"), std::string("U2")); });
    EXPECT_EQ(params.at("suid_host"), "U1");
    EXPECT_EQ(params.at("suid_trgt"), "U2");
    EXPECT_NE(std::find(delegate->events.begin(), delegate->events.end(), "woken"), delegate->events.end());

    // The opener records instead of opening. The first answer's XML-escaped '&' arrives unescaped,
    // and the second, non-web address is not opened, leaving one entry.
    platform::RecordingURLOpener opener;
    succeed("0x00000115", [&] { model->createTicketLinkForServerUID(std::string("U1")); },
            "<tickets_url>https://t.example.com/new?a=1&amp;b=2</tickets_url>");
    succeed("0x00000115", [&] { model->createTicketLinkForServerUID(std::string("U1")); },
            "<tickets_url>file:///etc/passwd</tickets_url>");
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://t.example.com/new?a=1&b=2"});
}

TEST_F(DeviceActionsTest, MissingArgumentsSendNothingAndFailuresReachTheDelegate) {
    LogCapture capture;
    // Each blank or missing argument only logs a message and sends nothing, so no request stays
    // pending.
    model->renameGroup(std::string("11"), std::string("  "));
    model->renameGroup(std::string("11"), std::nullopt);
    model->moveServer(std::string("U1"), std::string(""));
    model->savePCDetails({}, std::string("U1"));
    EXPECT_TRUE(capture.contains("group_id or new_name is empty"));
    EXPECT_TRUE(capture.contains("serverUID or groupID is empty"));
    EXPECT_TRUE(capture.contains("serverUniqueID or data is empty"));
    EXPECT_EQ(model->pendingRequests(), 0u);

    // An error code hands the answer's message to the delegate, and the device stays in the tree.
    service.enqueue("0x00000107", answer("<retcode>0x80000003</retcode><errormsg>Denied</errormsg>"));
    model->deleteServer(std::string("U1"));
    ASSERT_TRUE(runUntil([&] { return !delegate->events.empty(); }));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"error Denied"});
    EXPECT_TRUE(model->editDeviceOnGroupByUID("U1", model->root()));
}

TEST_F(DeviceActionsTest, TheWakeOnLanHostTree) {
    // Builds a separate tree for choosing a host. Groups are all kept, while offline and limited
    // devices and the excluded target are dropped. Copies carry only name, ID and UID, hence
    // status 0, and editing a copy leaves the model unchanged.
    const auto hosts = model->getGroupsAndOnlinePCsAndExcludeServerWithUID(std::string("U3"));
    ASSERT_EQ(hosts->SubGroups.size(), 2u);
    const auto& office = hosts->SubGroups[0];
    ASSERT_EQ(office->Servers.size(), 1u);  // offline and limited left out
    EXPECT_EQ(office->Servers[0]->UID, "U1");
    EXPECT_EQ(office->Servers[0]->status(), 0);  // carries name, ID and UID only
    EXPECT_TRUE(hosts->SubGroups[1]->Servers.empty());  // the target left out, the group kept
    EXPECT_EQ(hosts->SubGroups[1]->SubGroups.size(), 1u);
    office->Servers[0]->name = "changed";
    EXPECT_EQ(model->editDeviceOnGroupByUID("U1", model->root())->name, "PC1");
}

}  // namespace
