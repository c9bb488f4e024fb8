// The video-chat relay against the stand-in helper program: HOME and the
// log folders are a temporary folder, the helper's script is its
// ".video_chat.cfg", and a recording sender plays the session.

#include "viewer/videochat/VideoChat.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "noxautils/config/Configuration.h"
#include "platform/Paths.h"
#include "viewer/videochat/HelperProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using viewer::VideoChat;

// Upper bound for every wait in this file, so a missing packet or file makes a check fail after 20
// seconds instead of hanging the run.
constexpr auto kLimit = 20s;

// One captured packet. text() turns the raw bytes into chars for textual payloads, while binary
// payloads are compared through data directly.
struct SentPacket {
    uint32_t type;
    noxa::Bytes data;
    std::string text() const { return std::string(data.begin(), data.end()); }
};

// The session side: records every packet the relay sends.
class RecordingSender : public viewer::PacketSender {
public:
    // The lock and notify_all let a waitFor blocked on changed_ wake up and rescan the list each
    // time a packet is appended.
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex_);
        packets_.push_back({type, std::move(data)});
        changed_.notify_all();
    }
    bool isPeer2Peer() const override { return true; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return false; }

    // Returns a copy taken under the lock, so a test can inspect it while the relay keeps
    // appending.
    std::vector<SentPacket> packets() {
        std::lock_guard lock(mutex_);
        return packets_;
    }
    // Waits for a packet of `type` with `data` sent after the first `from`.
    bool waitFor(uint32_t type, const noxa::Bytes& data, size_t from = 0) {
        std::unique_lock lock(mutex_);
        // The predicate runs before the first sleep, so a packet already recorded matches at once.
        // Passing `from` as a mark taken before an action skips earlier identical packets. For
        // example, the second call's <LOAD/> cannot match the first call's. Returns false once
        // kLimit passes.
        return changed_.wait_for(lock, kLimit, [&] {
            for (size_t i = from; i < packets_.size(); ++i) {
                if (packets_[i].type == type && packets_[i].data == data) return true;
            }
            return false;
        });
    }
    // The text becomes exactly its bytes with no terminator, so "<LOAD/>" matches only a
    // seven-byte payload.
    bool waitFor(uint32_t type, std::string_view text, size_t from = 0) {
        return waitFor(type, noxa::Bytes(text.begin(), text.end()), from);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SentPacket> packets_;
};

// Polls every 5 ms for conditions that give no notification, such as files appearing or isRunning
// turning false. It returns false only when the deadline has passed and done() is still false.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A missing file yields an empty vector, because the failed stream makes the first getline fail.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}


class VideoChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the pid and the test name, so concurrent runs and separate tests
        // never share a HOME. remove_all clears anything left by an earlier aborted run.
        home_ = fs::temp_directory_path() /
                ("videochat-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        // Redirecting HOME makes defaultConfigFile and standard() resolve to
        // home_/.video_chat.cfg, which the tests check. The state variable is pointed into home_
        // as well.
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
        // The standard log folder is the system's for root: the tests keep
        // theirs under HOME.
        setup_ = {IPC_HELPER_PROGRAM, (home_ / "logs").string() + "/", "de",
                  viewer::VideoChatHelperSetup::defaultConfigFile()};
        // The helper writes arguments.txt and received.txt here, so the folder must exist before
        // any call; the trailing slash added above is what the helper receives as --logpath.
        fs::create_directories(setup_.logFolder);
        sender_ = std::make_shared<RecordingSender>();
    }
    void TearDown() override {
        // The relay is destroyed first so its threads end before the folder they log into is
        // deleted. The error_code overload keeps a failed removal from throwing during teardown.
        chat_.reset();
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    // Overwrites the helper's script. Each launch reads the current text, so rewriting it between
    // calls changes only the next call.
    void Script(const std::string& text) { std::ofstream(home_ / ".video_chat.cfg") << text; }
    // The name callback always returns "Ann Tech", which reappears in the packet of type 390.
    // Tests adjust setup_ before calling Make, which hands it to the new VideoChat.
    void Make(std::string_view logLevel = "", std::string_view bitRate = "") {
        chat_ = std::make_shared<VideoChat>(sender_, [] { return std::string("Ann Tech"); }, logLevel, bitRate,
                                            setup_);
        // Ends are appended under endsMutex_, the same lock Ends() takes, so reads and appends
        // never overlap.
        chat_->setEndObserver([this](viewer::VideoChatEnd end) {
            std::lock_guard lock(endsMutex_);
            ends_.push_back(end);
        });
    }
    std::vector<viewer::VideoChatEnd> Ends() {
        std::lock_guard lock(endsMutex_);
        return ends_;
    }
    size_t Count(uint32_t type) {
        const auto packets = sender_->packets();
        return size_t(std::count_if(packets.begin(), packets.end(), [&](const SentPacket& p) { return p.type == type; }));
    }
    // Feeds a packet as if it came from the session; the default empty text gives an empty
    // payload.
    void Remote(uint32_t type, std::string_view text = {}) { chat_->processRemotePacket(type, noxa::bytesOf(text)); }
    bool WaitIdle() {
        return WaitUntil([&] { return !chat_->isRunning(); });
    }
    fs::path LogFile(const char* name) const { return fs::path(setup_.logFolder) / name; }

    fs::path home_;
    viewer::VideoChatHelperSetup setup_;
    std::shared_ptr<RecordingSender> sender_;
    std::shared_ptr<VideoChat> chat_;
    std::mutex endsMutex_;
    std::vector<viewer::VideoChatEnd> ends_;
};

