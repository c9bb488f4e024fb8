/*
 * Drives a real ConsoleWindow built with scripted panes and a launcher that starts the stub
 * viewer. It checks three things: a session launched from the devices pane is followed in the
 * sessions bar until its viewer ends, a keep-alive logout order closes the window, and the close
 * button only asks while the options menu carries its items. The fixture points the library, stub
 * record and status-report variables at the test folder. build() assembles the window's services
 * over a network thread, and the destructor closes any launched viewers before tearing down the
 * window and then the network thread. Tests move the fixture's clock and turn the main queue
 * through until() to wait for asynchronous state.
 */
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <optional>

#include "console/common/NoxaLanguage.h"
#include "console/launch/VornLaunchedApplicationsController.h"
#include "console/widgets/NoxaAlert.h"
#include "console/legacy/LegacyFixture.h"
#include "console/launchui/VornLaunchedApplicationsViewController.h"
#include "console/legacyui/ConsoleWindow.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "platform/WindowActivation.h"
#include "platform/net/NetworkThread.h"
#include "support/QtApplication.h"

namespace test::console {
namespace {

namespace fs = std::filesystem;
using ::console::ConsoleWindow;

// The classic device list as far as the window sees it: a list that
// launches a viewer for its one device, as the real pane does.
class ScriptedDevicesPane final : public ::console::MyComputersPane {
public:
    // connect() dereferences the delegate stored here without a check, so it can only be used
    // after the window has set one.
    void setDelegate(::console::MyComputersControllerDelegate* delegate) override { delegate_ = delegate; }
    // Counted so a test can check that building the window starts the pane exactly once.
    void startWithUserData(std::shared_ptr<::console::UserData>) override { ++starts; }
    void stopRefresh() override { ++stops; }
    // Registers the viewer session under the request's computer name, or an empty name when it has
    // none, and its id, then hands the request on. The id is dereferenced, so every request passed
    // here must carry one.
    void connect(const ::console::LaunchRequest& request) {
        delegate_->AddViewerSession(request->computername.value_or(""), "owner@example.com", *request->_id);
        delegate_->myComputersController(request);
    }
    int starts = 0;
    int stops = 0;

private:
    ::console::MyComputersControllerDelegate* delegate_ = nullptr;
};

// Gives the window the scripted devices pane with a plain label as its view. The requests parts
// are a label for the list and one for the form, with nullptr for the three other parts.
class ScriptedPanes final : public ::console::ConsoleControllerPanes {
public:
    ::console::ConsoleDevicesPaneParts makeDevicesPane(const std::shared_ptr<::console::UserData>&) override {
        auto* view = new QLabel("Front desk PC\nAccounts laptop");
        view->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        view->setMargin(12);
        return {devices, view};
    }
    ::console::ConsoleRequestsPaneParts makeRequestsPanes(const std::shared_ptr<::console::UserData>&) override {
        auto* list = new QLabel("No pending requests");
        list->setAlignment(Qt::AlignCenter);
        auto* form = new QLabel("New session");
        form->setAlignment(Qt::AlignCenter);
        return {nullptr, list, form, nullptr, nullptr};
    }
    // Shared so the test can still read the pane's counters and call connect() after the window
    // holds it.
    std::shared_ptr<ScriptedDevicesPane> devices = std::make_shared<ScriptedDevicesPane>();
};

// Ignores active-process observation and reports every raise as succeeding, so no real window is
// brought forward.
class NoWindowActivation final : public platform::WindowActivation {
public:
    void setActiveProcessObserver(ActiveProcessObserver) override {}
    bool raise(pid_t) override { return true; }
};

// Points a variable of the environment elsewhere for one case.
class ScopedVariable {
public:
    // Keeps the previous value only when the variable was set. setenv is then called with
    // overwrite on, so the new value always replaces it.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) saved_ = before;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts the saved value back, or removes the variable when it had none, so the next case sees
    // the environment it started with.
    ~ScopedVariable() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> saved_;
};

class ConsoleWindowTest : public LegacyTest {
protected:
    // The Qt application must exist before any widget is made.
    ConsoleWindowTest() { farlink::test::qtApplication(); }
    // Order matters: viewers are closed first, with up to five seconds for the controller to see
    // them go. Then the window is dropped, and an empty task is synced on the network thread so
    // its queued work finishes. Finally the main queue is drained before the thread itself is
    // destroyed.
    ~ConsoleWindowTest() override {
        if (window) {
            if (auto* launched = window->launchedApplicationsController()) {
                launched->closeApplicationsWithRequests(launched->launchedRequests());
                main->runUntil([&] { return launched->launchedRequests().empty(); }, 5000ms);
            }
        }
        window.reset();
        network->sync([] {});
        main->drain();
        network.reset();
    }
    void build() {
        ::console::ConsoleWindowServices made;
        // Starts from the fixture's controller services; the three cleared fields below fall back
        // to the window's own defaults.
        made.controller = services();
        made.controller.processIsRunning = {};  // the real probe
        made.controller.launchApplication = {};  // the window's own launcher
        made.controller.library.clear();  // the user's Library folder, as the viewer's
        made.panes = panes;
        // Launcher wiring: the shared network thread and main queue, activation that does nothing,
        // the endpoints, a fixed local address, the library folder, the stub viewer program and
        // the language "en".
        made.launcher.emplace(::console::LauncherServices{*network, *main, std::make_shared<NoWindowActivation>(),
                                                          endpoints, [] { return std::string("127.0.84.250"); },
                                                          folder / "library", FARLINK_STUB_VIEWER,
                                                          [] { return std::string("en"); }});
        made.watchSleep = false;
        // Showing and then draining lets the window's queued start-up work run before any
        // assertion.
        window = ConsoleWindow::initWithUserData(userData, login, std::move(made));
        window->show();
        main->drain();
    }
    // Writes a screenshot into the artefacts folder, creating the folder if needed; a failed save
    // fails the case.
    void save(QWidget& widget, const std::string& name) {
        const fs::path folder = FARLINK_ARTEFACTS_DIR;
        fs::create_directories(folder);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
    }
    // Polls for up to twenty seconds and processes Qt events on every poll, so widget updates keep
    // pace with the main queue's work.
    bool until(const std::function<bool()>& done) {
        return main->runUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            20000ms);
    }
    // Reads the id stored under Qt::UserRole of each sessions-bar row, in row order.
    std::vector<std::string> barIds() const {
        std::vector<std::string> ids;
        for (int row = 0; row < window->sessionsBar()->count(); ++row) {
            ids.push_back(window->sessionsBar()->item(row)->data(Qt::UserRole).toString().toStdString());
        }
        return ids;
    }

