/*
 * Lets the session tests drive a viewer::Viewer end to end with no real window and no remote back
 * end. ViewerTestBase installs a fake clock, a headless main queue, an HTTP client that routes
 * kHost to the loopback HTTPS server, and a configuration naming that host. It then builds the
 * endpoints and a CommunicationManager, and makeViewer passes these, with FakeWindow, to the
 * Viewer. Tests build server replies with lookupAnswer and smpFor, then run the main queue with
 * until or posted. TearDown waits for the Viewer to be released before it removes the shared
 * globals.
 */
#pragma once

// What the session coordinator's tests share: a fake session window, the
// process set-up around one `Viewer` with its back end on loopback, and
// builders of the back end's lookup answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/security/PHPSecureString.h"
#include "noxautils/security/VuRC4.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkThread.h"
#include "support/Hex.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewertest {

// The name the tests' HTTP client routes to the loopback server, which the configuration uses for
// both comserver hosts.
inline const std::string kHost = "backend.example.com";

// The session window, recording what the coordinator asks of it from any
// thread.
class FakeWindow : public viewer::SessionWindow {
public:
    // A one-button modal as it was shown, keeping its click handler so a test can press it.
    struct Alert {
        std::string title, text, button;
        std::function<void()> onClick;
    };

    // record takes the mutex itself, so these one-line overrides may be called from any thread.
    void HandleConnectingError(const std::string& message, bool isCustomError) override {
        record("HandleConnectingError(" + message + "," + (isCustomError ? "custom" : "plain") + ")");
    }
    void DisplayCannotConnectWarning() override { record("DisplayCannotConnectWarning"); }
    bool isApplet() override { return applet; }
    void setAppletFlag(bool flag) override { record(std::string("setAppletFlag(") + (flag ? "1" : "0") + ")"); }
    // Keeps the connection handed over; TearDown clears it so the window stops holding it once the
    // Viewer is released.
    void fillWithConnection(const std::shared_ptr<viewer::VuConnection>& c) override {
        std::lock_guard lock(mutex);
        connection = c;
    }
    void initViewer() override { record("initViewer"); }
    void setTvLoadingText(const std::string& text) override { record("setTvLoadingText(" + text + ")"); }
    void showMasterPasswordAuthView() override { record("showMasterPasswordAuthView"); }
    void showRemoteAccountAuthView() override { record("showRemoteAccountAuthView"); }
    void showTFACodeAuthView() override { record("showTFACodeAuthView"); }
    void HandleConnectionEnded(viewer::ConnectionEndedDef reason) override {
        std::lock_guard lock(mutex);
        ended.push_back(reason);
    }
    void DisplayModalWindowWithOneButton(const std::string& title, const std::string& text, const std::string& button,
                                         std::function<void()> onClick) override {
        std::lock_guard lock(mutex);
        alerts.push_back({title, text, button, std::move(onClick)});
    }
    void setIsSinfoNotAvailable(bool v) override { record(std::string("setIsSinfoNotAvailable(") + (v ? "1)" : "0)")); }
    void setSinfoAlertShowed(bool v) override { record(std::string("setSinfoAlertShowed(") + (v ? "1)" : "0)")); }
    void updateWindowTitleWithStatus(int32_t status) override {
        record("updateWindowTitleWithStatus(" + std::to_string(status) + ")");
    }
    // Byte counts and ping are atomics written without the mutex; += on an atomic<double> needs
    // C++20.
    void addBytesReceived(double bytes) override { bytesIn += bytes; }
    void addBytesSent(double bytes) override { bytesOut += bytes; }
    void setPing(uint32_t milliseconds) override { ping = milliseconds; }
    void handleCalcConnectionQualityIndex() override { record("handleCalcConnectionQualityIndex"); }
    double handleCalcSessionQualityIndex() override { return 0; }
    double handleCalcWeightedSessionQualityIndex() override { return 0; }
    void showSessionSurveyAndExit() override { record("showSessionSurveyAndExit"); }
    void ClearConnectionRTTValues() override { record("ClearConnectionRTTValues"); }
    void ShowSessionInactivityWarning() override { record("ShowSessionInactivityWarning"); }
    bool IsShareScreenActive() override { return shareScreenActive; }
    void scheduleShareScreenNextCapture() override { record("scheduleShareScreenNextCapture"); }
    void AddSessionToActiveSessions() override { record("AddSessionToActiveSessions"); }
    // Every request gets the same `events` sink, whatever names are passed; it is null unless a
    // test sets one.
    std::shared_ptr<viewer::SessionEventSink> makeSessionEventsDispatcher(const std::string&, const std::string&,
                                                                          const std::string&) override {
        return events;
    }
    void StopFTPThread() override { record("StopFTPThread"); }
    void StopVideoRecording() override { record("StopVideoRecording"); }
    void SaveWindowParametersOnIni() override { record("SaveWindowParametersOnIni"); }
    void RemoveTemporaryFiles() override { record("RemoveTemporaryFiles"); }
    bool GetRemoteCursorStatus() override { return remoteCursorShown; }
    void HandleMouseImage(std::vector<uint8_t> pixels, int32_t width, int32_t height, int32_t hotspotX,
                          int32_t hotspotY) override {
        std::lock_guard lock(mutex);
        mouseImages.push_back({std::move(pixels), width, height, hotspotX, hotspotY});
    }
    void HandleMouseMoved(double x, double y) override {
        std::lock_guard lock(mutex);
        mouseMoves.emplace_back(x, y);
    }
    void handleControlModeChanged(int32_t mode) override {
        record("handleControlModeChanged(" + std::to_string(mode) + ")");
    }

