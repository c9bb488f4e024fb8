// The file-transfer tab offscreen, against the simulated agent's file
// system: what it shows of both sides and what the technician's clicks do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "fixtures/files/LoopbackFileAgent.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "platform/MainQueue.h"
#include "support/LanguageTables.h"
#include "support/QtApplication.h"
#include "viewer/filesui/FTPFileTableModel.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "noxautils/files/VuFtpFunctions.h"
#include "viewer/filesui/FTPTransferPanels.h"
#include "viewer/filesui/FTPViewController.h"

namespace {

using namespace viewer;
using noxa::VuFtpFunctions;
namespace fs = std::filesystem;

using LoopbackAgent = fixtures::LoopbackFileAgent;

// Records what the tab asks of its host instead of opening popovers: menu names (with "empty" when
// the menu has no row), print requests as path pairs, and each local folder shown.
class MenuHost : public FTPViewController::Host {
public:
    void OpenDownloadMenuPopover(bool empty, const QRect&) override { menus.push_back(empty ? "download empty" : "download"); }
    void OpenUploadMenuPopover(bool empty, const QRect&) override { menus.push_back(empty ? "upload empty" : "upload"); }
    void OpenFolderMenuPopover(int32_t type, const QRect&) override { menus.push_back("folder " + std::to_string(type)); }
    void ShowRemotePrinting(const std::string& localPath, const std::string& remotePath) override {
        printing.emplace_back(localPath, remotePath);
    }
    void LocalFolderShown(const std::string& path) override { shownFolders.push_back(path); }
    std::vector<std::string> menus;
    std::vector<std::string> shownFolders;
    std::vector<std::pair<std::string, std::string>> printing;
};

// What the tab hands to the desktop, recorded instead of done.
struct DesktopRecord {
    // Paths handed to the open, print and reveal callbacks, in call order.
    std::vector<std::string> opened;
    std::vector<std::string> printed;
    std::vector<std::string> revealed;
};

// Reads a whole file as a string. A missing file reads as empty, so pump conditions on it stay
// false until the transfer lands.
std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Column-0 display texts of the rows under parent, the top level by default.
std::vector<std::string> rowNames(const QAbstractItemModel* model, const QModelIndex& parent = {}) {
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names.push_back(model->index(row, 0, parent).data().toString().toStdString());
    return names;
}

// Each test gets a fresh tab connected to a loopback agent whose file system is base/remote, with
// a translator, host and desktop that only record.
class FileTabTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        // The headless main queue is installed before the tab exists, so the work it posts runs
        // only inside pump and drain.
        platform::MainQueue::install(main);
        // Unlike LocalFilesTest, the folder name carries only the process ID; each test clears and
        // rebuilds it.
        base = fs::temp_directory_path() / ("farlink-filetab-" + std::to_string(::getpid()));
        fs::remove_all(base);
        // Remote side: docs/a.txt and readme.txt ("remote text", 11 bytes). Local side: the folder
        // sub and up.txt ("local text", 10 bytes).
        fs::create_directories(base / "remote" / "docs");
        fs::create_directories(base / "local" / "sub");
        std::ofstream(base / "remote" / "readme.txt") << "remote text";
        std::ofstream(base / "remote" / "docs" / "a.txt") << "a";
        std::ofstream(base / "local" / "up.txt") << "local text";
        agent = std::make_shared<LoopbackAgent>((base / "remote").string());
        // Every key looked up goes into asked and comes back prefixed "T:", so each text shown
        // names its key.
        tab = std::make_unique<FTPViewController>([this](const std::string& key) {
            asked.insert(key);
            return "T:" + key;
        });
        tab->setHost(&host);
        // Open, print and reveal are recorded and reported as done, so nothing reaches the real
        // desktop.
        tab->setDesktop({[this](const std::string& path) { desktop.opened.push_back(path); return true; },
                         [this](const std::string& path) { desktop.printed.push_back(path); return true; },
                         [this](const std::string& path) { desktop.revealed.push_back(path); }});
        tab->resize(1200, 800);
        tab->show();
        tab->InitializeDataSource(agent, *agent, 2, false);
        // Setup waits until the remote tree holds its root "/" with exactly one child folder,
        // docs.
        ASSERT_TRUE(pump([&] { return remoteRoot().isValid() && tab->remoteTreeModel()->rowCount(remoteRoot()) == 1; }));
    }
    void TearDown() override {
        // The tab goes first, and the queue is drained before the agent is released, so any work
        // the tab posted runs while the agent still exists.
        tab.reset();
        main->drain();
        agent.reset();
        platform::MainQueue::install(nullptr);
        fs::remove_all(base);
    }

    // Answers the agent's part and runs the main queue until `done`.
    bool pump(const std::function<bool()>& done) {
        // Each round delivers the agent's queued replies, runs Qt's events and deletes objects
        // marked for deferred deletion, then tests done. The tests take a true result to mean done
        // was reached within 20 seconds.
        return main->runUntil(
            [&] {
                agent->deliver();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return done();
            },
            std::chrono::seconds(20));
    }
    // The remote tree's only top-level row, the "/" drive.
    QModelIndex remoteRoot() const { return tab->remoteTreeModel()->index(0, 0); }
    // The technician selects the remote drive in the tree.
    void selectRemoteRoot() {
        // Selecting the root lists it in the remote table; the wait ends when its two rows, docs
        // and readme.txt, are there.
        tab->remoteTreeView()->selectionModel()->select(remoteRoot(), QItemSelectionModel::ClearAndSelect);
        ASSERT_TRUE(pump([&] { return tab->remoteTableModel()->rowCount() == 2; }));
    }
    // What a selection of the local folder in the local tree does.
    void selectLocalFolder() {
        const auto folder = FTPElement::CreateFolderElement("local", (base / "local").string());
        // The local table is filled by the time shouldSelectItem returns, so no pump is needed
        // before the row check.
        ASSERT_TRUE(tab->localFolderTree().shouldSelectItem(folder));
        ASSERT_EQ(rowNames(tab->localTableModel()), (std::vector<std::string>{"sub", "up.txt"}));
    }
    void doubleClick(QTableView* table, int row) {
        // A double click sent to the viewport at the centre of the row's first cell.
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QMouseEvent press(QEvent::MouseButtonDblClick, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &press);
    }
    void rightClick(QTableView* table, QPoint at) {
        // Only a right-button release is sent; the tests below show that the menus open on it.
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &release);
    }

    // Answers the confirmation sheet with "yes" or "no"; its text.
    std::string answer(bool yes) {
        // Waits for a visible confirmation, clicks the button whose text is "T:yes" or "T:no",
        // waits for the sheet to go, and returns its informative text, or an empty string after
        // recording a failure.
        if (!pump([&] { return tab->openConfirmation() && tab->openConfirmation()->isVisible(); })) {
            ADD_FAILURE() << "no confirmation";
            return {};
        }
        QMessageBox* box = tab->openConfirmation();
        const std::string shown = box->informativeText().toStdString();
        for (auto* button : box->buttons())
            if (button->text() == (yes ? "T:yes" : "T:no")) button->click();
        // Waiting for the sheet to close lets its answer take effect before the caller goes on.
        pump([&] { return tab->openConfirmation() == nullptr; });
        return shown;
    }
    bool queueIdle() {
        const auto queue = tab->transferQueue();
        // A missing queue counts as busy.
        return queue && !queue->HasActiveElementOnQueue() && !queue->HasPendingElementsOnQueue();
    }
    // Clears first, then adds each listed row, so several rows can end up selected together.
    void selectRows(QTableView* table, std::initializer_list<int> rows) {
        table->clearSelection();
        for (const int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    DesktopRecord desktop;
    // Every language key the tab looked up.
    std::set<std::string> asked;
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    fs::path base;
    std::shared_ptr<LoopbackAgent> agent;
    MenuHost host;
    std::unique_ptr<FTPViewController> tab;
};

TEST_F(FileTabTest, ListsTheRemoteRootAndItsFolder) {
    // The count of type-4 messages the agent has received; setup sent one.
    EXPECT_EQ(agent->sentOfType(4), 1u);
    EXPECT_EQ(rowNames(tab->remoteTreeModel()), std::vector<std::string>{"/"});
    EXPECT_EQ(rowNames(tab->remoteTreeModel(), remoteRoot()), std::vector<std::string>{"docs"});

    selectRemoteRoot();
    EXPECT_EQ(rowNames(tab->remoteTableModel()), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(tab->LastSelectedTree(), static_cast<uint32_t>(kRemoteTreeView));
    EXPECT_EQ(tab->remoteFolderTree().GetLastSelectedRemoteTreeElement()->Path(), "/");
    // "11 bytes" is the length of "remote text".
    const auto size = tab->remoteTableModel()->index(1, FTPFileTableModel::Size).data().toString();
    EXPECT_EQ(size.toStdString(), "11 bytes");

    // A second initialisation with the same connection neither refills
    // nor asks again.
    tab->InitializeDataSource(agent, *agent, 2, false);
    ASSERT_TRUE(pump([] { return true; }));
    // Still one after the second InitializeDataSource with the same agent.
    EXPECT_EQ(agent->sentOfType(4), 1u);
}

// HOME points at the local folder only while a second tab starts. It is restored before any
// assertion, so a failing assertion cannot leave it changed.
TEST_F(FileTabTest, TheLocalSideOpensAtTheHomeFolder) {
    const char* previous = std::getenv("HOME");
    const std::string savedHome = previous ? previous : "";
    ::setenv("HOME", (base / "local").c_str(), 1);
    auto otherAgent = std::make_shared<LoopbackAgent>((base / "remote").string());
    // A separate tab and agent, so the fixture's tab, which started under the fixture's HOME,
    // plays no part.
    auto fresh = std::make_unique<FTPViewController>([](const std::string& key) { return key; });
    fresh->setHost(&host);
    fresh->resize(1200, 800);
    fresh->show();
    fresh->InitializeDataSource(otherAgent, *otherAgent, 2, false);
    const bool opened = pump([&] {
        return rowNames(fresh->localTableModel()) == std::vector<std::string>{"sub", "up.txt"};
    });
    if (previous) ::setenv("HOME", savedHome.c_str(), 1);
    else ::unsetenv("HOME");
    ASSERT_TRUE(opened);
    // The home folder is the tree's selection, its way down opened.
    const auto chosen = fresh->localFolderTree().GetLastSelectedLocalTreeElement();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Path(), (base / "local").string());
    const QModelIndex at = fresh->localTreeModel()->indexOf(chosen);
    ASSERT_TRUE(at.isValid());
    EXPECT_TRUE(fresh->localTreeView()->selectionModel()->isSelected(at));
    // The chosen row's parent is expanded, so the way down to it is visible.
    EXPECT_TRUE(fresh->localTreeView()->isExpanded(at.parent()));
    // No tree counts as the technician's choice yet.
    EXPECT_EQ(fresh->LastSelectedTree(), 0u);
    fresh.reset();
    // Drained so that work posted by the closed tab finishes within this test.
    main->drain();
}

// Checks that dateText keeps the full year for dates as early as 1601 and that recent dates use
// the locale's short date format.
TEST(FTPFileTableDates, FarDatesShowTheirWholeYear) {
    using namespace std::chrono;
    const QString first = FTPFileTableModel::dateText(noxa::FileDate(sys_days(year(1601) / 1 / 1) + hours(12)));
    EXPECT_TRUE(first.contains("1601")) << first.toStdString();
    const QString recent = FTPFileTableModel::dateText(noxa::FileDate(sys_days(year(2020) / 6 / 1) + hours(12)));
    // The expected text is the locale's short date followed by the local time of 1590969600 + 12 *
    // 3600 seconds, the same instant as 2020-06-01 12:00 UTC above.
    EXPECT_EQ(recent, QLocale().toString(QDate(2020, 6, 1), QLocale::ShortFormat) + " " +
                          QLocale().toString(QDateTime::fromSecsSinceEpoch(1590969600 + 12 * 3600).time(), "HH:mm:ss"));
}

// Texts come from the translator, except the queue's direction header, which is expected to read
// "< - >" unchanged.
TEST_F(FileTabTest, Texts) {
    EXPECT_EQ(tab->localFilesTitle()->text().toStdString(), "T:local_list");
    EXPECT_TRUE(tab->transferQueuePriorityTitle()->isHidden());
    EXPECT_EQ(tab->transferQueuePriorityTitle()->text().toStdString(), "T:transfer_queue_priority");
    EXPECT_EQ(tab->remoteTableModel()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              "T:attr");
    EXPECT_EQ(tab->folderButton(5)->toolTip().toStdString(), "T:ftp.remote.button.hint.create");
    auto* queue = tab->progressTableView()->model();
    // Header 1 of the queue table is the direction column and header 4 the local folder.
    EXPECT_EQ(queue->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "< - >");
    EXPECT_EQ(queue->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "T:local_folder");
}

TEST_F(FileTabTest, DoubleClickDownloadsARemoteFileIntoTheLocalFolder) {
    selectLocalFolder();
    selectRemoteRoot();
    // Row 1 is readme.txt. After "yes" it lands in the selected local folder.
    doubleClick(tab->remoteTableView(), 1);
    EXPECT_EQ(answer(true), "T:confirm_download");
    ASSERT_TRUE(pump([&] { return contents(base / "local" / "readme.txt") == "remote text"; }));
    // A double click on a remote folder lists it.
    const size_t listings = agent->sentOfType(5);
    doubleClick(tab->remoteTableView(), 0);
    ASSERT_TRUE(pump([&] { return rowNames(tab->remoteTableModel()) == std::vector<std::string>{"a.txt"}; }));
    EXPECT_GT(agent->sentOfType(5), listings);
}

// Same as the download, with the selections made in the other order. The file goes to the remote
// folder selected earlier.
TEST_F(FileTabTest, DoubleClickUploadsALocalFileIntoTheRemoteFolder) {
    selectRemoteRoot();
    selectLocalFolder();
    doubleClick(tab->localTableView(), 1);
    answer(true);
    ASSERT_TRUE(pump([&] { return contents(base / "remote" / "up.txt") == "local text"; }));
}

// The folder the local table shows is where the technician may paste
// remote files next: the session window hears of every one.
TEST_F(FileTabTest, EveryLocalFolderShownIsReported) {
    selectLocalFolder();
    ASSERT_FALSE(host.shownFolders.empty());
    EXPECT_EQ(host.shownFolders.back(), (base / "local").string());
    // Row 0 of the local table is sub. Double-clicking it opens it, and its path must reach the
    // host.
    doubleClick(tab->localTableView(), 0);
    ASSERT_TRUE(pump([&] { return host.shownFolders.back() == (base / "local" / "sub").string(); }));
}

// The remote table has no rows at (10, 10) yet, so the first right click opens the empty variant.
TEST_F(FileTabTest, RightClicksOpenTheSidesMenus) {
    // No rows yet on the remote table: its empty variant.
    rightClick(tab->remoteTableView(), {10, 10});
    selectRemoteRoot();
    // On a row: that row alone, and the menu for it.
    auto* table = tab->remoteTableView();
    rightClick(table, table->visualRect(table->model()->index(1, 0)).center());
    // A right click on a row leaves that row alone selected.
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tab->GetSelectedElementFromRemoteTableView()->Name(), "readme.txt");
    // Below the last row: nothing selected, the empty variant.
    rightClick(table, {10, table->viewport()->height() - 2});
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(host.menus, (std::vector<std::string>{"download empty", "download", "download empty"}));
}

