/*
 * Runs NoxaVideoUploader against the helper program named by FARLINK_UPLOADER_TOOL, which writes
 * its arguments, the packets it receives and how it ended into files in its log folder.
 * Environment variables change the tool's behaviour, such as connecting late or giving a chosen
 * exit code for credential checks. A FakeClock drives a HeadlessMainQueue, so keep-alive timers
 * and the credential-test limit advance only when a test moves the clock. Real process events are
 * awaited with runUntil, capped at kWait.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/uploader/NoxaIPCServer.h"
#include "console/uploader/NoxaVideoUploader.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploader/NoxaVideoUploaderConfigEncryption.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace console {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real-time cap on waiting for the child process; the fake clock does not limit these waits.
constexpr auto kWait = 20s;

// A file that does not exist yet yields no lines, so polling for it is harmless.
std::vector<std::string> linesOf(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One packet line of the stand-in tool: "type flags length data".
struct Received {
    int type = 0;
    int flags = 0;
    size_t length = 0;
    std::string data;
};
// A line missing its numbers leaves them at zero; data is everything after the length, with
// leading whitespace removed.
std::vector<Received> packetsIn(const fs::path& path) {
    std::vector<Received> packets;
    for (const auto& line : linesOf(path)) {
        std::istringstream words(line);
        Received packet;
        words >> packet.type >> packet.flags >> packet.length;
        std::getline(words >> std::ws, packet.data);
        packets.push_back(packet);
    }
    return packets;
}

// Sets an environment variable of the tool for one test.
class ScopedEnv {
public:
    // Overwrites any existing value. Only the pointer is stored, so the name must outlive the
    // object; the tests pass string literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    // Unsets the variable rather than restoring any earlier value.
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    const char* name_;
};

class UploaderToolTest : public ::testing::Test {
protected:
    // The queue is installed before any uploader exists so that their callbacks land on it.
    UploaderToolTest() {
        platform::MainQueue::install(main);
        root = fs::path(::testing::TempDir()) / ("uploader-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // The uploaders are released first and the queue drained while it is still installed, so
    // callbacks raised by their teardown still have a queue to run on.
    ~UploaderToolTest() override {
        uploaders.clear();
        main->drain();
        platform::MainQueue::install(nullptr);
        fs::remove_all(root);
    }

    // Only the logs folder is made here; the test checks that start creates the config folder
    // itself.
    std::shared_ptr<NoxaVideoUploader> make(const std::string& name, std::string program = FARLINK_UPLOADER_TOOL) {
        fs::create_directories(root / name / "logs");
        auto uploader = NoxaVideoUploader::create((root / name / "logs").string(), (root / name / "config").string(),
                                                  std::move(program));
        uploaders.push_back(uploader);
        return uploader;
    }
    bool waitFor(const std::function<bool()>& done) { return main->runUntil(done, kWait); }
    // Waits until the tool has logged `count` packets.
    std::vector<Received> packets(const std::string& name, size_t count) {
        const fs::path path = root / name / "logs" / "received.txt";
        waitFor([&] { return packetsIn(path).size() >= count; });
        return packetsIn(path);
    }
    // One keep-alive interval on the fake clock, then a drain so the timer's work actually runs.
    void tick() {
        clock->advance(NoxaVideoUploader::kKeepAliveInterval);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    fs::path root;
    std::vector<std::shared_ptr<NoxaVideoUploader>> uploaders;
};

TEST_F(UploaderToolTest, EachControllerStartsItsToolWithItsOwnLink) {
    auto first = make("a");
    auto second = make("b");
    first->start();
    second->start();
    ASSERT_TRUE(waitFor([&] { return first->linkConnected() && second->linkConnected(); }));
    const auto argumentsA = linesOf(root / "a" / "logs" / "arguments.txt");
    const auto argumentsB = linesOf(root / "b" / "logs" / "arguments.txt");
    // Eight lines: four option names, each followed by its value.
    ASSERT_EQ(argumentsA.size(), 8u);
    EXPECT_EQ(argumentsA, (std::vector<std::string>{"--configpath", (root / "a" / "config").string(), "--logpath",
                                                    (root / "a" / "logs").string(), "--pn", first->pipeName(),
                                                    "--prod", "st"}));
    EXPECT_EQ(argumentsB[5], second->pipeName());
    EXPECT_NE(first->pipeName(), second->pipeName());
    // The "neskuploader_" prefix is 13 characters and is followed by 64 more, giving each
    // controller its own pipe.
    EXPECT_EQ(first->pipeName().size(), 13u + 64u);
    EXPECT_EQ(first->pipeName().rfind("neskuploader_", 0), 0u);
    EXPECT_TRUE(fs::is_directory(root / "a" / "config"));
}

TEST_F(UploaderToolTest, PausesResumesAndKeepAlivesReachTheTool) {
    auto uploader = make("a");
    uploader->start();
    ASSERT_TRUE(waitFor([&] { return uploader->linkConnected(); }));
    // Resuming while not paused and pausing twice send nothing, so only four packets arrive: the
    // pause (type 18, no data), the resume (type 17), then two keep-alives.
    uploader->resume();  // nothing to resume
    uploader->pause();
    uploader->pause();
    uploader->resume();
    tick();
    tick();
    const auto received = packets("a", 4);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].type, 18);
    EXPECT_EQ(received[0].length, 0u);
    EXPECT_EQ(received[1].type, 17);
    for (const auto& packet : received) EXPECT_EQ(packet.flags, 2);
    for (const auto* keepAlive : {&received[2], &received[3]}) {
        EXPECT_EQ(keepAlive->type, 1);
        EXPECT_EQ(keepAlive->length, 27u);
        EXPECT_EQ(keepAlive->data.substr(0, 5), "<req>");
        // 27 characters: 5 for "<req>", 16 in between and the 6 of "</req>" starting at offset 21.
        EXPECT_EQ(keepAlive->data.substr(21), "</req>");
    }
    // The 16 characters between the tags differ from one keep-alive to the next.
    EXPECT_NE(received[2].data, received[3].data);

    // Quit interrupts the tool.
    uploader->stop();
    // Stopping ends the keep-alive at once; the tool's own exit is awaited separately.
    EXPECT_FALSE(uploader->keepAliveActive());
    EXPECT_TRUE(waitFor([&] { return !linesOf(root / "a" / "logs" / "ended.txt").empty(); }));
    EXPECT_EQ(linesOf(root / "a" / "logs" / "ended.txt"), (std::vector<std::string>{"interrupted"}));
}

TEST_F(UploaderToolTest, ALateToolGetsAWorkingLinkAndThePauseItMissed) {
    // The tool delays its connection by 1.5 s, so the pause is sent before the link exists.
    ScopedEnv delay("UPLOADERTOOL_CONNECT_DELAY_MS", "1500");
    auto uploader = make("a");
    uploader->start();
    uploader->pause();
    tick();  // a keep-alive before the tool came: not queued
    // The pause made before the connection is delivered once the link is up, but the earlier
    // keep-alive is not, so exactly two packets arrive.
    ASSERT_TRUE(waitFor([&] { return uploader->linkConnected(); }));
    tick();
    const auto received = packets("a", 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, 18);
    EXPECT_EQ(received[1].type, 1);
    EXPECT_EQ(received[1].length, 27u);
}

TEST_F(UploaderToolTest, AToolThatDiesIsNoticed) {
    auto uploader = make("a");
    uploader->start();
    ASSERT_TRUE(waitFor([&] { return uploader->linkConnected(); }));
    ASSERT_TRUE(uploader->keepAliveActive());
    // SIGKILL gives the tool no chance to say goodbye, so only the controller's watch on the child
    // process can notice the death.
    ASSERT_EQ(::kill(uploader->toolPid(), SIGKILL), 0);
    EXPECT_TRUE(waitFor([&] { return !uploader->keepAliveActive(); }));
    EXPECT_FALSE(uploader->running());
    // Messages to the vanished tool fail quietly.
    uploader->pause();
    uploader->keepAlive();
    // The paused state is kept by the controller, so it changes even though no tool receives the
    // message.
    EXPECT_TRUE(uploader->paused());
}

TEST_F(UploaderToolTest, NoToolStartsWithoutItsFolderOrProgram) {
    std::ofstream(root / "file") << "x";
    // The config path runs through a regular file, so its folder cannot be created and start gives
    // up before launching anything.
    auto unwritable = NoxaVideoUploader::create((root / "logs").string(), (root / "file" / "config").string(),
                                                FARLINK_UPLOADER_TOOL);
    unwritable->start();
    EXPECT_FALSE(unwritable->running());
    EXPECT_FALSE(unwritable->keepAliveActive());
    unwritable->pause();  // the link still takes the calls
    EXPECT_TRUE(unwritable->paused());

    auto missing = make("m", (root / "no-such-tool").string());
    missing->start();
    EXPECT_FALSE(missing->running());
    EXPECT_FALSE(missing->keepAliveActive());
    // A missing program leaves the pipe name empty, so no link was ever set up.
    EXPECT_TRUE(missing->pipeName().empty());
}

// Each run is one credential check: exit code 0 is reported as valid and any other code as
// invalid, and the callback must run on the main queue.
TEST_F(UploaderToolTest, CredentialTestsReportTheToolsExitStatus) {
    const fs::path log = root / "tests.txt";
    ScopedEnv logged("UPLOADERTOOL_TEST_LOG", log.string());
    NoxaVideoUploaderConfig config(root / "config");
    config.azureSharedAccessSignature = "sig";
    struct Case {
        const char* exit;
        bool valid;
    };
    for (const Case& c : {Case{"0", true}, Case{"1", false}, Case{"3", false}}) {
        ScopedEnv exitCode("UPLOADERTOOL_TEST_EXIT", c.exit);
        std::optional<bool> result;
        NoxaVideoUploader::testAzureCredentials(config, [&](bool valid) {
            EXPECT_TRUE(main->isCurrent());
            result = valid;
        }, FARLINK_UPLOADER_TOOL);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); })) << c.exit;
        EXPECT_EQ(*result, c.valid) << c.exit;
    }
    // The tool got the option and a pair it can decipher.
    const auto lines = linesOf(log);
    // One logged line per run, three in all.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("--test-azure ", 0), 0u);
    // 13 is the length of "--test-azure ", and the rest is "key:cipher" hex, which decryptString
    // must turn back into the signature.
    const std::string pair = lines[0].substr(13);
    const size_t colon = pair.find(':');
    ASSERT_NE(colon, std::string::npos);
    EXPECT_EQ(NoxaVideoUploaderConfigEncryption::decryptString(pair.substr(colon + 1), pair.substr(0, colon)), "sig");
}

// The tool never exits, so only the time limit can end the check. One second short of
// kCredentialTestLimit nothing is reported; at the limit the callback gets false exactly once.
TEST_F(UploaderToolTest, AHungCredentialTestEndsAfterItsLimit) {
    ScopedEnv hang("UPLOADERTOOL_TEST_EXIT", "hang");
    int calls = 0;
    bool valid = true;
    NoxaVideoUploader::testCredentials("00:00", "--test-aws", [&](bool result) {
        ++calls;
        valid = result;
    }, FARLINK_UPLOADER_TOOL);
    main->drain();
    clock->advance(NoxaVideoUploader::kCredentialTestLimit - 1s);
    main->drain();
    EXPECT_EQ(calls, 0);
    clock->advance(1s);
    main->drain();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(valid);
    // The killed tool's end reports nothing more.
    main->runUntil([] { return false; }, 300ms);
    EXPECT_EQ(calls, 1);
}

// A program that cannot be started is reported as an invalid check, through the callback.
TEST_F(UploaderToolTest, AMissingToolIsAnInvalidTest) {
    std::optional<bool> result;
    NoxaVideoUploader::testCredentials("00:00", "--test-aws", [&](bool valid) { result = valid; },
                                       (root / "none").string());
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

}  // namespace
}  // namespace console