    // Returns a copy taken under the lock, so a test can read the log while the coordinator's
    // threads keep appending.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex);
        return calls_;
    }
    // Counts exact matches, not prefixes: "initViewer" must be the whole entry.
    size_t count(const std::string& call) const {
        const auto all = calls();
        return static_cast<size_t>(std::count(all.begin(), all.end(), call));
    }
    std::vector<viewer::ConnectionEndedDef> endings() const {
        std::lock_guard lock(mutex);
        return ended;
    }
    std::vector<Alert> alertsShown() const {
        std::lock_guard lock(mutex);
        return alerts;
    }
    struct MouseImage {
        std::vector<uint8_t> pixels;
        int32_t width, height, hotspotX, hotspotY;
    };
    std::vector<MouseImage> mouseImagesShown() const {
        std::lock_guard lock(mutex);
        return mouseImages;
    }
    std::vector<std::pair<double, double>> mouseMovesShown() const {
        std::lock_guard lock(mutex);
        return mouseMoves;
    }
    std::shared_ptr<viewer::VuConnection> lastConnection() const {
        std::lock_guard lock(mutex);
        return connection;
    }
    // The calls other than the title refresh every lookup makes.
    std::vector<std::string> outcome() const {
        auto all = calls();
        // Removes every such entry, so a log of "initViewer" then "updateWindowTitleWithStatus(0)"
        // reads as "initViewer" alone.
        std::erase(all, "updateWindowTitleWithStatus(0)");
        return all;
    }

    // Mutable so the const readers can lock it. It guards the call log, the vectors and the
    // connection, but not the atomics or the two plain flags a test sets.
    mutable std::mutex mutex;
    bool applet = false;
    bool shareScreenActive = false;
    std::atomic<double> bytesIn = 0;
    std::atomic<double> bytesOut = 0;
    std::atomic<uint32_t> ping = 0;
    std::atomic<bool> remoteCursorShown = false;
    std::shared_ptr<viewer::VuConnection> connection;
    std::vector<viewer::ConnectionEndedDef> ended;
    std::vector<Alert> alerts;
    std::shared_ptr<viewer::SessionEventSink> events;
    std::vector<MouseImage> mouseImages;
    std::vector<std::pair<double, double>> mouseMoves;

private:
    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls_;
};

