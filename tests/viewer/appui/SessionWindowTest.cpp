// The session window as the technician sees it: the real controller, its
// window (offscreen), the session hub, connection and screen decoding,
// against the simulated back end, gateway and agent on loopback. The fake
// clock drives the draw loop and the window's timers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/ScriptedScreenGrabber.h"
#include "fixtures/gateway/FakeGateway.h"
#include "fixtures/screen/MonitorsEncoder.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "support/QtApplication.h"
#include "noxautils/language/LanguageBundle.h"
#include "viewer/app/launch/BriefSystemInfo.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/portforwarding/NoxaPortForwardingList.h"
#include "viewer/app/config/ProcessCommSQLiteHelper.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/widgets/NoxaProgressIndicatorView.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/screenui/AdvancedOptionsWindowController.h"
#include "viewer/screenui/MappingWindowsWarningController.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaCustomMessageController.h"
#include "viewer/screenui/MonitorsViewController.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"

namespace {

using namespace std::chrono_literals;
using namespace viewertest;
using fixtures::FakeAgent;
using fixtures::FakeAgentLogin;
using fixtures::FakeGateway;
using viewer::ViewerController;
using viewer::ViewerWindow;

// Type of the agent's cursor packet; the cursor test sends one built by the screen fixtures and
// waits for the view's cursor rectangle to change.
constexpr uint32_t kCursorPacket = 112;

// Every test here runs a session whose login is answered by the service unless appletSession is
// set, with an agent that offers monitor previews. Subclasses fill appletSession, grabber and
// injector before calling this SetUp, because SetUp copies them into the Session it starts with;
// only AppletSessionWindowTest fills them, so in the other tests they stay empty.
class SessionWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        Session session;
        // An applet rather than the service answers the login.
        session.login.service = !appletSession;
        // It sends pictures of its monitors, which the monitors button needs.
        session.login.sessionInfoExtra = "<supports_monitor_preview>true</supports_monitor_preview>";
        session.grabber = grabber;
        session.injector = injector;
        // A failed ASSERT inside startSession is a fatal failure raised during SetUp, so gtest
        // skips the test body instead of running it against a half-built window.
        startSession(session);
    }

    // Sends a flat 64 x 32 picture from the agent and runs until the view
    // shows it.
    bool agentShows(test::screen::ImageStream& stream, uint8_t red, uint8_t green, uint8_t blue) {
        // The picture covers the whole stream, from (0, 0) to its full size, so this one packet
        // replaces everything the view showed before.
        constexpr uint32_t width = 64;
        constexpr uint32_t height = 32;
        if (!agent->send(kImagePacket, stream.packet(0, 0, width, height, viewer::image::kFormatRLE24, true,
                                                     test::screen::encodeRLE24(test::screen::flatPicture(
                                                         width, height, red, green, blue))))) {
            return false;
        }
        // Only the centre pixel is compared, (32, 16) for a 64 x 32 picture. That single pixel is
        // enough to tell a red picture from a later green one, which the monitors test relies on.
        return running([&] {
            const QImage shown = window->remoteDesktop()->currentImage();
            if (shown.isNull()) return false;
            const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
            return qRed(centre) == red && qGreen(centre) == green && qBlue(centre) == blue;
        });
    }
    // Press and release go straight to the widget through sendEvent, so both are handled before
    // click returns, without a turn of the event loop. The release reports no buttons held,
    // because the left button has just gone up.
    static void click(QWidget* widget, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    // Set before `SetUp` by fixtures that need them.
    bool appletSession = false;
    std::shared_ptr<farlink::test::ScriptedScreenGrabber> grabber;
    std::shared_ptr<platform::InputInjector> injector;

};

TEST_F(SessionWindowTest, TheLoadingPageTurnsItsSpinnerWhileTheSessionStarts) {
    // A new attempt shows the loading page again, spinner and all.
    window->showLoading();
    ASSERT_EQ(window->pages()->currentWidget(), window->loadingPage());
    EXPECT_TRUE(window->loadingSpinner()->isAnimating());
    window->loadingSpinner()->advanceAnimation(0.5);
    // The picture is saved only when FARLINK_GALLERY_DIR is set, and the result of save is not
    // checked, so the test cannot fail on the folder.
    if (const char* folder = std::getenv("FARLINK_GALLERY_DIR")) window->grab().save(QString(folder) + "/loading.png");
}

