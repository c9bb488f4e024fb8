// The device model against the simulated technician web service on the
// fake clock: the list request and its hash, full lists and differences,
// the poll, failures, and the lookups on the tree.

#include <gtest/gtest.h>

#include "../backend/BackendTest.h"
#include "console/devices/MyComputersModel.h"
#include "support/LogCapture.h"

namespace {

using namespace test::console;
using console::ComServerError;
using console::MyComputersModel;
using fixtures::answer;

// The action code under which the model's list requests reach the simulated service and are looked
// up again by the tests.
constexpr const char* kList = "0x00000102";

// Counts change notifications and keeps each error message for the runUntil waits and the checks;
// the other callbacks do nothing.
struct RecordingModelDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override { ++changes; }
    void handleRestartRemoteServiceSuccess() override {}
    void handleWOLSentSuccess() override {}
    void handleSavePCDetails() override {}
    void computersModelError(const std::string& message) override { errors.push_back(message); }
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void newChatRequestForURL(const std::string&, const std::string&, const std::string&) override {}
    int changes = 0;
    std::vector<std::string> errors;
};

// Root 10 holds Office 11 with Back room 12 (device 3), Office's devices 2 and 1 listed out of
// name order, and Home-PC 4 at the top level, which makes four devices in all. The hash is H1.
const std::string kFullList =
    "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf>"
    "<group_content><parent><id>10</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<group><id>12</id><name>Back room</name><group_content>"
    "<srv><id>3</id><n>BackOffice-PC</n><uid>U3</uid><st>1</st><lc>1</lc><cn>Ann</cn></srv>"
    "</group_content></group>"
    "<srv><id>2</id><n>zeta</n><uid>U2</uid><st>0</st></srv>"
    "<srv><id>1</id><n>Alpha</n><uid>U1</uid><st>1</st></srv>"
    "</group_content></group>"
    "<srv><id>4</id><n>Home-PC</n><uid>U4</uid><st>1</st></srv>"
    "</group_content></response>";

class MyComputersModelTest : public BackendTest {
protected:
    // The answer is queued before the model is created because creation alone sends the first list
    // request. The helper returns after the first change notification, so the tree is already in
    // place.
    std::shared_ptr<MyComputersModel> startWith(const std::string& firstAnswer) {
        service.enqueue(kList, answer(firstAnswer));
        auto model = MyComputersModel::initWithData(userData, delegate);
        EXPECT_TRUE(runUntil([&] { return delegate->changes == 1; }));
        return model;
    }
    // Missing names become "?" so a failed comparison shows the gap.
    std::vector<std::string> names(const std::vector<std::shared_ptr<console::NoxaServerBase>>& records) {
        std::vector<std::string> result;
        for (const auto& record : records) result.push_back(record->name.value_or("?"));
        return result;
    }
    std::shared_ptr<RecordingModelDelegate> delegate = std::make_shared<RecordingModelDelegate>();
};

TEST_F(MyComputersModelTest, AFullListThenPollsWithItsHash) {
    const auto model = startWith(kFullList);
    auto calls = service.calls(kList);
    ASSERT_EQ(calls.size(), 1u);
    // The first request has no earlier list, so it carries no hash.
    EXPECT_EQ(calls[0].params.count("list_hash"), 0u);
    EXPECT_EQ(calls[0].params.at("version"), "6.77.46");
    EXPECT_EQ(calls[0].params.at("recursive"), "true");
    EXPECT_EQ(calls[0].params.at("include_groups"), "true");
    EXPECT_EQ(calls[0].params.at("username"), "tech@example.com");
    EXPECT_EQ(calls[0].params.at("console_type"), "mac");

    const auto root = model->root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ID, "10");
    EXPECT_EQ(root->name, "My devices");  // "ROOT" is the key's text
    // The count includes devices in nested groups: 1 in Back room, 2 in Office and 1 at the top,
    // which gives 4.
    EXPECT_EQ(root->totalServersCount(), 4u);
    EXPECT_EQ(model->hashOfCurrentList(), "H1");

    // One timer, 45 s after the answer; the next request carries the hash.
    service.enqueue(kList, answer("<response><retcode>0x00000001</retcode><lf>1</lf><srvs/></response>"));
    // At 44 seconds no poll has gone out; the next second sends it.
    advance(std::chrono::seconds(44));
    EXPECT_EQ(service.calls(kList).size(), 1u);
    advance(std::chrono::seconds(1));
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 2; }));
    calls = service.calls(kList);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].params.at("list_hash"), "H1");

    service.enqueue(kList, answer(kFullList));
    // Passing true makes the third request go out without the hash, even though H1 is held.
    model->getPCList(true);
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 3; }));
    EXPECT_EQ(service.calls(kList)[2].params.count("list_hash"), 0u);
}