TEST_F(FileTabTest, ANameTypedInTheRemoteTableRenamesTheRemoteFolder) {
    selectRemoteRoot();
    const auto docs = tab->remoteTable().GetElementOnRow(0);
    ASSERT_EQ(docs->Name(), "docs");
    // Each call opens the name field on the docs row, puts name in it and commits it with Return.
    const auto type = [&](const QString& name) {
        // The same field the model opens after making a folder.
        tab->ReloadParentAndRenameItem(docs);
        auto* field = tab->remoteTableView()->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text().toStdString(), "docs");
        field->setText(name);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
    };

    // A name the agent's file system could not take: the dialog, no command.
    type("do:cs");
    ASSERT_TRUE(pump([&] { return tab->openDialog() != nullptr; }));
    EXPECT_EQ(tab->openDialog()->text().toStdString(), "T:rename_invalid_name");
    EXPECT_EQ(agent->sentOfType(7), 0u);
    tab->openDialog()->close();

    type("papers");
    // The accepted name reaches the agent's disk through one type-7 message.
    ASSERT_TRUE(pump([&] { return fs::is_directory(base / "remote" / "papers"); }));
    EXPECT_EQ(agent->sentOfType(7), 1u);
    // The first row of the tree can be selected by the model.
    tab->remoteTreeView()->clearSelection();
    // The first source element is the "/" root, and selecting it through the tab selects row 0 of
    // the tree.
    tab->SelectElementOnRemoteTree(tab->remoteFolderTree().GetSourceData()->front());
    ASSERT_EQ(tab->remoteTreeView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tab->remoteTreeView()->selectionModel()->selectedRows().front().row(), 0);
}