TEST_F(SessionWindowTest, TheReadySessionShowsTheAgentsScreenAndCursor) {
    // The technician chose to see the remote cursor.
    settings->setKey(viewer::ConfigFileModel::kDisableShowRemoteCursor, "0", true);
    // Nothing has run on the main queue since startSession, so the window is still on its loading
    // page.
    EXPECT_EQ(window->pages()->currentWidget(), window->loadingPage());
    ASSERT_TRUE(showing(window->sessionPage()));
    EXPECT_EQ(controller->sessionStatus(), ViewerController::kStatusConnected);
    EXPECT_TRUE(window->tabButton(ViewerController::Tab::RemoteDesktop)->isEnabled());

    // A picture from the agent reaches the view, pixel for pixel; its delay
    // after the end of the login goes into the session record.
    const auto connection = controller->viewer()->vuConnection();
    // The connection's first-image time marks the end of the login. It must already be set once
    // the session page shows, and it is the zero from which FirstImageTime is measured.
    ASSERT_TRUE(connection && connection->firstImageDateTime());
    const auto loginEnd = *connection->firstImageDateTime();
    // Moving the fake clock 1234 ms ahead before the send gives a delay clearly above zero. The
    // two expectations below then hold FirstImageTime between the send time and the time the
    // picture was seen, both in milliseconds after loginEnd.
    clock->advance(std::chrono::milliseconds(1234));
    const auto sent = clock->wallNow();
    test::screen::ImageStream stream(64, 32);
    auto picture = test::screen::desktopPicture(64, 32, 7);
    ASSERT_TRUE(agent->send(kImagePacket, stream.packet(0, 0, 64, 32, viewer::image::kFormatRLE24, true,
                                                        test::screen::encodeRLE24(picture))));
    ASSERT_TRUE(running([&] { return !window->remoteDesktop()->currentImage().isNull(); }));
    const auto milliseconds = [&](platform::WallTime to) {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(to - loginEnd).count());
    };
    EXPECT_GE(controller->sessionData()->FirstImageTime.load(), milliseconds(sent));
    EXPECT_LE(controller->sessionData()->FirstImageTime.load(), milliseconds(clock->wallNow()));
    const QImage shown = window->remoteDesktop()->currentImage().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(shown.width(), 64);
    ASSERT_EQ(shown.height(), 32);
    // Checks the four corners and one inner point, so a picture flipped top to bottom or mirrored
    // left to right would fail.
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 31}, {63, 31}, {20, 11}}) {
        // The picture's row 0 is the bottom row.
        const uint8_t* expected = picture.at(uint64_t(31 - y) * 64 + uint64_t(x));
        const QRgb actual = shown.pixel(x, y);
        EXPECT_EQ(qRed(actual), expected[0]) << x << "," << y;
        EXPECT_EQ(qGreen(actual), expected[1]) << x << "," << y;
        EXPECT_EQ(qBlue(actual), expected[2]) << x << "," << y;
    }

    // The agent's cursor picture and position reach the view.
    const QRect before = window->remoteDesktop()->cursorGeometry();
    ASSERT_TRUE(agent->send(kCursorPacket, test::screen::cursorPacket(40, 20, 8, 8)));
    ASSERT_TRUE(running([&] { return window->remoteDesktop()->cursorGeometry() != before; }));
    EXPECT_TRUE(window->remoteDesktop()->cursorVisible());
}

TEST_F(SessionWindowTest, AClickOnThePictureReachesTheAgentAsAMouseRecord) {
    ASSERT_TRUE(showing(window->sessionPage()));
    test::screen::ImageStream stream(64, 32);
    ASSERT_TRUE(agent->send(kImagePacket, stream.packet(0, 0, 64, 32, viewer::image::kFormatRLE24, true,
                                                        test::screen::encodeRLE24(test::screen::flatPicture(
                                                            64, 32, 10, 20, 30)))));
    ASSERT_TRUE(running([&] { return !window->remoteDesktop()->currentImage().isNull(); }));

    QWidget* picture = window->remoteDesktop()->rdImage();
    // The press lands at the centre of the widget the picture is drawn in; only a press is sent,
    // with no release.
    const QPointF centre(picture->width() / 2.0, picture->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, picture->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &press);

    std::optional<viewer::ControlRecord> record;
    // Each pass decodes every packet received so far and keeps the result for the last control
    // packet, so later packets replace earlier ones.
    ASSERT_TRUE(running([&] {
        for (const auto& packet : agent->received()) {
            if (packet.type == kControlPacket) record = viewer::ControlRecord::decode(packet.data);
        }
        return record.has_value();
    }));
    EXPECT_EQ(record->kind, viewer::ControlRecord::kMouse);
    EXPECT_EQ(record->flags & 0x8003u, 0x8003u) << "absolute, left button down";
}

TEST_F(SessionWindowTest, AnAgentDropShowsTheReconnectOverlay) {
    ASSERT_TRUE(showing(window->sessionPage()));
    // Closing the agent's end is the drop. The window must switch to its reconnect page by itself.
    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    EXPECT_EQ(controller->sessionStatus(), ViewerController::kStatusEnded);
    // No language table is set, so the window shows the raw keys. rfind at position 0 checks that
    // the text starts with the key, which may be followed by more.
    EXPECT_EQ(window->reconnectText()->text().toStdString().rfind("connection_lost_temp", 0), 0u);
    EXPECT_EQ(window->reconnectButton()->text(), "shutdown_session");
    // A drop keeps the process alive: the terminateApplication service, which counts into
    // terminated, has not been called.
    EXPECT_EQ(terminated, 0);
}

TEST_F(SessionWindowTest, ClosingTheSessionEndsTheProcessAfterTheCloseReport) {
    ASSERT_TRUE(showing(window->sessionPage()));
    // Requests are counted before the close, so only the ones the close causes are checked below.
    const size_t posts = server.requests().size();
    controller->HandleCloseViewer();
    // terminated is raised by the terminateApplication lambda that startSession hands to the
    // controller.
    ASSERT_TRUE(running([&] { return terminated > 0; }));
    EXPECT_TRUE(controller->shouldClose());
    // The session's last events and the close report.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), posts + 2);
    // The two posts may arrive in either order. Sorting puts save_session_info first, because 's'
    // comes before 'v'.
    std::vector<std::string> ends = {requests[posts].target, requests[posts + 1].target};
    std::sort(ends.begin(), ends.end());
    EXPECT_NE(ends[0].find("save_session_info"), std::string::npos) << ends[0];
    EXPECT_NE(ends[1].find("viewer_closed"), std::string::npos) << ends[1];
}

