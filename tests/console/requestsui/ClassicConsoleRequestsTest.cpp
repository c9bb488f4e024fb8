// The classic request panes in the classic console window itself: the
// window's requests feed fills the list, a selection shows the details
// tab, the requests tab counts the requests and an accept launches the
// viewer through the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <unistd.h>

#include <filesystem>

#include "../backend/BackendTest.h"
#include "PeerRequestQueue.h"
#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/legacyui/ConsoleWindow.h"
#include "console/widgets/NoxaAlert.h"
#include "console/requestsui/ClassicRequestsCoordinatorPane.h"
#include "console/requestsui/VornRequestDetailsViewController.h"
#include "console/requestsui/VornRequestListViewController.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"
#include "support/RecordingNotificationCenter.h"

namespace {

using namespace test::console;
using namespace console;
using fixtures::answer;

// Drives a full ConsoleWindow whose request panes come from the classic coordinator pane, against
// the simulated technician service. The peer request queue answers the window's own feed, canned
// answers cover the other actions, and launches are recorded instead of started. The fixture keeps
// its settings and logs in a per-process temporary folder, cleared before the window exists and
// removed after it is gone. The single test runs one chain of steps: list fill, tab count,
// selection and details, accept, then clearing the selection. Each step relies on the state the
// step before it left.
const std::string kConsoleOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";

// The window's factory, giving it the classic request panes.
struct RequestPanesFactory final : ConsoleControllerPanes {
    // The window calls this while it is built. The returned parts are also kept so the test can
    // reach the coordinator pane afterwards; until then parts is empty.
    ConsoleRequestsPaneParts makeRequestsPanes(const std::shared_ptr<UserData>& userData) override {
        parts = ClassicRequestsCoordinatorPane::makeRequestsPanes(
            userData, {kTechURL, std::make_shared<test::RecordingNotificationCenter>()});
        return parts;
    }
    ConsoleRequestsPaneParts parts;
};

class ClassicConsoleRequestsTest : public BackendTest {
protected:
    // The Qt application must exist before any widget is made. English is set so that the texts
    // the test compares come out in one known language.
    ClassicConsoleRequestsTest() {
        farlink::test::qtApplication();
        NoxaLanguage::setLanguage("en");
        // Clears anything an earlier run with the same process id left behind, so the logs folder
        // starts empty.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "logs");
        // Signs the development technician in by feeding user data a login answer, as a real
        // sign-in would.
        userData->fillFromLoginAnswer(noxa::NoxaXMLReader(
            fixtures::loginAnswer(fixtures::developmentTechnician("tech-channel", "sub-key"))));
        service.setDefault("0x00000001", answer(fixtures::keepAliveAnswer("30000")));
        // Canned answers are the shared head plus a body and the closing tag: here an empty
        // technicians list.
        service.setDefault("0x00000011", answer(kConsoleOk + "<techs></techs></response>"));
        service.setDefault("0x00000012", answer(kConsoleOk + "</response>"));
        // This answer carries the request key, server id and suid fields that the accept step's
        // launch is built from.
        service.setDefault("0x00000042",
                           answer(kConsoleOk + "<requestKey>KEY</requestKey><serverid>S</serverid><suid>U</suid></response>"));
        // The peer queue answers the server's requests, so the window's own feed fills the list
        // with its three requests without the test pushing anything.
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return queue.respond(request); });
    }
    ~ClassicConsoleRequestsTest() override {
        // The server outlives the services it answers from: a request
        // still arriving on its thread must not reach them.
        techServer.setResponder({});
        // The window is destroyed first. The drain that follows then runs whatever it left queued
        // on the main queue while the fixture's other members still exist.
        window.reset();
        main->drain();
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    ConsoleWindowServices services() {
        ConsoleWindowServices made;
        made.controller.webServiceURL = kTechURL;
        made.controller.settings = &settings;
        made.controller.defaults = &defaults;
        made.controller.logsFolder = folder / "logs";
        made.controller.library = folder / "library";
        made.controller.processIsRunning = [](int64_t) { return false; };
        made.controller.launchApplication = [this](const LaunchRequest& request) { launched.push_back(request); };
        made.controller.appVersion = "9.1.2";
        // The same factory object is handed to the window, so the parts it makes can be read back
        // through panes->parts.
        made.panes = panes;
        made.watchSleep = false;
        return made;
    }
    // Pumps Qt events before each check so queued signals and timers get delivered. A timeout is
    // recorded as a failure, but the test goes on.
    void waitFor(const std::function<bool()>& done) {
        EXPECT_TRUE(runUntil([&] {
            QApplication::processEvents();
            return done();
        }));
    }

    // The queue reads the test clock, so the waiting times it reports move only when the test
    // advances that clock.
    devpeer::PeerRequestQueue queue{[this] { return clock->wallNow(); }};
    // The process id in the name keeps test processes running side by side out of each other's
    // folders.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("farlink-classic-requests-" + std::to_string(::getpid()));
    platform::UserDefaults defaults{folder / "settings.json", 0};
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    // defaults and secrets are declared above settings, so both are built before settings is built
    // over them.
    ConfigIniManager settings{defaults, {secrets, nullptr, nullptr}};
    std::shared_ptr<RequestPanesFactory> panes = std::make_shared<RequestPanesFactory>();
    std::vector<LaunchRequest> launched;
    std::unique_ptr<ConsoleWindow> window;
};