TEST_F(FileTabTest, AModelAlertShowsOneDialog) {
    tab->ShowAlert({"event_error", "rename_invalid_name", "x.txt", "ok"});
    // The second alert arrives while the first dialog is open and does not replace its text.
    tab->ShowAlert({"event_error", "other", "y.txt", "ok"});
    ASSERT_TRUE(tab->openDialog());
    EXPECT_EQ(tab->openDialog()->text().toStdString(), "T:rename_invalid_name");
    tab->openDialog()->close();
}

TEST_F(FileTabTest, OneConfirmationAtATimeAndNoQueuesNothing) {
    selectLocalFolder();
    selectRemoteRoot();
    selectRows(tab->remoteTableView(), {1});
    tab->DownloadSelectedFiles(false, nullptr);
    ASSERT_TRUE(pump([&] { return tab->openConfirmation() != nullptr; }));
    QMessageBox* first = tab->openConfirmation();
    // A second start while the first is asked is refused without a word.
    auto info = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(tab->ftpModel());
    info->setFiles(FTPElementList{tab->localTable().GetElementOnRow(1)});
    info->setPath("/");
    // kStartBusy while a confirmation is pending, and the pending sheet stays the same object.
    EXPECT_EQ(tab->initiateUploadOperationWithInfo(info), kStartBusy);
    EXPECT_EQ(tab->openConfirmation(), first);
    EXPECT_EQ(answer(false), "T:confirm_download");
    EXPECT_FALSE(tab->transferConfirmationInProgress());
    ASSERT_TRUE(pump([] { return true; }));
    // Answering "no" leaves the transfer queue empty and writes nothing locally.
    EXPECT_TRUE(tab->transferQueue()->GetCurrentItemsOnList().empty());
    EXPECT_FALSE(fs::exists(base / "local" / "readme.txt"));

    // Nothing selected: no confirmation text, and the direction's error.
    tab->localTableView()->clearSelection();
    // With no local row selected, the upload shows an error sheet in place of a confirmation.
    tab->UploadSelectedFiles();
    ASSERT_TRUE(pump([&] { return tab->openConfirmation() != nullptr; }));
    EXPECT_EQ(tab->openConfirmation()->text().toStdString(), "T:ftp.error.message.no-remote-folder");
    // The error sheet blocks other transfers until it is closed.
    EXPECT_EQ(tab->initiateUploadOperationWithInfo(info), kStartBusy);
    // The sheet's first button closes it.
    tab->openConfirmation()->buttons().front()->click();
    ASSERT_TRUE(pump([&] { return !tab->transferConfirmationInProgress(); }));
}