TEST_F(SessionWindowTest, AStandaloneSessionMarksItsRowOfTheConsolesDatabaseWhenReady) {
    viewer::ProcessCommSQLiteHelper helper;
    // The folders that hold the database must be present before sqlite opens the file at
    // databasePath.
    ASSERT_TRUE(helper.CheckIfAllFoldersExists());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(helper.databasePath().c_str(), &database), SQLITE_OK);
    // Two waiting rows: '77' is the request ID startSession passes in, and '78' belongs to another
    // session and must stay as it is.
    ASSERT_EQ(sqlite3_exec(database,
                           "create table running_viewers (viewer_id integer primary key autoincrement, "
                           "session_id text, status text, pid text, nchecks text);"
                           "insert into running_viewers (session_id, status, pid, nchecks) values ('77', '0', '', '0');"
                           "insert into running_viewers (session_id, status, pid, nchecks) "
                           "values ('78', '0', '', '0');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Reads every row as "session status pid | ", in viewer_id order. An empty pid shows as
    // nothing between two spaces.
    const auto rows = [&] {
        std::string text;
        sqlite3_exec(
            database, "select session_id, status, pid from running_viewers order by viewer_id",
            [](void* out, int columns, char** values, char**) {
                for (int i = 0; i < columns; ++i) *static_cast<std::string*>(out) += std::string(values[i]) + " ";
                *static_cast<std::string*>(out) += "| ";
                return 0;
            },
            &text, nullptr);
        return text;
    };
    // With a pid of 4242 the expected text is "77 1 4242 | 78 0  | ": only the session's own row
    // gets status 1 and the process ID.
    const std::string marked = "77 1 " + std::to_string(::getpid()) + " | 78 0  | ";
    ASSERT_TRUE(running([&] { return rows() == marked; })) << rows();
    sqlite3_close(database);
    // Removes the folder two levels above the database file, so the database does not outlive the
    // test.
    std::filesystem::remove_all(helper.databasePath().parent_path().parent_path());
}

TEST_F(SessionWindowTest, TheControlModeButtonAsksForTheKeyboardItCannotTakeHere) {
    ASSERT_TRUE(showing(window->sessionPage()));
    auto* button = window->mainMenu()->toolButton(viewer::YelmMainMenuViewController::kControlModeCode);
    ASSERT_NE(button, nullptr);
    // Offscreen there is no display whose keyboard could be grabbed: the
    // switch fails and the technician is told why.
    button->click();
    const std::string expected = viewer::VuLanguage::get("viewer.controlmode.nopermissionwarning");
    // An empty expected text would let a sheet with no text pass the wait, so the key must resolve
    // to something.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(running([&] {
        const auto* sheet = window->mappingWarning();
        return sheet && sheet->isVisible() && sheet->informativeTextTranslation() == expected;
    }));
}

// A key record as (kind, flags, value, data).
using KeyRecord = std::tuple<uint8_t, uint32_t, uint32_t, uint32_t>;

TEST_F(SessionWindowTest, KeysOnTheRemoteDesktopReachTheAgentAsKeyRecords) {
    ASSERT_TRUE(showing(window->sessionPage()));
    QWidget* picture = window->remoteDesktop()->rdImage();
    // The X11 keycode travels as the event's native scan code; native virtual key and native
    // modifiers stay zero. The event goes straight to the picture widget.
    const auto key = [&](QEvent::Type type, int qtKey, quint32 x11Keycode, const QString& text) {
        QKeyEvent event(type, qtKey, Qt::NoModifier, x11Keycode, 0, 0, text);
        QCoreApplication::sendEvent(picture, &event);
    };
    // Tab by the special-key table, "a" through the keyboard layout.
    key(QEvent::KeyPress, Qt::Key_Tab, 23, {});
    key(QEvent::KeyRelease, Qt::Key_Tab, 23, {});
    key(QEvent::KeyPress, Qt::Key_A, 38, "a");
    key(QEvent::KeyRelease, Qt::Key_A, 38, "a");

    // Each key gives two records, press then release. The release differs from the press only in
    // its flags: 0 becomes 2 for Tab, and 4 becomes 6 for "a".
    const std::vector<KeyRecord> expected = {{2, 0, 9, 0}, {2, 2, 9, 0}, {6, 4, 0, 'a'}, {6, 6, 0, 'a'}};
    std::vector<KeyRecord> keys;
    ASSERT_TRUE(running([&] {
        // The list is rebuilt from all received packets on each pass, so a record is never counted
        // twice. Mouse records are left out, so only key records are compared.
        keys.clear();
        for (const auto& packet : agent->receivedOfType(kControlPacket)) {
            const auto record = viewer::ControlRecord::decode(packet.data);
            if (record && record->kind != viewer::ControlRecord::kMouse) {
                keys.emplace_back(record->kind, record->flags, record->value, record->data);
            }
        }
        return keys.size() >= expected.size();
    }));
    // Exact equality also rules out any key record beyond the expected four.
    EXPECT_EQ(keys, expected);
}

TEST_F(SessionWindowTest, TheWindowsMappingWarningShowsOnceAndKeepsTheDontShowAnswer) {
    // The fixture agent is a Windows computer: the remote-desktop tab opens
    // with the warning, in the notice sheet of the start.
    ASSERT_TRUE(showing(window->sessionPage()));
    // The warning is raised on the main queue once the tab opens. Draining the queue afterwards
    // lets the notice be built before it is read.
    ASSERT_TRUE(running([&] { return controller->warningType() >= ViewerController::kOptionKeyInfo; }));
    main->drain();
    ASSERT_NE(window->warningMessage(), nullptr);
    auto* notice = window->warningMessage();
    EXPECT_TRUE(notice->window()->isVisible());
    EXPECT_TRUE(notice->informativeText()->text().startsWith("WINDOWS_MAPPING_KEYBOARD_WARNING"));
    // Ticking the box before the affirmative click is what stores "1" under the don't-show key.
    notice->dontShowAgain()->setChecked(true);
    notice->affirmativeBtn()->click();
    EXPECT_EQ(settings->getValueForKey(viewer::ConfigFileModel::kWindowsKeyboardMappingDontShow), "1");

    // Not again in this window's life.
    main->drain();
    // Selecting the tab again is what would raise the warning a second time; the stored answer
    // must keep it hidden.
    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    main->drain();
    EXPECT_FALSE(window->warningMessage()->window()->isVisible());

    // The control-mode sheet asks for the keyboard when control mode
    // cannot take it, without the box.
    controller->showRequireAccessibilityForControlMode();
    ASSERT_TRUE(running([&] { return window->mappingWarning() && window->mappingWarning()->isVisible(); }));
    viewer::MappingWindowsWarningController* warning = window->mappingWarning();
    // When the sheet is raised this way its don't-show box is hidden. Its text is the raw key,
    // because no language table is set.
    EXPECT_TRUE(warning->DontShowAgainCb()->isHidden());
    EXPECT_EQ(warning->informativeTextTranslation(), "viewer.controlmode.nopermissionwarning");
}

