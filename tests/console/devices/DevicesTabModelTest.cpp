// The devices tab's decisions over the device model fed by the simulated
// technician web service: the tree's top rows and counts, search, the
// offline filter and its stored state, selection and expansion across a
// poll, and the sort by every column.

#include <gtest/gtest.h>

#include <set>

#include "../backend/BackendTest.h"
#include "console/devices/DevicesTabModel.h"
#include "console/devices/MyComputersModel.h"
#include "platform/XmlElement.h"

namespace {

using namespace test::console;
using console::Computer;
using console::ComputerGroup;
using console::DeviceColumn;
using console::DevicesTabModel;
using console::MyComputersModel;
using fixtures::answer;

// Counts model-change callbacks, which the fixture waits on, and keeps each chat request as
// "url|name|token".
struct TabModelDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override { ++changes; }
    void handleRestartRemoteServiceSuccess() override {}
    void handleWOLSentSuccess() override {}
    void handleSavePCDetails() override {}
    void computersModelError(const std::string&) override {}
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void newChatRequestForURL(const std::string& url, const std::string& name, const std::string& token) override {
        chats.push_back(url + "|" + name + "|" + token);
    }
    int changes = 0;
    std::vector<std::string> chats;
};

// Root 10 holds Home-PC (lc 1, so limited), Office 11 and Empty 13 with no content; Office holds
// zeta (offline) and Alpha plus Back room 12 with BackOffice-PC.
const std::string kTabList =
    "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf>"
    "<group_content><parent><id>10</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<group><id>12</id><name>Back room</name><group_content>"
    "<srv><id>3</id><n>BackOffice-PC</n><uid>U3</uid><st>1</st></srv>"
    "</group_content></group>"
    "<srv><id>2</id><n>zeta</n><uid>U2</uid><st>0</st></srv>"
    "<srv><id>1</id><n>Alpha</n><uid>U1</uid><st>1</st></srv>"
    "</group_content></group>"
    "<group><id>13</id><name>Empty</name></group>"
    "<srv><id>4</id><n>Home-PC</n><uid>U4</uid><st>1</st><lc>1</lc></srv>"
    "</group_content></response>";

// Nameless devices show as "?" so a missing name still appears in the comparison.
std::vector<std::string> deviceNames(const std::vector<std::shared_ptr<Computer>>& devices) {
    std::vector<std::string> names;
    for (const auto& device : devices) names.push_back(device->name.value_or("?"));
    return names;
}

class DevicesTabModelTest : public BackendTest {
protected:
    DevicesTabModelTest() {
        service.enqueue("0x00000102", answer(kTabList));
        model = MyComputersModel::initWithData(userData, delegate);
        // Waits for the first change, the initial list applied, before filling the tab once, so
        // each test starts from kTabList's tree.
        EXPECT_TRUE(runUntil([&] { return delegate->changes == 1; }));
        tab.updateContent(*model);
    }
    std::shared_ptr<ComputerGroup> group(const std::string& id) { return model->getGroupDataByID(id); }
    // What the window does after a rebuild: the remembered group's row
    // selected when the tree still has it.
    std::optional<size_t> refill() {
        tab.groupsToExpandAgain();
        const auto wanted = tab.groupToSelect();
        // nullptr is passed when the remembered group has left the tree; the result is the row to
        // select, for example 1 when Alpha, second in Office, stays selected, or nullopt when
        // none.
        return tab.updateComputersView(inTree(wanted) ? wanted : nullptr);
    }
    // Depth-first walk from the top rows through their subgroups, matching by pointer; it keeps no
    // visited set, so it assumes the tree has no cycle.
    bool inTree(const std::shared_ptr<ComputerGroup>& wanted) {
        std::vector<std::shared_ptr<ComputerGroup>> open(tab.computerGroups());
        while (!open.empty()) {
            const auto next = open.back();
            open.pop_back();
            if (next == wanted) return true;
            open.insert(open.end(), next->SubGroups.begin(), next->SubGroups.end());
        }
        return false;
    }

    std::shared_ptr<TabModelDelegate> delegate = std::make_shared<TabModelDelegate>();
    std::shared_ptr<MyComputersModel> model;
    std::vector<bool> stored;
    // The tab gets the all-devices title and a callback that records each stored hide-offline
    // value, in order.
    DevicesTabModel tab{"All devices", [this](bool on) { stored.push_back(on); }};
};

