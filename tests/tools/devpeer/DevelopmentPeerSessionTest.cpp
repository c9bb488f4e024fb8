// The development peer's agent as the technician meets it: the real
// session window (offscreen) against its desktop and its served folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QLineEdit>
#include <QRadioButton>
#include <QMessageBox>
#include <QMouseEvent>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "PeerAgent.h"
#include "PeerDesktop.h"
#include "PeerFolder.h"
#include "PeerSystemCommands.h"
#include "fixtures/admin/SystemCommandAgent.h"
#include "support/LanguageTables.h"
#include "support/LogCapture.h"
#include "viewer/adminui/PrivilegesElevationController.h"
#include "viewer/adminui/RemotePrintingFeature.h"
#include "viewer/app/sessionwindow/InteractionMenuController.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/clipboard/ClipboardRecord.h"
#include "viewer/filesui/FTPFileTableModel.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "viewer/filesui/FTPViewController.h"
#include "viewer/input/ControlRecords.h"
#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/RemoteDesktopModel.h"
#include "viewer/screen/ScreenSession.h"
#include "viewer/screenui/RemoteDesktop.h"

namespace {

using namespace viewertest;
using devpeer::PeerDesktop;
using viewer::ViewerController;
namespace fs = std::filesystem;

// Where the session's picture is saved for a look.
const fs::path kGrabFolder = FARLINK_DEVPEER_GRABS;

// Runs the real session window offscreen against the development peer's desktop and served folder.
// SetUp starts the session first, builds the desktop on the fixture's agent, then fills the shared
// Peer so the packet callback can reach both. TearDown undoes this in reverse: it stops the
// desktop and clears its pointer before the session ends.
class DevelopmentPeerSessionTest : public SessionWindowFixture {
protected:
    // Hands the agent's packets to the desktop (on the main queue) and to
    // the folder (at once), as the development peer does.
    struct Peer {
        // Guards the four pointers below. SetUp writes them and the packet callback reads them, so
        // the callback never sees some filled and others not.
        std::mutex mutex;
        // Weak, so the callback does not keep the agent alive. Once it expires, packets are
        // dropped.
        std::weak_ptr<fixtures::FakeAgent> agent;
        // Not owned. It is null until SetUp fills it and again after TearDown, and the callback
        // drops every packet while it is null.
        PeerDesktop* desktop = nullptr;
        devpeer::PeerFolder* folder = nullptr;
        platform::MainQueue* main = nullptr;
    };

