/*
 * Shared fixture for launcher tests. Each case gets its own loopback address, with a simulated
 * agent answering discovery on sixteen ports, and its own temporary folder. It also gets a fake
 * clock that drives a headless main queue and a network thread, and a window activation that the
 * test plays. The stub viewer writes what it was started with to a record file named by an
 * environment variable, and StubRecord parses that file. makeLauncher must run before launcher is
 * used. The destructor closes any viewer still running, then takes down the launcher, the network
 * thread and the main queue in that order.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/launch/VornApplicationsLauncher.h"
#include "console/signin/UserData.h"
#include "fixtures/discovery/DiscoveryResponder.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/WindowActivation.h"
#include "platform/net/NetworkThread.h"

namespace test::console {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The desktop's window activation, played by the test.
class RecordingWindowActivation final : public platform::WindowActivation {
public:
    // Keeps the launcher's observer so that activate can later play the desktop reporting which
    // process is frontmost.
    void setActiveProcessObserver(ActiveProcessObserver observer) override { observer_ = std::move(observer); }
    // Records each raise request and reports success, so tests can count how often a viewer was
    // brought forward.
    bool raise(pid_t pid) override {
        raised.push_back(pid);
        return true;
    }
    // nullopt stands for a frontmost window that belongs to no viewer, such as the console itself.
    void activate(std::optional<pid_t> pid) {
        if (observer_) observer_(pid);
    }
    std::vector<pid_t> raised;

private:
    ActiveProcessObserver observer_;
};

struct LauncherRecorder final : ::console::VornBundleAppLauncherDelegate {
    // Keeps only the localized description; tests compare these strings, where an empty one is the
    // general launch failure.
    void bundleAppLauncher(::console::VornApplicationsLauncher&, const ::console::LaunchError& error) override {
        errors.push_back(error.localizedDescription);
    }
    void bundleAppLauncherDidUpdate(::console::VornApplicationsLauncher&) override { ++updates; }
    std::vector<std::string> errors;
    int updates = 0;
};

// What the stub viewer recorded of its start.
struct StubRecord {
    std::vector<std::string> arguments;  // argv[0] first
    std::vector<std::string> environment;
    std::optional<std::string> key;

    bool hasVariable(const std::string& entry) const {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    }
    // Returns nullopt while the file does not exist yet, so waitForRecord can poll it. Lines
    // without an "arg:", "env:" or "key:" prefix are ignored, and a later key line replaces an
    // earlier one.
    static std::optional<StubRecord> read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        StubRecord record;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("arg:")) record.arguments.push_back(line.substr(4));
            if (line.starts_with("env:")) record.environment.push_back(line.substr(4));
            if (line.starts_with("key:")) record.key = line.substr(4);
        }
        return record;
    }
};

// A launcher that starts the stub viewer, with a simulated agent answering
// discovery on a loopback address of the case's own, a fake clock and a
// recording window activation.
class LauncherTest : public ::testing::Test {
protected:
    LauncherTest() {
        // A process-wide counter gives each case a distinct address suffix and folder, e.g. the
        // third case uses suffix 3 and launcher-<pid>-3, so cases never share an agent or key
        // files.
        static std::atomic<int> runs{0};
        const int run = ++runs;
        address = "127.0.84." + std::to_string(run);
        root = fs::path(::testing::TempDir()) / ("launcher-" + std::to_string(::getpid()) + "-" + std::to_string(run));
        // Clears anything left by an earlier run with the same pid and number before creating the
        // folder.
        fs::remove_all(root);
        fs::create_directories(root);
        recordPath = root / "stub-record.txt";
        ::setenv("FARLINK_STUB_VIEWER_RECORD", recordPath.c_str(), 1);
        // Installed before the launcher exists; the destructor uninstalls it only after the
        // launcher and network thread are gone.
        platform::MainQueue::install(main);
        userData->Username = "tech";
        userData->LoginKey = "LK-9";
        userData->TechName = "Tech";
        std::vector<uint16_t> ports;
        // 43212 through 43227 inclusive is sixteen ports, the count that waitForQueries(16)
        // expects.
        for (uint16_t port = 43212; port <= 43227; ++port) ports.push_back(port);
        responder = std::make_unique<fixtures::DiscoveryResponder>(address, ports);
    }
    ~LauncherTest() override {
        if (launcher) {
            // No stub viewer outlives its case.
            launcher->closeApplicationsWithRequests(launcher->launchedRequests());
            main->runUntil([&] { return launcher->launchedRequests().empty(); }, 5000ms);
        }
        launcher.reset();
        // An empty sync waits for work already queued on the network thread. drain then runs
        // whatever it posted back, before either object is destroyed.
        network->sync([] {});
        main->drain();
        network.reset();
        platform::MainQueue::install(nullptr);
        fs::remove_all(root);
    }

    ::console::LauncherServices services(std::string program = FARLINK_STUB_VIEWER) {
        // The broadcast target is read each time discovery asks for it, so a case may set
        // broadcast after construction to aim discovery elsewhere.
        return {*network, *main, activation, endpoints, [this] { return broadcast.empty() ? address : broadcast; },
                root / "library", std::move(program), [] { return std::string("en"); }};
    }
    void makeLauncher(std::string program = FARLINK_STUB_VIEWER) {
        launcher = std::make_unique<::console::VornApplicationsLauncher>(userData, &recorder, services(std::move(program)));
        // The count callback appends under countMutex, and countEvents copies the list under the
        // same lock.
        launcher->launchedApplicationCountChanged().add([this](size_t count) {
            std::lock_guard lock(countMutex);
            counts.push_back(count);
        });
    }
    std::vector<size_t> countEvents() {
        std::lock_guard lock(countMutex);
        return counts;
    }
    // Fixed server id, request key and server UID that the launch tests expect to find in the
    // deciphered payload.
    static ::console::LaunchRequest request(const std::string& id, bool applet = false) {
        auto made = std::make_shared<::console::ConnectToPcRequest>();
        made->_id = id;
        made->serverid = "SRV-1";
        made->requestkey = "RK-3";
        made->serverUID = "abc";
        made->IsApplet = applet;
        return made;
    }
    // Runs the main queue until done holds or 20 seconds pass, returning false on timeout.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, 20000ms); }
    std::optional<StubRecord> waitForRecord() {
        std::optional<StubRecord> record;
        // Polls the record file from the main loop; the assignment inside the lambda keeps the
        // last parsed record for the caller.
        if (!until([&] { return (record = StubRecord::read(recordPath)).has_value(); })) return std::nullopt;
        return record;
    }
    // Moves the fake clock, then runs whatever became due on the main queue.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    std::string address;
    std::string broadcast;  // when set, used in place of `address`
    fs::path root;
    fs::path recordPath;
    // One fake clock is shared by the main queue and the network thread, so advance moves time for
    // both.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    std::shared_ptr<RecordingWindowActivation> activation = std::make_shared<RecordingWindowActivation>();
    noxa::NoxaEndpointsManager endpoints;
    std::shared_ptr<::console::UserData> userData = std::make_shared<::console::UserData>();
    std::unique_ptr<fixtures::DiscoveryResponder> responder;
    LauncherRecorder recorder;
    std::mutex countMutex;
    std::vector<size_t> counts;
    std::unique_ptr<::console::VornApplicationsLauncher> launcher;
};

}  // namespace test::console
