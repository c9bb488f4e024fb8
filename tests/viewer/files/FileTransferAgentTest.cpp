// File transfer end to end: the model over a real session connection and
// the simulated agent's file system on a temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "fixtures/FakeAgent.h"
#include "fixtures/FrameReader.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPTransferQueue.h"

namespace {

using namespace viewer;
namespace fs = std::filesystem;

class ScreenOfCalls : public FTPModelDelegate {
public:
    void UpdateRemoteDrivers(const FTPElementList& list, bool) override {
        std::lock_guard lock(mutex);
        drives = list;
    }
    void UpdateRemoteFolderAndFiles(const std::shared_ptr<FTPElement>& folder) override {
        note("files " + folder->Path());
    }
    void StartRenameOnRemoteTree() override { note("rename tree"); }
    void RefreshRemoteFolder() override { note("refresh"); }
    void UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& e) override { note("parent " + e->Path()); }
    void RequestSelectedRemoteFolder() override { note("selected"); }
    void ShowAlert(const FTPAlert& alert) override { note("alert " + alert.messageKey); }
    // A folder download's listings feed the transfer queue.
    void AddElementsToDownload(const FTPElementList& elements, const std::string& localPath) override {
        if (const auto queue = transfers.lock()) queue->AddElementsToDownload(elements, localPath, false, false);
    }
    std::weak_ptr<FTPTransferQueue> transfers;

