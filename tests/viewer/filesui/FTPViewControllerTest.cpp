// The file-transfer tab offscreen, against the simulated agent's file
// system: what it shows of both sides and what the technician's clicks do.

#include <gtest/gtest.h>

#include <unistd.h>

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
#include <sstream>

#include "fixtures/files/RemoteFileSystem.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/filesui/FTPFileTableModel.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "viewer/filesui/FTPViewController.h"

namespace {

using namespace viewer;
namespace fs = std::filesystem;

// A session connection whose agent is the fixture's file system: what the
// tab sends is answered when the test pumps, in the order it was sent.
class LoopbackAgent final : public PacketSender, public PacketRegistry {
public:
    explicit LoopbackAgent(std::string root) : files_(std::move(root)) {}

    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({type, std::move(data)});
        ++sentCount_[type];
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    void registerPackets(const std::string&, const std::vector<PacketRoute>& routes,
                         std::weak_ptr<PacketReceiver> receiver) override {
        std::lock_guard lock(mutex_);
        for (const auto& route : routes)
            for (uint32_t type = route.first; type <= route.last; ++type) receivers_[type] = receiver;
    }

    // Answers what was sent so far.
    void deliver() {
        for (;;) {
            std::optional<fixtures::RemoteFileSystem::Reply> reply;
            std::shared_ptr<PacketReceiver> receiver;
            {
                std::lock_guard lock(mutex_);
                if (sent_.empty()) return;
                const auto request = std::move(sent_.front());
                sent_.pop_front();
                reply = files_.answer(request.first, request.second);
                if (reply)
                    if (const auto it = receivers_.find(reply->type); it != receivers_.end())
                        receiver = it->second.lock();
            }
            if (reply && receiver) receiver->receivePacket(reply->type, reply->body);
        }
    }
    size_t sentOfType(uint32_t type) {
        std::lock_guard lock(mutex_);
        return sentCount_[type];
    }

private:
    std::mutex mutex_;
    fixtures::RemoteFileSystem files_;
    std::deque<std::pair<uint32_t, noxa::Bytes>> sent_;
    std::map<uint32_t, size_t> sentCount_;
    std::map<uint32_t, std::weak_ptr<PacketReceiver>> receivers_;
};

class MenuHost : public FTPViewController::Host {
public:
    void OpenDownloadMenuPopover(bool empty, const QRect&) override { menus.push_back(empty ? "download empty" : "download"); }
    void OpenUploadMenuPopover(bool empty, const QRect&) override { menus.push_back(empty ? "upload empty" : "upload"); }
    void OpenFolderMenuPopover(int32_t type, const QRect&) override { menus.push_back("folder " + std::to_string(type)); }
    std::vector<std::string> menus;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> rowNames(const QAbstractItemModel* model, const QModelIndex& parent = {}) {
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names.push_back(model->index(row, 0, parent).data().toString().toStdString());
    return names;
}

class FileTabTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        base = fs::temp_directory_path() / ("farlink-filetab-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "remote" / "docs");
        fs::create_directories(base / "local" / "sub");
        std::ofstream(base / "remote" / "readme.txt") << "remote text";
        std::ofstream(base / "remote" / "docs" / "a.txt") << "a";
        std::ofstream(base / "local" / "up.txt") << "local text";
        agent = std::make_shared<LoopbackAgent>((base / "remote").string());
        tab = std::make_unique<FTPViewController>([](const std::string& key) { return "T:" + key; });
        tab->setHost(&host);
        tab->resize(1200, 800);
        tab->show();
        tab->InitializeDataSource(agent, *agent, 2, false);
        ASSERT_TRUE(pump([&] { return remoteRoot().isValid() && tab->remoteTreeModel()->rowCount(remoteRoot()) == 1; }));
    }
    void TearDown() override {
        tab.reset();
        main->drain();
        agent.reset();
        platform::MainQueue::install(nullptr);
        fs::remove_all(base);
    }

