// Connecting to a device and chatting with its user, against the simulated
// technician web service: the requests' forms, the launch records handed to
// the launcher (one per answer, each with its own device), the log's
// argument text without keys, and the chat answers.

#include <gtest/gtest.h>

#include <set>

#include "../backend/BackendTest.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/MyComputersModel.h"
#include "noxautils/strings/Base64.h"
#include "support/LogCapture.h"

namespace {

using namespace test::console;
using console::MyComputersModel;
using fixtures::answer;

// Service codes that answers are queued under and recorded calls are read back by: connectToPC's
// requests arrive under the first and chatToPC's under the second in the tests below.
constexpr const char* kConnect = "0x0000010D";
constexpr const char* kChat = "0x00000700";

// Delegate that keeps only error messages and chat requests, in arrival order, so a test can
// compare them whole; every other callback is ignored.
struct ChatRecordingDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override {}
    void handleRestartRemoteServiceSuccess() override {}
    void handleWOLSentSuccess() override {}
    void handleSavePCDetails() override {}
    void computersModelError(const std::string& message) override { errors.push_back(message); }
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    // Each chat request is stored as url, name, token, the layout the chat assertions build their
    // expected arrays in.
    void newChatRequestForURL(const std::string& url, const std::string& name, const std::string& token) override {
        chats.push_back({url, name, token});
    }
    std::vector<std::string> errors;
    std::vector<std::array<std::string, 3>> chats;
};

// Collects every launch record the model hands to its launcher, so tests inspect the records
// instead of starting anything.
struct RecordingLaunchHost {
    std::vector<console::LaunchRequest> launched;
};

class DeviceConnectTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The first list request of a new model is answered and forgotten.
        service.enqueue("0x00000102", answer("<response><retcode>0x00000001</retcode></response>"));
        // The launcher is set right after creation, before any test issues a connect, so no launch
        // can bypass the recorder.
        model = MyComputersModel::initWithData(userData, delegate);
        model->setLauncher([this](const console::LaunchRequest& request) { host->launched.push_back(request); });
    }
    std::shared_ptr<ChatRecordingDelegate> delegate = std::make_shared<ChatRecordingDelegate>();
    std::shared_ptr<RecordingLaunchHost> host = std::make_shared<RecordingLaunchHost>();
    std::shared_ptr<MyComputersModel> model;
};

// Both connects are issued before either answer is processed, so two requests are in flight
// together.
TEST_F(DeviceConnectTest, TwoConnectsInFlightLaunchEachWithItsOwnDevice) {
    service.enqueue(kConnect, answer("<response><retcode>0x00000001</retcode><request><id>77</id>"
                                     "<serverid>SRV-A</serverid><requestkey>KEY-A</requestkey>"
                                     "<computername>A-PC</computername></request></response>"));
    service.enqueue(kConnect, answer("<response><retcode>0x00000001</retcode><request><id>78</id></request>"
                                     "</response>"));
    LogCapture log;
    model->connectToPC("UID-A");
    model->connectToPC("UID-B");
    // lastServerUID already reports the later call, UID-B, before any answer has arrived.
    EXPECT_EQ(model->lastServerUID(), "UID-B");
    // Waits until both answers have produced a launch; if that never happens the ASSERT ends the
    // test before the records are read.
    ASSERT_TRUE(runUntil([&] { return host->launched.size() == 2; }));

    // The two requests may reach the service in either order; each answer
    // launches with the device of the request it answers.
    const auto calls = service.calls(kConnect);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.at("version"), "3.99.99");
    EXPECT_EQ(calls[0].params.at("console_type"), "mac");
    EXPECT_EQ(calls[0].params.count("console_version"), 1u);
    // The UIDs are read from the recorded calls, not assumed; the checks below expect the first
    // recorded call to get the first queued answer (SRV-A) and the second call the id-only answer.
    const std::string answeredFirst = calls[0].params.at("server_uniqueid");
    const std::string answeredSecond = calls[1].params.at("server_uniqueid");
    EXPECT_EQ(std::set<std::string>({answeredFirst, answeredSecond}), std::set<std::string>({"UID-A", "UID-B"}));

    // Returns the launch record whose serverid equals the argument, or a default LaunchRequest
    // that tests false, so a missing record fails the ASSERT_TRUE instead of being dereferenced.
    const auto withServer = [&](const std::optional<std::string>& serverid) {
        for (const auto& record : host->launched) {
            if (record->serverid == serverid) return record;
        }
        return console::LaunchRequest();
    };
    const auto first = withServer("SRV-A");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->_id, "77");
    EXPECT_EQ(first->requestkey, "KEY-A");
    EXPECT_EQ(first->computername, "A-PC");
    // The answer had no customername element, so the field stays unset rather than becoming an
    // empty string.
    EXPECT_EQ(first->customername, std::nullopt);
    EXPECT_EQ(first->serverUID, answeredFirst);
    EXPECT_FALSE(first->IsApplet);
    // An answer with the request's id alone launches with the device.
    const auto second = withServer(std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->_id, "78");
    EXPECT_EQ(second->serverUID, answeredSecond);
    // The model's current request is the record launched last.
    EXPECT_EQ(model->request(), host->launched[1]);
    EXPECT_TRUE(delegate->errors.empty());

    // The log's argument text names the server but neither key.
    bool sawArguments = false;
    // Only lines starting with the 13-character prefix "-is_noxa -cd " are checked; rfind at
    // position 0 tests the prefix alone, and the rest of the line is decoded as base64 with '='
    // padding.
    for (const auto& line : log.lines()) {
        if (line.rfind("-is_noxa -cd ", 0) != 0) continue;
        const auto plain = noxa::base64Decode(line.substr(13), noxa::Base64Padding::Equals);
        ASSERT_TRUE(plain);
        const std::string text(plain->begin(), plain->end());
        // Argument lines of the id-only launch do not name SRV-A and are skipped.
        if (text.find("SRV-A") == std::string::npos) continue;
        sawArguments = true;
        EXPECT_EQ(text.find("KEY-A"), std::string::npos) << text;
        EXPECT_EQ(text.find(userData->LoginKey), std::string::npos) << text;
        EXPECT_NE(text.find("-suid " + answeredFirst), std::string::npos) << text;
    }
    // Guards against the loop passing vacuously when no argument line was logged at all.
    EXPECT_TRUE(sawArguments);
    EXPECT_TRUE(log.contains("Successfull request - Initialized ViewerController"));
}

