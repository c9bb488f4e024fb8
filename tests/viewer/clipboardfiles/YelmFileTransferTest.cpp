// The clipboard file copy end to end against the simulated agent's end of
// it, both ways, with a hostile agent where it matters.

#include <gtest/gtest.h>

#include <deque>

#include "ClipboardFilesHarness.h"
#include "fixtures/files/ClipboardFileAgent.h"
#include "noxautils/dates/Dates.h"
#include "platform/MainQueue.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboard/ClipboardRecord.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"
#include "viewer/clipboardfiles/YelmFileTransfer.h"

namespace {

using namespace viewer;
using namespace test::clipboardfiles;
namespace fs = std::filesystem;
using fixtures::ClipboardFileAgent;
using Answer = YelmFileTransferPresenter::ReplaceAnswer;

// Keeps the callback and the watched folders behind shared pointers, so the copy handed to the
// transfer by makeObserver shares them with the fixture's observer.
class FakeObserver : public platform::FileSystemObserver {
public:
    // Writes through the shared pointer, so the fixture can later fire events at the callback the
    // transfer installed.
    void setFileSystemCallback(Callback callback) override { *this->callback = std::move(callback); }
    bool addLookupPath(const fs::path& folder) override {
        folders->push_back(folder);
        return true;
    }
    std::shared_ptr<Callback> callback = std::make_shared<Callback>();
    std::shared_ptr<std::vector<fs::path>> folders = std::make_shared<std::vector<fs::path>>();
};

// Records every call, answers replace questions from a queue, and treats each paste error as
// dismissed at once.
class FakePresenter : public YelmFileTransferPresenter {
public:
    void showProgress(const std::vector<YelmRemoteFileItem>& files, std::function<void()> cancelAction) override {
        // noWindow lets a check act as if the progress window never appeared.
        window = !noWindow;
        order.clear();
        // Keeps the file names in the order the transfer shows them, which is the order it fetches
        // them in.
        for (const auto& file : files) order.push_back(file.name());
        cancel = std::move(cancelAction);
    }
    void setCurrentFile(size_t index) override { current.push_back(index); }
    void offsetUpdatedForCurrentFile(uint64_t bytes) override { progressBytes += bytes; }
    void closeProgress() override {
        window = false;
        ++closes;
    }
    bool hasProgressWindow() const override { return window; }
    void askReplace(const std::string& name, std::function<void(Answer, bool)> answer) override {
        asked.push_back(name);
        // An empty queue answers Replace for this file only.
        const auto [reply, all] = answers.empty() ? std::pair{Answer::Replace, false} : answers.front();
        if (!answers.empty()) answers.pop_front();
        // The answer is given before askReplace returns.
        answer(reply, all);
    }
    void showPasteError(const std::string& description, std::function<void()> closed) override {
        pasteErrors.push_back(description);
        // Calling closed at once lets the transfer continue as if the error dialog had been
        // dismissed.
        closed();
    }
    void showUploadError(const std::string& description) override { uploadErrors.push_back(description); }