TEST_F(DevicesTabModelTest, TopRowsCountsAndSearch) {
    ASSERT_EQ(tab.computerGroups().size(), 2u);
    EXPECT_EQ(tab.computerGroups()[0], tab.allDevicesGroup());
    EXPECT_EQ(tab.computerGroups()[1], model->root());
    // 4 counts every device; Office's 2 leaves out Back room's device, and the root row shows "My
    // devices" with its one own device.
    EXPECT_EQ(tab.rowTitle(*tab.allDevicesGroup()), "All devices (4)");
    EXPECT_EQ(tab.rowTitle(*group("11")), "Office (2)");  // its own devices only
    EXPECT_EQ(tab.rowTitle(*model->root()), "My devices (1)");
    // Root's own device comes first, then Office's two in list order, then Back room's.
    EXPECT_EQ(deviceNames(tab.allDevicesGroup()->Servers),
              (std::vector<std::string>{"Home-PC", "zeta", "Alpha", "BackOffice-PC"}));

    // A matching group follows the matching devices' row, with its subtree.
    tab.setSearchTerm("off");
    tab.updateContent(*model);
    ASSERT_EQ(tab.computerGroups().size(), 2u);
    EXPECT_EQ(tab.computerGroups()[0], tab.matchingDevicesGroup());
    EXPECT_EQ(tab.computerGroups()[1], group("11"));
    EXPECT_EQ(tab.rowTitle(*tab.matchingDevicesGroup()), "Matching devices (1)");
    EXPECT_EQ(tab.groupToSelect(), tab.matchingDevicesGroup());  // nothing was selected
    tab.updateComputersView(tab.matchingDevicesGroup());
    EXPECT_EQ(deviceNames(tab.computers()), (std::vector<std::string>{"BackOffice-PC"}));

    // An emptied field brings back the all-devices row and the root.
    tab.setSearchTerm("");
    tab.updateContent(*model);
    EXPECT_EQ(tab.computerGroups()[0], tab.allDevicesGroup());
    EXPECT_EQ(tab.computerGroups()[1], model->root());
}

TEST_F(DevicesTabModelTest, HideOfflineIsAppliedAndStoredAtEveryFill) {
    // The filter drops zeta (st 0) and keeps Home-PC, whose limited connection does not count as
    // offline.
    tab.setHideOffline(true);
    refill();
    EXPECT_EQ(deviceNames(tab.computers()), (std::vector<std::string>{"Home-PC", "Alpha", "BackOffice-PC"}));
    EXPECT_EQ(tab.rowTitle(*tab.allDevicesGroup()), "All devices (4)");  // the count ignores the filter
    tab.setHideOffline(false);
    refill();
    EXPECT_EQ(tab.computers().size(), 4u);
    // Each fill stores the filter state then in force, once per refill.
    EXPECT_EQ(stored, (std::vector<bool>{true, false}));

    // An empty group fills an empty table and forgets the device.
    tab.updateComputersView(group("11"));
    // Office's row 0 is selected before switching, so the check below shows the empty group
    // dropping the selection.
    tab.selectComputerRow(0);
    EXPECT_EQ(tab.updateComputersView(group("13")), std::nullopt);
    EXPECT_TRUE(tab.computers().empty());
    EXPECT_EQ(tab.selectedComputer(), nullptr);
}

TEST_F(DevicesTabModelTest, SelectionAndExpansionOutliveADifferencesPoll) {
    tab.updateComputersView(group("11"));
    ASSERT_EQ(tab.selectComputerRow(1)->name, "Alpha");
    tab.groupExpanded(model->root());
    tab.groupExpanded(group("11"));
    // Back room's expansion is kept only until the rebuild, which drops it.
    tab.groupExpanded(group("12"));  // no subgroups: dropped at the next rebuild

    // A differences answer (lf 1) changes only zeta; group("11") looks the group up again, so the
    // checks below show the same objects survive the poll.
    service.enqueue("0x00000102", answer("<response><retcode>0x00000001</retcode><hash>H2</hash><lf>1</lf><srvs>"
                                         "<srv><id>2</id><n>zeta</n><st>1</st></srv></srvs></response>"));
    model->getPCList();
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 2; }));
    tab.updateContent(*model);
    EXPECT_EQ(tab.groupsToExpandAgain(), (std::vector<std::shared_ptr<ComputerGroup>>{model->root(), group("11")}));
    EXPECT_EQ(tab.groupToSelect(), group("11"));
    // Alpha is still at row 1 of Office, so it is selected again.
    EXPECT_EQ(refill(), 1u);
    EXPECT_EQ(tab.selectedComputer()->name, "Alpha");

    // Hidden once offline: the device is forgotten, so the panel closes.
    service.enqueue("0x00000102", answer("<response><retcode>0x00000001</retcode><hash>H3</hash><lf>1</lf><srvs>"
                                         "<srv><id>1</id><st>0</st></srv></srvs></response>"));
    model->getPCList();
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 3; }));
    tab.setHideOffline(true);
    tab.updateContent(*model);
    EXPECT_EQ(refill(), std::nullopt);
    EXPECT_EQ(tab.selectedComputer(), nullptr);
    EXPECT_EQ(deviceNames(tab.computers()), (std::vector<std::string>{"zeta"}));
}

