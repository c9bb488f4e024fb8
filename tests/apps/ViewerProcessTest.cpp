// The viewer program as users start it: a separate farlink-viewer process
// with each launch flavour's real arguments, against the simulated back
// end, gateway and agent on loopback. A process reaches the session's
// ready state, or refuses its launch with its alert, log line and exit
// status; the test reads all of it from outside the process (its log
// folder, its standard error, its exit status). A simulated user plugged
// into the program (fixtures/alertclicker) reads and presses every alert.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "support/FormFields.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 60s;
const std::string kServerUID = "SRV-1";
const std::string kRandomHalf = "r4nd0mK3";
const std::string kLaunchFailureAlert = "alert: Connection cannot be completed | Invalid Link | Close";

std::string base64(const std::string& text) {
    return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Dash);
}

// The launch text enciphered as the console does it, under the default
// launch-key prefix and `kRandomHalf`.
std::string enciphered(const std::string& text) {
    const std::string key = "Fl1nkVw8" + kRandomHalf;
    noxa::VuSecureString secure(noxa::bytesOf(key), noxa::VuSecureString::kCipherAES);
    EXPECT_TRUE(secure.SaveToString(text, 0));
    return secure.GetSecureTextBase64();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id a log line carries ("yyyy/MM/dd HH:mm:ss:SSS [pid] ...").
std::optional<pid_t> pidOfLine(const std::string& line) {
    const auto open = line.find(" [");
    if (open == std::string::npos) return std::nullopt;
    return static_cast<pid_t>(std::atol(line.c_str() + open + 2));
}

// One run of the viewer program: its own folders, configuration file and
// output, the simulated peers, and a request id of its own. The request id
// tells this run's session and key file apart from those of runs going on
// at the same time and before: a viewer run by root writes its logs and
// reads its key files in the system's folders, which all runs share.
class ViewerProcessTest : public testing::Test {
public:
    void SetUp() override {
        static std::atomic<int> runs{0};
        const int run = ++runs;
        root = fs::path(std::getenv("HOME")) / ("viewer-run-" + std::to_string(run));
        // The process id alone repeats across runs on a fresh machine whose
        // system log folder outlives the run, so the clock joins it.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        requestID = std::to_string(::getpid()) + "0" + std::to_string(run) + "0" + std::to_string(seconds % 1000000);
        fs::create_directories(root);
        fs::create_directories(keyFolder());
        ASSERT_TRUE(authority.valid());
        platform::MainQueue::install(main);

        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        login = std::make_unique<fixtures::FakeAgentLogin>(agent, fixtures::FakeAgentLogin::Script());
        fixtures::FakeGateway::Script script;
        script.openReplies = {"200 CONNECTED " + gatewayServerUID};
        script.agentPort = agent->port();
        gateway = fixtures::FakeGateway::listen(*network, script);
        ASSERT_TRUE(gateway);
        server.setDefaultAnswer({200, {}, lookupAnswer()});

        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        std::ofstream(root / "farlink.conf") << "tls.ca_file = " << authority.caFile().string()
                                             << "\nendpoints.legacy_comserver_host = " << host
                                             << "\nendpoints.comserver_host = " << host
                                             << "\nendpoints.hubfold_comserver_host = " << host
                                             << "\nendpoints.hubfold_global_comserver_host = " << host << "\n";
    }

    void TearDown() override {
        for (const pid_t pid : started) ::kill(pid, SIGKILL);
        for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
        std::error_code ignored;
        fs::remove(keyFile(), ignored);
        agent->setPacketHandler({});
        network->sync([] {});
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // The values a console hands over for this run's session.
    std::string launchText() const {
        return "-s " + kServerUID + " -bu tech -bl LK-9 -bk RK-3 -bid " + requestID + " -tu64 VGVjaA-- -l en";
    }

    // The folders the viewer uses, as it picks them: the system's for root.
    fs::path keyFolder() const { return (::geteuid() == 0 ? fs::path("/var/lib") : root / "data") / "Farlink"; }
    fs::path logFolder(const std::string& flavour) const {
        return (::geteuid() == 0 ? fs::path("/var/log") : root / "state" / "Logs") / flavour;
    }
    // Where the console writes this run's key file.
    fs::path keyFile() const { return keyFolder() / (".tmp_" + requestID); }

    std::string lookupAnswer() const {
        return "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><valid>1</valid><servers><server>"
               "<uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip><gatewaytcpport>" +
               std::to_string(gateway->port()) + "</gatewaytcpport><serverpasswd>" +
               fixtures::FakeAgentLogin::Script().password + "</serverpasswd></server></servers></response>";
    }

    // Starts farlink-viewer with `arguments` in this run's folders.
    pid_t launch(const std::vector<std::string>& arguments) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name == "HOME" || name.starts_with("XDG_") || name.starts_with("QT_") || name == "FARLINK_CONFIG" ||
                name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "USE_STAGING") {
                continue;
            }
            environment.push_back(text);
        }
        for (const auto& [name, value] : std::vector<std::pair<std::string, fs::path>>{
                 {"HOME", root},
                 {"XDG_DATA_HOME", root / "data"},
                 {"XDG_STATE_HOME", root / "state"},
                 {"XDG_CONFIG_HOME", root / "config"},
                 {"XDG_DOCUMENTS_DIR", root / "Documents"},
                 {"FARLINK_CONFIG", root / "farlink.conf"},
                 {"QT_QPA_PLATFORM", "offscreen"},
                 {"QT_PLUGIN_PATH", FARLINK_TEST_QT_PLUGINS},
                 {"QT_QPA_GENERIC_PLUGINS", "farlinkalertclicker"},
             }) {
            environment.push_back(name + "=" + value.string());
        }
        for (const auto& [name, value] : extraEnvironment) environment.push_back(name + "=" + value);
        std::vector<std::string> argv{FARLINK_VIEWER_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> list;
            for (auto& text : texts) list.push_back(text.data());
            list.push_back(nullptr);
            return list;
        };
        auto argvPointers = pointers(argv);
        auto environmentPointers = pointers(environment);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string output = (root / "output.txt").string();
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int failed =
            posix_spawn(&pid, argv[0].c_str(), &files, nullptr, argvPointers.data(), environmentPointers.data());
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(failed, 0) << argv[0];
        if (failed == 0) {
            children.push_back(pid);
            started.push_back(pid);
        }
        return pid;
    }

    // Runs the simulated peers until `done` or the limit.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, kLimit); }

    // The exit status of a child once it ended; none when it was killed or
    // is still running at the limit.
    std::optional<int> exitStatus(pid_t pid) {
        int status = 0;
        const bool ended = until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) return std::nullopt;
        std::erase(started, pid);
        std::erase(children, pid);
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

    // The lines of a flavour's log files, of one process or of all.
    std::vector<std::string> logLines(const std::string& flavour, std::optional<pid_t> pid = std::nullopt) const {
        std::vector<std::string> lines;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(logFolder(flavour), error)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".gz") continue;
            std::istringstream text(readFile(entry.path()));
            for (std::string line; std::getline(text, line);) {
                if (!pid || pidOfLine(line) == pid) lines.push_back(line);
            }
        }
        return lines;
    }
    std::optional<std::string> findLine(const std::string& flavour, const std::string& text,
                                        std::optional<pid_t> pid = std::nullopt) const {
        for (const std::string& line : logLines(flavour, pid)) {
            if (line.find(text) != std::string::npos) return line;
        }
        return std::nullopt;
    }
    std::string joined(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }
    // The standard output and error of every process of the run.
    std::string output() const { return readFile(root / "output.txt"); }

    fs::path root;
    std::string requestID;
    // The server UID the gateway connects; a fixture may set another before
    // the set-up.
    std::string gatewayServerUID = kServerUID;
    fixtures::TestCertificateAuthority authority{{"127.0.0.1"}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>();
    std::shared_ptr<fixtures::FakeAgent> agent;
    std::unique_ptr<fixtures::FakeAgentLogin> login;
    std::shared_ptr<fixtures::FakeGateway> gateway;
    // More environment for the next launch.
    std::vector<std::pair<std::string, std::string>> extraEnvironment;
    // Processes to kill at the end, and children to reap.
    std::vector<pid_t> started;
    std::vector<pid_t> children;
};

