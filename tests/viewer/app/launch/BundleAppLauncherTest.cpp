/*
 * Exercises the launcher that turns a link into a new viewer process. It decodes the link's
 * payload and, when the payload names a server UID, broadcasts a discovery query for that computer
 * on ports 43212 to 43227. It then starts the bundle's program with the payload and, if an answer
 * came, with the peer-to-peer address and port. A recording starter stands in for process
 * creation, a fake clock drives the main queue's timers, and each case broadcasts on a loopback
 * address of its own. The static link helpers are checked on their own, and the real detached
 * starter runs programs that report their command line or open descriptors through a named pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/discovery/DiscoveryResponder.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "support/LogCapture.h"
#include "viewer/app/launch/BundleAppLauncher.h"
#include "viewer/app/config/ProcessStarter.h"
#include "noxautils/discovery/P2PDataInfo.h"

using namespace std::chrono_literals;
using fixtures::DiscoveryResponder;
using viewer::BundleAppLauncher;
namespace fs = std::filesystem;

namespace {

// The base64 of a token text written in Windows-1252, as the console and
// web pages build the connection data.
std::string connectionData(const std::string& tokens) {
    // Encoding into Windows-1252 and then base64 with "=" padding gives the bytes the launcher has
    // to decode back into tokens.
    const auto bytes = noxa::encodeText(tokens, noxa::TextEncoding::WindowsCP1252);
    return noxa::base64Encode(*bytes, noxa::Base64Padding::Equals);
}

std::vector<uint16_t> discoveryPorts() {
    std::vector<uint16_t> ports;
    // 43212 through 43227 inclusive makes 16 ports, which is why the no-answer case waits for 16
    // queries.
    for (uint16_t port = 43212; port <= 43227; ++port) ports.push_back(port);
    return ports;
}

// Each start is recorded under the mutex, so the test can read the list while a start may arrive
// from another thread.
class RecordingStarter : public viewer::ProcessStarter {
public:
    struct Start {
        fs::path program;
        std::vector<std::string> arguments;
    };
    bool startDetached(const fs::path& program, const std::vector<std::string>& arguments,
                       std::string& error) override {
        std::lock_guard lock(mutex);
        starts.push_back({program, arguments});
        // An empty failure text means success; otherwise the error is filled in and false
        // returned, but the attempt is still recorded.
        if (failure.empty()) return true;
        error = failure;
        return false;
    }
    // Returns a copy, so callers iterate without holding the lock.
    std::vector<Start> all() const {
        std::lock_guard lock(mutex);
        return starts;
    }
    std::string failure;
    mutable std::mutex mutex;
    std::vector<Start> starts;
};

// Each case broadcasts to a loopback address of its own, so that cases
// running side by side never hear each other.
class BundleAppLauncherTest : public ::testing::Test {
protected:
    // Syncing first lets the network thread finish its queued work before it is destroyed, ahead
    // of the queue, starter and log it may use.
    ~BundleAppLauncherTest() override {
        network->sync([] {});
        network.reset();
    }

    std::shared_ptr<BundleAppLauncher> launcher(const std::string& link, bool sessionRunning,
                                                const std::string& broadcast) {
        // The process exit only counts, and the broadcast address is fixed per case, so cases
        // running side by side stay apart.
        return BundleAppLauncher::initWithArgumentsStr(
            link, sessionRunning,
            {.network = *network,
             .mainQueue = *main,
             .starter = starter,
             .bundlePath = "/opt/farlink/bin/farlink-viewer",
             .exitProcess = [this] { ++exits; },
             .broadcastAddress = [broadcast] { return broadcast; }});
    }
    bool launched() {
        // Runs the main queue until the starter has recorded a start, giving up after 15000 ms.
        return main->runUntil([&] { return !starter->all().empty(); }, 15000ms);
    }
    void advance(platform::Duration by) {
        // Timers due by the new fake time fire only when the main queue is drained, hence the
        // drain right after the clock moves.
        clock->advance(by);
        main->drain();
    }
    // The whole link never reaches the log, nor its payload.
    void expectNothingLoggedOf(const std::string& payload) {
        for (const auto& line : logs.lines()) EXPECT_EQ(line.find(payload), std::string::npos) << line;
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    std::shared_ptr<RecordingStarter> starter = std::make_shared<RecordingStarter>();
    int exits = 0;
    LogCapture logs;
};

}  // namespace

TEST_F(BundleAppLauncherTest, AFoundComputerJoinsTheNewProcessAsPeerToPeerAddress) {
    // The responder listens on 43212 and 43219 and answers with port 5950. The address handed over
    // is the responder's own, so it comes from where the answer came from, while the port comes
    // from the answer's text.
    DiscoveryResponder agent("127.61.41.1", {43212, 43219});
    ASSERT_TRUE(agent.bound());
    agent.setAutoAnswer("<answer><port>5950</port></answer>");
    const std::string payload = connectionData("-s 11-22-eu-33 -bu tech -bl LOGINKEY -bk REQUESTKEY -bid 42");
    auto subject = launcher("noxasvp://" + payload, false, "127.61.41.1");
    subject->StartNewSession();

    ASSERT_TRUE(launched());
    // The query names the link's server UID only.
    const auto query = noxa::discoveryQuery("11-22-eu-33");
    // Exactly one query is expected on the first port.
    EXPECT_EQ(agent.queriesOn(43212), std::vector<std::string>{std::string(query.begin(), query.end())});
    ASSERT_EQ(starter->all().size(), 1u);
    const auto start = starter->all().front();
    EXPECT_EQ(start.program, "/opt/farlink/bin/farlink-viewer");
    // The payload follows "-cd" unchanged, and the address and port follow "-p2p" in that order.
    EXPECT_EQ(start.arguments,
              (std::vector<std::string>{"-is_noxa", "-cd", payload, "-p2p", "127.61.41.1", "5950"}));
    // Without a session of its own the process ends once the new one runs.
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(logs.contains("BundleAppLauncher::onDiscoveryP2PEndedAddress - IpAddress: 127.61.41.1 Port: 5950"));
    EXPECT_TRUE(logs.contains("BundlePath - /opt/farlink/bin/farlink-viewer"));
    // The redacted count covers the whole link: the 10 scheme characters plus the payload's
    // length.
    EXPECT_TRUE(logs.contains("Link: noxasvp://<" + std::to_string(payload.size() + 10) + " characters>"));
    expectNothingLoggedOf(payload);
}

TEST_F(BundleAppLauncherTest, WithoutAnAnswerTheNewProcessGetsThePayloadOnlyAndTheSessionGoesOn) {
    // Bound on all 16 ports but with no automatic answer, so the launcher hears nothing back.
    DiscoveryResponder agent("127.61.41.2", discoveryPorts());
    ASSERT_TRUE(agent.bound());
    const std::string payload = connectionData("-s abc -bu tech");
    auto subject = launcher("noxasvp://" + payload, true, "127.61.41.2");
    subject->StartNewSession();
    ASSERT_TRUE(agent.waitForQueries(16));

    // The launcher waits one second of fake time for an answer. At 999 ms nothing has started, and
    // the 1 ms that completes the second starts the program with the payload alone.
    advance(999ms);
    EXPECT_TRUE(starter->all().empty());
    advance(1ms);
    ASSERT_EQ(starter->all().size(), 1u);
    EXPECT_EQ(starter->all().front().arguments, (std::vector<std::string>{"-is_noxa", "-cd", payload}));
    // This process runs a session: it goes on.
    EXPECT_EQ(exits, 0);
    // A missing address and port are logged as "(none)" rather than left blank.
    EXPECT_TRUE(logs.contains("IpAddress: (none) Port: (none)"));
    expectNothingLoggedOf(payload);
}

TEST_F(BundleAppLauncherTest, ALinkWithoutServerUIDLaunchesAtOnceWithoutQuery) {
    DiscoveryResponder agent("127.61.41.3", discoveryPorts());
    ASSERT_TRUE(agent.bound());
    const std::string payload = connectionData("-bu tech -bl key");
    auto subject = launcher("noxasvp://" + payload, false, "127.61.41.3");
    subject->StartNewSession();
    // The answer comes from inside StartNewSession; the launch follows on
    // the main queue.
    EXPECT_TRUE(starter->all().empty());
    main->drain();
    ASSERT_EQ(starter->all().size(), 1u);
    EXPECT_EQ(starter->all().front().arguments, (std::vector<std::string>{"-is_noxa", "-cd", payload}));
    // The sync ensures that any query the network thread had queued would have gone out before the
    // count of zero is checked.
    network->sync([] {});
    EXPECT_EQ(agent.queryCount(), 0u);
}

TEST_F(BundleAppLauncherTest, AFailedLaunchIsLoggedAndAProcessWithoutSessionStillEnds) {
    starter->failure = "No such file or directory";
    auto subject = launcher("noxasvp://" + connectionData("-bu tech"), false, "127.61.41.4");
    subject->StartNewSession();
    main->drain();
    EXPECT_EQ(starter->all().size(), 1u);
    EXPECT_TRUE(logs.contains(
        "BundleAppLauncher::LaunchNewViewerWithP2PAddress - Error launching viewer: No such file or directory"));
    EXPECT_EQ(exits, 1);
}

TEST_F(BundleAppLauncherTest, APayloadThatWouldReadAsAFlagIsNotHandedOver) {
    // Each payload would read as a flag in the new process. The launcher still starts the program,
    // but with an empty "-cd" value, and logs why. One starter serves every turn, hence the check
    // on its last start.
    for (const std::string payload : {"-is_hubfold", "-uninstall", "-p2p"}) {
        auto subject = launcher("noxasvp://" + payload, true, "127.61.41.5");
        subject->StartNewSession();
        main->drain();
        ASSERT_FALSE(starter->all().empty());
        EXPECT_EQ(starter->all().back().arguments, (std::vector<std::string>{"-is_noxa", "-cd", ""})) << payload;
    }
    EXPECT_TRUE(logs.contains("The link's payload begins with \"-\": not handed over"));
}

TEST(BundleAppLauncherLink, ThePayloadIsCutWhereTheSchemeStands) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"noxasvp://LXMgYWJj", "LXMgYWJj"},
        {"NoxaSVP://LXMgYWJj", "LXMgYWJj"},
        // Neither a missing scheme nor a shorter one costs payload characters.
        {"LXMgYWJjZGVmZ2hpams=", "LXMgYWJjZGVmZ2hpams="},
        {"noxasvp:/LXMgYWJj", "noxasvp:/LXMgYWJj"},
        {"noxasvp://noxasvp://LXMgYWJj", "LXMgYWJj"},
        {"noxasvp://LXMg" + std::string("noxasvp://") + "YWJj", "LXMgYWJj"},
        {"noxasvp://", ""},
        {"", ""},
    };
    // Each occurrence of the full scheme is cut out, wherever it stands, and a leading one matches
    // in any letter case. Text without the whole scheme, as in the one-slash form, is kept as it
    // is.
    for (const auto& [link, payload] : cases) EXPECT_EQ(BundleAppLauncher::payloadOfLink(link), payload) << link;
}

TEST(BundleAppLauncherLink, TheServerUIDIsTheValueOfTheLastDashS) {
    // Tokens come in flag-value pairs, split on runs of blanks but not on a tab. The value after
    // the last "-s" wins, so "-s first -bu x -s second" gives "second", and a trailing "-s" with
    // no value gives "". A line end and the 0xA0 byte around the value are trimmed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-s abc", "abc"},
        {"-bu tech -s abc -bl key", "abc"},
        {"-s first -bu x -s second", "second"},
        {"-s first -s", ""},
        {"   -s    abc   ", "abc"},
        {"-s abc\r\n", "abc"},
        {"-s \xA0" "abc\xA0", "abc"},
        {"-s caf\xE9", "caf\xC3\xA9"},
        // Tokens are at even places only: "-s" here is the value of "-bu".
        {"-bu -s abc def", ""},
        {"-s\tabc", ""},
        {"", ""},
    };
    for (const auto& [tokens, uid] : cases) {
        // The tokens go in as raw bytes rather than through Windows-1252, so the single 0xE9 byte
        // case shows the launcher turning it into the two bytes expected.
        const auto bytes = noxa::Bytes(tokens.begin(), tokens.end());
        const std::string link = "noxasvp://" + noxa::base64Encode(bytes, noxa::Base64Padding::Equals);
        EXPECT_EQ(BundleAppLauncher::serverUIDOfLink(link), uid) << tokens;
    }
    EXPECT_EQ(BundleAppLauncher::serverUIDOfLink("noxasvp://not base64!"), "");
    // The products' own padding form is read as well: "-s ab" is "LXMgYWI=".
    EXPECT_EQ(BundleAppLauncher::serverUIDOfLink("noxasvp://LXMgYWI-"), "ab");
    EXPECT_EQ(BundleAppLauncher::serverUIDOfLink(connectionData("-s abc")), "abc");
}

TEST(BundleAppLauncherLink, TheLinkIsFoundInTheArgumentsAndLoggedRedacted) {
    // The first argument that begins with the scheme, in either case, is the link; an argument
    // with text before the scheme is not.
    EXPECT_EQ(BundleAppLauncher::linkInArguments({"/usr/bin/farlink-viewer", "NOXASVP://QUJD", "noxasvp://RUZH"}),
              "NOXASVP://QUJD");
    EXPECT_EQ(BundleAppLauncher::linkInArguments({"/usr/bin/farlink-viewer", "-is_noxa", "x-noxasvp://QUJD"}),
              std::nullopt);
    EXPECT_EQ(BundleAppLauncher::linkInArguments({}), std::nullopt);

    // 10 scheme characters plus 12 give 22. Without the scheme only the length shows.
    EXPECT_EQ(BundleAppLauncher::redactedLink("noxasvp://SECRETSECRET"), "noxasvp://<22 characters>");
    EXPECT_EQ(BundleAppLauncher::redactedLink("SECRET"), "<6 characters>");
}

// MARK: - The real process starter

namespace {

class DetachedProcessStarterTest : public ::testing::Test {
protected:
    DetachedProcessStarterTest() { fs::create_directories(folder); }
    ~DetachedProcessStarterTest() override {
        if (reader >= 0) close(reader);
        fs::remove_all(folder);
    }

    // A pipe in the folder, open for reading: the started program writes
    // into it, and `written` waits for that without polling the file.
    int pipeAt(const fs::path& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        // Opening non-blocking keeps the open from waiting for a writer, and close-on-exec keeps
        // the started program from inheriting this read end.
        reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(reader, 0);
        return reader;
    }
    // Everything written until the writer closed, waiting at most 10 s.
    std::string written() {
        std::string text;
        const auto limit = std::chrono::steady_clock::now() + 10s;
        // Each poll waits only for the time left until the 10 s limit. Data is appended as it
        // arrives, and an empty read with POLLHUP means the writer has closed.
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            pollfd ready{reader, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return text;
            char buffer[4096];
            const ssize_t count = read(reader, buffer, sizeof buffer);
            if (count > 0) {
                text.append(buffer, static_cast<size_t>(count));
            } else if (count == 0 && (ready.revents & POLLHUP)) {
                return text;
            }
        }
    }

    const fs::path folder = fs::path(std::getenv("HOME")) / "starter";
    viewer::DetachedProcessStarter starter;
    int reader = -1;
};

}  // namespace

TEST_F(DetachedProcessStarterTest, ArgumentsReachTheProgramUnread) {
    // A shell would expand these; the program must see them as they are.
    const fs::path target = folder / "a b $(touch x) `id` ;*";
    pipeAt(target);
    std::string error;
    // Copying /proc/self/cmdline writes the program's own argument vector, separated by NUL bytes,
    // into the pipe. The expected text is therefore exactly what the program was given, and no
    // file "x" means no shell ran the command substitution.
    ASSERT_TRUE(starter.startDetached("/usr/bin/cp", {"/proc/self/cmdline", target.string()}, error)) << error;
    EXPECT_EQ(written(), std::string("/usr/bin/cp") + '\0' + "/proc/self/cmdline" + '\0' + target.string() + '\0');
    EXPECT_FALSE(fs::exists(folder / "x"));
}

TEST_F(DetachedProcessStarterTest, AProgramThatCannotStartIsReported) {
    std::string error;
    // The starter reports the failure of exec itself through the error text.
    EXPECT_FALSE(starter.startDetached(folder / "missing-program", {}, error));
    EXPECT_EQ(error, "No such file or directory");
    // An executable text is not handed to a shell either.
    const fs::path script = folder / "script";
    std::ofstream(script) << "touch " << (folder / "ran").string() << "\n";
    fs::permissions(script, fs::perms::owner_all);
    // A script without an interpreter line fails with "Exec format error". No "ran" file shows
    // that its text was not run by a shell.
    EXPECT_FALSE(starter.startDetached(script, {}, error));
    EXPECT_EQ(error, "Exec format error");
    EXPECT_FALSE(fs::exists(folder / "ran"));
}

TEST_F(DetachedProcessStarterTest, TheProgramInheritsNoDescriptorButTheStandardOnes) {
    const int open = ::open("/etc/hostname", O_RDONLY);
    ASSERT_GE(open, 0);
    // dup2 leaves close-on-exec off on the copy, so descriptor 250 would reach the program unless
    // the starter closes it.
    ASSERT_EQ(dup2(open, 250), 250);  // without close-on-exec
    const fs::path listing = folder / "fds";
    pipeAt(listing);
    std::string error;
    ASSERT_TRUE(starter.startDetached("/usr/bin/find", {"/proc/self/fd/", "-mindepth", "1", "-fprint", listing.string()},
                                      error))
        << error;
    const std::string text = written();
    close(250);
    close(open);
    EXPECT_NE(text.find("/proc/self/fd/0\n"), std::string::npos) << text;
    // Descriptor 0 must be listed and 250 must not, so the starter keeps the standard descriptors
    // and drops the rest.
    EXPECT_EQ(text.find("/proc/self/fd/250\n"), std::string::npos) << text;
}

// A terminal or pipe on this process's standard output must not stay open
// in the program: `farlink-viewer link | cat` ends when this process does.
TEST_F(DetachedProcessStarterTest, TheProgramKeepsNoneOfTheStandardStreams) {
    const fs::path listing = folder / "streams";
    pipeAt(listing);
    std::string error;
    ASSERT_TRUE(starter.startDetached("/usr/bin/find",
                                      {"/proc/self/fd/0", "/proc/self/fd/1", "/proc/self/fd/2", "-fprintf",
                                       listing.string(), "%l\\n"},
                                      error))
        << error;
    // "%l" prints each link's target, so all three standard streams must point at /dev/null.
    EXPECT_EQ(written(), "/dev/null\n/dev/null\n/dev/null\n");
}