    // The folder lives under a directory named by process id, cleared first so files left by an
    // earlier run of the same id cannot show in the listings.
    void SetUp() override {
        root = fs::temp_directory_path() / ("farlink-devpeer-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        folder = std::make_unique<devpeer::PeerFolder>(root / "remote");
        Session session;
        // The agent announces itself as the development peer's does.
        session.login = devpeer::agentLoginScript(false);
        // The callback holds its own copy of the shared Peer, so the Peer outlives the fixture's
        // member for as long as the session keeps the callback.
        session.login.otherPackets = [peer = peer](const viewer::VuPacket& packet) {
            std::lock_guard lock(peer->mutex);
            const auto agent = peer->agent.lock();
            // Packets that arrive before SetUp publishes the pointers, or after TearDown clears
            // the desktop, are dropped here.
            if (!agent || !peer->desktop) return;
            // The folder answers at once, on whatever thread delivers the packet.
            if (const auto reply = peer->folder->answer(packet.type, packet.data)) {
                agent->send(reply->type, reply->body);
            }
            // A system-command answer goes back as packet type 8, the type the
            // administrator-rights test counts.
            if (const auto answer = devpeer::answerSystemCommand(packet.type, packet.data)) agent->send(8, *answer);
            // Every packet also goes to the desktop, even one the folder answered. It runs on the
            // main queue with a copy of the data, because the callback's packet reference does not
            // outlive this call.
            peer->main->async([desktop = peer->desktop, type = packet.type, data = packet.data] {
                desktop->receive(type, data);
            });
        };
        startSession(session);
        // Made after startSession because it is built on the agent that the session start
        // provides.
        desktop = std::make_unique<PeerDesktop>(agent);
        {
            std::lock_guard lock(peer->mutex);
            peer->agent = agent;
            peer->desktop = desktop.get();
            peer->folder = folder.get();
            peer->main = main.get();
        }
        // The order matters: the session page must show and the client report ready before the
        // desktop starts sending pictures, and the wait on the square proves the first picture
        // reached the view.
        ASSERT_TRUE(showing(window->sessionPage()));
        ASSERT_TRUE(running([&] { return login->clientReady().has_value(); }));
        desktop->start(*main);
        ASSERT_TRUE(running([&] { return shows(desktop->squareLeft()); }));
    }
    // The desktop stops first and its pointer is cleared under the lock, so packets still arriving
    // during the fixture's teardown are dropped instead of reaching it.
    void TearDown() override {
        desktop->stop();
        {
            std::lock_guard lock(peer->mutex);
            peer->desktop = nullptr;
        }
        SessionWindowFixture::TearDown();
        // Removed last, after the session that served from it has ended.
        fs::remove_all(root);
    }

    // Converted to one format, so pixel reads and whole-image comparisons against the agent's
    // picture do not depend on how the view stores its image.
    QImage shown() const {
        return window->remoteDesktop()->currentImage().convertToFormat(QImage::Format_RGB32);
    }
    // The view shows the agent's picture at (x, y), to the pixel.
    bool showsAgentPixel(int x, int y) const {
        const QImage image = shown();
        // A size mismatch, as before the first full picture arrives, returns false instead of
        // reading outside the image.
        if (image.size() != desktop->picture().size()) return false;
        return image.pixel(x, y) == desktop->picture().pixel(x, y);
    }
    // The view shows the square with its left edge at `left`.
    bool shows(int left) const {
        const QImage image = shown();
        if (image.width() != int(PeerDesktop::kWidth) || image.height() != int(PeerDesktop::kHeight)) return false;
        const QRgb square = qRgb(0x2f, 0x80, 0xed);
        // Probes two pixels just inside opposite corners of the square. With left at 100 it reads
        // (101, top+1) and (100+kSquare-2, top+kSquare-2), so both corners must carry the square's
        // colour.
        return image.pixel(left + 1, PeerDesktop::kSquareTop + 1) == square &&
               image.pixel(left + PeerDesktop::kSquare - 2, PeerDesktop::kSquareTop + PeerDesktop::kSquare - 2) ==
                   square;
    }
    void grab(const std::string& name) {
        fs::create_directories(kGrabFolder);
        // A fixed 1280×800 size gives every saved picture the same dimensions.
        window->resize(1280, 800);
        window->grab().save(QString::fromStdString((kGrabFolder / name).string()));
    }

    // Shared, because the login callback captures a copy of this pointer.
    std::shared_ptr<Peer> peer = std::make_shared<Peer>();
    fs::path root;
    std::unique_ptr<devpeer::PeerFolder> folder;
    std::unique_ptr<PeerDesktop> desktop;
};

TEST_F(DevelopmentPeerSessionTest, TheSquareMovesRightOverTheBackground) {
    const int first = desktop->squareLeft();
    // First the desktop's own square moves one step, then the view catches up. Waiting on both
    // keeps a slow frame from failing the test.
    ASSERT_TRUE(running([&] { return desktop->squareLeft() == first + PeerDesktop::kSquareStep; }));
    ASSERT_TRUE(running([&] { return shows(first + PeerDesktop::kSquareStep); }));
    // Where the square was, the background shows again.
    EXPECT_TRUE(showsAgentPixel(first + 1, PeerDesktop::kSquareTop + 1));
    // The old spot, checked directly: it must no longer carry the square's colour.
    EXPECT_NE(shown().pixel(first + 1, PeerDesktop::kSquareTop + 1), qRgb(0x2f, 0x80, 0xed));
    // The view's picture is the agent's, row for row (the block origin
    // counts from the bottom).
    ASSERT_TRUE(running([&] { return shown() == desktop->picture(); }));
}

TEST_F(DevelopmentPeerSessionTest, AClickShowsWhereItLanded) {
    QWidget* picture = window->remoteDesktop()->rdImage();
    // Resized so the picture widget is scaled, and view coordinates differ from desktop
    // coordinates.
    window->resize(1280, 800);
    // A quarter of the way across and halfway down the drawn picture, in widget coordinates.
    const QPointF at(picture->width() / 4.0, picture->height() / 2.0);
    // The events go straight to the picture widget: a move, then a press, then a release, as a
    // real click would arrive.
    QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &release);
    ASSERT_TRUE(running([&] { return desktop->lastClick().has_value(); }));
    // The click lands where the pointer's tip was on the picture (the
    // view's small pointer correction), within the rounding of the scaled
    // view.
    const QPoint landed = *desktop->lastClick();
    const QRect drawn = window->remoteDesktop()->rdImage()->rect();
    // The expected point is the corrected tip scaled by desktop size over drawn size. The
    // tolerance is one view pixel's worth of desktop pixels plus one: if the drawn width is half
    // the desktop's, each view pixel covers two desktop pixels and the tolerance is 3.
    const auto tip = viewer::RemoteDesktopModel::correctedPointer(at.x(), at.y(), false);
    const double expectedX = tip.x * PeerDesktop::kWidth / drawn.width();
    const double expectedY = tip.y * PeerDesktop::kHeight / drawn.height();
    EXPECT_NEAR(landed.x(), expectedX, PeerDesktop::kWidth / double(drawn.width()) + 1) << drawn.width();
    EXPECT_NEAR(landed.y(), expectedY, PeerDesktop::kHeight / double(drawn.height()) + 1) << drawn.height();
    // The ring around it reaches the view.
    ASSERT_TRUE(running([&] {
        // Landed is in desktop pixels, and shown() has the desktop's size, so the ring is looked
        // for ten pixels to its right in that image: strongly red and weakly green.
        const QImage image = shown();
        return image.size() == desktop->picture().size() && qRed(image.pixel(landed.x() + 10, landed.y())) > 200 &&
               qGreen(image.pixel(landed.x() + 10, landed.y())) < 80;
    }));
    grab("devpeer-session.png");
}

TEST_F(DevelopmentPeerSessionTest, TheSecondMonitorCanBePicked) {
    ASSERT_TRUE(running([&] {
        // The model must list both monitors before one can be picked.
        const auto monitors = controller->monitorsModel()->getMonitorsInformation();
        return monitors && monitors->size() == 2;
    }));
    // Taken before the switch, so it is the first monitor's picture.
    const QImage first = desktop->picture();
    controller->SelectedMonitor2(1);
    ASSERT_TRUE(running([&] { return desktop->currentMonitor() == 1; }));
    // The model keeps the monitor as a string id.
    EXPECT_EQ(controller->monitorsModel()->SelectedMonitorID(), "1");
    // The view shows the other monitor's picture.
    ASSERT_TRUE(running([&] { return shown() == desktop->picture(); }));
    const QImage second = shown();
    int differing = 0;
    // Every fourth pixel in each direction is probed. The pictures must differ nearly everywhere,
    // not merely where the square moved.
    for (int y = 0; y < second.height(); y += 4) {
        for (int x = 0; x < second.width(); x += 4) differing += second.pixel(x, y) != first.pixel(x, y) ? 1 : 0;
    }
    EXPECT_GT(differing, 10000);  // of 25,000 probed, the square's few aside
}

TEST_F(DevelopmentPeerSessionTest, TheFileTabListsAndDownloadsThePeersFolder) {
    auto* tab = window->fileTransfer();
    ASSERT_TRUE(tab);
    // The English texts, so that the picture shows what a technician reads.
    viewer::VuLanguage::setStrings(
        farlink::test::readLanguageTable(fs::path(FARLINK_SOURCE_DIR) / "resources/languages/en.json"));
    tab->SetTranslations();
    auto* tree = tab->remoteTreeModel();
    // The agent's one drive, and its folders below it.
    ASSERT_TRUE(running([&] { return tree->rowCount() == 1 && tree->rowCount(tree->index(0, 0)) == 4; }));
    EXPECT_EQ(tree->index(0, 0).data().toString(), "C:\\");
    window->tabButton(ViewerController::Tab::FileTransfer)->click();
    // Selecting the drive in the tree is what fills the table.
    tab->remoteTreeView()->selectionModel()->select(tree->index(0, 0), QItemSelectionModel::ClearAndSelect);
    auto* table = tab->remoteTableModel();
    ASSERT_TRUE(running([&] { return table->rowCount() == 5; }));
    std::vector<std::string> names;
    for (int row = 0; row < table->rowCount(); ++row) names.push_back(table->index(row, 0).data().toString().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Documents", "Logs", "Pictures", "Projects", "hello.txt"}));

    // Into the Logs folder, and its log downloaded (several blocks).
    tab->remoteTreeView()->selectionModel()->select(tree->index(1, 0, tree->index(0, 0)),
                                                    QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(running([&] {
        return table->rowCount() == 1 && table->index(0, 0).data().toString() == "printer.log";
    }));
    // The download target is selected in the local tree before the download starts, so the file
    // lands there.
    const fs::path local = fs::path(std::getenv("HOME")) / "devpeer-downloads";
    fs::create_directories(local);
    ASSERT_TRUE(tab->localFolderTree().shouldSelectItem(
        viewer::FTPElement::CreateFolderElement("devpeer-downloads", local.string())));
    tab->remoteTableView()->selectionModel()->select(table->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The download waits on a confirmation, answered by the button whose text is the translated
    // "yes".
    tab->DownloadSelectedFiles(false, nullptr);
    ASSERT_TRUE(running([&] { return tab->openConfirmation() != nullptr; }));
    for (QAbstractButton* button : tab->openConfirmation()->buttons()) {
        if (button->text().toStdString() == viewer::VuLanguage::get("yes")) button->click();
    }
    const auto same = [](const fs::path& a, const fs::path& b) {
        // Compares the two files' whole byte contents.
        std::ostringstream left, right;
        left << std::ifstream(a, std::ios::binary).rdbuf();
        right << std::ifstream(b, std::ios::binary).rdbuf();
        return left.str() == right.str();
    };
    const fs::path downloaded = local / "printer.log";
    // Waits until the size and every byte match the file the peer serves from root/remote/Logs.
    ASSERT_TRUE(running([&] {
        return fs::exists(downloaded) && fs::file_size(downloaded) == fs::file_size(root / "remote" / "Logs" / "printer.log") &&
               same(downloaded, root / "remote" / "Logs" / "printer.log");
    }));
    // The local side shows the file once the transfer is done.
    auto* localTable = tab->localTableModel();
    ASSERT_TRUE(running([&] {
        return localTable->rowCount() == 1 && localTable->index(0, 0).data().toString() == "printer.log";
    }));
    grab("devpeer-files.png");
}

TEST_F(DevelopmentPeerSessionTest, TypedTextAndTheClipboardShowOnTheDesktop) {
    // Key records as the viewer sends them: characters as Unicode units,
    // editing keys as virtual keys.
    viewer::ControlRecord record;
    // Records go straight to the desktop, not through the session, and each gets the next sequence
    // number.
    const auto send = [&](uint8_t kind, uint32_t flags, uint32_t value, uint32_t data) {
        record.kind = kind;
        record.flags = flags;
        record.value = value;
        record.data = data;
        const auto bytes = record.encode();
        desktop->receive(viewer::kControlPacket, noxa::Bytes(bytes.begin(), bytes.end()));
        ++record.sequence;
    };
    using viewer::ControlRecord;
    // The literal's closing zero unit ends the loop. Each character goes as a key down, then a key
    // up.
    for (const char16_t unit : u"Hi!x") {
        if (unit == 0) break;
        send(ControlRecord::kUnicodeKey, ControlRecord::kKeyUnicode, 0, unit);
        send(ControlRecord::kUnicodeKey, ControlRecord::kKeyUnicode | ControlRecord::kKeyUp, 0, unit);
    }
    // Backspace removes the "x", leaving "Hi!". Q with Shift held gives "Q", and Q after Shift's
    // release gives "q".
    send(ControlRecord::kKey, 0, 0x08, 0);  // Backspace
    send(ControlRecord::kKey, 0, 0x10, 0);  // Shift down, then a letter key
    send(ControlRecord::kKey, 0, 'Q', 0);
    send(ControlRecord::kKey, ControlRecord::kKeyUp, 0x10, 0);
    send(ControlRecord::kKey, 0, 'Q', 0);
    EXPECT_EQ(desktop->typed(), "Hi!Qq");

    // A copy on the technician's side reaches the agent's clipboard and
    // comes back marked, once: the marked text is not echoed again.
    desktop->receive(3, viewer::encodeClipboardRecord(1, noxa::bytesOf("copied"), true));
    EXPECT_EQ(desktop->clipboardText(), std::string("copied") + PeerDesktop::kEchoMark);
    desktop->receive(3, viewer::encodeClipboardRecord(1, noxa::bytesOf(desktop->clipboardText()), true));
    EXPECT_EQ(desktop->clipboardText(), std::string("copied") + PeerDesktop::kEchoMark);
}

TEST_F(DevelopmentPeerSessionTest, AdministratorRightsAreAskedOfTheAgent) {
    // The feature must be added before the menu action can open its form.
    controller->windowFeatures().add(std::make_shared<viewer::PrivilegesElevationFeature>(
        [](const std::string& key) { return viewer::VuLanguage::get(key); }));
    LogCapture log;
    // The session menu's request-administrator-rights entry.
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(609);
    auto* form = dynamic_cast<viewer::PrivilegesElevationController*>(controller->privilegesElevationController().get());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(running([&] { return form->window()->isVisible(); }));
    // The form belongs to the session window.
    EXPECT_EQ(form->window()->parentWidget(), window);
    form->techProvideCredentialsRadio->click();
    form->usernameTextView->setText("Administrator");
    form->passwordTextView->setText("devpeer-Pa55");
    fs::create_directories(kGrabFolder);
    form->window()->grab().save(QString::fromStdString((kGrabFolder / "devpeer-admin-rights.png").string()));
    form->okBtn->click();
    // Exactly one system-command packet reaches the agent.
    ASSERT_TRUE(agentReceived(8, 1));
    // It carries command 7, with the credentials as tagged text.
    const auto request = fixtures::readSystemCommand(agent->receivedOfType(8).front().data);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, 7u);
    EXPECT_EQ(request->text, "<USERNAME>Administrator</USERNAME><PASSWORD>devpeer-Pa55</PASSWORD>");
    // The agent's success answer, as the connection logs it.
    ASSERT_TRUE(running([&] { return log.contains("Remote System Command Success"); }));
    // After the answer the controller lets go of the form.
    EXPECT_EQ(controller->privilegesElevationController(), nullptr);
    // No captured log line may carry the password.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("devpeer-Pa55"), std::string::npos) << line;
}

TEST_F(DevelopmentPeerSessionTest, TheInteractionsMenuListsThisMachinesPrinters) {
    // The menu lists this machine's printers as the catalog reports them.
    const auto catalog = std::make_shared<viewer::QtPrinterCatalog>();
    std::vector<std::string> chosen;
    // The feature's callback records each chosen name and also passes it to the file tab, so both
    // effects can be checked.
    controller->windowFeatures().add(std::make_shared<viewer::RemotePrintingFeature>(viewer::RemotePrintingFeature::Services{
        .printing = {.printers = catalog, .printDialog = nullptr, .openFile = nullptr, .translate = nullptr,
                     .openPdf = nullptr},
        .setDefaultPrinterName = [&](const std::string& name) {
            chosen.push_back(name);
            window->fileTransfer()->setDefaultPrinterName(name);
        }}));
    window->bottomBar()->remoteDesktopInteractionsButton()->click();
    auto* interactions = window->popovers().interactionMenu();
    ASSERT_NE(interactions, nullptr);
    // The printer button exists only once the interactions popover is built.
    ASSERT_TRUE(running([&] { return interactions->localDefaultPrinterBtn != nullptr; }));
    interactions->localDefaultPrinterBtn->click();
    auto* menu = interactions->localDefaultPrinterBtn->findChild<QMenu*>("LocalDefaultPrinter");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(running([&] { return menu->isVisible(); }));
    std::vector<std::string> titles;
    for (QAction* action : menu->actions()) titles.push_back(action->text().toStdString());
    auto expected = catalog->printerNames();
    // The printers come in the catalog's order, and an "Always Ask" entry closes the menu.
    expected.push_back("Always Ask");
    EXPECT_EQ(titles, expected);
    // Choosing "Always Ask" passes an empty name, which also clears the file tab's default
    // printer.
    menu->actions().back()->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{""});
    EXPECT_EQ(window->fileTransfer()->defaultPrinterName(), "");
}

}  // namespace