using Arguments = std::function<std::vector<std::string>(const ViewerProcessTest& run)>;

// MARK: - Every flavour reaches the session

struct Flavour {
    std::string name;
    std::string logFolder;
    Arguments arguments;
    // The launched process hands the link to a new viewer process and ends.
    bool handsOver = false;
};

void PrintTo(const Flavour& flavour, std::ostream* out) { *out << flavour.name; }

class ViewerFlavourTest : public ViewerProcessTest, public testing::WithParamInterface<Flavour> {};

TEST_P(ViewerFlavourTest, ReachesTheReadySession) {
    const Flavour& flavour = GetParam();
    const pid_t pid = launch(flavour.arguments(*this));
    ASSERT_GT(pid, 0);
    if (flavour.handsOver) {
        EXPECT_EQ(exitStatus(pid), 0) << output();
    }
    const std::string ready = "The session is ready (request " + requestID + ")";
    std::optional<std::string> line;
    ASSERT_TRUE(until([&] { return (line = findLine(flavour.logFolder, ready)).has_value(); }))
        << output() << joined(logLines(flavour.logFolder));
    const auto sessionProcess = pidOfLine(*line);
    ASSERT_TRUE(sessionProcess);
    if (flavour.handsOver) {
        EXPECT_NE(*sessionProcess, pid);
        started.push_back(*sessionProcess);
    } else {
        EXPECT_EQ(*sessionProcess, pid);
    }

    // The launch values went to the back end's one lookup, and the agent's
    // login ran to the session.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto fields = test::formFields(server.requests().front().body, noxa::TextEncoding::WindowsCP1252);
    const std::vector<std::pair<std::string, std::string>> expected = {{"ServerID", kServerUID},
                                                                       {"requestid", requestID},
                                                                       {"requestkey", "RK-3"},
                                                                       {"loginkey", "LK-9"},
                                                                       {"username", "tech"}};
    for (const auto& field : expected) {
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field.first;
    }
    EXPECT_TRUE(login->clientReady());
    EXPECT_FALSE(fs::exists(keyFile())) << "the key file is used up";
    EXPECT_FALSE(findLine(flavour.logFolder, "LK-9", *sessionProcess)) << "the login key is never logged";
}

