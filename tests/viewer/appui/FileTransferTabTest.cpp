// The file-transfer tab of a session window offscreen, against the
// simulated agent answering with its file system.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "fixtures/files/RemoteFileSystem.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/filesui/FTPFileTableModel.h"
#include "viewer/filesui/FTPFolderTreeModel.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/filesui/FTPViewController.h"

namespace {

using namespace viewertest;
using viewer::ViewerController;
namespace fs = std::filesystem;

class FileTransferTabTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        // The folder name carries the process id so that test processes running side by side never
        // share a directory, and any leftover from an earlier run with the same id is removed
        // before the tree is rebuilt.
        root = fs::temp_directory_path() / ("farlink-session-files-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        std::ofstream(root / "readme.txt") << "remote text";
        // The simulated file system serves this temporary tree: one folder, "docs", and one file,
        // "readme.txt", so the remote root holds two entries.
        files = std::make_shared<fixtures::RemoteFileSystem>(root.string());
        // A Linux computer, like the fixture's file system.
        Session session;
        // The extra login data marks the remote computer as Linux, matching the fixture's file
        // system.
        session.login.sessionInfoExtra = "<is_linux>true</is_linux>";
        startSession(session);
        ASSERT_TRUE(showing(window->sessionPage()));
        // The login is over: the agent now answers as a file system, also
        // what the viewer asked before this point.
        auto state = std::make_shared<Answered>();
        // The agent is held weakly because the lambda ends up in the agent's own packet handler,
        // and a strong pointer there would keep the agent alive through its own handler.
        const auto answerNew = [state, files = files, weak = std::weak_ptr<fixtures::FakeAgent>(agent)] {
            const auto held = weak.lock();
            // Once the agent is gone there is nothing left to answer.
            if (!held) return;
            std::lock_guard lock(state->mutex);
            const auto all = held->received();
            // Each call scans only the packets from the stored count onward, so every packet is
            // answered at most once, however often the handler fires.
            for (size_t i = state->count; i < all.size(); ++i) {
                const uint32_t type = all[i].type;
                // Only packets of the listed types are passed to the file system; every other
                // packet is skipped and left to the rest of the session.
                const bool fileTransfer = (type >= 4 && type <= 7) || type == 321 || (type >= 16 && type <= 18) ||
                                          (type >= 32 && type <= 34);
                if (!fileTransfer) continue;
                // A request that the file system does not answer gets no reply packet.
                if (const auto reply = files->answer(type, all[i].data)) held->send(reply->type, reply->body);
            }
            // Move the count past every packet seen, the skipped ones included.
            state->count = all.size();
        };
        // The handler ignores the packet it is given and rescans from the stored count instead.
        agent->setPacketHandler([answerNew](const viewer::VuPacket&) { answerNew(); });
        answerNew();
    }
    void TearDown() override {
        // The session is stopped first, so it no longer touches the directory when the directory
        // is removed.
        SessionWindowFixture::TearDown();
        fs::remove_all(root);
    }

    struct Answered {
        std::mutex mutex;
        size_t count = 0;
    };
    fs::path root;
    std::shared_ptr<fixtures::RemoteFileSystem> files;
};

TEST_F(FileTransferTabTest, TheTabListsTheRemoteRoot) {
    auto* button = window->tabButton(ViewerController::Tab::FileTransfer);
    ASSERT_TRUE(button->isEnabled());
    auto* tab = window->fileTransfer();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->initialized());
    auto* tree = tab->remoteTreeModel();
    // The folder tree lists folders only: the root "/" has one child, "docs", and "readme.txt"
    // stays out of it.
    ASSERT_TRUE(running([&] { return tree->rowCount() == 1 && tree->rowCount(tree->index(0, 0)) == 1; }));
    EXPECT_EQ(tree->index(0, 0).data().toString().toStdString(), "/");
    EXPECT_EQ(tree->index(0, 0, tree->index(0, 0)).data().toString().toStdString(), "docs");

    // The technician opens the tab and picks the drive: its content shows.
    button->click();
    // Clicking the file-transfer button brings the tab view to index 2.
    ASSERT_TRUE(running([&] { return window->tabView()->currentIndex() == 2; }));
    tab->remoteTreeView()->selectionModel()->select(tree->index(0, 0), QItemSelectionModel::ClearAndSelect);
    auto* table = tab->remoteTableModel();
    // The table lists both entries of the root, with the folder first, then the file.
    ASSERT_TRUE(running([&] { return table->rowCount() == 2; }));
    EXPECT_EQ(table->index(0, 0).data().toString().toStdString(), "docs");
    EXPECT_EQ(table->index(1, 0).data().toString().toStdString(), "readme.txt");
    // Choosing the tab did not ask for the drives a second time.
    EXPECT_EQ(agent->receivedOfType(4).size(), 1u);
}

