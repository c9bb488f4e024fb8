// Connecting to a device and chatting with its user, against the simulated
// technician web service: the requests' forms, the launch records handed to
// the launch host (one per answer, each with its own device), the log's
// argument text without keys, and the chat answers.

#include <gtest/gtest.h>

#include "../backend/BackendTest.h"
#include "console/devices/MyComputersModel.h"
#include "noxautils/strings/Base64.h"
#include "support/LogCapture.h"

namespace {

using namespace test::console;
using console::MyComputersModel;
using fixtures::answer;

constexpr const char* kConnect = "0x0000010D";
constexpr const char* kChat = "0x00000700";

struct ChatRecordingDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override {}
    void handleRestartRemoteServiceSuccess() override {}
    void handleWOLSentSuccess() override {}
    void handleSavePCDetails() override {}
    void computersModelError(const std::string& message) override { errors.push_back(message); }
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void newChatRequestForURL(const std::string& url, const std::string& name, const std::string& token) override {
        chats.push_back({url, name, token});
    }
    std::vector<std::string> errors;
    std::vector<std::array<std::string, 3>> chats;
};

struct RecordingLaunchHost final : console::DeviceLaunchHost {
    void launchApplicationWithRequest(const console::LaunchRequest& request) override { launched.push_back(request); }
    std::vector<console::LaunchRequest> launched;
};

class DeviceConnectTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The first list request of a new model is answered and forgotten.
        service.enqueue("0x00000102", answer("<response><retcode>0x00000001</retcode></response>"));
        model = MyComputersModel::initWithData(userData, delegate);
        MyComputersModel::installLaunchHost(host);
    }
    void TearDown() override {
        MyComputersModel::installLaunchHost({});
        BackendTest::TearDown();
    }
    std::shared_ptr<ChatRecordingDelegate> delegate = std::make_shared<ChatRecordingDelegate>();
    std::shared_ptr<RecordingLaunchHost> host = std::make_shared<RecordingLaunchHost>();
    std::shared_ptr<MyComputersModel> model;
};

TEST_F(DeviceConnectTest, TwoConnectsInFlightLaunchEachWithItsOwnDevice) {
    service.enqueue(kConnect, answer("<response><retcode>0x00000001</retcode><request><id>77</id>"
                                     "<serverid>SRV-A</serverid><requestkey>KEY-A</requestkey>"
                                     "<computername>A-PC</computername></request></response>"));
    service.enqueue(kConnect, answer("<response><retcode>0x00000001</retcode></response>"));
    LogCapture log;
    model->connectToPC("UID-A");
    model->connectToPC("UID-B");
    EXPECT_EQ(model->lastServerUID(), "UID-B");
    ASSERT_TRUE(runUntil([&] { return host->launched.size() == 2; }));

    const auto calls = service.calls(kConnect);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.at("version"), "3.99.99");
    EXPECT_EQ(calls[0].params.at("server_uniqueid"), "UID-A");
    EXPECT_EQ(calls[0].params.at("console_type"), "mac");
    EXPECT_EQ(calls[0].params.count("console_version"), 1u);
    EXPECT_EQ(calls[1].params.at("server_uniqueid"), "UID-B");

    const auto& first = *host->launched[0];
    EXPECT_EQ(first._id, "77");
    EXPECT_EQ(first.serverid, "SRV-A");
    EXPECT_EQ(first.requestkey, "KEY-A");
    EXPECT_EQ(first.computername, "A-PC");
    EXPECT_EQ(first.customername, std::nullopt);
    EXPECT_EQ(first.serverUID, "UID-A");
    EXPECT_FALSE(first.IsApplet);
    // An answer without "request" still launches, with the device alone.
    const auto& second = *host->launched[1];
    EXPECT_EQ(second.serverid, std::nullopt);
    EXPECT_EQ(second.serverUID, "UID-B");
    EXPECT_EQ(model->request(), host->launched[1]);

    // The log's argument text names the server but neither key.
    bool sawArguments = false;
    for (const auto& line : log.lines()) {
        if (line.rfind("-is_noxa -cd ", 0) != 0) continue;
        const auto plain = noxa::base64Decode(line.substr(13), noxa::Base64Padding::Equals);
        ASSERT_TRUE(plain);
        const std::string text(plain->begin(), plain->end());
        if (text.find("SRV-A") == std::string::npos) continue;
        sawArguments = true;
        EXPECT_EQ(text.find("KEY-A"), std::string::npos) << text;
        EXPECT_EQ(text.find(userData->LoginKey), std::string::npos) << text;
        EXPECT_NE(text.find("-suid UID-A"), std::string::npos) << text;
    }
    EXPECT_TRUE(sawArguments);
    EXPECT_TRUE(log.contains("Successfull request - Initialized ViewerController"));
}

TEST_F(DeviceConnectTest, ChatAnswersAndFailures) {
    service.enqueue(kChat, answer("<response><retcode>0x00000001</retcode><chat_url>https://chat.example.com/c"
                                  "</chat_url><token>T1</token></response>"));
    service.enqueue(kChat, answer("<response><retcode>0x00000001</retcode><chat_url/></response>"));
    service.enqueue(kChat, answer("<response><retcode>0x00000001</retcode></response>"));
    service.enqueue(kConnect, answer("<response><retcode>0x00000009</retcode><errormsg>No agent</errormsg>"
                                     "</response>"));
    LogCapture log;
    model->chatToPC("UID-A", "A-PC");
    ASSERT_TRUE(runUntil([&] { return delegate->chats.size() == 1; }));
    model->chatToPC("UID-B", "B-PC");
    ASSERT_TRUE(runUntil([&] { return delegate->chats.size() == 2; }));
    model->chatToPC("UID-C", "C-PC");
    ASSERT_TRUE(runUntil([&] { return log.contains("Chat URL wasn't found"); }));
    model->connectToPC("UID-D");
    ASSERT_TRUE(runUntil([&] { return !delegate->errors.empty(); }));

    EXPECT_EQ(service.calls(kChat).at(0).params.at("server_uniqueid"), "UID-A");
    EXPECT_EQ(delegate->chats[0], (std::array<std::string, 3>{"https://chat.example.com/c", "A-PC", "T1"}));
    // An empty page element still counts; a missing token gives none.
    EXPECT_EQ(delegate->chats[1], (std::array<std::string, 3>{"", "B-PC", ""}));
    EXPECT_EQ(delegate->chats.size(), 2u);
    EXPECT_EQ(delegate->errors, std::vector<std::string>{"No agent"});
    EXPECT_TRUE(host->launched.empty());
}

}  // namespace