TEST_F(SessionWindowTest, TheColourModeSavedForTheComputerIsAskedForAtTheStart) {
    // Saved before the session is ready: the main queue has not run yet.
    settings->saveColorModeForUID(12, controller->viewer()->serverUID());
    ASSERT_TRUE(showing(window->sessionPage()));
    // The first image request the agent receives must already carry the saved mode. The 16-byte
    // request holds it at byte 8, where 12 is the value saved above.
    ASSERT_TRUE(running([&] { return !agent->receivedOfType(viewer::MonitorsModel::kImageRequestPacket).empty(); }));
    const auto request = agent->receivedOfType(viewer::MonitorsModel::kImageRequestPacket).front();
    ASSERT_EQ(request.data.size(), 16u);
    EXPECT_EQ(request.data[8], 12);
}

TEST_F(SessionWindowTest, APickInTheMonitorsWindowSwitchesThePictureAfterTheAcknowledgement) {
    ASSERT_TRUE(showing(window->sessionPage()));
    // Two 64 x 32 monitors side by side, with Right starting at x 64. Left carries true where
    // Right carries false, and the model then reports Left, ID "0", as selected.
    const test::screen::MonitorSpec left{"0", "Left", "\\\\.\\DISPLAY1", "64", "32", "0", "0", true, {}};
    const test::screen::MonitorSpec right{"1", "Right", "\\\\.\\DISPLAY2", "64", "32", "64", "0", false, {}};
    ASSERT_TRUE(agent->send(viewer::MonitorsModel::kMonitorsPacket,
                            noxa::bytesOf(test::screen::monitorsDocument({left, right}))));
    ASSERT_TRUE(running([&] { return window->monitorsButton()->isEnabled(); }));
    const auto model = controller->monitorsModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->SelectedMonitorID(), "0");
    // The image flow's one-monitor stand-in, handed over late, keeps the
    // agent's list.
    controller->viewer()->ProcessMonitorsXML(viewer::ImageFlow::defaultMonitorsXML(64, 32));
    EXPECT_EQ(model->getMonitorsInformation()->size(), 2u);
    test::screen::ImageStream stream(64, 32);
    // The picture is red first, so the later wait for green proves that a new picture arrived
    // after the acknowledgement.
    ASSERT_TRUE(agentShows(stream, 255, 0, 0));

    window->monitorsButton()->click();
    ASSERT_NE(window->monitorsWindow(), nullptr);
    viewer::MonitorsTable* table = window->monitorsWindow()->monitorsTableView();
    ASSERT_TRUE(window->monitorsWindow()->window()->isVisible());
    ASSERT_EQ(table->rowCount(), 2);
    // Clicks the centre of row 1 (Right) on the viewport, the widget that receives the table's
    // mouse events.
    click(table->viewport(), table->visualRect(table->model()->index(1, 0)).center());

    // The pick asks the agent for the second monitor and locks the
    // buttons until the agent acknowledges it.
    ASSERT_TRUE(running([&] { return !agent->receivedOfType(viewer::MonitorsModel::kMonitorChangePacket).empty(); }));
    const auto change = agent->receivedOfType(viewer::MonitorsModel::kMonitorChangePacket).front();
    // The body of the change request is the chosen monitor's device name.
    EXPECT_EQ(std::string(change.data.begin(), change.data.end()), right.device);
    // The lock reaches the window through the main queue, maybe after the
    // packet has left.
    EXPECT_TRUE(running([&] { return !window->monitorsButton()->isEnabled(); }));

    // The acknowledgement names the same device. Only after it do the buttons come back and the
    // selection move to ID "1".
    ASSERT_TRUE(agent->send(viewer::MonitorsReceiver::kMonitorAckPacket,
                            noxa::bytesOf(test::screen::monitorAck(right.device))));
    ASSERT_TRUE(agentShows(stream, 0, 255, 0));
    ASSERT_TRUE(running([&] { return window->monitorsButton()->isEnabled(); }));
    EXPECT_EQ(model->SelectedMonitorID(), "1");
    EXPECT_EQ(model->MapMouseToVirtualDesktop(), 0xFFFFFFFFu);
}

TEST_F(SessionWindowTest, TheReadySessionFeedsTheBarAndAChosenEntryTakesEffect) {
    viewer::YelmMainMenuViewController* bar = window->mainMenu();
    ASSERT_NE(bar, nullptr);
    // Before the session is ready the bar shows no active connection.
    EXPECT_FALSE(bar->connectionActive());
    ASSERT_TRUE(showing(window->sessionPage()));
    EXPECT_TRUE(bar->connectionActive());
    EXPECT_EQ(bar->connectionModel(), controller->connectionInfoModel());
    // The title names the status and the request once the window took it.
    // "<computer> - connected[v...]", or without the computer while its name is unknown.
    const QRegularExpression connected(QStringLiteral("^(.+ - )?connected\\[v"));
    ASSERT_TRUE(running([&] { return connected.match(window->windowTitle()).hasMatch(); }))
        << window->windowTitle().toStdString();
    // "[#77]" comes from the request ID that startSession passes in.
    EXPECT_TRUE(window->windowTitle().contains("[#77]")) << window->windowTitle().toStdString();

    bar->toolButton(viewer::YelmMainMenuViewController::kPreferencesCode)->click();
    QMenu* menu = bar->openedMenu();
    ASSERT_NE(menu, nullptr);
    QAction* details = nullptr;
    // Only the menu's top level is searched, for the action whose data is 54; menuEntry below also
    // searches submenus.
    for (QAction* action : menu->actions()) {
        if (action->data().toLongLong() == 54) details = action;
    }
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isEnabled());
    details->trigger();
    // The menu is cancelled after the trigger, so no menu is left open for later steps.
    bar->cancelOpenedMenu();
    // The switch of the chosen entry is stored.
    EXPECT_EQ(settings->getValueForKey(viewer::ConfigFileModel::kOpenSystemDetails), "1");
}