    bool window = false;
    bool noWindow = false;
    std::vector<std::string> order;
    std::function<void()> cancel;
    std::vector<size_t> current;
    uint64_t progressBytes = 0;
    int closes = 0;
    std::vector<std::string> asked;
    std::deque<std::pair<Answer, bool>> answers;
    std::vector<std::string> pasteErrors;
    std::vector<std::string> uploadErrors;
};

class YelmFileTransferTest : public testing::Test {
protected:
    void SetUp() override {
        // The main queue is installed before the transfer is made, and removed only after the
        // transfer is gone and the queue is drained.
        platform::MainQueue::install(main);
        agent.pasteFolder = (agentRoot.path / "pasted").string();
        // The only paste folder is the technician folder, and each observer the transfer makes is
        // a copy of the fixture's observer.
        transfer = YelmFileTransfer::initWithVuConnection(
            link, {.presenter = presenter,
                   .makeObserver = [this] { return std::make_unique<FakeObserver>(observer); },
                   .pasteFolders = std::vector<fs::path>{local.path}});
    }
    void TearDown() override {
        // The transfer is released first, and whatever it left on the main queue is drained before
        // the queue is uninstalled.
        transfer.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // Moves packets both ways until `done` or nothing moves for a while.
    bool exchange(const std::function<bool()>& done) {
        // Each step hands every packet the viewer sent to the agent and every agent reply back to
        // the transfer, then checks done; runUntil gives up after 20 seconds and reports whether
        // done was reached.
        return main->runUntil(
            [&] {
                for (auto& packet : link->take()) agent.receive(packet.type, packet.data);
                while (!agent.outbox.empty()) {
                    const auto packet = agent.outbox.front();
                    agent.outbox.pop_front();
                    transfer->processClipboardModuleData(packet.data);
                }
                return done();
            },
            std::chrono::seconds(20));
    }

    // The agent offers these items; the technician pastes them into
    // `folder`. Ends when the paste ended.
    bool paste(const std::vector<std::string>& items, const fs::path& folder, const noxa::Bytes* record = nullptr) {
        // A given record is used as is, so a check can offer a hand-made or stale list.
        const noxa::Bytes offered = record ? *record : agent.offer(items, true);
        const auto decoded = decodeClipboardRecord(offered);
        EXPECT_EQ(decoded.error, ClipboardRecordError::None);
        // remoteFilesCopied makes the local placeholder and answers with its file URL and
        // identifier.
        const auto placeholder = transfer->remoteFilesCopied(ClipboardFiles::parseFilesData(decoded.payload));
        EXPECT_TRUE(placeholder.fileUrl.starts_with("file:///"));
        // Draining lets the transfer install its observer callback, which is checked next.
        main->drain();
        EXPECT_TRUE(*observer.callback);
        // The file manager copies the placeholder folder into the target.
        fs::create_directories(folder / placeholder.identifier);
        const int closesBefore = presenter->closes;
        (*observer.callback)({{(folder / "unrelated").string(), platform::FileSystemEventFlags::kItemCreated},
                              {(folder / placeholder.identifier).string(),
                               platform::FileSystemEventFlags::kItemCreated | platform::FileSystemEventFlags::kItemIsDir}});
        // The paste is over once the presenter's progress has closed one more time.
        return exchange([&] { return presenter->closes > closesBefore; });
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    TemporaryFolder agentRoot{"agent"};
    TemporaryFolder local{"technician"};
    ClipboardFileAgent agent{agentRoot.path.string()};
    std::shared_ptr<RecordingSender> link = std::make_shared<RecordingSender>();
    std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
    FakeObserver observer;
    std::shared_ptr<YelmFileTransfer> transfer;
};

TEST_F(YelmFileTransferTest, AFolderTreeCopiedHerePastesOnTheAgentByteForByte) {
    const fs::path tree = local.path / "tree";
    // Five full 64 KiB chunks and one byte past a chunk cover chunk boundaries; the empty file
    // covers a zero-length copy.
    writeFile(tree / "five.bin", patterned(5 * 65536, 3));
    writeFile(tree / "sub" / "odd.bin", patterned(65537, 4));
    writeFile(tree / "sub" / "empty.txt", {});
    writeFile(local.path / "single name.txt", patterned(10));
    // Runs the upload twice, with the agent reading in 64 KiB and in 7000-byte pieces; the agent's
    // paste folder is cleared each time.
    for (const uint32_t readSize : {65536u, 7000u}) {
        fs::remove_all(agent.pasteFolder);
        agent.readSize = readSize;
        const size_t before = agent.pastes();
        // The second URL spells the space as %20, which must be decoded to find the file.
        transfer->performUpload({"file://" + tree.string(), "file://" + (local.path / "single%20name.txt").string()});
        ASSERT_TRUE(exchange([&] { return agent.pastes() > before; }));
        EXPECT_TRUE(agent.pasteErrors().empty());
        const fs::path pasted = agent.pasteFolder;
        EXPECT_EQ(readFile(pasted / "tree" / "five.bin"), readFile(tree / "five.bin"));
        EXPECT_EQ(readFile(pasted / "tree" / "sub" / "odd.bin"), readFile(tree / "sub" / "odd.bin"));
        EXPECT_TRUE(fs::exists(pasted / "tree" / "sub" / "empty.txt"));
        EXPECT_EQ(readFile(pasted / "single name.txt"), patterned(10));
    }
    // Every read the agent made was answered within 64 KiB.
    for (const auto& read : agent.readsSeen()) EXPECT_LE(read.count, 65536u);
    EXPECT_TRUE(presenter->uploadErrors.empty());
}

TEST_F(YelmFileTransferTest, TheServingSideOpensOnlyOfferedFilesAndAnswersEveryRequest) {
    writeFile(local.path / "offered.txt", patterned(100));
    writeFile(local.path / "secret.txt", patterned(50));
    fs::create_directories(local.path / "folder");
    // Only offered.txt and the empty folder are offered, and that upload runs to completion before
    // the checks below.
    transfer->performUpload({"file://" + (local.path / "offered.txt").string(), "file://" + (local.path / "folder").string()});
    agent.pasteFolder = (agentRoot.path / "p").string();
    ASSERT_TRUE(exchange([&] { return agent.pasteDone(); }));

    // The test plays the agent here: what the viewer sends comes back here.
    const auto answer = [&] {
        noxa::Bytes message;
        main->runUntil(
            [&] {
                for (auto& packet : link->take()) message = packet.data;
                return !message.empty();
            },
            std::chrono::seconds(20));
        return message;
    };
    const auto open = [&](const std::string& path) {
        transfer->processClipboardModuleData(ClipboardFileAgent::openMessage(false, path));
        const auto reply = ClipboardModule::decodeOpen(answer());
        // no answer marks a reply that did not decode.
        return reply ? reply->text : "no answer";
    };
    const std::string offered = (local.path / "offered.txt").string();
    // Not offered, offered only by another spelling, a folder, and a path
    // that now leads elsewhere: each answered with an empty id.
    EXPECT_EQ(open((local.path / "secret.txt").string()), "");
    // The same file reached through folder/.. is refused, so an offer matches only its exact path.
    EXPECT_EQ(open((local.path / "folder" / ".." / "offered.txt").string()), "");
    EXPECT_EQ(open("/etc/passwd"), "");
    EXPECT_EQ(open((local.path / "folder").string()), "");
    // A symlink to secret.txt under the offered name must be refused; the real file is then put
    // back.
    fs::rename(local.path / "offered.txt", local.path / "moved.txt");
    fs::create_symlink(local.path / "secret.txt", local.path / "offered.txt");
    EXPECT_EQ(open(offered), "");
    fs::remove(local.path / "offered.txt");
    fs::rename(local.path / "moved.txt", local.path / "offered.txt");

    const std::string id = open(offered);
    // A transfer id is 36 characters long, the length of a UUID.
    ASSERT_EQ(id.size(), 36u);
    const auto read = [&](const std::string& transferID, uint32_t count) {
        transfer->processClipboardModuleData(ClipboardFileAgent::readMessage(1, count, 0, transferID));
        const noxa::Bytes message = answer();
        const auto reply = ClipboardModule::decodeData(message);
        return reply ? int64_t(reply->byteCount) : -1;
    };
    EXPECT_EQ(read("ANOTHER-ID", 100), 0) << "a foreign transfer id reads nothing";
    // A million asked returns only the 100 bytes the file holds.
    EXPECT_EQ(read(id, 1'000'000), 100);
    // The read reached the end: the channel is gone, the next read fails,
    // is answered with nothing and shown.
    EXPECT_EQ(read(id, 10), 0);
    main->drain();
    // Exactly one upload error is shown, carrying the closed-channel message.
    EXPECT_EQ(presenter->uploadErrors, std::vector<std::string>{"A file channel was closed"});
}

TEST_F(YelmFileTransferTest, ARemoteTreePastesHereByteForByte) {
    // Files above and below a 64 KiB chunk, an empty file and an empty folder sit under tree, with
    // one more file at the top level.
    writeFile(agentRoot.path / "tree" / "five.bin", patterned(5 * 65536, 7));
    writeFile(agentRoot.path / "tree" / "a" / "b" / "deep.bin", patterned(65537, 8));
    writeFile(agentRoot.path / "tree" / "a" / "empty.txt", {});
    fs::create_directories(agentRoot.path / "tree" / "void");
    writeFile(agentRoot.path / "top.txt", patterned(3));
    const fs::path target = local.path / "Desktop";
    ASSERT_TRUE(paste({"tree", "top.txt"}, target));

    EXPECT_TRUE(presenter->pasteErrors.empty());
    EXPECT_EQ(readFile(target / "tree" / "five.bin"), patterned(5 * 65536, 7));
    EXPECT_EQ(readFile(target / "tree" / "a" / "b" / "deep.bin"), patterned(65537, 8));
    EXPECT_TRUE(fs::is_regular_file(target / "tree" / "a" / "empty.txt"));
    EXPECT_TRUE(fs::is_directory(target / "tree" / "void"));
    EXPECT_EQ(readFile(target / "top.txt"), patterned(3));
    // The placeholder is gone; the files came last-listed first.
    for (const auto& entry : fs::directory_iterator(target)) EXPECT_FALSE(entry.path().filename().string().starts_with("."));
    // top.txt was listed last and is shown first.
    EXPECT_EQ(presenter->order.front(), "top.txt");
    // Progress counts every byte fetched: 327680 + 65537 + 3 = 393220.
    EXPECT_EQ(presenter->progressBytes, uint64_t(5 * 65536 + 65537 + 3));
    // The agent's date came with the files.
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(target / "top.txt"));
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(written),
              std::chrono::floor<std::chrono::seconds>(noxa::dateWithFILETIME((uint64_t(30000000) << 32) | 3577643008u)));
}

// Folders opened in the file tab join the watched paste targets, before
// or after the first offer, each once however often it is reported.
TEST_F(YelmFileTransferTest, FoldersOpenInTheFileTabAreWatchedOnce) {
    const fs::path early = local.path / "early";
    const fs::path late = local.path / "late";
    // Watching before any offer is only remembered, and asking twice must not repeat the folder.
    transfer->watchFolder(early);
    transfer->watchFolder(early);
    main->drain();
    EXPECT_TRUE(observer.folders->empty());  // nothing is watched before files are offered

    writeFile(agentRoot.path / "top.txt", patterned(3));
    const noxa::Bytes offered = agent.offer({"top.txt"}, true);
    const auto decoded = decodeClipboardRecord(offered);
    transfer->remoteFilesCopied(ClipboardFiles::parseFilesData(decoded.payload));
    main->drain();
    // The first offer starts watching the paste folder first, then the remembered folder.
    EXPECT_EQ(*observer.folders, (std::vector<fs::path>{local.path, early}));

    transfer->watchFolder(late);
    transfer->watchFolder(early);
    transfer->watchFolder(late);
    main->drain();
    // Later and repeated requests add only the new folder, and only once.
    EXPECT_EQ(*observer.folders, (std::vector<fs::path>{local.path, early, late}));
}

TEST_F(YelmFileTransferTest, HostileListsWriteNothingOutsideThePasteFolder) {
    writeFile(agentRoot.path / "x.txt", patterned(20));
    const fs::path target = local.path / "in";
    fs::create_directories(local.path / "elsewhere");
    fs::create_directories(target);
    fs::create_directory_symlink(local.path / "elsewhere", target / "link");
    // Every entry points at the same /x.txt on the agent, so opensSeen tells how many entries were
    // fetched.
    const auto entry = [](std::string name, std::string relpath) {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"name", std::move(name)}, {"dir", "0"}, {"fullpath", "/x.txt"}, {"sizel", "20"}, {"sizeh", "0"}};
        // An empty relpath is left out, which makes a top-level entry.
        if (!relpath.empty()) fields.emplace_back("relpath", std::move(relpath));
        return fields;
    };
    const auto record = ClipboardFileAgent::fileListRecord({
        entry("..", ""),
        entry("escaped.txt", "..\\.."),
        entry("abs.txt", "\\tmp"),
        entry("drive.txt", "C:\\Windows"),
        entry("/etc/evil", ""),
        entry("through-link.txt", "link"),
        entry("fine.txt", "ok"),
    });
    ASSERT_TRUE(paste({}, target, &record));
    EXPECT_EQ(readFile(target / "ok" / "fine.txt"), patterned(20));
    EXPECT_TRUE(fs::is_empty(local.path / "elsewhere"));
    size_t count = 0;
    // recursive_directory_iterator does not follow the directory link by default, so it counts as
    // a single entry.
    for (const auto& item : fs::recursive_directory_iterator(local.path)) {
        (void)item;
        ++count;
    }
    EXPECT_EQ(count, 5u) << "in, in/link, in/ok, in/ok/fine.txt, elsewhere";
    // Only fine.txt was opened on the agent; refused entries are never fetched.
    EXPECT_EQ(agent.opensSeen(), std::vector<std::string>{"/x.txt"});
}