// The named pipes of video-chat links in the shared pipe folder.
std::vector<std::string> VideoChatPipes() {
    std::vector<std::string> pipes;
    std::error_code error;
    // With the error_code form, an unreadable /tmp just yields no entries. Sorting lets callers
    // compare snapshots with std::includes.
    for (const auto& entry : fs::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("noxa-ipc-pipe-NoxaVideoChatModule_", 0) == 0) pipes.push_back(name);
    }
    std::sort(pipes.begin(), pipes.end());
    return pipes;
}

// Makes every new descriptor of the process fail while it lives: none
// above the standard three is allowed, even where one is freed meanwhile.
class NoDescriptorsLeft {
public:
    NoDescriptorsLeft() {
        // Lowering the soft limit to 3 leaves room only for descriptors 0 to 2, so any open, pipe
        // or socket made meanwhile fails. The saved limit is restored afterwards so gtest and
        // later tests can open files again.
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit tight = saved_;
        tight.rlim_cur = 3;
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoDescriptorsLeft() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(VideoChatSettings, BitRateAndLogLevelFromTheirTexts) {
    // The cases cover these rules: empty text gives the 600 default, leading space and trailing
    // letters are tolerated (" 42kbit" gives 42), non-numbers and negatives give 0, and overflow
    // clamps to UINT32_MAX.
    const std::pair<std::string_view, uint32_t> cases[] = {
        {"", 600}, {"1200", 1200}, {" 42kbit", 42}, {"abc", 0}, {"-5", 0}, {"99999999999", UINT32_MAX}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(VideoChat::bitRateFromSetting(text), expected) << text;
    EXPECT_EQ(VideoChat::bitRateMessage(600), (std::array<uint8_t, 4>{0x58, 0x02, 0x00, 0x00}));

    // Built with an empty sender, callback and setup, so only the empty log-level and bit-rate
    // texts decide the defaults checked below.
    const viewer::VideoChat defaults({}, {}, "", "", {});
    EXPECT_EQ(defaults.logLevel(), "info");
    EXPECT_EQ(defaults.bitRate(), 600u);
}

TEST(VideoChatHelperProcess, LaunchesOnlyAnAbsolutePathAndReapsIt) {
    std::string error;
    // A bare name is refused with a non-empty error. A missing absolute path is refused with an
    // error that names that path.
    EXPECT_FALSE(viewer::HelperProcess::launch("ipchelper", {}, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(viewer::HelperProcess::launch("/nonexistent/farlink-video-call", {}, error));
    EXPECT_NE(error.find("/nonexistent/farlink-video-call"), std::string::npos);
    // Without arguments the helper prints its usage and leaves.
    auto helper = viewer::HelperProcess::launch(IPC_HELPER_PROGRAM, {}, error);
    ASSERT_TRUE(helper);
    EXPECT_TRUE(WaitUntil([&] { return helper->hasTerminated(); }));
    EXPECT_TRUE(helper->hasTerminated());
}

TEST_F(VideoChatTest, TheConfiguredHelperReplacesTheOneBesideTheViewer) {
    // The fallback helper sits beside the running test binary, whose folder /proc/self/exe
    // reveals. Both an empty setting and a relative one fall back to it; only an absolute path is
    // taken as configured.
    const std::string self = fs::read_symlink("/proc/self/exe").parent_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {"", self + "/farlink-video-call"},
        {"relative/helper", self + "/farlink-video-call"},
        {IPC_HELPER_PROGRAM, IPC_HELPER_PROGRAM},
    };
    for (const auto& [configured, expected] : cases) {
        noxa::Configuration::setShared(noxa::Configuration::fromText("viewer.video_call_helper = " + configured));
        const auto setup = viewer::VideoChatHelperSetup::standard("fr");
        EXPECT_EQ(setup.program, expected) << configured;
        EXPECT_EQ(setup.language, "fr");
        EXPECT_EQ(setup.configFile, (home_ / ".video_chat.cfg").string());
    }
    // Resets the process-wide configuration so later tests do not inherit the last override.
    noxa::Configuration::setShared(noxa::Configuration());
}

TEST_F(VideoChatTest, HelperGetsExactlyTheTenArgumentsAndAFreshLinkPerCall) {
    Script("# connect and leave\n");
    Make("debug", "");
    std::vector<std::string> names;
    for (int call = 0; call < 2; ++call) {
        // The file is removed first so the WaitUntil below sees this call's arguments, not the
        // previous call's.
        fs::remove(LogFile("arguments.txt"));
        Remote(391);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(LogFile("arguments.txt")); }));
        ASSERT_TRUE(WaitIdle());
        const auto lines = ReadLines(LogFile("arguments.txt"));
        ASSERT_EQ(lines.size(), 10u);
        // The link name in lines[1] is random, so it is copied into the expected list and checked
        // on its own below. It is 84 characters: the 20-character prefix NoxaVideoChatModule_,
        // then 64 alphanumerics.
        const std::vector<std::string> expected = {"-a",         lines[1], "--logpath", setup_.logFolder,
                                                   "--loglevel", "debug",  "--language", "de",
                                                   "--config",   (home_ / ".video_chat.cfg").string()};
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(lines[1].size(), 84u);
        EXPECT_EQ(lines[1].rfind("NoxaVideoChatModule_", 0), 0u);
        for (char c : lines[1].substr(20)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << lines[1];
        names.push_back(lines[1]);
    }
    // Each call must open a fresh link rather than reuse the previous name.
    EXPECT_NE(names[0], names[1]);
    const std::string standard = viewer::VideoChatHelperSetup::defaultLogFolder();
    EXPECT_EQ(standard, platform::Paths::logs().string() + "/Farlink/Viewer Noxa Standalone/");
}

TEST_F(VideoChatTest, AWholeCallRelaysBothWaysAndASecondCallWorks) {
    Script(
        "send 4101 0 ready\n"
        "echo 6\n"  // the bit rate and the five media messages
        "wait 4103\n"
        "send 4096 0 after-close\n"
        "send 4104 0 bye\n"
        "linger 300\n");
    Make();
    chat_->start();
    ASSERT_TRUE(sender_->waitFor(390, "<TECH_NAME>Ann Tech</TECH_NAME>"));
    // With no call running, 392 changes nothing: the only packet is still the one sent by start().
    Remote(392);
    EXPECT_FALSE(chat_->isRunning());
    EXPECT_EQ(sender_->packets().size(), 1u);

    Remote(391);
    EXPECT_TRUE(chat_->isRunning());
    ASSERT_TRUE(sender_->waitFor(386, "<LOAD/>"));
    // The mark keeps the check for <START/> from matching anything sent before 387.
    size_t mark = sender_->packets().size();
    Remote(387);
    ASSERT_TRUE(sender_->waitFor(388, "<START/>", mark));

    // Session type, with bytes that are no text (zeros, high bytes).
    const uint32_t media[] = {384, 385, 393, 400, 401};
    for (uint32_t type : media) {
        // Zeros and high bytes make sure the relay forwards payloads as bytes, not as C strings.
        const noxa::Bytes payload = {0x00, static_cast<uint8_t>(type), 0xff, 0x80, 0x00, 0x7f};
        mark = sender_->packets().size();
        chat_->processRemotePacket(type, payload);
        EXPECT_TRUE(sender_->waitFor(type, payload, mark)) << type;
    }

    mark = sender_->packets().size();
    Remote(389);
    Remote(384, "late");  // dropped: the relay is closing
    ASSERT_TRUE(sender_->waitFor(384, "after-close", mark)) << ::testing::PrintToString(ReadLines(LogFile("received.txt")));
    ASSERT_TRUE(sender_->waitFor(389, "<CLOSE_MODULE/>", mark));
    ASSERT_TRUE(WaitIdle());

    // The lines follow, in order, the bit rate and the five media types sent above: 384 arrives as
    // 4096, 385 as 4097, 393 as 4105, 400 as 4112 and 401 as 4098. The third field is the payload
    // length: 4 for the bit rate, 6 for each media payload, 15 for <CLOSE_MODULE/>. "late" is
    // absent because it was sent after 389.
    const std::vector<std::string> expected = {"4099 0 4 ",   "4096 0 6 ", "4097 0 6 ", "4105 0 6 ",
                                               "4112 0 6 ",   "4098 0 6 ", "4103 0 15 <CLOSE_MODULE/>"};
    EXPECT_EQ(ReadLines(LogFile("received.txt")), expected);

    // A second call; the session's flush ends it.
    Script("send 4101 0 ready\nwait 4103\n");
    chat_->start();
    mark = sender_->packets().size();
    Remote(391);
    ASSERT_TRUE(sender_->waitFor(386, "<LOAD/>", mark));
    // No 389 comes from the session this time; the flush alone must make the relay close towards
    // the agent.
    chat_->connectionFlushed();
    EXPECT_TRUE(sender_->waitFor(389, "<CLOSE_MODULE/>", mark));
    ASSERT_TRUE(WaitIdle());
    // The file holds only this call's line, so the close message is the only thing the second
    // helper received.
    EXPECT_EQ(ReadLines(LogFile("received.txt")), std::vector<std::string>{"4103 0 15 <CLOSE_MODULE/>"});
}

TEST_F(VideoChatTest, PacketsOutsideACallAndTheViewersOwnTypes) {
    Make();
    // Outside a call, 387 still gets its <START/> answer on 388. The viewer's own types and media
    // are neither answered nor forwarded.
    Remote(387);  // no link: only the answer
    Remote(386, "<LOAD/>");
    Remote(388, "<START/>");
    Remote(390, "<TECH_NAME>x</TECH_NAME>");
    Remote(384, "video");
    Remote(394);
    const auto packets = sender_->packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, 388u);
    EXPECT_EQ(packets[0].text(), "<START/>");
    EXPECT_FALSE(chat_->isRunning());
    chat_->stop();  // nothing runs: nothing to close
    EXPECT_EQ(sender_->packets().size(), 1u);
}

TEST_F(VideoChatTest, AHelperThatCannotStartClosesTheCallTellsTheTechnicianAndANewOneMayStart) {
    // Nothing is ever written to this path, so every launch fails as a missing program.
    setup_.program = (home_ / "farlink-video-call").string();
    Make();
    const auto pipesBefore = VideoChatPipes();
    for (const bool linkOpens : {true, false}) {
        // A missing helper program, or a local link that cannot open.
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(testing::Message() << "link opens " << linkOpens << " attempt " << attempt);
            const size_t mark = sender_->packets().size();
            const size_t told = Ends().size();
            {
                // The limit lives only for the Remote(391) block, so the checks that follow can
                // open files again.
                std::optional<NoDescriptorsLeft> exhausted;
                if (!linkOpens) exhausted.emplace();
                Remote(391);
            }
            EXPECT_FALSE(chat_->isRunning());
            const auto packets = sender_->packets();
            ASSERT_EQ(packets.size(), mark + 1);
            EXPECT_EQ(packets.back().type, 389u);
            EXPECT_EQ(packets.back().text(), "<CLOSE_MODULE/>");
            // Each failed attempt adds exactly one HelperNotStarted end and exactly one
            // <CLOSE_MODULE/> on 389, and a later attempt is still accepted.
            EXPECT_EQ(Ends(), std::vector<viewer::VideoChatEnd>(told + 1, viewer::VideoChatEnd::HelperNotStarted));
            // The retired link's pipes go while the relay lives on.
            EXPECT_TRUE(WaitUntil([&] {
                const auto now = VideoChatPipes();
                // Both lists are sorted, so std::includes holds only when no pipe exists now that
                // did not exist before the attempts.
                return std::includes(pipesBefore.begin(), pipesBefore.end(), now.begin(), now.end());
            }));
        }
    }
}