TEST_F(MyComputersModelTest, DifferencesMergeByTheirRules) {
    const auto model = startWith(kFullList);
    // The returned record is the one held in the tree, so the checks below see the merge applied
    // in place.
    const auto backOffice = model->editDeviceOnGroup("3", model->root());
    ASSERT_TRUE(backOffice);
    service.enqueue(kList, answer("<response><retcode>0x00000001</retcode><hash>H2</hash><lf>1</lf><srvs>"
                                  "<srv><id>3</id><n></n><cn></cn><st>1</st></srv>"
                                  "<srv><id>99</id><n>Stranger</n></srv>"
                                  "<srv><id>4</id><n>Home-PC 2</n><st>0</st></srv>"
                                  "</srvs></response>"));
    model->getPCList();
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 2; }));
    EXPECT_EQ(backOffice->name, "BackOffice-PC");  // an empty name keeps the old one
    EXPECT_EQ(backOffice->CustomerName, "");       // an empty value replaces
    EXPECT_EQ(backOffice->lc, std::nullopt);       // a missing flag clears it
    // The status follows the st value sent in the difference.
    EXPECT_EQ(backOffice->status(), 1);
    const auto home = model->editDeviceOnGroup("4", model->root());
    EXPECT_EQ(home->name, "Home-PC 2");
    EXPECT_EQ(home->status(), 0);
    EXPECT_EQ(model->root()->totalServersCount(), 4u);  // nobody added
    EXPECT_EQ(model->hashOfCurrentList(), "H2");
}

TEST_F(MyComputersModelTest, RootNamesAndUnreadableOrFailedAnswers) {
    // The content's parent names the root; without any name or ID it is "0".
    auto model = startWith("<response><retcode>0x00000001</retcode><group_content><parent><id>5</id>"
                           "<name>Head office</name></parent></group_content></response>");
    EXPECT_EQ(model->root()->name, "Head office");
    EXPECT_EQ(model->root()->ID, "5");
    // An answer with only a hash and no group content resets the root to ID "0" with the default
    // name.
    service.enqueue(kList, answer("<response><retcode>0x00000001</retcode><hash>H3</hash></response>"));
    model->getPCList();
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 2; }));
    EXPECT_EQ(model->root()->ID, "0");
    EXPECT_EQ(model->root()->name, "My devices");

    // A failure code changes nothing and tells no one; the poll goes on.
    const auto root = model->root();
    service.enqueue(kList, answer("<response><retcode>0x80000002</retcode><hash>BAD</hash></response>"));
    model->getPCList();
    // No notification comes for a failure code, so the wait watches the call count and the pending
    // counter instead.
    ASSERT_TRUE(runUntil([&] { return service.calls(kList).size() == 3 && model->pendingRequests() == 0; }));
    EXPECT_EQ(delegate->changes, 2);
    EXPECT_EQ(model->hashOfCurrentList(), "H3");
    EXPECT_TRUE(model->isPolling());

    // An unreadable list keeps the tree and the hash.
    service.enqueue(kList, answer("<retcode>0x00000001</retcode><hash>H4</hash><lf>0</lf><broken"));
    model->getPCList();
    // A change is still reported for the unreadable answer, yet the root pointer and the hash stay
    // as they were.
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 3; }));
    EXPECT_EQ(model->root(), root);
    EXPECT_EQ(model->hashOfCurrentList(), "H3");
}