TEST_F(YelmFileTransferTest, AShortOrTamperedFileFailsAndIsRemovedWhileTheOthersArrive) {
    writeFile(agentRoot.path / "a.bin", patterned(100));
    writeFile(agentRoot.path / "b.bin", patterned(70000));
    // The agent answers b.bin's second chunk at a shifted offset.
    agent.tamperData = [](uint32_t&, uint64_t& offset, noxa::Bytes&) {
        if (offset == 65536) offset = 1 << 20;
        return true;
    };
    ASSERT_TRUE(paste({"a.bin", "b.bin"}, local.path));
    // The paste window closes with the error while a.bin is still coming, so a second exchange
    // waits for it.
    EXPECT_TRUE(exchange([&] { return readFile(local.path / "a.bin") == patterned(100); }));
    // The failed file is removed instead of being left partly written.
    EXPECT_FALSE(fs::exists(local.path / "b.bin"));
    ASSERT_EQ(presenter->pasteErrors.size(), 1u);

    // The holder's data ends early: the file fails, nothing claims success.
    presenter->pasteErrors.clear();
    // Every reply now carries no bytes, so the 100-byte file ends short.
    agent.tamperData = [](uint32_t&, uint64_t&, noxa::Bytes& data) {
        data.clear();
        return true;
    };
    // The earlier copy of a.bin is removed, so its absence afterwards shows the failed file was
    // deleted.
    fs::remove(local.path / "a.bin");
    ASSERT_TRUE(paste({"a.bin"}, local.path));
    EXPECT_FALSE(fs::exists(local.path / "a.bin"));
    EXPECT_EQ(presenter->pasteErrors.size(), 1u);
}