// A successful answer that names no request cannot start a viewer (the
// launcher needs the id): the technician is told so, with the back end's
// own text when it gave one, and nothing is launched.
TEST_F(DeviceConnectTest, AnswerWithoutRequestIdTellsTheTechnician) {
    // English is set first so the lookup returns a real translation; the ASSERT_NE catches a
    // lookup that hands back the key unchanged, which would make every case compare against the
    // key itself.
    console::NoxaLanguage::setLanguage("en");
    const std::string notStarted = console::NoxaLocalizedString("session_could_not_be_started");
    ASSERT_NE(notStarted, "session_could_not_be_started");
    struct Case {
        std::string answer;
        std::string message;
    };
    // Three answers: no request element, an id of only a space (treated as no id even with a
    // serverid present), and an errormsg, whose text follows the localized message after a
    // newline.
    const Case cases[] = {
        {"<response><retcode>0x00000001</retcode></response>", notStarted},
        {"<response><retcode>0x00000001</retcode><request><id> </id><serverid>S</serverid></request></response>",
         notStarted},
        {"<response><retcode>0x00000001</retcode><errormsg>The agent is offline</errormsg></response>",
         notStarted + "\nThe agent is offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing per case makes the wait below end on this case's own error and lets the
        // comparison demand exactly one message.
        delegate->errors.clear();
        service.enqueue(kConnect, answer(c.answer));
        model->connectToPC("UID-E");
        ASSERT_TRUE(runUntil([&] { return !delegate->errors.empty(); }));
        EXPECT_EQ(delegate->errors, std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(host->launched.empty());
}

// Chat answers are used in queue order: each chatToPC waits for its result before the next is
// issued, so answer n goes to call n.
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
    // The third chat answer has no chat_url and reaches no delegate call, so the wait is on its
    // log line instead.
    ASSERT_TRUE(runUntil([&] { return log.contains("Chat URL wasn't found"); }));
    model->connectToPC("UID-D");
    // A connect answer with a failing retcode reports the back end's errormsg as it stands, with
    // no localized prefix.
    ASSERT_TRUE(runUntil([&] { return !delegate->errors.empty(); }));

    EXPECT_EQ(service.calls(kChat).at(0).params.at("server_uniqueid"), "UID-A");
    EXPECT_EQ(delegate->chats[0], (std::array<std::string, 3>{"https://chat.example.com/c", "A-PC", "T1"}));
    // An empty page element still counts; a missing token gives none.
    EXPECT_EQ(delegate->chats[1], (std::array<std::string, 3>{"", "B-PC", ""}));
    // Still two: the third chat added nothing.
    EXPECT_EQ(delegate->chats.size(), 2u);
    EXPECT_EQ(delegate->errors, std::vector<std::string>{"No agent"});
    EXPECT_TRUE(host->launched.empty());
}

}  // namespace