INSTANTIATE_TEST_SUITE_P(
    EachFlavour, ViewerFlavourTest,
    testing::Values(
        Flavour{"StandalonePlain", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest& run) {
                    return std::vector<std::string>{"-is_noxa", "-cd", base64(run.launchText())};
                }},
        Flavour{"StandaloneEnciphered", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest& run) {
                    std::ofstream(run.keyFile()) << kRandomHalf;
                    return std::vector<std::string>{"-is_noxa", "-cd", enciphered(run.launchText()), "-enc",
                                                    run.keyFile().string()};
                }},
        // One process runs one session: further connection data is not
        // read.
        Flavour{"StandaloneWithFurtherConnectionData", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest& run) {
                    return std::vector<std::string>{"-is_noxa", "-cd", base64(run.launchText()), "-cd",
                                                    base64("-s SRV-2 -bu other -bl LK-8 -bk RK-4 -bid 1")};
                }},
        Flavour{"SecondBrand", "JessaWexo/Viewer",
                [](const ViewerProcessTest& run) {
                    return std::vector<std::string>{"-is_jessa", "-cd", base64(run.launchText())};
                }},
        Flavour{"EndUserLink", "Farlink/Viewer End User",
                [](const ViewerProcessTest& run) {
                    return std::vector<std::string>{"-is_enduser", "noxaeu://" + base64(run.launchText())};
                }},
        Flavour{"OwnSchemeLink", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest& run) {
                    return std::vector<std::string>{"noxasvp://" + base64(run.launchText())};
                },
                true}),
    [](const testing::TestParamInfo<Flavour>& info) { return info.param.name; });

