// The System tab in a real session (offscreen) against the simulated agent,
// which answers category requests with the replies kept with the tests:
// the tab fills the window's System tab, a chosen category's rows arrive
// and show, and the view is recorded as a session event; a monitoring check
// made from a process row is posted to the monitoring web service (played
// by the simulated back end) and its result shows on the window. With
// FARLINK_SCREENSHOT_DIR set, the window's pictures are saved there.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "fixtures/FakeAgentSystemInfo.h"
#include "viewer/app/launch/SystemInfoTab.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/sysinfoui/NoxaSystemInfoTableView.h"
#include "viewer/sysinfoui/SystemInfoTabFeature.h"

namespace {

using viewertest::SessionWindowFixture;

// Each test installs an agent callback that answers from systemInfo. The helpers choose outline
// entries the way a click would and save window pictures on request.
class SystemInfoTabSessionTest : public SessionWindowFixture {
protected:
    // Chooses an outline entry by its text, as a click would.
    bool choose(viewer::NoxaSystemInfoViewController& tab, const std::string& key) {
        QAbstractItemModel* model = tab.outline()->model();
        // Searches the whole outline tree for the first exact match of the localized title.
        // Returns false if no entry has that text.
        const auto found = model->match(model->index(0, 0), Qt::DisplayRole,
                                        QString::fromStdString(viewer::VuLanguage::get(key)), 1,
                                        Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) return false;
        // Emits the outline's clicked signal directly, so the tab reacts through the same handler
        // a mouse click reaches.
        tab.outline()->clicked(found[0]);
        return true;
    }
    void save(const char* name) {
        // Pictures are saved only when FARLINK_SCREENSHOT_DIR is set; otherwise this does nothing.
        if (const char* folder = std::getenv("FARLINK_SCREENSHOT_DIR")) {
            window->grab().save(QString(folder) + "/" + name);
        }
    }

    const fixtures::FakeAgentSystemInfo systemInfo;
};

TEST_F(SystemInfoTabSessionTest, TheAgentsCategoriesShowInTheSystemTab) {
    Session session;
    // Each packet the login does not handle is answered from the fixture's stored replies, sent
    // back in order through the agent.
    session.login.otherPackets = [this](const viewer::VuPacket& packet) {
        for (const auto& [type, body] : systemInfo.answer(packet.type, packet.data)) agent->send(type, body);
    };
    startSession(session);
    if (HasFatalFailure()) return;
    // The feature is added after the session starts but before its page is awaited. It fills the
    // built-in System tab rather than adding another.
    const auto feature = viewer::addSystemInfoTab(*controller);
    window->resize(1280, 760);
    ASSERT_TRUE(showing(window->sessionPage()));

    viewer::NoxaSystemInfoViewController* tab = feature->page();
    ASSERT_NE(tab, nullptr) << "the feature fills the built-in System tab";
    controller->selectTab(viewer::ViewerController::Tab::SystemInfo);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_EQ(tab->outline()->model()->rowCount(), 11) << "the fixture agent runs on Windows";

    ASSERT_TRUE(choose(*tab, "system_options_1"));
    // The category's rows arrive from the agent later, so the test waits for table page 1 to
    // become current before counting its three rows.
    ASSERT_TRUE(running([&] { return tab->pages()->currentWidget() == tab->tablePage(1); }));
    EXPECT_EQ(tab->tablePage(1)->tableView()->model()->rowCount(), 3);
    EXPECT_TRUE(tab->exportButton()->isEnabled());
    save("session-systemtab-processes.png");

    // The export offers the table under its export name and the request
    // id, and writes the chosen file.
    tab->exportButton()->click();
    // The export opens a real QFileDialog as a child of the window. findChild returns the first
    // one it finds.
    auto* sheet = window->findChild<QFileDialog*>();
    ASSERT_NE(sheet, nullptr);
    const std::string proposed = sheet->selectedFiles().value(0).toStdString();
    EXPECT_NE(proposed.find("processeslist_77_"), std::string::npos) << proposed;
    const std::filesystem::path chosen = std::filesystem::path(testing::TempDir()) / "processes-export.txt";
    // Removing any earlier file means the wait below can only succeed on this export's output.
    std::filesystem::remove(chosen);
    sheet->selectFile(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(sheet)->accept();
    const auto content = [&chosen] {
        std::ifstream written(chosen);
        return std::string(std::istreambuf_iterator<char>(written), {});
    };
    // The write may finish after accept returns, so the file is re-read until it holds three
    // newlines, one per table row.
    ASSERT_TRUE(running([&] {
        const std::string text = content();
        return std::count(text.begin(), text.end(), '\n') == 3;
    }));
    const std::string text = content();
    // Each row is written as its cell values joined by a comma and a space, with a trailing
    // separator after the last cell.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "explorer.exe, 3, 4120, 88120, idle, 41, 2210, ACME\\jdoe, 2, ");

    // While the remote user blocks the feature, the tab lies under the
    // overlay.
    controller->ChangeTabStatus(3, true);
    ASSERT_TRUE(running([&] { return window->blockedOverlay(viewer::ViewerController::Tab::SystemInfo)->isVisible(); }));
    // Unblocking right after the overlay shows leaves the tab usable for the steps that follow.
    controller->ChangeTabStatus(3, false);

    ASSERT_TRUE(choose(*tab, "system_options"));
    ASSERT_TRUE(running([&] { return tab->pages()->currentWidget() == tab->tablePage(0); }));
    EXPECT_GT(tab->tablePage(0)->tableView()->model()->rowCount(), 10);
    save("session-systemtab-dashboard.png");

    // Another tab stops the periodic refresh of the processes.
    const auto processes = feature->logic()->tableForDataType(2);
    // An interval of 5 starts a periodic refresh first, so the check below shows that leaving the
    // System tab stops a refresh that was running.
    processes->setAutoUpdateInterval(5);
    controller->selectTab(viewer::ViewerController::Tab::RemoteDesktop);
    EXPECT_FALSE(processes->autoUpdateRunning());
}

TEST_F(SystemInfoTabSessionTest, AProcessCheckShowsItsResultOnTheSessionWindow) {
    Session session;
    session.login.otherPackets = [this](const viewer::VuPacket& packet) {
        for (const auto& [type, body] : systemInfo.answer(packet.type, packet.data)) agent->send(type, body);
    };
    startSession(session);
    if (HasFatalFailure()) return;
    const auto feature = viewer::addSystemInfoTab(*controller);
    window->resize(1280, 760);
    ASSERT_TRUE(showing(window->sessionPage()));
    // The monitoring product's launch values.
    controller->viewer()->sessionData()->updateLaunch([](viewer::LaunchValues& launch) {
        launch.TVScURL = "https://" + viewertest::kHost + "/tovan/checks.asmx";
        launch.ExternalSessionID = "S-77";
    });
    // Only requests to the checks path get an answer here: HTTP 200 with an empty submit response.
    // std::nullopt leaves every other request to the server's other responders.
    server.addResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        if (request.target != "/tovan/checks.asmx") return std::nullopt;
        return fixtures::answer(200, "<Envelope><Body><remoteControlNoxaCheckSubmitResponse/></Body></Envelope>");
    });