// The entry of `code` in `menu` or its submenus.
QAction* menuEntry(QMenu* menu, int64_t code) {
    // A depth-first search. An action that has a submenu is searched but never returned itself,
    // the first match wins, and nullptr means no action in the tree has that code.
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = menuEntry(action->menu(), code)) return found;
        } else if (action->data().toLongLong() == code) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(SessionWindowTest, ThePortForwardingEntryOpensTheComputersRulesOverTheWindow) {
    ASSERT_TRUE(showing(window->sessionPage()));
    // The entry is chosen through the menu host by its action code, the same way a menu click
    // reports it.
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(36);
    QPointer<viewer::NoxaPortForwardingList> list = window->portForwardingList();
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->mainWindow(), window);
    // The table is looked up by its object name and must be empty.
    EXPECT_EQ(list->findChild<QTableWidget*>("tableView")->rowCount(), 0);

    // Closed, it goes; the entry makes a new one.
    list->onClose();
    EXPECT_FALSE(list->isVisible());
    // The closed list is deleted later. Delivering the pending deferred deletes turns the QPointer
    // null, which proves the list was deleted and not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(36);
    ASSERT_NE(window->portForwardingList(), nullptr);
    EXPECT_TRUE(window->portForwardingList()->isVisible());
}

TEST_F(SessionWindowTest, TheWindowsFrameIsSavedAtTheConnectionsEndAndTakenByTheNextWindow) {
    using viewer::ConfigFileModel;
    ASSERT_TRUE(showing(window->sessionPage()));
    // An explicit frame makes the saved values known in advance.
    window->setGeometry(120, 80, 1000, 700);
    const QRect moved = window->geometry();
    // The frame is written when the connection ends. The wait uses the height key as the sign that
    // the values are in.
    controller->viewer()->Disconnect();
    ASSERT_TRUE(running([&] { return !settings->getValueForKey(ConfigFileModel::kWindowHeight).empty(); }));
    // Coordinates are stored as decimals with six places, so an x of 120 is stored as
    // "120.000000".
    EXPECT_EQ(settings->getValueForKey(ConfigFileModel::kWindowX), std::to_string(moved.x()) + ".000000");
    EXPECT_EQ(settings->getValueForKey(ConfigFileModel::kWindowWidth), std::to_string(moved.width()) + ".000000");

    // The window is moved away first, so restoring the saved frame can be told apart from leaving
    // the window where it was.
    window->setGeometry(10, 10, 900, 600);
    controller->PositionWindowFromIniParameters();
    EXPECT_EQ(window->geometry(), moved);
}

TEST_F(SessionWindowTest, TheColourOptionsOfTheTopBarAreSavedAndAskedOfTheAgent) {
    ASSERT_TRUE(showing(window->sessionPage()));
    viewer::YelmMainMenuViewController* bar = window->mainMenu();
    bar->showRemoteDesktopMenu();
    ASSERT_NE(bar->openedMenu(), nullptr);
    // menuEntry also looks through submenus, so the entry is found wherever it sits in the
    // remote-desktop menu.
    QAction* advanced = menuEntry(bar->openedMenu(), 4373);
    ASSERT_NE(advanced, nullptr);
    ASSERT_TRUE(advanced->isEnabled());
    advanced->trigger();
    bar->cancelOpenedMenu();

    ASSERT_NE(window->advancedOptions(), nullptr);
    ASSERT_TRUE(running([&] { return window->advancedOptions()->window()->isVisible(); }));
    viewer::AdvancedOptionsView* options = window->advancedOptions()->advancedOptionsView();
    // Nothing saved for the computer: low colour, the faster quality.
    EXPECT_EQ(options->sliderColor()->value(), int(viewer::AdvancedOptionsModel::kLowColor));
    EXPECT_EQ(options->sliderImageQuality()->value(), 0);

    // The requests already sent are counted, so the wait below can tell the new request from the
    // one sent at the start.
    const size_t before = agent->receivedOfType(viewer::MonitorsModel::kImageRequestPacket).size();
    options->sliderColor()->setValue(int(viewer::AdvancedOptionsModel::kHighColor));
    options->sliderImageQuality()->setValue(1);
    options->btnSubmit()->click();
    // The high-colour choice is stored for this server as 12, the same value the start-up test
    // saves by hand.
    EXPECT_EQ(settings->readColorModeForUID(controller->viewer()->serverUID()), 12);
    // Stored under "colormode" and the upper-case MD5 of the server UID.
    EXPECT_EQ(settingsStore->string("colormode40D0E9D2BED8C3B2E839A4B5BC71E137"), "12");
    ASSERT_TRUE(running(
        [&] { return agent->receivedOfType(viewer::MonitorsModel::kImageRequestPacket).size() > before; }));
    // back() is the newest request, the one the submit caused.
    const auto request = agent->receivedOfType(viewer::MonitorsModel::kImageRequestPacket).back();
    ASSERT_EQ(request.data.size(), 16u);
    EXPECT_EQ(request.data[8], 12);
    // Submitting closes the options window.
    EXPECT_FALSE(window->advancedOptions()->window()->isVisible());
}

TEST_F(SessionWindowTest, TheKeyboardMappingEntryRebuildsTheTranslationAndStoresTheSwitch) {
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_NE(window->remoteDesktop()->keyboardManager(), nullptr);
    // The current state is read first, so the test holds whichever way the stored setting starts.
    const bool unicode = window->remoteDesktop()->keyboardManager()->unicodeEnabled;
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(311);
    // The keyboard manager is read again after the toggle instead of through a pointer kept from
    // before.
    ASSERT_NE(window->remoteDesktop()->keyboardManager(), nullptr);
    EXPECT_EQ(window->remoteDesktop()->keyboardManager()->unicodeEnabled, !unicode);
    EXPECT_EQ(controller->unicodeKeyTranslation(), !unicode);
    // The stored switch records the new state: "1" when translation has just been turned on.
    EXPECT_EQ(settings->getValueForKey(viewer::ConfigFileModel::kEnableUnicodeKeyTranslation), unicode ? "0" : "1");
}