// The first click on a column gives order -1 (Alpha before zeta, shown with sort_descending_20),
// the second 1 reverses it, the third 0 restores model order with no indicator; a new column
// starts again at -1.
TEST_F(DevicesTabModelTest, HeaderClicksCycleAndSortTheTable) {
    refill();
    const std::vector<std::string> modelOrder = deviceNames(tab.computers());
    struct Step {
        const char* column;
        int64_t order;
        std::vector<std::string> names;
        std::optional<std::string> indicator;
    };
    const std::vector<Step> steps = {
        {"NoxaColumnName", -1, {"Alpha", "BackOffice-PC", "Home-PC", "zeta"}, "sort_descending_20"},
        {"NoxaColumnName", 1, {"zeta", "Home-PC", "BackOffice-PC", "Alpha"}, "sort_ascending_20"},
        {"NoxaColumnName", 0, modelOrder, std::nullopt},
        // Equal statuses keep the model order.
        {"NoxaColumnStatus", -1, {"zeta", "Alpha", "BackOffice-PC", "Home-PC"}, "sort_descending_20"},
        {"NoxaColumnStatus", 1, {"Home-PC", "Alpha", "BackOffice-PC", "zeta"}, "sort_ascending_20"},
        {"NoxaColumnGroup", -1, {"Home-PC", "zeta", "Alpha", "BackOffice-PC"}, "sort_descending_20"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.column) + " " + std::to_string(step.order));
        tab.didClickColumn(step.column);
        // The table is filled again after every click; the order and indicator are checked only
        // after that fill.
        tab.updateComputersView(tab.selectedGroup());
        EXPECT_EQ(tab.sortOption(), step.order);
        EXPECT_EQ(deviceNames(tab.computers()), step.names);
        EXPECT_EQ(tab.sortIndicator(step.column), step.indicator);
        EXPECT_EQ(tab.sortIndicator("NoxaColumnLastSeen"), std::nullopt);
    }
    // A column the table does not know is forgotten and sorts nothing.
    tab.didClickColumn("NoxaColumnUnknown");
    tab.updateComputersView(tab.selectedGroup());
    EXPECT_EQ(tab.sortColumn(), std::nullopt);
    EXPECT_EQ(deviceNames(tab.computers()), modelOrder);
}