// The question's key depends on the selection: delete_item_folder for one folder, delete_item for
// one file, delete_item_multi for several.
TEST_F(FileTabTest, DeletingLocalRowsAsksFirst) {
    selectLocalFolder();
    selectRows(tab->localTableView(), {0});
    tab->DeleteLocalSelectedFiles();
    EXPECT_EQ(answer(false), "T:delete_item_folder");
    EXPECT_TRUE(fs::exists(base / "local" / "sub"));
    selectRows(tab->localTableView(), {1});
    tab->DeleteLocalSelectedFiles();
    EXPECT_EQ(answer(false), "T:delete_item");
    selectRows(tab->localTableView(), {0, 1});
    tab->DeleteLocalSelectedFiles();
    EXPECT_EQ(answer(true), "T:delete_item_multi");
    // Both items go after the single "yes".
    ASSERT_TRUE(pump([&] { return !fs::exists(base / "local" / "sub") && !fs::exists(base / "local" / "up.txt"); }));
    // The folder is read again once, after the last deletion.
    ASSERT_TRUE(pump([&] { return tab->localTableModel()->rowCount() == 0; }));

    // On the remote side one item is asked as a file, folder or not.
    selectRemoteRoot();
    selectRows(tab->remoteTableView(), {0});
    tab->RemoveRemoteSelectedTableViewItem();
    // The remote folder docs is asked about with the single-file text.
    EXPECT_EQ(answer(true), "T:delete_item");
    ASSERT_TRUE(pump([&] { return !fs::exists(base / "remote" / "docs"); }));
}