TEST_F(ClassicConsoleRequestsTest, FeedListDetailsAndAcceptThroughTheWindow) {
    window = ConsoleWindow::initWithUserData(userData, {}, services());
    window->resize(1200, 720);
    window->show();
    // The coordinator is only reachable as a base pointer. The cast checks that the window really
    // made the classic pane, and the assert stops the test if it did not.
    auto* pane = dynamic_cast<ClassicRequestsCoordinatorPane*>(panes->parts.coordinator.get());
    ASSERT_NE(pane, nullptr);
    const auto list = pane->list();

    // The window's own feed brings the queue.
    waitFor([&] { return list->requests().size() == 3; });
    // The tab button is looked up through the window's element table. Its title ends in " (3)"
    // once the window has counted the three fed requests.
    auto* requestsTab = qobject_cast<QPushButton*>(window->element(ConsoleElement::btnTabRequests));
    ASSERT_NE(requestsTab, nullptr);
    waitFor([&] { return requestsTab->text().endsWith(" (3)"); });
    // A row title carries the " - [ " separator between its parts.
    EXPECT_TRUE(list->cellAt(0)->titleTextField()->text().contains(" - [ "));

    // A selection shows the details tab and asks for the details.
    list->selectRow(1);
    // Delivers the selection change before the right tab index is read; index 2 is where the
    // details show.
    QApplication::processEvents();
    EXPECT_EQ(window->rightTab(), 2);
    EXPECT_TRUE(pane->details()->mainView()->isVisibleTo(window.get()));
    // Exactly one call to the action the selection triggers, not one per repaint or event.
    waitFor([&] { return service.calls("0x00000012").size() == 1; });
    QApplication::processEvents();
    // The artefacts folder comes from a build-time definition. The folder is created first because
    // saving a picture does not create it.
    const std::filesystem::path pictures = FARLINK_ARTEFACTS_DIR;
    std::filesystem::create_directories(pictures);
    EXPECT_TRUE(window->grab().save(QString::fromStdString((pictures / "classic-console-requests.png").string())));

    // Accept: the window launches the viewer for the accepted request.
    const std::string accepted = *list->requests()[1]->identifier;
    pane->details()->mainView()->btnAccept->click();
    waitFor([&] { return !launched.empty(); });
    EXPECT_EQ(launched[0]->_id, accepted);
    // The launch is marked as an applet launch, and the window goes back to its first right tab.
    EXPECT_TRUE(launched[0]->IsApplet);
    EXPECT_EQ(window->rightTab(), 0);

    // The requests tab clears the list's selection.
    window->controller().btnTabRequestsClick();
    QApplication::processEvents();
    // selectedRequestData is false once the requests tab has cleared the selection.
    EXPECT_FALSE(list->selectedRequestData());
}

}  // namespace