TEST_F(DevicesTabModelTest, ConnectLaunchesTheAnswersSessionAndChatReachesTheDelegate) {
    std::vector<console::LaunchRequest> launched;
    // Replaces the fixture's launcher so this test collects the records itself.
    model->setLauncher([&](const console::LaunchRequest& request) { launched.push_back(request); });
    service.enqueue("0x0000010D", answer("<response><retcode>0x00000001</retcode><request><id>77</id>"
                                         "<serverid>S-1</serverid><requestkey>RK</requestkey>"
                                         "<computerdomain>OFFICE</computerdomain></request></response>"));
    service.enqueue("0x0000010D", answer("<response><retcode>0x00000001</retcode><request><id>78</id></request>"
                                         "</response>"));
    model->connectToPC(std::string("U1"));
    model->connectToPC(std::string("U4"));
    // Both connects are issued before either answer is processed, so the two requests are in
    // flight together.
    ASSERT_TRUE(runUntil([&] { return launched.size() == 2; }));
    // The two requests travel at once, so either may get either answer;
    // each record carries the UID of its own request.
    const auto calls = service.calls("0x0000010D");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.at("version"), "3.99.99");
    EXPECT_EQ(calls[0].params.at("console_type"), "mac");
    EXPECT_EQ(calls[0].params.count("console_version"), 1u);
    std::set<std::string> uids;
    for (const auto& call : calls) uids.insert(call.params.at("server_uniqueid"));
    EXPECT_EQ(uids, (std::set<std::string>{"U1", "U4"}));
    uids.clear();
    for (const auto& record : launched) {
        uids.insert(record->serverUID.value_or("?"));
        EXPECT_FALSE(record->IsApplet);
        if (record->_id == "77") {
            EXPECT_EQ(record->serverid, "S-1");
            EXPECT_EQ(record->requestkey, "RK");
        } else {
            // A request of its id alone: the record carries it and the
            // device.
            EXPECT_EQ(record->_id, "78");
            EXPECT_EQ(record->serverid, std::nullopt);
        }
    }
    EXPECT_EQ(uids, (std::set<std::string>{"U1", "U4"}));
    EXPECT_EQ(model->lastServerUID(), "U4");

    // A refused connect launches nothing and tells the delegate.
    service.enqueue("0x0000010D", answer("<response><retcode>0x80000002</retcode><errormsg>Busy</errormsg></response>"));
    model->connectToPC(std::string("U1"));
    ASSERT_TRUE(runUntil([&] { return model->pendingRequests() == 0 && service.calls("0x0000010D").size() == 3; }));
    EXPECT_EQ(launched.size(), 2u);

    // Chat: the page and token reach the delegate; without a page, nothing.
    service.enqueue("0x00000700", answer("<response><retcode>0x00000001</retcode><chat_url>https://chat.example/c"
                                         "</chat_url></response>"));
    service.enqueue("0x00000700", answer("<response><retcode>0x00000001</retcode><token>T</token></response>"));
    model->chatToPC(std::string("U1"), "Alpha");
    // Both chats use the same device and name, so whichever answer each gets, only the one with a
    // chat_url reaches the delegate, with an empty token since it carried none.
    model->chatToPC(std::string("U1"), "Alpha");
    ASSERT_TRUE(runUntil([&] { return model->pendingRequests() == 0 && service.calls("0x00000700").size() == 2; }));
    EXPECT_EQ(service.calls("0x00000700")[0].params.at("server_uniqueid"), "U1");
    EXPECT_EQ(delegate->chats, (std::vector<std::string>{"https://chat.example/c|Alpha|"}));
}

// Same build as the records test's helper: the given children wrapped in a srv element.
std::shared_ptr<Computer> sortSample(const std::string& children) {
    const auto element = platform::XmlElement::parse("<srv>" + children + "</srv>");
    return Computer::initWithXML(*element);
}

// Versions compare part by part as numbers, so 10.0.0 beats 9.9.9; a missing version, date or name
// sorts below any value; names compare case-sensitively; limited status (2) ranks above online
// (1).
TEST(DevicesSortTest, VersionsAndDatesCompareAsValues) {
    struct Case {
        DeviceColumn column;
        std::string a, b;
        int expected;
    };
    const std::vector<Case> cases = {
        {DeviceColumn::agentVersion, "<sv>10.0.0</sv>", "<sv>9.9.9</sv>", 1},
        {DeviceColumn::agentVersion, "<sv>9.9.9</sv>", "<sv>10.0.0</sv>", -1},
        {DeviceColumn::agentVersion, "<sv>6.2</sv>", "<sv>6.2</sv>", 0},
        {DeviceColumn::agentVersion, "", "<sv>1.0.0</sv>", -1},
        {DeviceColumn::lastSeen, "", "<ls>2020-01-01 00:00:00</ls>", -1},
        {DeviceColumn::lastSeen, "<ls>2021-01-01 00:00:00</ls>", "<ls>2020-01-01 00:00:00</ls>", 1},
        {DeviceColumn::name, "<n>b</n>", "<n>B</n>", 1},  // case-sensitive
        {DeviceColumn::name, "", "<n>a</n>", -1},
        {DeviceColumn::status, "<st>1</st><lc>1</lc>", "<st>1</st>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(console::compareDevices(c.column, *sortSample(c.a), *sortSample(c.b)), c.expected);
    }
    std::vector<std::shared_ptr<Computer>> devices = {sortSample("<n>new</n><sv>10.0.0</sv>"),
                                                      sortSample("<n>old</n><sv>9.9.9</sv>")};
    // Order -1 puts the smaller version first, the same direction as the tab's first click on a
    // column.
    console::sortDevices(devices, DeviceColumn::agentVersion, -1);
    EXPECT_EQ(deviceNames(devices), (std::vector<std::string>{"old", "new"}));
}

}  // namespace