    // Declared first, so these variables are set before the network thread and window exist and
    // are restored only after the fixture has torn them down.
    ScopedVariable library{"XDG_DATA_HOME", (folder / "library").string()};
    ScopedVariable record{"FARLINK_STUB_VIEWER_RECORD", (folder / "stub-record.txt").string()};
    ScopedVariable report{"FARLINK_STUB_VIEWER_REPORT_STATUS", "1"};
    // The network thread runs on the fixture's clock, so advance() also moves its timers.
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    noxa::NoxaEndpointsManager endpoints;
    std::shared_ptr<ScriptedPanes> panes = std::make_shared<ScriptedPanes>();
    std::unique_ptr<ConsoleWindow> window;
};

TEST_F(ConsoleWindowTest, AViewerLaunchedFromTheDevicesPaneIsFollowedUntilItEnds) {
    // Turning on the My PCs and history permissions lets the window offer the devices tab used
    // below.
    userData->TechName = "Dana Tech";
    userData->Permissions->MyPcsAvailable = true;
    userData->Permissions->ButtonHistoryAvailable = true;
    userData->AppSwitchURL = "https://techws.example.com/apps";
    build();
    EXPECT_EQ(panes->devices->starts, 1);
    // Clicking the My PCs tab must select left tab 1.
    window->controller().btnTabMyPcsClick();
    EXPECT_EQ(window->leftTab(), 1);

    auto request = std::make_shared<::console::ConnectToPcRequest>();
    request->_id = "4711";
    request->computername = "Front desk PC";
    request->serverid = "SRV-1";
    request->requestkey = "RK-3";
    request->serverUID = "abc";
    // The pane adds the viewer session itself, so the bar shows the id before anything is
    // launched.
    panes->devices->connect(request);
    ASSERT_EQ(barIds(), std::vector<std::string>{"4711"});
    auto* helper = window->controller().helper();
    ASSERT_NE(helper, nullptr);
    // Right after connecting, the stored session is at status "0"; it only moves to "1" once the
    // viewer reports in.
    EXPECT_EQ(helper->GetSpecificSessionFromDB("4711")->status, "0");

    // The discovery finds nobody; the stub viewer starts and reports itself
    // connected with its process id.
    // The give-up timer is armed once the packets are out.
    for (int second = 0; second < 4 && !fs::exists(folder / "stub-record.txt"); ++second) {
        // Each pass first lets the sent packets go out, then moves the clock a second so the
        // discovery timers fire, then waits up to two seconds for the stub viewer's record file.
        // There are four passes at most.
        main->runUntil([] { return false; }, 200ms);
        advance(std::chrono::seconds(1));
        main->runUntil([&] { return fs::exists(folder / "stub-record.txt"); }, 2000ms);
    }
    ASSERT_TRUE(until([&] {
        const auto row = helper->GetSpecificSessionFromDB("4711");
        return row && row->status == "1";
    }));
    const auto row = helper->GetSpecificSessionFromDB("4711");
    // The viewer's report must also have stored a process id.
    EXPECT_FALSE(row->pid.value_or("").empty());
    // Three status checks pass while the viewer runs, and its row stays in the bar.
    for (int tick = 0; tick < 3; ++tick) advance(ConsoleController::kSessionsStatusInterval);
    EXPECT_EQ(barIds(), std::vector<std::string>{"4711"});
    // Pending paint events are processed so the screenshot shows the current state.
    QCoreApplication::processEvents();
    save(*window, "console-window.png");
    // The launched session's button keeps its own fill behind its names,
    // whatever background the window's bar gives its widgets.
    ::console::VornLaunchedApplicationsViewController* strip = nullptr;
    // Searches every descendant widget; if there were several strips, the last one found would be
    // used.
    for (auto* widget : window->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<::console::VornLaunchedApplicationsViewController*>(widget)) strip = found;
    }
    ASSERT_NE(strip, nullptr);
    const auto tiles = strip->applicationViews();
    ASSERT_EQ(tiles.size(), 1u);
    const QImage tile = tiles.front()->grab().toImage();
    // Samples twelve pixels in from the right edge at mid-height. For a 200-pixel-wide tile that
    // is x = 188, and lightness under 0.5 means the fill there is dark.
    EXPECT_LT(tile.pixelColor(tile.width() - 12, tile.height() / 2).lightnessF(), 0.5);