TEST_F(SessionWindowTest, TheIndicatorOpensTheNetworkStatisticsOfTheConnection) {
    ASSERT_TRUE(showing(window->sessionPage()));
    viewer::YelmMainMenuViewController* bar = window->mainMenu();
    // Waits until the bar holds a connection model before the indicator is used.
    ASSERT_TRUE(running([&] { return bar->connectionModel() != nullptr; }));
    const auto model = controller->connectionInfoModel();
    // The real connection's counters reach the model.
    test::screen::ImageStream stream(64, 32);
    // A picture makes the real connection count received bytes, so the model gets at least one
    // sample.
    ASSERT_TRUE(agentShows(stream, 0, 0, 255));
    ASSERT_TRUE(running([&] { return !model->bytesReceivedSamples().empty(); }));

    // Clicks two pixels in from the button's top-left corner, inside the button.
    click(bar->networkButton(), QPoint(2, 2));
    ASSERT_NE(window->networkStatisticsPopover(), nullptr);
    EXPECT_TRUE(window->networkStatisticsPopover()->isVisible());
    viewer::NoxaNetworkStatisticsViewController* statistics = window->networkStatistics();
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->securityTextField->text().toStdString(), model->connectionCipherString());
    const QString download = QString::fromStdString(viewer::VuLanguage::get("network.statistics.popover.download"));
    // The value is the localised download label followed by " - " and a figure. It is filled in
    // after the popover opens, hence the wait.
    ASSERT_TRUE(running([&] { return statistics->downloadStatsView->valueField->text().startsWith(download + " - "); }))
        << statistics->downloadStatsView->valueField->text().toStdString();

    // A second click shows the same popover again.
    window->networkStatisticsPopover()->hide();
    click(bar->networkButton(), QPoint(2, 2));
    // A second click must bring back the same statistics controller, not build a new one.
    EXPECT_EQ(window->networkStatistics(), statistics);
    EXPECT_TRUE(window->networkStatisticsPopover()->isVisible());
}

}  // namespace

namespace {

// Records the injected input under a lock: the control records are carried
// out on their own queue while the test reads.
class LockedInjector : public platform::InputInjector {
public:
    // available fixes what isAvailable reports for the whole test. With false, sharing with
    // control warns, as NoInjectionSessionWindowTest shows.
    explicit LockedInjector(bool available) : available_(available) {}
    bool isAvailable() const override { return available_; }
    void postKey(uint32_t x11Keycode, bool pressed) override {
        record("key " + std::to_string(x11Keycode) + (pressed ? " down" : " up"));
    }
    // Only the position is recorded. The three button states are dropped, so tests can compare
    // moves but not clicks.
    void postMouse(int32_t x, int32_t y, bool, bool, bool) override {
        record("mouse " + std::to_string(x) + "," + std::to_string(y));
    }
    void postWheel(int32_t amount) override { record("wheel " + std::to_string(amount)); }
    // Returns a copy made under the lock, so the test reads a snapshot while records may still
    // arrive.
    std::vector<std::string> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    void record(std::string line) {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(line));
    }
    const bool available_;
    mutable std::mutex mutex_;
    std::vector<std::string> posted_;
};

// Encodes one key record the way the agent sends it: the given sequence number and a Windows key
// value, with every other field at its default.
noxa::Bytes keyRecord(uint32_t sequence, uint32_t windowsKey) {
    viewer::ControlRecord record;
    record.sequence = sequence;
    record.kind = viewer::ControlRecord::kKey;
    record.value = windowsKey;
    const auto bytes = record.encode();
    return noxa::Bytes(bytes.begin(), bytes.end());
}

// Reads the packet's payload as text, here the XML body of the sharing-start packet.
std::string textOf(const viewer::VuPacket& packet) { return std::string(packet.data.begin(), packet.data.end()); }

// A session with an applet, whose technician has two screens; the capture
// and the input injection are simulated.
class AppletSessionWindowTest : public SessionWindowTest {
protected:
    void SetUp() override { SetUpWith(true, true); }
    // The fields must be filled before SessionWindowTest::SetUp runs, because that call copies
    // grabber and injector into the session it starts.
    void SetUpWith(bool captureAvailable, bool injectionAvailable) {
        appletSession = true;
        grabber = std::make_shared<farlink::test::ScriptedScreenGrabber>(captureAvailable);
        // Screen 0 is 64 x 32 with a colour that changes with x, and screen 1 is a flat 32 x 16.
        // The share popovers list them as "#0: Screen 0" and "#1: Screen 1".
        grabber->setScreens({farlink::test::ScriptedScreenGrabber::makeScreen(0, 64, 32, [](uint32_t x, uint32_t) {
                                 return x * 0x030201;
                             }),
                             farlink::test::ScriptedScreenGrabber::makeScreen(1, 32, 16, [](uint32_t, uint32_t) {
                                 return 0x102030;
                             })});
        // Kept with its own type so that tests can call posted(); injector holds the same object
        // through the base interface.
        lockedInjector = std::make_shared<LockedInjector>(injectionAvailable);
        injector = lockedInjector;
        SessionWindowTest::SetUp();
    }
    // Runs until the share menus offer the technician's screens.
    bool screensOffered() {
        // Waits on the with-control popover, which must exist and list both scripted screens.
        return running([&] {
            return window->shareScreenPopover(true) && window->shareScreenPopover(true)->screenButtons().size() == 2;
        });
    }
    // Empty when no alert is open, so a wait on a given key keeps running until that alert
    // appears.
    std::string openAlertText() const {
        return window->openAlert() ? window->openAlert()->informativeText().toStdString() : std::string();
    }

    std::shared_ptr<LockedInjector> lockedInjector;
};