TEST_F(FileTabTest, ALocalFileDroppedOnARemoteFolderRowUploadsIntoIt) {
    selectRemoteRoot();
    selectLocalFolder();
    // What the tables do when a drag of local row 1 begins and ends on
    // the remote table's row 0, a folder.
    tab->localTable().dragBegan({1});
    // Row 0 is the docs folder; row 2 does not exist in the two-row remote table.
    EXPECT_TRUE(tab->remoteTable().validateDrop(0, kLocalTableView));
    EXPECT_FALSE(tab->remoteTable().validateDrop(2, kLocalTableView));
    // Accepting the drop on docs starts an upload into it, after confirmation.
    EXPECT_TRUE(tab->remoteTable().acceptDrop(0));
    EXPECT_EQ(answer(true), "T:confirm_upload");
    ASSERT_TRUE(pump([&] { return contents(base / "remote" / "docs" / "up.txt") == "local text"; }));

    // A drop next to the rows of the other table, or just above it, sends
    // the whole selection; a drop on one of its rows nothing more.
    selectRows(tab->localTableView(), {1});
    auto* remote = tab->remoteTableView();
    const QPoint at = remote->visualRect(remote->model()->index(0, 0)).center();
    const QPoint onRow = remote->viewport()->mapToGlobal(at);
    // The drop ends over row 0 of the remote table, which DroppedOnRow confirms below, so this
    // call shows no confirmation.
    tab->HandleEndDragAtPoint(onRow.x(), onRow.y(), FTPTableView::kLocal);
    ASSERT_TRUE(pump([] { return true; }));
    EXPECT_EQ(tab->openConfirmation(), nullptr);
    EXPECT_TRUE(tab->DroppedOnRow(remote, onRow));
    // Sixty pixels above the table is on no row; a drop there uploads the local selection into the
    // remote folder being shown, the root.
    const QPoint above = remote->mapToGlobal(QPoint(5, -60));
    EXPECT_FALSE(tab->DroppedOnRow(remote, above));
    tab->HandleEndDragAtPoint(above.x(), above.y(), FTPTableView::kLocal);
    EXPECT_EQ(answer(true), "T:confirm_upload");
    ASSERT_TRUE(pump([&] { return contents(base / "remote" / "up.txt") == "local text"; }));

    // Files dropped from the desktop's file manager are confirmed the same.
    tab->HandleDraggedFilesToUpload({}, "/docs");
    // The empty list just before opened nothing, so the next answer belongs to this upload.
    std::ofstream(base / "dropped.txt") << "dropped";
    tab->HandleDraggedFilesToUpload({(base / "dropped.txt").string()}, "/docs");
    EXPECT_EQ(answer(true), "T:confirm_upload");
    ASSERT_TRUE(pump([&] { return contents(base / "remote" / "docs" / "dropped.txt") == "dropped"; }));
}

// A local readme.txt containing "mine" collides with the remote one on every download of row 1.
TEST_F(FileTabTest, TheOverwritePanelAsksReplaceRenameOrSkip) {
    selectLocalFolder();
    std::ofstream(base / "local" / "readme.txt") << "mine";
    selectRemoteRoot();
    // Double-clicks readme.txt, confirms, and waits for the overwrite panel.
    const auto download = [&] {
        doubleClick(tab->remoteTableView(), 1);
        answer(true);
        return pump([&] { return tab->overwritePanel() && tab->overwritePanel()->isVisible(); });
    };
    // Clicks the action button cell and the setting button setting, fills in the new name when one
    // is given, then presses OK.
    auto ok = [&](int cell, int setting, const QString& name = {}) {
        FTPOverwritePanel* panel = tab->overwritePanel();
        panel->overwriteAction->button(cell)->click();
        panel->overwriteActionSetting->button(setting)->click();
        if (!name.isEmpty()) panel->overwriteNewName->setText(name);
        panel->overwriteOkBtn->click();
    };

    ASSERT_TRUE(download());
    FTPOverwritePanel* panel = tab->overwritePanel();
    EXPECT_EQ(panel->overwriteLocalFile->text().toStdString(),
              "T:local_file: " + (base / "local" / "readme.txt").string());
    EXPECT_TRUE(panel->overwriteRemoteFile->text().startsWith("T:remote_file: /"));
    EXPECT_TRUE(panel->overwriteRemoteFile->text().endsWith("/readme.txt"));
    // The sizes come from the contents: 4 bytes for "mine" and 11 for "remote text".
    EXPECT_TRUE(panel->overwriteLocalFileDesc->text().startsWith("(4 bytes) T:last_modified_at "));
    EXPECT_TRUE(panel->overwriteRemoteFileDesc->text().startsWith("(11 bytes) T:last_modified_at "));
    EXPECT_EQ(panel->overwriteNewName->text().toStdString(), "readme.txt");
    // The new-name field is enabled only once action button 2 is picked.
    EXPECT_FALSE(panel->overwriteNewName->isEnabled());
    panel->overwriteAction->button(2)->click();
    EXPECT_TRUE(panel->overwriteNewName->isEnabled());

    // A new name that leaves the folder asks again; a plain one is used.
    ok(2, 0, "../escaped.txt");
    // A name with ".." is refused and the panel comes back; nothing is written outside the local
    // folder.
    ASSERT_TRUE(pump([&] { return panel->isVisible(); }));
    ok(2, 0, "copy.txt");
    ASSERT_TRUE(pump([&] { return contents(base / "local" / "copy.txt") == "remote text"; }));
    EXPECT_FALSE(fs::exists(base / "escaped.txt"));
    EXPECT_EQ(contents(base / "local" / "readme.txt"), "mine");

    // Cancel skips this file.
    ASSERT_TRUE(pump([&] { return queueIdle(); }));
    ASSERT_TRUE(download());
    // Cancel skips this one file and leaves the local copy untouched.
    panel->overwriteCancelBtn->click();
    ASSERT_TRUE(pump([&] { return queueIdle(); }));
    EXPECT_EQ(contents(base / "local" / "readme.txt"), "mine");

    // Replace for all: done, and asked again once the queue ran empty.
    ASSERT_TRUE(download());
    // Action 0 with setting 1 replaces the file.
    ok(0, 1);
    ASSERT_TRUE(pump([&] { return contents(base / "local" / "readme.txt") == "remote text"; }));
    // Once the queue is idle the setting goes back to 0, while the action stays kReplace.
    ASSERT_TRUE(pump([&] { return queueIdle() && tab->overwritePolicy().fileOverwriteSetting() == 0; }));
    EXPECT_EQ(tab->overwritePolicy().fileOverwriteAction(), FTPOverwritePolicy::kReplace);
}