// The session events added, by number.
struct RecordedEvents : viewer::SessionEventSink {
    // Only the event number is kept; the text, values and time passed with it are dropped.
    void addEvent(uint32_t event, const std::string&, int64_t, double, std::chrono::system_clock::time_point) override {
        numbers.push_back(event);
    }
    void start() override {}
    void stop(bool) override {}
    std::vector<uint32_t> numbers;
};

// A config file whose hubfold URL and TLS status the test sets, and that counts how often it is
// written.
struct FakeConfigFile : viewer::ConfigFileManager {
    std::optional<std::string> hubfoldURL() override { return url; }
    int64_t tlsStatus() override { return status; }
    void setTlsStatus(int64_t s) override { status = s; }
    void writeConfigFile() override { ++writes; }
    std::optional<std::string> url;
    int64_t status = 0;
    int writes = 0;
};

inline std::string lookupAnswer(const std::string& inner) {
    // Wraps the given elements in a response with valid set to 1; lookupAnswer("<x>2</x>") ends in
    // "<valid>1</valid><x>2</x></response>".
    return "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><valid>1</valid>" + inner + "</response>";
}

// A server password as the back end enciphers it into "smp" for a server
// entry of that UID: 16 characters of head, then the protected text.
inline std::string smpFor(const std::string& uid, const std::string& password) {
    const auto& configuration = noxa::Configuration::shared();
    // The cipher key is the configured prefix, the UID and the configured suffix joined in that
    // order.
    const std::string key = configuration.get("viewer.server_password_key_prefix") + uid +
                            configuration.get("viewer.server_password_key_suffix");
    const std::string payload = "<p>" + password + "</p>";
    char checksum[9];
    // The Adler-32 of the wrapped password goes in as eight zero-padded lowercase hex digits; the
    // buffer holds those eight and the terminator.
    std::snprintf(checksum, sizeof checksum, "%08x", noxa::PHPSecureString::adler32(noxa::bytesOf(payload)));
    // For password pw the plain text reads "12345678", then the eight checksum digits, then
    // "<p>pw</p>".
    const std::string plain = "12345678" + std::string(checksum) + payload;
    // The RC4 output is Base64-encoded with "=" padding and placed after a fixed 16-character
    // head.
    return "0123456789abcdef" + noxa::base64Encode(noxa::VuRC4::initWithKeyBuf(noxa::bytesOf(key))
                                                       ->encryptData(noxa::bytesOf(plain)),
                                                   noxa::Base64Padding::Equals);
}

inline std::string candidatesText(const std::vector<viewer::RemoteConnectionData>& candidates) {
    std::string text;
    for (const auto& c : candidates) {
        text += c.ipAddress + ":" + std::to_string(c.port) + "/" + std::to_string(c.connectionType) + " ";
    }
    return text;
}