// MARK: - The management products' launch links

// A server UID of the products' form: its third part names the region.
const std::string kLinkServerUID = "a1-b2-eu-d4-e5-f6-g7-h8";

// A launch link as the device-management or monitoring back end builds it:
// the product's scheme, then base64 of the marked argument list.
std::string managementLink(const std::string& scheme, const std::string& list) {
    return scheme + noxa::base64Encode(noxa::bytesOf(list), noxa::Base64Padding::Equals);
}

struct LinkFlavour {
    std::string name;
    std::string flag;
    // 13 and 14 characters.
    std::string scheme;
    std::string logFolder;
};

void PrintTo(const LinkFlavour& flavour, std::ostream* out) { *out << flavour.name; }

class ViewerLinkFlavourTest : public ViewerProcessTest, public testing::WithParamInterface<LinkFlavour> {
public:
    ViewerLinkFlavourTest() { gatewayServerUID = kLinkServerUID; }

    // The values the product's back end signs for this run's session.
    std::string argumentList() const {
        return "-c -s " + kLinkServerUID + " -ts 1700000000 -rsig c2lnbmVk -esid ext-" + requestID +
               " -etid task-1 -bk RK-7 -tu64 VGVjaA== -hfurl https://127.0.0.1:" + std::to_string(server.port()) +
               "/dmapi/services/DeviceServer -l en";
    }
};

TEST_P(ViewerLinkFlavourTest, ALinkBuiltAsTheBackEndBuildsItReachesTheSession) {
    const LinkFlavour& flavour = GetParam();
    const std::string link = managementLink(flavour.scheme, argumentList());
    const pid_t pid = launch({flavour.flag, link});
    ASSERT_GT(pid, 0);
    // The agent's login ran to the session, in the launched process.
    ASSERT_TRUE(until([&] { return login->clientReady().has_value(); }))
        << output() << joined(logLines(flavour.logFolder));
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the session process still runs";

    // The signed launch values went to the back end's lookup.
    std::vector<fixtures::ReceivedRequest> lookups;
    for (const auto& request : server.requests()) {
        if (request.target.find("getserverbyid.php") != std::string::npos) lookups.push_back(request);
    }
    ASSERT_EQ(lookups.size(), 1u);
    const auto fields = test::formFields(lookups.front().body, noxa::TextEncoding::WindowsCP1252);
    const std::vector<std::pair<std::string, std::string>> expected = {{"ServerID", kLinkServerUID},
                                                                       {"timestamp", "1700000000"},
                                                                       {"signature", "c2lnbmVk"},
                                                                       {"externalid", "ext-" + requestID},
                                                                       {"techname", "Tech"}};
    for (const auto& field : expected) {
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field.first;
    }
    // The link reaches the log redacted only.
    EXPECT_TRUE(findLine(flavour.logFolder, "URL: " + flavour.scheme + "<" + std::to_string(link.size()), pid));
    EXPECT_FALSE(findLine(flavour.logFolder, link.substr(flavour.scheme.size()), pid)) << "the link is never logged";
}

INSTANTIATE_TEST_SUITE_P(EachProduct, ViewerLinkFlavourTest,
                         testing::Values(LinkFlavour{"DeviceManagement", "-is_hubfold", "hubfoldvwr://",
                                                     "Farlink/Viewer Hubfold"},
                                         LinkFlavour{"Monitoring", "-is_steerwell", "steerwellvw://",
                                                     "Farlink/Viewer Steerwell"}),
                         [](const testing::TestParamInfo<LinkFlavour>& info) { return info.param.name; });

// MARK: - Refused launches