TEST_F(FileTabTest, TheAttributesPanelShowsEveryBitOfTheSelection) {
    auto hidden = FTPElement::CreateFileElement("a", "/a");
    hidden->setAttributes("2");
    auto locked = FTPElement::CreateFileElement("b", "/b");
    locked->setAttributes("0x21");
    // The panel's checks combine both elements: ReadOnly and Hidden end up checked and System
    // stays clear.
    tab->OpenAttributesPanel(1, {hidden, locked});
    FTPAttributesPanel* panel = tab->attributesPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_TRUE(panel->ReadOnlyBtn->isChecked());
    EXPECT_TRUE(panel->HiddenBtn->isChecked());
    EXPECT_FALSE(panel->SystemBtn->isChecked());
    EXPECT_EQ(panel->setAttributesLabel->text().toStdString(), "T:set_attributes_label");
    panel->setAttributesCancelBtn->click();
    EXPECT_FALSE(panel->isVisible());

    // OK writes the boxes to every selected local file.
    selectLocalFolder();
    std::ofstream(base / "local" / "two.txt") << "2";
    // The folder is read again so two.txt appears, sorted between sub and up.txt.
    tab->RefreshLocalFolderClick();
    ASSERT_EQ(rowNames(tab->localTableModel()), (std::vector<std::string>{"sub", "two.txt", "up.txt"}));
    selectRows(tab->localTableView(), {1, 2});
    // The shortcut acts on the local table, the one used last, with rows 1 and 2 selected.
    tab->HandleSeeAttributesShortcut();
    ASSERT_TRUE(panel->isVisible());
    // Neither selected file is locked, so ReadOnly starts clear.
    EXPECT_FALSE(panel->ReadOnlyBtn->isChecked());
    panel->ReadOnlyBtn->setChecked(true);
    panel->setAttributesOkBtn->click();
    EXPECT_FALSE(panel->isVisible());
    for (const char* name : {"two.txt", "up.txt"}) {
        const auto perms = fs::status(base / "local" / name).permissions();
        EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none) << name;
        // Writable again (and not immutable), so that the folder can go.
        EXPECT_TRUE(VuFtpFunctions::MySetFileAttributes((base / "local" / name).string(), 0));
    }
}

TEST_F(FileTabTest, TheRemoteComputersRequests) {
    using fixtures::agentfiles::remoteFileRequest;
    // The received-files folder has a space in its name.
    const fs::path received = base / "Farlink Files";
    tab->setReceivedFilesFolder(received.string());
    // Hostile or incomplete requests are dropped unasked.
    for (const auto& request : {remoteFileRequest("/", "", "../../.profile", "1"), remoteFileRequest("/", "", "", "1"),
                                remoteFileRequest(std::nullopt, "", "readme.txt", "11")}) {
        // Each request goes to both handlers: one whose name climbs out with "..", one with an
        // empty name, and one with no folder. None may ask anything or queue a print.
        tab->HandleRemoteDownloadFileRequest(request);
        tab->HandlePrintRemoteFileRequest(request);
    }
    ASSERT_TRUE(pump([] { return true; }));
    EXPECT_EQ(tab->openConfirmation(), nullptr);
    EXPECT_TRUE(tab->remotePrintQueue().empty());

    // A handed-over file is confirmed, received and shown, never opened.
    tab->HandleRemoteDownloadFileRequest(remoteFileRequest("/", "", "readme.txt", "11"));
    EXPECT_EQ(answer(true), "T:confirm_download");
    // A received file is revealed through the desktop callback and never opened.
    ASSERT_TRUE(pump([&] { return contents(received / "readme.txt") == "remote text" && !desktop.revealed.empty(); }));
    EXPECT_EQ(desktop.revealed, std::vector<std::string>{(received / "readme.txt").string()});

    // A print job goes to the print window; printed, it goes on the remote
    // side, and the local copy with the session's temporary files.
    tab->HandlePrintRemoteFileRequest(remoteFileRequest("/docs", "docs", "a.txt", "1"));
    EXPECT_EQ(answer(true), "T:confirm_download");
    // Print jobs land in a TmpFiles folder inside the received-files folder.
    const std::string job = (received / "TmpFiles" / "a.txt").string();
    ASSERT_TRUE(pump([&] { return !host.printing.empty(); }));
    EXPECT_EQ(host.printing.front(), std::make_pair(job, std::string("/docs/a.txt")));
    EXPECT_EQ(contents(job), "a");
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_TRUE(desktop.printed.empty());
    tab->DeleteFileOnPath("/docs/a.txt");
    ASSERT_TRUE(pump([&] { return !fs::exists(base / "remote" / "docs" / "a.txt"); }));
    // Deleting the remote original leaves the local job copy; only RemoveTemporaryFiles removes
    // it.
    EXPECT_TRUE(fs::exists(job));
    tab->RemoveTemporaryFiles();
    EXPECT_FALSE(fs::exists(job));
}