TEST_F(FileTransferTabTest, FilesDroppedOnTheWindowAreUploadedIntoTheRemoteFolder) {
    const fs::path local = fs::temp_directory_path() / ("farlink-dropped-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(local) << "dropped text";
    // The file is dropped onto "/docs", so it should arrive in the "docs" folder of the temporary
    // tree.
    controller->HandleDraggedFiles({local.string()}, "/docs");
    // Confirmed as any transfer is.
    auto* tab = window->fileTransfer();
    ASSERT_TRUE(running([&] { return tab->openConfirmation() && tab->openConfirmation()->isVisible(); }));
    QAbstractButton* yes = nullptr;
    // Finds the confirmation's button by its text, ignoring case.
    for (auto* button : tab->openConfirmation()->buttons()) {
        if (button->text().compare("yes", Qt::CaseInsensitive) == 0) yes = button;
    }
    ASSERT_NE(yes, nullptr);
    yes->click();
    const fs::path arrived = root / "docs" / local.filename();
    // "dropped text" is 12 bytes, so the size check waits until the whole file has arrived, not
    // just until it exists.
    ASSERT_TRUE(running([&] { return fs::exists(arrived) && fs::file_size(arrived) == 12; }));
    std::ifstream in(arrived);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "dropped text");
    fs::remove(local);
}

// What the tab reports reaches the session's events, text and all.
TEST_F(FileTransferTabTest, AnEmptyFolderUploadedIsASessionEvent) {
    // A sink that only records each event code with its text; the mutex guards the list because
    // events can be added while the test thread is reading it.
    struct Events : viewer::SessionEventSink {
        void start() override {}
        void stop(bool) override {}
        void addEvent(uint32_t event, const std::string& text, int64_t, double,
                      std::chrono::system_clock::time_point) override {
            std::lock_guard lock(mutex);
            added.emplace_back(event, text);
        }
        bool has(uint32_t event, const std::string& text) {
            std::lock_guard lock(mutex);
            // A match needs both the event code and the exact text.
            return std::find(added.begin(), added.end(), std::pair(event, text)) != added.end();
        }
        std::mutex mutex;
        std::vector<std::pair<uint32_t, std::string>> added;
    };
    auto events = std::make_shared<Events>();
    controller->getVuConn()->setSessionEventsDispatcher(events);
    const fs::path local = fs::temp_directory_path() / ("farlink-empty-" + std::to_string(::getpid()));
    fs::create_directories(local);
    controller->HandleDraggedFiles({local.string()}, "/docs");
    auto* tab = window->fileTransfer();
    ASSERT_TRUE(running([&] { return tab->openConfirmation() && tab->openConfirmation()->isVisible(); }));
    for (auto* button : tab->openConfirmation()->buttons()) {
        if (button->text().compare("yes", Qt::CaseInsensitive) == 0) button->click();
    }
    // The event text is expected to be the folder's remote path, for example
    // "/docs/farlink-empty-1234".
    const std::string remote = "/docs/" + local.filename().string();
    EXPECT_TRUE(running([&] { return events->has(viewer::SessionEventCodes::FTP_FOLDER_CREATED, remote); }));
    EXPECT_TRUE(running([&] { return fs::is_directory(root / "docs" / local.filename()); }));
    fs::remove_all(local);
}

// The top bar's transfer bar follows the queue table's reports: shown
// while it has rows, at the progress of the element drawn last.
TEST_F(FileTransferTabTest, TheTopBarShowsTheTransferProgressWhileTheQueueHasRows) {
    auto* tab = window->fileTransfer();
    auto* bar = window->fileTransferProgressBar();
    ASSERT_TRUE(tab && bar);
    EXPECT_TRUE(bar->isHidden());
    // A status of 2 stands for two rows in the queue, which shows the bar; 40 is then its value.
    tab->UpdateProgressTabBarStatus(2);
    tab->UpdateProgressTabBar(40);
    EXPECT_TRUE(running([&] { return !bar->isHidden() && bar->value() == 40; }));
    // A status of 0 means an empty queue, which hides the bar again.
    tab->UpdateProgressTabBarStatus(0);
    EXPECT_TRUE(running([&] { return bar->isHidden(); }));
}

}  // namespace