TEST_F(AppletSessionWindowTest, SharingWithControlReachesTheAgentAndTheAgentsInputActsHere) {
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(screensOffered());
    // Each way of sharing opens its popover of the technician's screens.
    for (const bool withControl : {false, true}) {
        EXPECT_FALSE(window->shareScreenButton(withControl)->isHidden());
        window->shareScreenButton(withControl)->click();
        EXPECT_TRUE(window->shareScreenPopover(withControl)->IsShown());
        EXPECT_TRUE(window->hasPopoverVisible());
        EXPECT_TRUE(controller->anyPopoverShown());
        window->shareScreenPopover(withControl)->ClosePopover();
        EXPECT_FALSE(window->hasPopoverVisible());
        EXPECT_FALSE(controller->anyPopoverShown());
    }
    for (const bool withControl : {false, true}) {
        const auto& screens = window->shareScreenPopover(withControl)->screenButtons();
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_EQ(screens[0]->text(), "#0: Screen 0");
        EXPECT_EQ(screens[1]->text(), "#1: Screen 1");
    }
    // Before any sharing the agent's input does nothing here.
    uint32_t sequence = 0;
    // This record arrives before any sharing. The injector ends up with exactly one entry, which
    // shows this record was dropped.
    ASSERT_TRUE(agent->send(kControlPacket, keyRecord(sequence++, 65)));

    window->shareScreenButton(true)->click();
    // Choosing screen 0 in the with-control popover starts the sharing and closes the popover.
    window->shareScreenPopover(true)->screenButtons()[0]->click();
    EXPECT_FALSE(window->shareScreenPopover(true)->IsShown());
    // The start of the sharing goes to the agent as packet type 92, and with control its XML
    // allows both the mouse and the keyboard.
    ASSERT_TRUE(running([&] { return !agent->receivedOfType(92).empty(); }));
    const std::string start = textOf(agent->receivedOfType(92).front());
    EXPECT_NE(start.find("<allow_mouse_control>1</allow_mouse_control>"), std::string::npos) << start;
    EXPECT_NE(start.find("<allow_keyboard_control>1</allow_keyboard_control>"), std::string::npos) << start;
    EXPECT_TRUE(controller->IsShareScreenActive());
    EXPECT_FALSE(window->openAlert());
    // Each written band asks for the next one.
    ASSERT_TRUE(running([&] { return agent->receivedOfType(kImagePacket).size() >= 2; }));

    // The second record, with sequence 1 and the same key value 65, arrives while control is
    // allowed, so it is carried out.
    ASSERT_TRUE(agent->send(kControlPacket, keyRecord(sequence++, 65)));
    ASSERT_TRUE(running([&] { return !lockedInjector->posted().empty(); }));
    // It reaches the injector as keycode 38 pressed, the same keycode the key test above sends for
    // "a".
    EXPECT_EQ(lockedInjector->posted(), (std::vector<std::string>{"key 38 down"}));

    // The technician ends the sharing: the agent is told.
    controller->shareScreenSession()->stop(true);
    ASSERT_TRUE(running([&] { return !agent->receivedOfType(93).empty(); }));
    EXPECT_FALSE(controller->IsShareScreenActive());
    // The stop packet, type 93, has an empty body.
    EXPECT_TRUE(agent->receivedOfType(93).front().data.empty());
}

TEST_F(AppletSessionWindowTest, TheAgentEndsTheSharingWithoutBeingToldAgain) {
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(screensOffered());
    // Picks screen 1 in the view-only popover, whose start packet allows no mouse control.
    window->shareScreenPopover(false)->screenButtons()[1]->click();
    ASSERT_TRUE(running([&] { return !agent->receivedOfType(92).empty(); }));
    EXPECT_NE(textOf(agent->receivedOfType(92).front()).find("<allow_mouse_control>0</allow_mouse_control>"),
              std::string::npos);
    ASSERT_TRUE(controller->IsShareScreenActive());

    // The agent's own empty type-93 packet ends the sharing.
    ASSERT_TRUE(agent->send(93, noxa::Bytes{}));
    ASSERT_TRUE(running([&] { return !controller->IsShareScreenActive(); }));
    // View only: the agent's input is never carried out.
    ASSERT_TRUE(agent->send(kControlPacket, keyRecord(0, 65)));
    // There is nothing to wait for, since nothing should happen. Syncing the network and draining
    // the main queue makes sure the control record has been handled before the checks.
    network->sync([] {});
    main->drain();
    // The viewer does not answer the agent's stop with a stop of its own.
    EXPECT_TRUE(agent->receivedOfType(93).empty());
    EXPECT_TRUE(lockedInjector->posted().empty());
}

// Whether `popup` lies inside `window`, both on the screen.
testing::AssertionResult liesInside(const QWidget* popup, const QWidget* window) {
    // The popup must be shown. Both rectangles are taken in global coordinates, so a popup that is
    // its own top-level window compares correctly with the window.
    if (popup == nullptr || !popup->isVisible()) return testing::AssertionFailure() << "not shown";
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect placed(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    if (frame.contains(placed)) return testing::AssertionSuccess();
    // The failure message gives both rectangles, so a misplaced popup can be located from the log
    // alone.
    return testing::AssertionFailure() << "at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height() << ", window at " << frame.x() << "," << frame.y() << " "
                                       << frame.width() << "x" << frame.height();
}

// The window with `popup` drawn where it stands over it.
QImage windowWithPopup(QWidget* window, QWidget* popup) {
#ifdef FARLINK_ARTEFACTS_DIR
    // The artefacts folder is created up front, so the saves below have a place to write to.
    std::filesystem::create_directories(FARLINK_ARTEFACTS_DIR);
#endif
    QImage picture = window->grab().toImage();
    QPainter painter(&picture);
    // The popup is drawn at its offset from the window, both taken globally. A popup at global
    // (300, 200) over a window at (100, 50) is drawn at (200, 150) in the picture.
    painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), popup->grab());
    return picture;
}