TEST_F(VideoChatTest, AgentMediaBeforeTheHelperConnectsWaitForItAndTheCallGoesOn) {
    // The helper starts but opens its link only once the test says so.
    const fs::path go = home_ / "go";
    // The helper stops at the gate until the go file appears, then waits for the first media
    // message before announcing itself.
    Script("gate " + go.string() + "\nwait 4096\nsend 4101 0 ready\nwait 4103\n");
    Make();
    Remote(391);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(LogFile("arguments.txt")); }));
    Remote(384, "early video");
    EXPECT_TRUE(chat_->isRunning());
    // Media sent before this point must be held and delivered once the helper connects:
    // received.txt shows it first, with length 11 for "early video".
    std::ofstream(go).put('\n');

    ASSERT_TRUE(sender_->waitFor(386, "<LOAD/>")) << ::testing::PrintToString(ReadLines(LogFile("received.txt")));
    EXPECT_TRUE(chat_->isRunning());
    chat_->stop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ReadLines(LogFile("received.txt")),
              (std::vector<std::string>{"4096 0 11 early video", "4103 0 15 <CLOSE_MODULE/>"}));
    EXPECT_EQ(Count(389), 1u);
    // A stop asked for by the session is not reported to the end observer.
    EXPECT_TRUE(Ends().empty());
}