    // The viewer ends: the next check drops its entry and its row.
    auto* launched = window->launchedApplicationsController();
    // Closes every launched viewer; the first wait is for the launcher to empty its list.
    launched->closeApplicationsWithRequests(launched->launchedRequests());
    ASSERT_TRUE(until([&] { return launched->launchedRequests().empty(); }));
    // Each poll moves the clock one status interval, so the next check runs and can drop the ended
    // row.
    ASSERT_TRUE(until([&] {
        advance(ConsoleController::kSessionsStatusInterval);
        return barIds().empty();
    }));
    // Once the viewer ends, its stored session keeps its row but loses its session id.
    EXPECT_FALSE(helper->GetSpecificSessionFromDB("4711")->sessionID.has_value());
    EXPECT_TRUE(window->controller().sessionsList().empty());
}

TEST_F(ConsoleWindowTest, TheWindowSurvivesAKeepAliveLogoutOrder) {
    // Requests without their own queued answer get a default reply carrying a logout element. The
    // logout action itself is answered once with a plain reply.
    service.setDefault("0x00000001", fixtures::answer("<response><retcode>0x80000005</retcode><logout>1</logout>"
                                                      "</response>"));
    service.enqueue(ConsoleController::kLogoutAction,
                    fixtures::answer("<response><retcode>0x00000001</retcode></response>"));
    build();
    // Waits until the login side has seen exactly one logout.
    ASSERT_TRUE(until([&] { return login->logouts == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->closedByController());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->controller().timeToDie());
    // The remote-logout notice was shown over the window, with the
    // information picture it names.
    ASSERT_NE(window->currentAlert(), nullptr);
    EXPECT_EQ(window->currentAlert()->type(), ::console::kNoxaAlertInformation);
    // Pressing the notice's first button dismisses it before the window is dropped.
    window->currentAlert()->buttonAction(0);
    QCoreApplication::processEvents();
    // The window is dropped here, so the fixture destructor finds none and skips closing viewers.
    window.reset();
    main->drain();
}

TEST_F(ConsoleWindowTest, TheCloseButtonOnlyAsksAndTheMenuShowsTheSettings) {
    build();
    // Closing is refused: close() returns false and the window stays up with a question instead.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->currentAlert(), nullptr);
    // The question names the information picture: no caution sign.
    EXPECT_EQ(window->currentAlert()->type(), ::console::kNoxaAlertInformation);
    save(*window->currentAlert(), "console-quit-question.png");
    // The second button keeps the window open, as the next check shows.
    window->currentAlert()->buttonAction(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    // The menu's items, in order, with their texts; the switches can be
    // ticked.
    const auto items = window->optionsMenu()->actions();
    // Exactly six items; the second and fifth can be ticked.
    ASSERT_EQ(items.size(), 6);
    EXPECT_FALSE(items[0]->text().isEmpty());
    EXPECT_TRUE(items[1]->isCheckable());
    EXPECT_TRUE(items[4]->isCheckable());
    // Video upload is on until switched off; then its configuration item
    // is disabled.
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_TRUE(items[5]->isEnabled());
    // Triggering the video-upload switch unticks it and disables the item after it.
    items[4]->trigger();
    EXPECT_FALSE(items[4]->isChecked());
    EXPECT_FALSE(items[5]->isEnabled());
}

}  // namespace
}  // namespace test::console
