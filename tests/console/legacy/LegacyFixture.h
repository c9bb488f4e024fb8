/*
 * Provides the test doubles and base fixture for the legacy console controller tests.
 * RecordingConsoleView and RecordingLoginController implement the controller's view and sign-in
 * interfaces by storing each call in public fields the tests read, and the view keeps alert
 * callbacks until press answers them. LegacyTest extends BackendTest with a folder per test, its
 * own settings and secret store, and default keep-alive and request-list answers. Its Services
 * bundle's process probe and launch callback record into running, probed and launched. open builds
 * and sets up the controller, and the destructor releases it and drains the main queue before
 * deleting the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/legacy/ConsoleController.h"
#include "console/signin/UserData.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"

namespace test::console {

using ::console::ConsoleAlert;
using ::console::ConsoleController;
using ::console::ConsoleElement;
using ::console::ConsoleSessionsBarCollectionViewObject;

// The classic window as the controller drives it: what it was told.
class RecordingConsoleView final : public ::console::ConsoleControllerView {
public:
    void setText(ConsoleElement element, const std::string& text) override { texts[element] = text; }
    void setVisible(ConsoleElement element, bool visible) override { visibility[element] = visible; }
    void setEnabled(ConsoleElement element, bool enabled) override { enabledState[element] = enabled; }
    void setChecked(ConsoleElement element, bool checked) override { checkedState[element] = checked; }
    void setLogOffAtEdge(bool atEdge) override { logOffAtEdge = atEdge; }
    void showLeftTab(int index) override { leftTab = index; }
    void showRightTab(int index) override { rightTab = index; }
    void showSessions(const std::vector<ConsoleSessionsBarCollectionViewObject>& shown) override { sessions = shown; }
    // Stores the alert and keeps its completion so the test can answer it later with press;
    // nothing is answered meanwhile.
    void showAlert(const ConsoleAlert& alert, std::function<void(int)> done) override {
        alerts.push_back(alert);
        pending.push_back(std::move(done));
    }
    void closeWindow() override { ++closes; }
    void openInBrowser(const std::string& url) override { browser.push_back(url); }
    void openFolder(const std::filesystem::path& folder) override { folders.push_back(folder); }
    void loadWebView(const std::string& url) override { webview.push_back(url); }
    void loadAppSwitch(const std::string& url) override { appSwitch.push_back(url); }
    void openChatWindow(const std::string& url, const std::string& title, const std::string& close) override {
        chats.push_back({url, title, close});
    }
    void showVideoUploaderSettings() override { ++uploaderSettings; }

    // Closes the oldest open alert with its button `index`.
    void press(int index) {
        // Fails the test if no alert is waiting. The callback is taken out of the queue before it
        // runs, so any alert it raises lands behind the others.
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(index);
    }

    // Each map holds the last value set per element; an element never touched has no entry, which
    // tests check with count.
    std::map<ConsoleElement, std::string> texts;
    std::map<ConsoleElement, bool> visibility;
    std::map<ConsoleElement, bool> enabledState;
    std::map<ConsoleElement, bool> checkedState;
    bool logOffAtEdge = false;
    // -1 marks a tab that was never shown.
    int leftTab = -1;
    int rightTab = -1;
    std::vector<ConsoleSessionsBarCollectionViewObject> sessions;
    std::vector<ConsoleAlert> alerts;
    // Completions of unanswered alerts, oldest first.
    std::vector<std::function<void(int)>> pending;
    int closes = 0;
    std::vector<std::string> browser;
    std::vector<std::filesystem::path> folders;
    std::vector<std::string> webview;
    std::vector<std::string> appSwitch;
    struct Chat {
        std::string url, title, close;
    };
    std::vector<Chat> chats;
    int uploaderSettings = 0;
};

// Counts and records what the controller asks of the sign-in window.
class RecordingLoginController final : public ::console::LegacyLoginController {
public:
    void setIsExitExpected(bool expected) override { exitExpected = expected; }
    void onSuccessfulLogout() override { ++logouts; }
    void showWindow() override { ++shows; }
    void changeLoginFormStatus(bool enabled) override { formEnabled = enabled; }
    void closeWindow() override { ++closes; }
    bool exitExpected = false;
    int logouts = 0;
    int shows = 0;
    bool formEnabled = false;
    int closes = 0;
};

// The controller against the simulated technician web service, with a
// recording view, settings and secrets of the test's own, the Library and
// log folders in a folder of the test's own and a liveness probe that
// answers from `running`.
class LegacyTest : public BackendTest {
protected:
    // Starts from an empty folder with a logs subfolder and makes the two polled actions answer by
    // default. It also gives userData a fresh permission set so signedIn can set its flags.
    LegacyTest() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "logs");
        service.setDefault("0x00000001", fixtures::answer(fixtures::keepAliveAnswer("30000")));
        service.setDefault("0x00000010", fixtures::answer(fixtures::requestListAnswer("60")));
        userData->Permissions = std::make_shared<::console::TechPermission>();
    }
    ~LegacyTest() override {
        // The controller is released and the main queue drained before the folder is removed;
        // errors from the removal are ignored.
        controller.reset();
        main->drain();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    ConsoleController::Services services() {
        ConsoleController::Services made;
        made.webServiceURL = kTechURL;
        made.settings = &settings;
        made.defaults = &defaults;
        made.logsFolder = folder / "logs";
        made.library = folder / "library";
        // Records each probed pid and reports it running only when the test put it in running.
        made.processIsRunning = [this](int64_t pid) {
            probed.push_back(pid);
            return running.count(pid) > 0;
        };
        made.launchApplication = [this](const ::console::LaunchRequest& request) { launched.push_back(request); };
        // The version the window title shows.
        made.appVersion = "9.1.2";
        return made;
    }
    // Builds the window's controller and runs its set-up; `data` none: no
    // technician, so no pollers.
    void open(std::shared_ptr<::console::UserData> data) {
        // Replaces any previous controller, then runs awakeFromNib and windowDidLoad in that order
        // and drains what set-up posted.
        controller = std::make_shared<ConsoleController>(std::move(data), login, view, services());
        controller->awakeFromNib();
        controller->windowDidLoad();
        main->drain();
    }
    // Where the running-viewers database lives below the library folder.
    std::filesystem::path database() const { return folder / "library" / "Farlink" / "Data" / "processes.db"; }

    // The pid and the test name keep each test's folder apart from those of other runs and other
    // tests.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("farlink-legacy-test-" + std::to_string(::getpid()) + "-" +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::UserDefaults defaults{folder / "settings.json", 0};
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    ::console::ConfigIniManager settings{defaults, {secrets, nullptr, nullptr}};
    RecordingConsoleView view;
    std::shared_ptr<RecordingLoginController> login = std::make_shared<RecordingLoginController>();
    // Pids the probe reports as running.
    std::set<int64_t> running;
    std::vector<int64_t> probed;
    std::vector<::console::LaunchRequest> launched;
    std::shared_ptr<ConsoleController> controller;
};

}  // namespace test::console