    viewer::NoxaSystemInfoViewController* tab = feature->page();
    ASSERT_NE(tab, nullptr);
    controller->selectTab(viewer::ViewerController::Tab::SystemInfo);
    ASSERT_TRUE(choose(*tab, "system_options_1"));
    ASSERT_TRUE(running([&] { return tab->pages()->currentWidget() == tab->tablePage(1); }));
    // Row 0 becomes the subject of the check, and its first cell is the name the posted body must
    // contain.
    tab->tablePage(1)->tableView()->selectRow(0);
    const std::string first =
        tab->tablePage(1)->tableView()->model()->index(0, 0).data().toString().toStdString();
    viewer::SystemInfoRowMenu processMenu;
    processMenu.kind = viewer::SystemInfoRowMenuKind::Processes;
    // The row menu is built directly instead of by a right click, and the check action is found by
    // its object name.
    std::unique_ptr<QMenu> menu(tab->buildRowMenu(processMenu, nullptr));
    menu->findChild<QAction*>("tovanproccheck")->trigger();

    // The outcome arrives as an alert on the session window once the post has been answered.
    ASSERT_TRUE(running([&] { return window->openAlert() != nullptr; }));
    EXPECT_EQ(window->openAlert()->text(), "Warning...");
    EXPECT_EQ(window->openAlert()->informativeText(), "Created Tovan Check...");
    save("session-systemtab-monitoring-check.png");
    if (const char* folder = std::getenv("FARLINK_SCREENSHOT_DIR")) {
        window->openAlert()->grab().save(QString(folder) + "/session-monitoring-check-alert.png");
    }
    answerAlert("ok");
    const auto requests = server.requests();
    const auto posted = std::find_if(requests.begin(), requests.end(),
                                     [](const auto& request) { return request.target == "/tovan/checks.asmx"; });
    ASSERT_NE(posted, requests.end());
    // The posted body must carry, in this order, the session id set above, task id 0, the selected
    // row's name and descriptor 1024.
    EXPECT_NE(posted->body.find("<noxaSessionID>S-77</noxaSessionID><remoteControlTaskId>0</remoteControlTaskId><name>" +
                                first + "</name><descriptorId>1024</descriptorId>"),
              std::string::npos)
        << posted->body;
    EXPECT_TRUE(agent->receivedOfType(149).empty()) << "a check never reaches the agent";

    // Without a monitoring address nothing is sent, and the sheet says so.
    ASSERT_TRUE(running([&] { return window->openAlert() == nullptr; }));
    // The first alert has closed, so the next alert found belongs to the second trigger. Both
    // launch values are reset before that trigger.
    controller->viewer()->sessionData()->updateLaunch([](viewer::LaunchValues& launch) {
        launch.TVScURL.reset();
        launch.ExternalBoxIP.reset();
    });
    menu->findChild<QAction*>("tovanproccheck")->trigger();
    ASSERT_TRUE(running([&] { return window->openAlert() != nullptr; }));
    EXPECT_EQ(window->openAlert()->informativeText().toStdString(),
              viewer::monitoringCheckResultText(viewer::MonitoringCheckOutcome::NotPosted));
    answerAlert("ok");
    // An unchanged request count shows that the second trigger posted nothing.
    EXPECT_EQ(server.requests().size(), requests.size());
}

}  // namespace