TEST_F(YelmFileTransferTest, AnEmptyTransferIDFailsThatFileOnly) {
    writeFile(agentRoot.path / "a.bin", patterned(10));
    writeFile(agentRoot.path / "b.bin", patterned(10));
    const auto record = agent.offer({"a.bin", "b.bin"}, true);
    // The record still lists b.bin, but the agent now answers its open with an empty id.
    fs::remove(agentRoot.path / "b.bin");  // the agent can no longer open it
    ASSERT_TRUE(paste({}, local.path, &record));
    // The paste has ended with the error; the files after it still come.
    EXPECT_TRUE(exchange([&] { return readFile(local.path / "a.bin") == patterned(10); }));
    EXPECT_FALSE(fs::exists(local.path / "b.bin"));
    ASSERT_EQ(presenter->pasteErrors.size(), 1u);
    // The error gives the cause and the file's full path on the agent.
    EXPECT_EQ(presenter->pasteErrors[0], "transferID is empty, /b.bin");
}

TEST_F(YelmFileTransferTest, ExistingFilesAreReplacedSkippedOrStopThePaste) {
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) writeFile(agentRoot.path / name, patterned(30, uint8_t(name[0])));
    const noxa::Bytes old = {'o', 'l', 'd'};
    const auto resetLocal = [&] {
        // Agent files are 30 bytes long, so a replaced local file can never equal the three-byte
        // old contents.
        for (const char* name : {"1.txt", "2.txt", "3.txt"}) writeFile(local.path / name, old);
    };
    struct Case {
        const char* name;
        std::deque<std::pair<Answer, bool>> answers;
        size_t questions;
        // Which of 3, 2, 1 (fetched in that order) end up new.
        std::vector<bool> replaced;
    };
    // Replace with all answers once for every file; skip all first replaces 3.txt, then skips
    // 2.txt and 1.txt unasked; cancel stops before anything is written and shows no paste error.
    const Case cases[] = {
        {"replace all", {{Answer::Replace, true}}, 1, {true, true, true}},
        {"replace, skip, replace", {{Answer::Replace, false}, {Answer::Skip, false}, {Answer::Replace, false}}, 3,
         {true, false, true}},
        {"skip all", {{Answer::Replace, false}, {Answer::Skip, true}}, 2, {true, false, false}},
        {"cancel", {{Answer::Cancel, false}}, 1, {false, false, false}},
    };
    for (const auto& c : cases) {
        resetLocal();
        presenter->asked.clear();
        presenter->pasteErrors.clear();
        presenter->answers = c.answers;
        ASSERT_TRUE(paste({"1.txt", "2.txt", "3.txt"}, local.path)) << c.name;
        EXPECT_EQ(presenter->asked.size(), c.questions) << c.name;
        EXPECT_TRUE(presenter->pasteErrors.empty()) << c.name;
        const char* order[] = {"3.txt", "2.txt", "1.txt"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(readFile(local.path / order[i]) != old, c.replaced[i]) << c.name << " " << order[i];
        }
    }
    // Without a progress window, an existing file is replaced unasked.
    resetLocal();
    presenter->asked.clear();
    presenter->noWindow = true;
    // With hasProgressWindow false, no question is asked and 1.txt is overwritten.
    ASSERT_TRUE(paste({"1.txt"}, local.path));
    EXPECT_TRUE(presenter->asked.empty());
    EXPECT_NE(readFile(local.path / "1.txt"), old);
}