    void note(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    bool saw(const std::string& call) {
        std::lock_guard lock(mutex);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    FTPElementList drivesSeen() {
        std::lock_guard lock(mutex);
        return drives;
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    FTPElementList drives;
};

class FileTransferAgentTest : public testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        root = fs::temp_directory_path() / ("farlink-remote-fs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "docs" / "old");
        fs::create_directories(root / "empty");
        std::ofstream(root / "docs" / "a.txt") << "hello";
        files = std::make_shared<fixtures::RemoteFileSystem>(root.string());

        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        network = std::make_unique<platform::NetworkThread>();
        agent = fixtures::FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        agent->setPacketHandler([weak = std::weak_ptr<fixtures::FakeAgent>(agent), files = files](const VuPacket& p) {
            const auto held = weak.lock();
            if (!held) return;
            if (const auto reply = files->answer(p.type, p.data)) held->send(reply->type, reply->body);
        });
        socket = platform::TcpSocket::create(*network);
        reader = fixtures::FrameReader::feed(socket, *network, [this] { return std::atomic_load(&connection); });
        ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
        ASSERT_TRUE(agent->waitForViewer());
        ASSERT_TRUE(main->runUntil([this] { return reader->connected(); }, 5s));
        auto made = VuConnection::initWithSocket(socket, 0, false, {});
        made->setConnectionState(VuConnection::kSessionState);
        model = FTPModel::create(*made, made, screen);
        model->setRemotePlatform(kRemoteLinux, true);
        std::atomic_store(&connection, made);
    }

    void TearDown() override {
        transfers.reset();
        model.reset();
        std::atomic_store(&connection, std::shared_ptr<VuConnection>());
        if (network) network->sync([] {});
        main->drain();
        agent.reset();
        reader.reset();
        socket.reset();
        network.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        std::error_code error;
        fs::permissions(root / "empty" / "b.txt", fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root, error);
    }

    bool waitFor(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(20)); }
    bool settled() { return model->pendingCommands() == 0 && !model->CheckIfHasPendingRemoteListRequests() &&
                            model->pendingFileListings() == 0; }

    fs::path root;
    std::shared_ptr<fixtures::RemoteFileSystem> files;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network;
    std::shared_ptr<fixtures::FakeAgent> agent;
    std::shared_ptr<platform::TcpSocket> socket;
    std::shared_ptr<fixtures::FrameReader> reader;
    std::shared_ptr<VuConnection> connection;
    std::shared_ptr<ScreenOfCalls> screen = std::make_shared<ScreenOfCalls>();
    std::shared_ptr<FTPModel> model;
    std::shared_ptr<FTPTransferQueue> transfers;
};

std::vector<std::string> names(const std::optional<FTPElementList>& list) {
    std::vector<std::string> out;
    for (const auto& e : list.value_or(FTPElementList{})) out.push_back(e->Name());
    return out;
}

// The drive listing arrives through the delegate, so the test pumps the main queue until
// UpdateRemoteDrivers has stored a non-empty list; the first drive reported for this Linux agent
// is the root "/".
TEST_F(FileTransferAgentTest, ListAndChangeTheRemoteFiles) {
    model->GetRemoteDrives(false);
    ASSERT_TRUE(waitFor([&] { return !screen->drivesSeen().empty(); }));
    const auto drive = screen->drivesSeen().front();
    EXPECT_EQ(drive->Path(), "/");

    // The combined listing from a selection fills folders and files at once.
    model->GetRemoteFolders(drive, true, true, false, 1, false, true);
    ASSERT_TRUE(waitFor([&] { return screen->saw("files /") && settled(); }));
    // The combined listing fills the drive's subfolders in the order the assertion expects, so
    // index 0 below is "docs".
    EXPECT_EQ(names(drive->subfolders()), (std::vector<std::string>{"docs", "empty"}));
    const auto docs = drive->subfolders()->at(0);
    EXPECT_EQ(docs->Path(), "/docs");

    model->GetRemoteFolders(docs, true, false, false, 1, false, false);
    ASSERT_TRUE(waitFor([&] { return screen->saw("files /docs") && settled(); }));
    EXPECT_EQ(names(docs->subfolders()), std::vector<std::string>{"old"});
    ASSERT_EQ(names(docs->files()), std::vector<std::string>{"a.txt"});
    const auto file = docs->files()->at(0);
    EXPECT_EQ(file->Path(), "/docs/a.txt");
    // Sizes are held as text; "a.txt" was written with "hello" in SetUp, which is 5 bytes.
    EXPECT_EQ(file->Size(), "5");

    // A new folder: probed, created, listed and handed over for renaming.
    fs::create_directories(root / "docs" / "New Folder");
    model->RequestNewFolder(docs);
    ASSERT_TRUE(waitFor([&] { return screen->saw("rename tree") && settled(); }));
    EXPECT_TRUE(fs::is_directory(root / "docs" / "New Folder (1)"));

    // The table-view rename ends with the screen's "refresh" callback, and the file is then found
    // under its new name on disk.
    model->SendRemoteTableViewRename(file, "/docs/b.txt");
    ASSERT_TRUE(waitFor([&] { return screen->saw("refresh") && settled(); }));
    EXPECT_TRUE(fs::exists(root / "docs" / "b.txt"));

    // The test updates the element to match the disk by hand before moving it, because the move
    // below is built from the element's own path and name.
    file->setPath("/docs/b.txt");
    file->setName("b.txt");
    EXPECT_TRUE(model->RequestRemoteElementMove(file, "/empty"));
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_TRUE(fs::exists(root / "empty" / "b.txt"));

    file->setPath("/empty/b.txt");
    // After this call with value 1, stat on the moved file shows the owner write bit cleared.
    // TearDown adds that permission back before it removes the folder.
    model->SetAttributesToRemoteFile(file, 1, 0, 0);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    struct stat info {};
    ASSERT_EQ(::stat((root / "empty" / "b.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);

    // "old" is found by name rather than by position, because the listing now also holds "New
    // Folder (1)".
    std::shared_ptr<FTPElement> old;
    for (const auto& sub : docs->subfolders().value_or(FTPElementList{}))
        if (sub->Name() == "old") old = sub;
    ASSERT_TRUE(old);
    // A file and a folder are removed in one call; the screen is told to update the tree around
    // "/docs/old".
    model->SendRemoteRemoveElements({file, old});
    ASSERT_TRUE(waitFor([&] { return screen->saw("parent /docs/old") && settled(); }));
    EXPECT_FALSE(fs::exists(root / "empty" / "b.txt"));
    EXPECT_FALSE(fs::exists(root / "docs" / "old"));

    // A failure reaches the screen as its alert.
    model->SendRemoteFileDelete(file);
    ASSERT_TRUE(waitFor([&] { return screen->saw("alert delete_file_error") && settled(); }));
}

TEST_F(FileTransferAgentTest, TheWorkerDownloadsAFolderAndUploadsAFile) {
    // The 200000-byte body follows the pattern i * 13 truncated to a byte and contains zero bytes,
    // so dropped, reordered or truncated data is caught by the comparison.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13);
    std::ofstream(root / "docs" / "big.bin", std::ios::binary) << big;
    // The local target is a sibling of the remote root, not inside it, so downloaded files never
    // show up in the agent's listings. TearDown only removes the root, so this test removes the
    // local folder itself at the end.
    const fs::path local = root.string() + "-local";
    fs::remove_all(local);
    fs::create_directories(local);
    // The queue gets no delegate here, so conflicts and errors have no screen to go to.
    transfers = FTPTransferQueue::create(*connection, connection, model, std::weak_ptr<FTPTransferQueueDelegate>());
    // Wiring the screen to the queue is what lets the folder download's listings come back through
    // the model and be queued as file downloads.
    screen->transfers = transfers;
    // A real worker thread runs the queue here, and it is stopped before the test ends.
    transfers->StartFTPThread();

    transfers->AddElementsToDownload({FTPElement::CreateFolderElement("docs", "/docs")}, local.string(), false, false);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Each poll reads "big.bin" from disk, so the wait also covers the file still being written
    // after the queue has emptied.
    ASSERT_TRUE(waitFor([&] {
        return transfers->GetCurrentItemsOnList().empty() && settled() && read(local / "docs" / "big.bin") == big;
    }));
    EXPECT_EQ(read(local / "docs" / "a.txt"), "hello");
    // The empty subfolder "old" is recreated locally even though it holds no files.
    EXPECT_TRUE(fs::is_directory(local / "docs" / "old"));

    transfers->AddElementsToUpload({FTPElement::CreateFileElement("big.bin", (local / "docs" / "big.bin").string())},
                                   "/empty");
    ASSERT_TRUE(waitFor([&] {
        return transfers->GetCurrentItemsOnList().empty() && read(root / "empty" / "big.bin") == big;
    }));
    transfers->StopFTPThread();
    fs::remove_all(local);
}

}  // namespace