TEST_F(AppletSessionWindowTest, EveryToolbarPopoverAndMenuStaysInsideA1024PixelWindow) {
    // The technician's texts, so that the popovers have their real widths.
    if (const auto english = noxa::LanguageBundle::load(viewer::VuLanguage::languagesFolder(), "en")) {
        viewer::VuLanguage::setStrings(english->strings());
    }
    // The brief system information panel is added before the session page shows; the
    // system-information button opens it further down.
    const auto briefPanel = viewer::addBriefSystemInfo(*controller, window);
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(screensOffered());
    // Within the screen, which is wider: the window alone holds the popovers in.
    const QRect screen = window->screen()->availableGeometry();
    // The window is placed 100 px in from the screen's left edge. More than 1224 px of screen
    // leaves room on its right too, so a popover that spilled out of the window would still be on
    // the screen, and only liesInside would catch it.
    ASSERT_GT(screen.width(), 1024 + 200) << "the screen leaves no room beside the window";
    // The test platform's font makes the top bar's tabs alone wider than
    // 1024 px, which a desktop's smaller font does not: the window may be
    // narrower than its bar here, as it may be there.
    window->setMinimumSize(1, 1);
    window->setGeometry(screen.left() + 100, screen.top() + 50, 1024, 700);
    main->drain();
    ASSERT_EQ(window->width(), 1024);

    viewer::YelmMainMenuViewController* bar = window->mainMenu();
    // Opens one menu, checks its place and cancels it, so each menu is measured on its own.
    const auto menuStaysInside = [&](const char* name, const std::function<void()>& open) {
        open();
        EXPECT_TRUE(liesInside(bar->openedMenu(), window)) << name;
        bar->cancelOpenedMenu();
    };
    menuStaysInside("remote desktop", [&] { bar->showRemoteDesktopMenu(); });
    menuStaysInside("session options",
                    [&] { bar->toolButton(viewer::YelmMainMenuViewController::kSessionOptionsCode)->click(); });
    menuStaysInside("preferences",
                    [&] { bar->toolButton(viewer::YelmMainMenuViewController::kPreferencesCode)->click(); });

    bar->toolButton(viewer::YelmMainMenuViewController::kSystemInfoCode)->click();
    QWidget* systemInfo = briefPanel->panel();
    EXPECT_TRUE(liesInside(systemInfo, window)) << "system information";
#ifdef FARLINK_ARTEFACTS_DIR
    if (systemInfo) windowWithPopup(window, systemInfo).save(FARLINK_ARTEFACTS_DIR "/system-information-1024.png");
#endif
    // The panel is hidden, so it does not cover the popovers that are checked next.
    if (systemInfo) systemInfo->hide();

    click(bar->networkButton(), QPoint(2, 2));
    EXPECT_TRUE(liesInside(window->networkStatisticsPopover(), window)) << "network statistics";
    if (window->networkStatisticsPopover()) window->networkStatisticsPopover()->hide();

    viewer::SessionPopovers& popovers = window->popovers();
    window->sessionButton()->click();
    ASSERT_NE(popovers.sessionPopover(), nullptr);
    EXPECT_TRUE(liesInside(popovers.sessionPopover()->popover(), window)) << "session";

    window->bottomBar()->remoteDesktopInteractionsButton()->click();
    ASSERT_NE(popovers.interactionMenu(), nullptr);
    QWidget* interactions = popovers.interactionMenu()->popover();
    EXPECT_TRUE(liesInside(interactions, window)) << "interactions";
#ifdef FARLINK_ARTEFACTS_DIR
    if (interactions) windowWithPopup(window, interactions).save(FARLINK_ARTEFACTS_DIR "/interactions-1024.png");
#endif
    // All session popovers are closed before the share popovers, so each one opens alone.
    popovers.closeAllPopovers();

    for (const bool withControl : {false, true}) {
        window->shareScreenButton(withControl)->click();
        EXPECT_TRUE(liesInside(window->shareScreenPopover(withControl)->popover(), window)) << "share " << withControl;
        window->shareScreenPopover(withControl)->ClosePopover();
    }
}

class NoInjectionSessionWindowTest : public AppletSessionWindowTest {
protected:
    // Capture works but injection does not.
    void SetUp() override { SetUpWith(true, false); }
};

TEST_F(NoInjectionSessionWindowTest, SharingWithControlWarnsThatInputCannotActHere) {
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(screensOffered());
    window->shareScreenPopover(true)->screenButtons()[0]->click();
    // The warning arrives as an alert, and its text is the raw key because no language table is
    // set.
    ASSERT_TRUE(running([&] { return openAlertText() == "share_screen_control_unavailable"; }));
    EXPECT_TRUE(controller->IsShareScreenActive());
    // The sharing itself goes on.
    EXPECT_TRUE(running([&] { return !agent->receivedOfType(92).empty(); }));
    // The session ends while the sharing runs (the teardown).
}

class NoCaptureSessionWindowTest : public AppletSessionWindowTest {
protected:
    // Capture is unavailable, while injection works.
    void SetUp() override { SetUpWith(false, true); }
};

TEST_F(NoCaptureSessionWindowTest, NoScreenIsOfferedAndAChoiceShowsTheUnavailableMessage) {
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(running([&] { return controller->shareScreenSession() != nullptr; }));
    // With no capture, neither share button is shown.
    EXPECT_TRUE(window->shareScreenButton(false)->isHidden());
    EXPECT_TRUE(window->shareScreenButton(true)->isHidden());
    // No button offers a screen, so the choice of screen 0, without control, is made on the
    // controller directly.
    controller->SelectedMonitorShareScreen(0, false);
    ASSERT_TRUE(running([&] { return openAlertText() == "share_screen_capture_unavailable"; }));
    EXPECT_FALSE(controller->IsShareScreenActive());
    // No sharing-start packet reaches the agent.
    EXPECT_TRUE(agent->receivedOfType(92).empty());
}

}  // namespace