// The process around one `Viewer`: a fake clock that drives the main
// queue's and the network thread's timers, the back end on loopback HTTPS
// under the name `kHost`, the configuration that points there, and the fake
// session window.
class ViewerTestBase : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(authority.valid());
        // Clears any earlier run's settings so each test starts from an empty store.
        std::filesystem::remove_all(settingsFile.parent_path());
        settingsStore = std::make_unique<platform::UserDefaults>(settingsFile, 0);
        settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
        // The cases read the keys themselves, not the tables' texts.
        viewer::VuLanguage::setStrings({});
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // Ports 443 and 3377 of kHost both reach the loopback server, so a request arrives there
        // on either port.
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(
            platform::HttpClient::Options{{server.connectTo(kHost, 443), server.connectTo(kHost, 3377)}}));
        // The configuration must be in place before the endpoints manager, which is built from it,
        // and the CommunicationManager, which is given those endpoints.
        noxa::Configuration::setShared(noxa::Configuration::fromText(configurationText()));
        endpoints = std::make_unique<noxa::NoxaEndpointsManager>(noxa::Configuration::shared());
        manager = std::make_shared<viewer::CommunicationManager>(*endpoints);
    }

    // Takes what a session's threads post after a test ended; kept, never
    // run, until the process exits.
    static std::shared_ptr<platform::MainQueue> retiredMainQueue() {
        // Built once on the system clock, since each test's fake clock is gone by the time
        // anything is posted to it.
        static const auto* retired = new std::shared_ptr<platform::MainQueue>(
            std::make_shared<platform::HeadlessMainQueue>(platform::Clock::system()));
        return *retired;
    }

    void TearDown() override {
        // A weak pointer lets TearDown watch for the last reference to go without keeping the
        // Viewer alive.
        const std::weak_ptr<viewer::Viewer> hub = viewer;
        viewer.reset();
        // The window's own copy of the connection is dropped too, so it does not outlive the
        // Viewer because of the window.
        if (window) window->connection.reset();
        // A packet thread may hold the hub a moment longer. Its last release
        // posts the connection's clean-up to the main queue, which must still
        // be installed then.
        main->runUntil([&hub] { return hub.expired(); }, std::chrono::seconds(5));
        main->drain();
        network->sync([] {});
        platform::HttpClient::install(nullptr);
        // The hub reads as expired as soon as its last reference drops, while
        // that thread may still be inside its destructor, about to post the
        // connection's clean-up: it finds a queue that is never run instead
        // of none at all.
        platform::MainQueue::install(retiredMainQueue());
        platform::Clock::setShared(nullptr);
        // A default-built configuration replaces this test's, so the next fixture does not see its
        // lines.
        noxa::Configuration::setShared(noxa::Configuration());
        viewer::VuLanguage::setStrings({});
    }

    std::shared_ptr<viewer::Viewer> makeViewer(int64_t sessionType,
                                               std::optional<viewer::CmdLineArgs> args = std::nullopt) {
        // The session type is set on the manager before the Viewer is built on it.
        manager->setSessionType(sessionType);
        viewer::Viewer::Services services{.network = *network,
                                          .viewerSettings = settings,
                                          .openConfigFile =
                                              [this](int type) {
                                                  openedFlavour = type;
                                                  return configFile;
                                              },
                                          .tunnelRules = &rules,
                                          .terminateApplication = {}};
        // The Viewer is also kept in `viewer`, which TearDown releases and then watches.
        viewer = viewer::Viewer::initWithViewerController(window, manager, std::move(args), services);
        return viewer;
    }

    // The configuration that points the back end at the loopback server;
    // a test may add lines of its own.
    std::string configurationText() const {
        // Trusts the test authority's CA file and names kHost as both the legacy and the hubfold
        // global comserver host, one setting per line.
        return "tls.ca_file = " + authority.caFile().string() + "\nendpoints.legacy_comserver_host = " + kHost +
               "\nendpoints.hubfold_global_comserver_host = " + kHost + "\n";
    }

    // Returns false after ten seconds, so a test asserts on the result instead of hanging.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(10)); }
    // Runs the main queue, where the back-end client posts, until the
    // server has read `count` requests.
    bool posted(size_t count) {
        return until([this, count] { return server.requests().size() >= count; });
    }

    // The authority comes before the server that takes it, and the clock before the queue and
    // network thread; members are built in declaration order.
    fixtures::TestCertificateAuthority authority{{kHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    std::unique_ptr<noxa::NoxaEndpointsManager> endpoints;
    std::shared_ptr<viewer::CommunicationManager> manager;
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    // The viewer's settings, in a file of the test's own.
    const std::filesystem::path settingsFile = platform::Paths::home() / "viewer-settings" / "farlink-viewer.json";
    std::unique_ptr<platform::UserDefaults> settingsStore;
    std::shared_ptr<viewer::ConfigFileModel> settings;
    std::shared_ptr<FakeConfigFile> configFile = std::make_shared<FakeConfigFile>();
    std::optional<int> openedFlavour;
    // The tunnel server runs on the fixture's network thread, and `rules` is built on it and
    // passed to the Viewer by address.
    noxa::NoxaTcpTunelServer tunnelServer{*network};
    viewer::NoxaTunelSettingsManager rules{tunnelServer};
    std::shared_ptr<viewer::Viewer> viewer;
};

}  // namespace viewertest