struct Refusal {
    std::string name;
    std::string logFolder;
    Arguments arguments;
    std::string logged;
    bool alert = true;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class ViewerRefusalTest : public ViewerProcessTest, public testing::WithParamInterface<Refusal> {};

TEST_P(ViewerRefusalTest, EndsWithItsAlertLogAndStatus) {
    const Refusal& refusal = GetParam();
    const pid_t pid = launch(refusal.arguments(*this));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid), 0) << output();
    EXPECT_TRUE(findLine(refusal.logFolder, refusal.logged, pid)) << joined(logLines(refusal.logFolder, pid));
    EXPECT_EQ(output().find(kLaunchFailureAlert) != std::string::npos, refusal.alert) << output();
    EXPECT_TRUE(server.requests().empty()) << "nothing reached the back end";
}

std::vector<std::string> standalone(const std::string& data, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"-is_noxa", "-cd", data};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    EachRefusal, ViewerRefusalTest,
    testing::Values(
        Refusal{"MissingData", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest&) { return std::vector<std::string>{"-is_noxa", "-cd"}; },
                "Error, missing connection data!!! Showing alert..."},
        Refusal{"BadBase64", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest&) { return standalone("LXMgU1JWLTE*"); }, "not base64 (12 characters)"},
        Refusal{"OversizedPayload", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest&) { return standalone(std::string(8 * 1024 + 4, 'A')); },
                "8196 characters, more than 8192"},
        Refusal{"KeyFileOutsideTheDataFolder", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest& run) {
                    std::ofstream(run.root / "key.txt") << kRandomHalf;
                    return standalone(enciphered(run.launchText()), {"-enc", (run.root / "key.txt").string()});
                },
                "): not a launch key file"},
        Refusal{"SymlinkedKeyFile", "Farlink/Viewer Noxa Standalone",
                [](const ViewerProcessTest& run) {
                    std::ofstream(run.root / "key.txt") << kRandomHalf;
                    fs::create_symlink(run.root / "key.txt", run.keyFile());
                    return standalone(enciphered(run.launchText()), {"-enc", run.keyFile().string()});
                },
                "): it is a symbolic link"},
        Refusal{"EndUserLinkNotBase64", "Farlink/Viewer End User",
                [](const ViewerProcessTest&) {
                    return std::vector<std::string>{"-is_enduser", "noxaeu://LXM*U1JW"};
                },
                "url is not base64 (17 characters)", false},
        Refusal{"EndUserWithoutLink", "Farlink/Viewer End User",
                [](const ViewerProcessTest&) { return std::vector<std::string>{"-is_enduser"}; },
                "[EndUser] - URL is empty....", false},
        Refusal{"DeviceManagementListWithoutTheMark", "Farlink/Viewer Hubfold",
                [](const ViewerProcessTest&) {
                    return std::vector<std::string>{
                        "-is_hubfold", managementLink("hubfoldvwr://", "-s " + kLinkServerUID + " -ts 1")};
                },
                "String is NOT valid, closing viewer"},
        Refusal{"DeviceManagementLinkTooShort", "Farlink/Viewer Hubfold",
                [](const ViewerProcessTest&) {
                    return std::vector<std::string>{"-is_hubfold", "hubfoldvwr://"};
                },
                "Error, URL is incomplete!!", false},
        Refusal{"MonitoringWithoutLink", "Farlink/Viewer Steerwell",
                [](const ViewerProcessTest&) { return std::vector<std::string>{"-is_steerwell"}; },
                "[Steerwell] - URL is empty....", false}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// MARK: - The command line itself

struct CommandLine {
    std::string name;
    std::vector<std::string> arguments;
    int status;
};

void PrintTo(const CommandLine& line, std::ostream* out) { *out << line.name; }

class ViewerCommandLineTest : public ViewerProcessTest, public testing::WithParamInterface<CommandLine> {};

// Help prints the usage and ends well; arguments that name no launch print
// it too and end with a failure status, so that neither a person nor a
// script takes the start for a success.
TEST_P(ViewerCommandLineTest, PrintsTheUsageAndEndsWithItsStatus) {
    const CommandLine& line = GetParam();
    const pid_t pid = launch(line.arguments);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid), line.status) << output();
    EXPECT_NE(output().find("Usage: "), std::string::npos) << output();
    EXPECT_NE(output().find("-is_noxa -cd <connection data>"), std::string::npos) << output();
    EXPECT_TRUE(server.requests().empty()) << "nothing reached the back end";
}