    // Answers the agent's part and runs the main queue until `done`.
    bool pump(const std::function<bool()>& done) {
        return main->runUntil(
            [&] {
                agent->deliver();
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::seconds(20));
    }
    QModelIndex remoteRoot() const { return tab->remoteTreeModel()->index(0, 0); }
    // The technician selects the remote drive in the tree.
    void selectRemoteRoot() {
        tab->remoteTreeView()->selectionModel()->select(remoteRoot(), QItemSelectionModel::ClearAndSelect);
        ASSERT_TRUE(pump([&] { return tab->remoteTableModel()->rowCount() == 2; }));
    }
    // What a selection of the local folder in the local tree does.
    void selectLocalFolder() {
        const auto folder = FTPElement::CreateFolderElement("local", (base / "local").string());
        ASSERT_TRUE(tab->localFolderTree().shouldSelectItem(folder));
        ASSERT_EQ(rowNames(tab->localTableModel()), (std::vector<std::string>{"sub", "up.txt"}));
    }
    void doubleClick(QTableView* table, int row) {
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QMouseEvent press(QEvent::MouseButtonDblClick, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &press);
    }
    void rightClick(QTableView* table, QPoint at) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &release);
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    fs::path base;
    std::shared_ptr<LoopbackAgent> agent;
    MenuHost host;
    std::unique_ptr<FTPViewController> tab;
};

TEST_F(FileTabTest, ListsTheRemoteRootAndItsFolder) {
    EXPECT_EQ(agent->sentOfType(4), 1u);
    EXPECT_EQ(rowNames(tab->remoteTreeModel()), std::vector<std::string>{"/"});
    EXPECT_EQ(rowNames(tab->remoteTreeModel(), remoteRoot()), std::vector<std::string>{"docs"});

    selectRemoteRoot();
    EXPECT_EQ(rowNames(tab->remoteTableModel()), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(tab->LastSelectedTree(), static_cast<uint32_t>(kRemoteTreeView));
    EXPECT_EQ(tab->remoteFolderTree().GetLastSelectedRemoteTreeElement()->Path(), "/");
    const auto size = tab->remoteTableModel()->index(1, FTPFileTableModel::Size).data().toString();
    EXPECT_EQ(size.toStdString(), "11 bytes");

    // A second initialisation with the same connection neither refills
    // nor asks again.
    tab->InitializeDataSource(agent, *agent, 2, false);
    ASSERT_TRUE(pump([] { return true; }));
    EXPECT_EQ(agent->sentOfType(4), 1u);
}

TEST_F(FileTabTest, Texts) {
    EXPECT_EQ(tab->localFilesTitle()->text().toStdString(), "T:local_list");
    EXPECT_TRUE(tab->transferQueuePriorityTitle()->isHidden());
    EXPECT_EQ(tab->transferQueuePriorityTitle()->text().toStdString(), "T:transfer_queue_priority");
    EXPECT_EQ(tab->remoteTableModel()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
              "T:attr");
    EXPECT_EQ(tab->folderButton(5)->toolTip().toStdString(), "T:ftp.remote.button.hint.create");
    auto* queue = tab->progressTableView()->model();
    EXPECT_EQ(queue->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "< - >");
    EXPECT_EQ(queue->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "T:local_folder");
}

TEST_F(FileTabTest, DoubleClickDownloadsARemoteFileIntoTheLocalFolder) {
    selectLocalFolder();
    selectRemoteRoot();
    doubleClick(tab->remoteTableView(), 1);
    ASSERT_TRUE(pump([&] { return contents(base / "local" / "readme.txt") == "remote text"; }));
    // A double click on a remote folder lists it.
    const size_t listings = agent->sentOfType(5);
    doubleClick(tab->remoteTableView(), 0);
    ASSERT_TRUE(pump([&] { return rowNames(tab->remoteTableModel()) == std::vector<std::string>{"a.txt"}; }));
    EXPECT_GT(agent->sentOfType(5), listings);
}

TEST_F(FileTabTest, ADownloadOntoAnExistingFileEndsAndLeavesTheFileAlone) {
    selectLocalFolder();
    std::ofstream(base / "local" / "readme.txt") << "mine";
    selectRemoteRoot();
    doubleClick(tab->remoteTableView(), 1);
    ASSERT_TRUE(pump([&] {
        const auto queue = tab->transferQueue();
        return queue && !queue->HasActiveElementOnQueue() && !queue->HasPendingElementsOnQueue();
    }));
    EXPECT_EQ(contents(base / "local" / "readme.txt"), "mine");
}

TEST_F(FileTabTest, DoubleClickUploadsALocalFileIntoTheRemoteFolder) {
    selectRemoteRoot();
    selectLocalFolder();
    doubleClick(tab->localTableView(), 1);
    ASSERT_TRUE(pump([&] { return contents(base / "remote" / "up.txt") == "local text"; }));
}

TEST_F(FileTabTest, RightClicksOpenTheSidesMenus) {
    // No rows yet on the remote table: its empty variant.
    rightClick(tab->remoteTableView(), {10, 10});
    selectRemoteRoot();
    // On a row: that row alone, and the menu for it.
    auto* table = tab->remoteTableView();
    rightClick(table, table->visualRect(table->model()->index(1, 0)).center());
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
    ASSERT_TRUE(pump([&] { return fs::is_directory(base / "remote" / "papers"); }));
    EXPECT_EQ(agent->sentOfType(7), 1u);
    // The first row of the tree can be selected by the model.
    tab->remoteTreeView()->clearSelection();
    tab->SelectElementOnRemoteTree(tab->remoteFolderTree().GetSourceData()->front());
    ASSERT_EQ(tab->remoteTreeView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tab->remoteTreeView()->selectionModel()->selectedRows().front().row(), 0);
}

TEST_F(FileTabTest, AModelAlertShowsOneDialog) {
    tab->ShowAlert({"event_error", "rename_invalid_name", "x.txt", "ok"});
    tab->ShowAlert({"event_error", "other", "y.txt", "ok"});
    ASSERT_TRUE(tab->openDialog());
    EXPECT_EQ(tab->openDialog()->text().toStdString(), "T:rename_invalid_name");
    tab->openDialog()->close();
}

}  // namespace
