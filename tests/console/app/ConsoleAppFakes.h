/*
 * Test doubles and a fixture that let the console app controller run without real windows, alerts,
 * request fetching or viewer launches. Each fake overrides a controller-facing interface and
 * records what it is asked, as flags, counters or stored values that tests read back.
 * ControllerTest builds the controller in its constructor from fakeServices(), whose factories
 * hand out these fakes, and points it at the simulated web service inherited from BackendTest. It
 * also gives that service a default keep-alive answer. Settings and logs live in a temporary
 * folder per process and per test, which the destructor deletes after releasing the controller.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/app/ConsoleAppInterfaces.h"
#include "console/app/NoxaConsoleAppController.h"
#include "console/backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/signin/UserData.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"

namespace test::console {

using ::console::NoxaConsoleAppController;

// A sign-in window that records what the controller asks of it.
struct FakeLoginWindow : ::console::SignInWindow {
    void setDisableAutologin(bool disabled) override { autologinDisabled = disabled; }
    // Keeps the blocks so signIn() can later call onLogin directly, as the real window would.
    void setBlocks(Blocks given) override { blocks = std::move(given); }
    // Records both that the window is up and whether it was asked to open minimized; closeWindow
    // clears only the shown flag.
    void showWindow(bool miniaturized) override {
        shown = true;
        this->miniaturized = miniaturized;
    }
    void closeWindow() override { shown = false; }

    Blocks blocks;
    bool autologinDisabled = false;
    bool shown = false;
    bool miniaturized = false;
};

// A main window that observes the controller as the real one does.
struct FakeMainWindow : ::console::MainWindow, ::console::NoxaConsoleAppControllerObserver {
    void showWindow() override { shown = true; }
    void closeWindow() override { shown = false; }
    void makeKeyWindow() override { ++madeKey; }
    // Only this one path counts as owned, so tests can check showWindowForPath on both a true and
    // a false answer.
    bool checkAppPathOwnershipAndProcessIfCan(const std::string& path) override {
        return path == "noxa://RequestList?request_id=7";
    }
    void reloadTabs() override { ++reloads; }
    void userLogedOut() override { ++logouts; }
    void newUserData(const std::shared_ptr<::console::UserData>&) override { ++signIns; }
    // Each notification is kept in order, so tests can look at the ticket and request counters of
    // any given call.
    void processNotifications(const ::console::NoxaNotificationInfo& info) override { counters.push_back(info); }
    void sessionListUpdated() override { ++sessionUpdates; }

    bool shown = false;
    int madeKey = 0;
    int reloads = 0;
    int logouts = 0;
    int signIns = 0;
    int sessionUpdates = 0;
    std::vector<::console::NoxaNotificationInfo> counters;
};

// Alerts kept open until the test answers them.
struct FakeAlerts : ::console::AppAlerts {
    // One record per alert shown; the completion is kept so the test decides when and how the
    // alert is answered.
    struct Shown {
        int type = 0;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        std::function<void(int)> completion;
    };
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int)> completion) override {
        shown.push_back({type, title, message, buttons, std::move(completion)});
    }
    // Presses a button of the latest alert.
    void press(int index) {
        // Copies the completion before calling it, so an alert shown from inside the completion,
        // which grows the vector, cannot destroy the function being run; at least one alert must
        // have been shown.
        auto completion = shown.back().completion;
        completion(index);
    }
    std::vector<Shown> shown;
};

// Counts fetch starts and cancels, so tests can tell a restarted feed from a second feed.
struct FakeRequests : ::console::RequestsController {
    void startFetch() override { ++starts; }
    void cancelFetch() override { ++cancels; }
    int starts = 0;
    int cancels = 0;
};

// The viewers launched for the sign-in, as the test sets them.
struct FakeLaunched : ::console::LaunchedApplications {
    // Launches are only appended to the active list and closing does nothing, so tests set active
    // directly to make sessions start and end.
    void launchApplicationWithRequest(const ::console::LaunchRequest& request) override { active.push_back(request); }
    void closeApplicationsWithRequests(const std::vector<::console::LaunchRequest>&) override {}
    std::vector<::console::LaunchRequest> activeConnections() override { return active; }
    ::console::LaunchRequest selectedViewer() override { return nullptr; }
    std::vector<::console::LaunchRequest> active;
};

// A signed-in technician with every page: history, inbox, online
// technicians, switcher and chat.
inline std::shared_ptr<::console::UserData> fixtureUserData() {
    // The 3600-second offset and the pattern with a capital Y are what the controller's dateFormat
    // is checked against.
    auto data = std::make_shared<::console::UserData>();
    data->Username = "tech@example.com";
    data->LoginKey = "LK-7f3e-secret";
    data->TechName = "Dana Tech";
    data->Channel = "tech-channel-42";
    data->SubscriptionKey = "sub-c-key-99";
    data->SessionHistoryURL = "https://techws.example.com/history?period=5000000";
    data->TicketInboxURL = "https://techws.example.com/inbox";
    data->onlineTechnitiansURL = "https://techws.example.com/techs";
    data->AppSwitchURL = "https://techws.example.com/apps?u=1&amp;k=2&";
    data->timeFormat = "d.m.Y H:i";
    data->timeOffset = 3600;
    return data;
}

// The controller against the simulated technician web service, with fake
// windows and alerts and settings in a file of the test's own.
class ControllerTest : public BackendTest {
protected:
    ControllerTest() {
        std::filesystem::create_directories(folder);
        controller = NoxaConsoleAppController::create(fakeServices());
        // Any call under 0x00000001 that a test queues no answer for gets this successful default.
        service.setDefault("0x00000001", fixtures::answer(fixtures::keepAliveAnswer("30000")));
    }

    // The fakes, the simulated service and the test's settings and folder.
    NoxaConsoleAppController::Services fakeServices() {
        NoxaConsoleAppController::Services services;
        // Each request for a sign-in window makes a new fake, so logins.back() is always the
        // latest one the controller opened.
        services.loginWindows = [this] {
            logins.push_back(std::make_shared<FakeLoginWindow>());
            return logins.back();
        };
        // The same main window is returned every time and registered as an observer of the asking
        // controller; mainWindowsMade counts how often one was asked for.
        services.mainWindows = [this](NoxaConsoleAppController& owner) {
            ++mainWindowsMade;
            owner.addObserver(mainWindow);
            return mainWindow;
        };
        services.alerts = alerts;
        services.requestsControllers = [this](NoxaConsoleAppController&) {
            requests.push_back(std::make_shared<FakeRequests>());
            return requests.back();
        };
        // Ignores both arguments and shares one fake, so tests can change its active list under
        // the controller.
        services.launchedApplications = [this](auto, auto) { return launched; };
        services.webServiceURL = kTechURL;
        services.settings = &settings;
        services.logsFolder = folder / "logs";
        return services;
    }
    ~ControllerTest() override {
        // The controller goes first because it holds the address of settings and writes into the
        // folder; members are destroyed only after this body, and the folder is removed after
        // that.
        controller.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Signs in through the sign-in window's block, as the window does.
    void signIn(std::shared_ptr<::console::UserData> data = fixtureUserData()) {
        // Opens the sign-in window unminimized, runs its login block as the window would, then
        // drains the main queue so the controller's follow-up work is done before the test checks
        // anything.
        controller->showLoginWindowMinimized(false, false);
        logins.back()->blocks.onLogin(std::move(data));
        main->drain();
    }

    // The process id and the test name keep folders apart across test processes and tests.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("farlink-app-test-" + std::to_string(::getpid()) + "-" +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    // The settings file sits in the per-test folder, so it is removed with it.
    platform::UserDefaults defaults{folder / "settings.json", 0};
    ::console::ConfigIniManager settings{defaults, {}};
    // Records URLs instead of opening them; tests compare urls.opened() with what they expect.
    platform::RecordingURLOpener urls;
    std::vector<std::shared_ptr<FakeLoginWindow>> logins;
    std::shared_ptr<FakeMainWindow> mainWindow = std::make_shared<FakeMainWindow>();
    int mainWindowsMade = 0;
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::vector<std::shared_ptr<FakeRequests>> requests;
    std::shared_ptr<FakeLaunched> launched = std::make_shared<FakeLaunched>();
    std::shared_ptr<NoxaConsoleAppController> controller;
};

}  // namespace test::console