TEST_F(FileTabTest, ShortcutsActOnTheTableUsedLast) {
    // No table used yet: nothing.
    tab->HandleRenameShortcut();
    // Before any table is used, neither shortcut does anything, so no attributes panel exists.
    tab->HandleSeeAttributesShortcut();
    ASSERT_TRUE(pump([] { return true; }));
    EXPECT_EQ(tab->attributesPanel(), nullptr);

    selectRemoteRoot();
    selectRows(tab->remoteTableView(), {1});
    // Selecting remote rows makes the remote table the one used last.
    EXPECT_EQ(tab->LastSelectedTable(), static_cast<uint32_t>(kRemoteTableView));
    tab->HandleRenameShortcut();
    ASSERT_TRUE(pump([&] { return tab->remoteTableView()->viewport()->findChild<QLineEdit*>() != nullptr; }));
    auto* field = tab->remoteTableView()->viewport()->findChild<QLineEdit*>();
    EXPECT_EQ(field->text().toStdString(), "readme.txt");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape closes the field without renaming anything.
    QApplication::sendEvent(field, &escape);

    // Opening a local executable asks first; a plain file opens at once.
    selectLocalFolder();
    // run.sh is written with a #! line and no chmod; opening it asks first.
    std::ofstream(base / "local" / "run.sh") << "#!/bin/sh\n";
    tab->RefreshLocalFolderClick();
    ASSERT_EQ(rowNames(tab->localTableModel()), (std::vector<std::string>{"sub", "run.sh", "up.txt"}));
    selectRows(tab->localTableView(), {1});
    // Nothing is opened until the warning is answered; after "yes" run.sh opens, and up.txt then
    // opens without a question.
    tab->HandleOpenShortcut();
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(answer(true), "T:open_executable_warning");
    selectRows(tab->localTableView(), {2});
    tab->HandleOpenShortcut();
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{(base / "local" / "run.sh").string(),
                                                        (base / "local" / "up.txt").string()}));
}

TEST_F(FileTabTest, TheTipsButtonTogglesTheTips) {
    // The buttons are collected once; their texts are read after the toggles.
    const auto button = tab->findChildren<QPushButton*>();
    tab->hideTipsClick();
    tab->hideTipsClick();
    const auto shown = std::count_if(button.begin(), button.end(),
                                     [](QPushButton* b) { return b->text() == "T:hide_ftp_info"; });
    // After two toggles exactly one button reads the hide text, and after a third one reads the
    // show text.
    EXPECT_EQ(shown, 1);
    tab->hideTipsClick();
    EXPECT_EQ(std::count_if(button.begin(), button.end(),
                            [](QPushButton* b) { return b->text() == "T:show_ftp_info"; }),
              1);
}

TEST_F(FileTabTest, TheMovePanelsMoveIntoTheChosenFolder) {
    // Local: the selected file into the folder picked in the panel's tree.
    const auto sub = FTPElement::CreateFolderElement("sub", (base / "local" / "sub").string());
    selectLocalFolder();
    selectRows(tab->localTableView(), {1});
    tab->OpenLocalMovePanel();
    FTPMovePanel* local = tab->localMovePanel();
    ASSERT_TRUE(local && local->isVisible());
    EXPECT_GT(local->model()->rowCount(), 0);
    // The panel's own tree picks sub as the destination for up.txt, the selected row 1.
    ASSERT_TRUE(local->moveTree().shouldSelectItem(sub));
    local->okBtn->click();
    EXPECT_FALSE(local->isVisible());
    EXPECT_EQ(contents(base / "local" / "sub" / "up.txt"), "local text");

    // A folder onto itself: the error, nothing moved.
    tab->RefreshLocalFolderClick();
    // After the refresh row 0 is sub, so it is moved into itself, which must raise the error
    // dialog and move nothing.
    selectRows(tab->localTableView(), {0});
    tab->OpenLocalMovePanel();
    ASSERT_TRUE(local->moveTree().shouldSelectItem(sub));
    local->okBtn->click();
    ASSERT_TRUE(pump([&] { return tab->openDialog() != nullptr; }));
    EXPECT_EQ(tab->openDialog()->informativeText().toStdString(), "T:move_same_destination_error");
    tab->openDialog()->close();
    EXPECT_TRUE(fs::is_directory(base / "local" / "sub"));

    // Remote: the panel's tree is the agent's, and the move goes to it.
    selectRemoteRoot();
    tab->OpenRemoteMovePanel();
    FTPMovePanel* remote = tab->remoteMovePanel();
    // The remote panel's tree is filled from the agent; the wait ends at its root row.
    ASSERT_TRUE(pump([&] { return remote->model()->rowCount() == 1; }));
    const auto docs = FTPElement::CreateFolderElement("docs", "/docs");
    ASSERT_TRUE(remote->moveTree().shouldSelectItem(docs));
    // The remote selection is made after the destination is picked; OK moves whatever the table
    // has selected at the click.
    selectRows(tab->remoteTableView(), {1});
    remote->okBtn->click();
    ASSERT_TRUE(pump([&] { return contents(base / "remote" / "docs" / "readme.txt") == "remote text"; }));
    EXPECT_FALSE(fs::exists(base / "remote" / "readme.txt"));
}