TEST_F(YelmFileTransferTest, CancellingDuringAFetchRemovesThePartlyWrittenFile) {
    writeFile(agentRoot.path / "big.bin", patterned(8 * 65536));
    agent.tamperData = [this](uint32_t&, uint64_t& offset, noxa::Bytes&) {
        // The technician cancels once the first chunk is on its way.
        if (offset == 0 && presenter->cancel) presenter->cancel();
        return true;
    };
    // The window goes at once; the file when the next reply shows the
    // cancellation.
    ASSERT_TRUE(paste({"big.bin"}, local.path));
    EXPECT_TRUE(exchange([&] { return !fs::exists(local.path / "big.bin"); }));
    // Cancelling is not an error, so no paste error is shown.
    EXPECT_TRUE(presenter->pasteErrors.empty());
}

// The technician's clipboard as the shared clipboard sees it.
class OneFileClipboard : public LocalClipboard {
public:
    uint64_t changeCount() override { return count; }
    LocalClipboardContents contents() override { return held; }
    void clear() override {}
    void addData(ClipboardType, noxa::Bytes) override {}
    void addImage(ClipboardImage) override {}
    void addRemoteFiles(RemoteFilePlaceholder placeholder) override { placeholders.push_back(std::move(placeholder)); }

    uint64_t count = 1;
    LocalClipboardContents held;
    std::vector<RemoteFilePlaceholder> placeholders;
};