TEST_F(MyComputersModelTest, TransportFailuresRearmThePollUnlessOffline) {
    const auto model = startWith(kFullList);
    // Polling is stopped first so the test can see the transport failure start it again.
    model->stopGetPcsList();
    service.enqueue(kList, fixtures::droppedAnswer());
    model->getPCList();
    ASSERT_TRUE(runUntil([&] { return model->pendingRequests() == 0; }));
    EXPECT_TRUE(model->isPolling());

    LogCapture capture;
    model->stopGetPcsList();
    // The model never created this communicator. Its offline error still stops polling and is
    // logged, and a response from it is refused with a log line.
    auto stray = console::VuComServerComm::create({}, nullptr);
    model->VuComServerCommRequestFailed(*stray, ComServerError{ComServerError::kTransportErrorDomain, -1009, "offline"});
    EXPECT_FALSE(model->isPolling());
    EXPECT_TRUE(capture.contains("Failed to perform unknown action with error: offline"));
    model->VuComServerCommResponseReceived(*stray, "<retcode>0x00000001</retcode>");
    EXPECT_TRUE(capture.contains("Can't find given comServer"));
}

TEST_F(MyComputersModelTest, ActionFailuresReachTheDelegate) {
    const auto model = startWith(kFullList);
    model->stopGetPcsList();
    // Two failures are queued: one with a message, and one whose message is a single space, which
    // reaches the delegate as "Unknown error".
    service.enqueue("0x00000105", answer("<retcode>0x80000001</retcode><errormsg>No such group</errormsg>"));
    service.enqueue("0x00000105", answer("<retcode>0x80000001</retcode><errormsg> </errormsg>"));
    for (int i = 0; i < 2; ++i) {
        const auto info = model->createBaseComServerWithAction("0x00000105", nullptr);
        // The block holds the model weakly so it does not keep the model alive; if the model is
        // gone, the call is skipped.
        info->failedBlock = [weak = std::weak_ptr(model)](const noxa::NoxaXMLReader& reader) {
            if (const auto self = weak.lock()) self->onPostError(reader);
        };
        model->post(info);
        ASSERT_TRUE(runUntil([&] { return delegate->errors.size() == static_cast<size_t>(i + 1); }));
    }
    EXPECT_EQ(delegate->errors, (std::vector<std::string>{"No such group", "Unknown error"}));
    // Polling was stopped above, yet it is running again by the time the actions have failed.
    EXPECT_TRUE(model->isPolling());
}

TEST_F(MyComputersModelTest, LookupsOnTheTree) {
    const auto model = startWith(kFullList);
    // The search ignores case and matches both a group and a device. Home-PC has no "off" in it.
    EXPECT_EQ(names(model->getSearchResult("off")), (std::vector<std::string>{"Office", "BackOffice-PC"}));
    EXPECT_TRUE(model->getSearchResult("").empty());
    EXPECT_EQ(model->getParentIDOfGroup(std::string("11")), "10");
    EXPECT_EQ(model->getParentIDOfGroup(std::string("12")), "11");
    // An unknown group ID gives an empty parent ID, not an error.
    EXPECT_EQ(model->getParentIDOfGroup(std::string("77")), "");
    EXPECT_EQ(model->getGroupDataByID(std::string("10")), model->root());
    // With the root found, the path uses the parsed name ROOT; after group 12 is found, it starts
    // with the root's shown name.
    EXPECT_EQ(model->getGroupNamePath(), "ROOT\\");
    const auto backRoom = model->getGroupDataByID(std::string("12"));
    ASSERT_TRUE(backRoom);
    // getGroupDataByID remembers its match, and foundGroupObject returns it.
    EXPECT_EQ(model->foundGroupObject(), backRoom);
    EXPECT_EQ(model->getGroupNamePath(), "My devices\\Office\\Back room\\");
    EXPECT_EQ(model->getGroupPath().size(), 3u);

    // The classic rows: up-row, subgroups by name, devices online first.
    const auto office = model->getGroupByID(std::string("11"));
    ASSERT_TRUE(office);
    // The up-row carries ID "-1". Alpha (st 1) comes before zeta (st 0) in Office's rows.
    EXPECT_EQ(names(*office), (std::vector<std::string>{"[To Parent Group]", "Back room", "Alpha", "zeta"}));
    EXPECT_EQ((*office)[0]->ID, "-1");
    const auto top = model->getGroupByID(std::string("10"));
    // Only a group whose ID is "0" goes without the up-row, the root included.
    EXPECT_EQ(names(*top), (std::vector<std::string>{"[To Parent Group]", "Office", "Home-PC"}));
    // After the listings above, no found group remains.
    EXPECT_FALSE(model->foundGroupObject());
    // An unknown ID gives no rows at all, not even the up-row.
    EXPECT_FALSE(model->getGroupByID(std::string("404")));
}

}  // namespace
