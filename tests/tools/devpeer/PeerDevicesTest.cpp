// The development peer's device tree as the console's device model sees it:
// the full list with its groups and statuses, a device that goes offline
// and comes back over the polls, an action that changes the tree, and a
// connect whose launch record leads to the peer's agent.

#include <gtest/gtest.h>

#include "../../console/backend/BackendTest.h"
#include "PeerDevices.h"
#include "console/devices/MyComputersModel.h"

namespace {

using namespace test::console;
using console::MyComputersModel;

struct PeerModelDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override { ++changes; }
    void handleRestartRemoteServiceSuccess() override {}
    void handleWOLSentSuccess() override {}
    void handleSavePCDetails() override {}
    void computersModelError(const std::string& message) override { errors.push_back(message); }
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void newChatRequestForURL(const std::string& url, const std::string&, const std::string& token) override {
        chatUrl = url;
        chatToken = token;
    }
    int changes = 0;
    std::vector<std::string> errors;
    std::string chatUrl, chatToken;
};

struct PeerLaunchHost {
    std::vector<console::LaunchRequest> launched;
};

class PeerDevicesTest : public BackendTest {
protected:
    PeerDevicesTest() {
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return peer.respond(request); });
    }

    ~PeerDevicesTest() override {
        // The server outlives the services it answers from: a request
        // still arriving on its thread must not reach them.
        techServer.setResponder({});
    }

    std::shared_ptr<console::Computer> deviceNamed(const MyComputersModel& model, const std::string& name) {
        for (const auto& found : model.getSearchResult(name)) {
            if (auto device = std::dynamic_pointer_cast<console::Computer>(found)) return device;
        }
        return nullptr;
    }
    // One poll: the model asks again 45 s after its last answer.
    void poll() {
        const int before = delegate->changes;
        advance(MyComputersModel::kPollInterval);
        ASSERT_TRUE(runUntil([&] { return delegate->changes > before; }));
    }

    devpeer::PeerDevices peer{kTechHost, "DEVPEER-1", "UID-1"};
    std::shared_ptr<PeerModelDelegate> delegate = std::make_shared<PeerModelDelegate>();
    std::shared_ptr<PeerLaunchHost> host = std::make_shared<PeerLaunchHost>();
};

TEST_F(PeerDevicesTest, TheTreeItsPollsAndItsActions) {
    const auto model = MyComputersModel::initWithData(userData, delegate);
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 1; }));
    ASSERT_EQ(model->root()->SubGroups.size(), 2u);
    EXPECT_EQ(model->root()->SubGroups[0]->name, "Office");
    EXPECT_EQ(model->root()->SubGroups[1]->name, "Home");
    EXPECT_EQ(model->root()->totalServersCount(), 6u);
    EXPECT_EQ(deviceNamed(*model, "DEVPEER-PC")->status(), 1);
    EXPECT_EQ(deviceNamed(*model, "Accounts-Laptop")->status(), 0);
    EXPECT_EQ(deviceNamed(*model, "Warehouse-Kiosk")->status(), 2);
    // Every device carries what a real one does, so its details panel has
    // no empty row.
    for (const auto& device : model->root()->allServers()) {
        SCOPED_TRACE(device->name.value_or("(no name)"));
        EXPECT_TRUE(device->LastSeen.has_value());
        EXPECT_TRUE(device->LastAccess.has_value());
        for (const auto* fact : {&device->DomainName, &device->ServerVersion, &device->CustomerName,
                                 &device->CustomerNumber, &device->CustomerEmail, &device->CustomerDescription}) {
            EXPECT_FALSE(fact->value_or("").empty());
        }
    }
    const auto agent = deviceNamed(*model, "DEVPEER-PC");
    EXPECT_EQ(agent->CustomerEmail, "dana@example.com");
    EXPECT_EQ(agent->DomainName, "DEVPEER");

    // With the current hash the polls bring differences: every third one
    // takes the reception's computer offline, the next third back.
    const auto reception = deviceNamed(*model, "Reception-PC");
    for (int i = 0; i < 2; ++i) poll();
    EXPECT_EQ(reception->status(), 1);
    poll();
    EXPECT_EQ(reception->status(), 0);
    for (int i = 0; i < 3; ++i) poll();
    EXPECT_EQ(reception->status(), 1);
    EXPECT_EQ(deviceNamed(*model, "Reception-PC"), reception);  // merged, never a new list

    // An action changes the peer's tree: the next full list has it.
    model->renameServer(std::string("UID-MEDIA"), std::string("Media-Box"));
    ASSERT_TRUE(runUntil([&] { return deviceNamed(*model, "Media-Box") != nullptr; }));
    model->getPCList(true);
    const int changes = delegate->changes;
    ASSERT_TRUE(runUntil([&] { return delegate->changes > changes; }));
    EXPECT_NE(deviceNamed(*model, "Media-Box"), nullptr);
    EXPECT_TRUE(delegate->errors.empty());
}

TEST_F(PeerDevicesTest, ConnectingToTheAgentsDeviceLaunchesTowardsThePeer) {
    const auto model = MyComputersModel::initWithData(userData, delegate);
    model->setLauncher([this](const console::LaunchRequest& request) { host->launched.push_back(request); });
    ASSERT_TRUE(runUntil([&] { return delegate->changes == 1; }));
    model->connectToPC("UID-1");
    ASSERT_TRUE(runUntil([&] { return host->launched.size() == 1; }));
    const auto& record = *host->launched[0];
    EXPECT_EQ(record.serverid, "DEVPEER-1");
    EXPECT_EQ(record.requestkey, "devpeer-request-key");
    EXPECT_EQ(record.serverUID, "UID-1");
    EXPECT_EQ(record.computername, "DEVPEER-PC");
    EXPECT_FALSE(record.IsApplet);

    model->chatToPC("UID-1", "DEVPEER-PC");
    ASSERT_TRUE(runUntil([&] { return !delegate->chatUrl.empty(); }));
    EXPECT_EQ(delegate->chatUrl, "https://" + kTechHost + "/chat/page?device=UID-1");
    EXPECT_EQ(delegate->chatToken, "devpeer-chat-token");
}

}  // namespace