TEST_F(YelmFileTransferTest, TheSharedClipboardCarriesFilesBothWays) {
    const auto clipboard = std::make_shared<OneFileClipboard>();
    // The manager shares the link and the file transfer, with copy and paste marked as supported
    // by the agent.
    const auto manager = ClipboardManager::initWithVuConnection(
        {.connection = link, .clipboard = clipboard, .fileTransfer = transfer, .agentSupportsCopyPaste = true}, false);

    // The agent's clipboard holds a folder that holds only folders: they
    // are made and nothing is fetched.
    fs::create_directories(agentRoot.path / "outer" / "inner");
    // The request packet carries the agent's offer; the manager passes the files to the transfer,
    // and one placeholder lands on the clipboard.
    manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket, agent.offer({"outer"}));
    ASSERT_EQ(clipboard->placeholders.size(), 1u);
    const auto placeholder = clipboard->placeholders[0];
    EXPECT_TRUE(fs::is_directory(placeholder.fileUrl.substr(7)));
    main->drain();
    fs::create_directories(local.path / placeholder.identifier);
    (*observer.callback)({{(local.path / placeholder.identifier).string(), platform::FileSystemEventFlags::kItemCreated}});
    ASSERT_TRUE(exchange([&] { return presenter->closes == 1; }));
    EXPECT_TRUE(fs::is_directory(local.path / "outer" / "inner"));
    EXPECT_FALSE(fs::exists(local.path / placeholder.identifier));
    EXPECT_TRUE(presenter->pasteErrors.empty());
    // Only folders were offered, so the agent opened no file.
    EXPECT_TRUE(agent.opensSeen().empty());

    // The technician copies a file: it goes as a file list, and the agent
    // fetches it; module messages reach the file copy through the manager.
    writeFile(local.path / "mine.bin", patterned(100000));
    clipboard->held = {.empty = false, .fileUrls = {"file://" + (local.path / "mine.bin").string()}};
    // Raising the change count lets the manager see new contents to send.
    ++clipboard->count;
    manager->HandleSendLocalClipboard();
    ASSERT_TRUE(main->runUntil(
        [&] {
            for (auto& packet : link->take()) agent.receive(packet.type, packet.data);
            while (!agent.outbox.empty()) {
                // Agent replies go through the manager as module data packets instead of straight
                // to the transfer.
                manager->ProcessClipboardPacket(ClipboardManager::kModuleDataPacket, agent.outbox.front().data);
                agent.outbox.pop_front();
            }
            return agent.pastes() == 1;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(readFile(fs::path(agent.pasteFolder) / "mine.bin"), patterned(100000));
}

}  // namespace