// Drives the tab through as many texts as it can show, collecting each key in asked, then requires
// every language table to hold every key.
TEST_F(FileTabTest, EveryKeyTheTabShowsHasATextInEveryLanguage) {
    // Show what the tab can show: texts, tips, confirmations, errors and
    // every panel.
    selectLocalFolder();
    selectRemoteRoot();
    tab->hideTipsClick();
    selectRows(tab->localTableView(), {0});
    tab->DeleteLocalSelectedFiles();
    answer(false);
    selectRows(tab->localTableView(), {0, 1});
    tab->DeleteLocalSelectedFiles();
    answer(false);
    selectRows(tab->localTableView(), {1});
    tab->UploadSelectedFiles();
    answer(false);
    selectRows(tab->localTableView(), {0, 1});
    tab->UploadSelectedFiles();
    answer(false);
    selectRows(tab->localTableView(), {0});
    tab->UploadSelectedFiles();
    answer(false);
    // With no remote row selected, the download shows an error sheet, which is closed through its
    // first button.
    tab->DownloadSelectedFiles(false, nullptr);
    ASSERT_TRUE(pump([&] { return tab->openConfirmation() != nullptr; }));
    tab->openConfirmation()->buttons().front()->click();
    ASSERT_TRUE(pump([&] { return !tab->transferConfirmationInProgress(); }));
    auto queued = std::make_shared<FTPQueueElement>();
    queued->setElement(tab->remoteTable().GetElementOnRow(1));
    // The cancel question, the overwrite panel, the attributes panel and both move panels are
    // opened only so that their texts are looked up.
    tab->CancelItemOnProgressQueue(queued);
    answer(false);
    tab->ShowOverwritePanel(queued);
    tab->OpenAttributesPanel(0, {tab->remoteTable().GetElementOnRow(1)});
    tab->OpenLocalMovePanel();
    tab->OpenRemoteMovePanel();
    ASSERT_TRUE(pump([] { return true; }));

    // And the texts this run does not reach.
    auto keys = asked;
    // Keys reached only on paths this run does not take are added by hand.
    keys.insert({"confirm_download_folder", "confirm_download_multi", "open_executable_warning", "move_file_error",
                 "move_same_destination_error", "ftp.error.message.no-local-folder", "delete_item",
                 "delete_item_folder", "event_error", "rename_invalid_name", "rename_title", "rename_error_generic",
                 "new_folder_title", "new_folder_error", "set_attrs_fail", "delete_file_error_title",
                 "delete_file_error", "delete_folder_error_title", "delete_folder_error", "error",
                 "localfile_delete_fail", "localfile_not_found", "download_paused", "download_queued",
                 "downloading", "upload_paused", "upload_queued", "uploading"});
    // Language tables are read from resources/languages under FARLINK_SOURCE_DIR, one JSON file
    // for each code in kLanguageTableCodes.
    const auto folder = std::filesystem::path(FARLINK_SOURCE_DIR) / "resources" / "languages";
    for (const auto& code : farlink::test::kLanguageTableCodes) {
        const auto table = farlink::test::readLanguageTable(folder / (code + ".json"));
        // Each missing key is reported with its language code.
        for (const auto& key : keys) EXPECT_TRUE(table.count(key)) << code << " has no text for \"" << key << "\"";
    }
}

TEST_F(FileTabTest, MenuEntriesReachTheTab) {
    // A name the tab does not know returns false.
    EXPECT_FALSE(tab->popoverOperation("disconnectSession"));
    selectLocalFolder();
    selectRemoteRoot();
    selectRows(tab->remoteTableView(), {1});
    // The delete entry asks with delete_item; answering "no" keeps readme.txt for the print below.
    EXPECT_TRUE(tab->popoverOperation("DeleteRemoteElement"));
    EXPECT_EQ(answer(false), "T:delete_item");
    // Print: the selected remote file is downloaded, then printed here.
    EXPECT_TRUE(tab->popoverOperation("PrintRemoteFiles"));
    EXPECT_EQ(answer(true), "T:confirm_download");
    // Printing first downloads readme.txt into the selected local folder and then hands that copy
    // to the desktop's print callback.
    ASSERT_TRUE(pump([&] { return !desktop.printed.empty(); }));
    EXPECT_EQ(desktop.printed, std::vector<std::string>{(base / "local" / "readme.txt").string()});
    EXPECT_EQ(contents(base / "local" / "readme.txt"), "remote text");
}

}  // namespace