INSTANTIATE_TEST_SUITE_P(EachCommandLine, ViewerCommandLineTest,
                         testing::Values(CommandLine{"Help", {"--help"}, 0}, CommandLine{"ShortHelp", {"-h"}, 0},
                                         CommandLine{"NoArguments", {}, 2},
                                         CommandLine{"UnknownOption", {"--verbose"}, 2}),
                         [](const testing::TestParamInfo<CommandLine>& info) { return info.param.name; });

// MARK: - The session window's ends

constexpr const char* kStandaloneLogs = "Farlink/Viewer Noxa Standalone";

TEST_F(ViewerProcessTest, ClosingTheSessionWindowEndsTheSessionAndTheProcess) {
    // The simulated user closes the window once it shows the session and
    // answers the confirmation with its first button.
    extraEnvironment = {{"FARLINK_CLICKER_CLOSE_SESSION", "1"}};
    const pid_t pid = launch({"-is_noxa", "-cd", base64(launchText())});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid), 0) << output() << joined(logLines(kStandaloneLogs));
    EXPECT_NE(output().find("alert: Close Viewer | End the current session? | Yes"), std::string::npos) << output();
    EXPECT_TRUE(findLine(kStandaloneLogs, "HandleConnectionEnded - Reason: 0", pid))
        << joined(logLines(kStandaloneLogs));
    // The lookup, the session's last events and the end-of-session report.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> ends = {requests[1].target, requests[2].target};
    std::sort(ends.begin(), ends.end());
    EXPECT_NE(ends[0].find("save_session_info"), std::string::npos) << ends[0];
    EXPECT_NE(ends[1].find("viewer_closed"), std::string::npos) << ends[1];
}

TEST_F(ViewerProcessTest, AnAgentDropShowsTheReconnectOverlay) {
    const pid_t pid = launch({"-is_noxa", "-cd", base64(launchText())});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] {
        return findLine(kStandaloneLogs, "The session is ready (request " + requestID + ")").has_value();
    }))
        << output() << joined(logLines(kStandaloneLogs));
    agent->close();
    ASSERT_TRUE(until([&] { return findLine(kStandaloneLogs, "Showing reconnect view", pid).has_value(); }))
        << joined(logLines(kStandaloneLogs));
    EXPECT_TRUE(findLine(kStandaloneLogs, "HandleConnectionEnded - Reason: 7", pid));
    // The window stays, for a reconnection or the technician's close.
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
}

// A termination signal (a service stop, a logout, Ctrl+C) ends the session
// as a confirmed close does, with its end-of-session report, and asks
// nothing: nobody may be there to answer. Connected, and after the agent
// dropped the connection.
class ViewerSignalTest : public ViewerProcessTest, public testing::WithParamInterface<bool> {};

TEST_P(ViewerSignalTest, ATerminationSignalEndsTheSessionWithItsReportAndNoQuestion) {
    const bool disconnected = GetParam();
    const pid_t pid = launch({"-is_noxa", "-cd", base64(launchText())});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] {
        return findLine(kStandaloneLogs, "The session is ready (request " + requestID + ")").has_value();
    }))
        << output() << joined(logLines(kStandaloneLogs));
    if (disconnected) {
        agent->close();
        ASSERT_TRUE(until([&] { return findLine(kStandaloneLogs, "Showing reconnect view", pid).has_value(); }))
            << joined(logLines(kStandaloneLogs));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(exitStatus(pid), 0) << output() << joined(logLines(kStandaloneLogs));
    EXPECT_EQ(output().find("alert: Close Viewer"), std::string::npos) << output();
    EXPECT_TRUE(findLine(kStandaloneLogs, "Ending the session without asking", pid))
        << joined(logLines(kStandaloneLogs));
    const auto requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.target.find("viewer_closed") != std::string::npos;
    })) << "the end-of-session report";
}

INSTANTIATE_TEST_SUITE_P(ConnectedOrNot, ViewerSignalTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterADrop" : "DuringTheSession";
                         });

}  // namespace