TEST_F(VideoChatTest, ACallThatEndsUnannouncedIsClosedTowardsTheAgentAndTheTechnicianTold) {
    struct Case {
        const char* what;
        const char* script;
        bool told;
    };
    const Case cases[] = {
        {"helper leaves after its start", "send 4101 0 ready\n", true},
        {"helper leaves at once", "exit 5\n", true},
        {"helper says it closes first", "send 4101 0 ready\nsend 4104 0 bye\nlinger 200\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script(c.script);
        Make();
        Remote(391);
        ASSERT_TRUE(sender_->waitFor(389, "<CLOSE_MODULE/>"));
        ASSERT_TRUE(WaitIdle());
        if (c.told) {
            ASSERT_TRUE(WaitUntil([&] { return !Ends().empty(); }));
            EXPECT_EQ(Ends(), std::vector<viewer::VideoChatEnd>{viewer::VideoChatEnd::HelperLost});
        }
        EXPECT_EQ(Count(389), 1u);
        chat_.reset();
        // Destroying the relay must not report the end a second time, nor report one for the
        // announced close.
        EXPECT_EQ(Ends().size(), c.told ? 1u : 0u);
        // A fresh sender and an empty ends_ let the next case start counting from zero; the relay
        // is already destroyed, so ends_ is cleared without the lock.
        sender_ = std::make_shared<RecordingSender>();
        ends_.clear();
    }
}

TEST_F(VideoChatTest, StopWhileTheHelperNeverConnectsAndDestructionEndTheLink) {
    // A helper that never opens the link.
    setup_.program = (home_ / "silent-helper").string();
    // A shell script that sleeps and never opens the link. owner_all gives it the execute bit the
    // launch needs.
    std::ofstream(setup_.program) << "#!/bin/sh\nexec sleep 5\n";
    fs::permissions(setup_.program, fs::perms::owner_all);
    Make();
    Remote(391);
    ASSERT_TRUE(chat_->isRunning());
    chat_->stop();
    const auto packets = sender_->packets();
    // The stop sends its <CLOSE_MODULE/> at once, even though the link never opened.
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, 389u);
    // Still waiting for the helper: the call ends with the link, not the stop.
    EXPECT_TRUE(chat_->isRunning());
    chat_.reset();  // joins the link's thread
}

}  // namespace

namespace {

// The helper as `make run` starts it: no script of its own.
TEST_F(VideoChatTest, WithoutAScriptTheStandInHelperSendsNumberedFrames) {
    Make();
    Remote(391);
    ASSERT_TRUE(sender_->waitFor(386, "<LOAD/>"));
    Remote(387);
    // Without a script file, the helper sends frames on 384 after 387; the wait succeeds once
    // exactly ten have been counted.
    ASSERT_TRUE(WaitUntil([&] {
        const auto packets = sender_->packets();
        return std::count_if(packets.begin(), packets.end(), [](const SentPacket& p) { return p.type == 384; }) == 10;
    }));
}

}  // namespace
