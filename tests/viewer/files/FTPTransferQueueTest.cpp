// The transfer queue: its state transitions, one element in transfer at a
// time, folders expanded, and the finishing actions.

#include "TransferHarness.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPTransferPackets.h"

namespace {

using namespace transfertest;
namespace packets = FTPTransferPackets;

// Drives FTPTransferQueue through the TransferTest fixture, which provides the session, model,
// screen, queue and local and remote folders. The tests check how each state and action moves a
// queue element, that only one element is in transfer at a time across downloads and uploads, how
// folders are expanded into their contents, and that finishing actions run only for a completed
// download. The QueueTransitions table forces an element's state and then applies one action, so
// each row checks a single transition. DispatchPass is called by hand, and answerAll or answerOne
// answer pending requests between passes.
enum class Action { Dispatch, Pause, PauseAndSetReady, Cancel, CleanUp };
// Marks a case whose element must leave the list; for those cases only absence is checked, not a
// state.
constexpr int32_t kRemoved = -1;

// One table row: the state forced before the action, download or upload, whether the entry is a
// folder, the action, and the expected state.
struct TransitionCase {
    const char* name;
    int32_t from;
    int32_t operation;
    bool folder;
    Action action;
    int32_t to;
};

class QueueTransitions : public TransferTest, public testing::WithParamInterface<TransitionCase> {};

TEST_P(QueueTransitions, MoveTheElement) {
    const auto& c = GetParam();
    const std::string name = c.folder ? "dir" : "f.bin";
    // The entry is created on disk in both directions, so an upload has a real source to read.
    if (c.folder) fs::create_directories(local / name);
    else writeFile(local / name, randomBytes(3, 1));
    const auto entry = c.folder ? FTPElement::CreateFolderElement(name, (local / name).string())
                                : FTPElement::CreateFileElement(name, (local / name).string());
    if (c.operation == FTPQueueElement::kDownload)
        queue->AddElementsToDownload({entry}, (local / "into").string(), false, false);
    else
        queue->AddElementsToUpload({entry}, "/in");
    const auto element = queue->GetCurrentItemsOnList().front();
    ASSERT_EQ(element->State(), FTPQueueElement::kQueued);
    // The state is forced after queuing, because adding always leaves the element queued.
    element->setState(c.from);
    switch (c.action) {
    case Action::Dispatch: queue->DispatchPass(); break;
    case Action::Pause: queue->PauseElementOnQueue(element); break;
    case Action::PauseAndSetReady: queue->PauseElementAndSetAsReady(); break;
    case Action::Cancel: queue->CancelElementOnQueue(element); break;
    case Action::CleanUp: queue->CleanUpOldElements(); break;
    }
    const auto list = queue->GetCurrentItemsOnList();
    const bool present = std::find(list.begin(), list.end(), element) != list.end();
    if (c.to == kRemoved) {
        EXPECT_FALSE(present);
    } else {
        EXPECT_EQ(element->State(), c.to);
    }
}

constexpr int32_t P = FTPQueueElement::kPaused, A = FTPQueueElement::kActive, Q = FTPQueueElement::kQueued,
                  F = FTPQueueElement::kFinished, E = FTPQueueElement::kFailed;
constexpr int32_t D = FTPQueueElement::kDownload, U = FTPQueueElement::kUpload;

// Folders finish in a single dispatch because they are replaced by their contents. Pausing a
// paused element makes it wait again, and cancelling finishes an element in any state, including
// one already finished. Cleanup removes finished and failed elements but keeps paused ones.
INSTANTIATE_TEST_SUITE_P(
    Table, QueueTransitions,
    testing::Values(TransitionCase{"WaitingFileStarts", Q, D, false, Action::Dispatch, A},
                    TransitionCase{"WaitingUploadStarts", Q, U, false, Action::Dispatch, A},
                    TransitionCase{"RemoteFolderExpands", Q, D, true, Action::Dispatch, F},
                    TransitionCase{"LocalFolderExpands", Q, U, true, Action::Dispatch, F},
                    TransitionCase{"PausedIsNotStarted", P, D, false, Action::Dispatch, P},
                    TransitionCase{"ActivePauses", A, D, false, Action::Pause, P},
                    TransitionCase{"WaitingPauses", Q, U, false, Action::Pause, P},
                    TransitionCase{"FailedPauses", E, D, false, Action::Pause, P},
                    TransitionCase{"PausedWaitsAgain", P, D, false, Action::Pause, Q},
                    TransitionCase{"ActiveSetReady", A, U, false, Action::PauseAndSetReady, Q},
                    TransitionCase{"PausedCancels", P, D, false, Action::Cancel, F},
                    TransitionCase{"ActiveCancels", A, U, false, Action::Cancel, F},
                    TransitionCase{"FailedCancels", E, D, false, Action::Cancel, F},
                    TransitionCase{"DoneStaysDone", F, D, false, Action::Cancel, F},
                    TransitionCase{"DoneIsRemoved", F, D, false, Action::CleanUp, kRemoved},
                    TransitionCase{"FailedIsRemoved", E, U, false, Action::CleanUp, kRemoved},
                    TransitionCase{"PausedStays", P, U, false, Action::CleanUp, P}),
    [](const auto& info) { return std::string(info.param.name); });

class FTPTransferQueueTest : public TransferTest {};

TEST_F(FTPTransferQueueTest, OneElementInTransferAcrossBothDirections) {
    const FTPElementList files = {remoteFile("a", 3), remoteFile("b", 4), remoteFile("c", 5)};
    queue->AddElementsToDownload(files, local.string(), false, false);
    const auto upload = queueUpload("u", randomBytes(6, 2));
    auto list = queue->GetCurrentItemsOnList();
    ASSERT_EQ(list.size(), 4u);
    // Each download's local path is the target folder plus the entry's name.
    EXPECT_EQ(list[0]->LocalPath(), local.string() + "/a");
    EXPECT_EQ(list[2]->LocalPath(), local.string() + "/c");
    EXPECT_EQ(upload->RemotePath(), "/in/u");

    EXPECT_TRUE(queue->DispatchPass());
    EXPECT_FALSE(queue->DispatchPass());  // the first is still in transfer
    EXPECT_EQ(list[0]->State(), FTPQueueElement::kActive);
    EXPECT_EQ(list[1]->State(), FTPQueueElement::kQueued);
    EXPECT_EQ(upload->State(), FTPQueueElement::kQueued);
    // Each round answers what is pending and dispatches again, carrying the four elements through
    // one at a time; finished elements drop off the list.
    for (int i = 0; i < 4; ++i) {
        answerAll();
        queue->DispatchPass();
    }
    EXPECT_TRUE(queue->GetCurrentItemsOnList().empty());
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(readFile(local / name), readFile(remote / name));
    EXPECT_EQ(readFile(remote / "in" / "u"), readFile(local / "u"));
}

TEST_F(FTPTransferQueueTest, AnUploadedFolderBecomesItsContentsAndAnEmptyOneIsMade) {
    writeFile(local / "up" / "one", randomBytes(1, 1));
    writeFile(local / "up" / "two", randomBytes(2, 2));
    fs::create_directories(local / "up" / "empty");
    fs::create_directories(remote / "in" / "up");
    queue->AddElementsToUpload({FTPElement::CreateFolderElement("up", (local / "up").string())}, "/in");
    queue->DispatchPass();
    auto list = queue->GetCurrentItemsOnList();
    ASSERT_EQ(list.size(), 3u);  // the folder itself was cleaned up
    // The contents come out with "empty" first and "one" second for these three names.
    EXPECT_EQ(list[0]->RemotePath(), "/in/up/empty");
    EXPECT_EQ(list[1]->RemotePath(), "/in/up/one");

    EXPECT_TRUE(queue->DispatchPass());
    // Dispatching the empty folder reports event 206 with its remote path and sends one request of
    // type 7. Once it is answered, the folder exists remotely and no command is left pending.
    EXPECT_TRUE(screen->saw("event 206 /in/up/empty"));
    ASSERT_EQ(session->count(7), 1u);
    answerAll();
    EXPECT_TRUE(fs::is_directory(remote / "in" / "up" / "empty"));
    EXPECT_EQ(model->pendingCommands(), 0u);
}

TEST_F(FTPTransferQueueTest, ADownloadedFolderIsListedIntoANewLocalFolder) {
    queue->AddElementsToDownload({FTPElement::CreateFolderElement("docs", "/docs")}, local.string(), false, false);
    const auto element = queue->GetCurrentItemsOnList().front();
    // A queued remote folder finishes in one pass: its local folder is made and one request each
    // of types 5 and 6 is sent.
    queue->DispatchPass();
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_TRUE(fs::is_directory(local / "docs"));
    EXPECT_EQ(session->count(5), 1u);
    EXPECT_EQ(session->count(6), 1u);
}

// The model hands a listed folder's entries to the queue, as the screen does.
class ListingToQueue : public FTPModelDelegate {
public:
    // The queue is held weakly, so this delegate does not keep the queue alive; if the queue is
    // gone, lock fails and the entries are dropped. Both finishing flags are passed as false.
    void AddElementsToDownload(const FTPElementList& elements, const std::string& localPath) override {
        if (const auto held = queue.lock()) held->AddElementsToDownload(elements, localPath, false, false);
    }
    std::weak_ptr<FTPTransferQueue> queue;
};

TEST_F(FTPTransferQueueTest, AFailedDownloadsLateRepliesDoNotReachTheNextFile) {
    const auto listing = std::make_shared<ListingToQueue>();
    // A new model with this delegate and a new queue replace the fixture's, so folder listings
    // flow back into the queue.
    model = std::make_shared<FTPModel>(session, listing);
    model->setRemotePlatform(kRemoteLinux, true);
    queue = std::make_shared<FTPTransferQueue>(session, model, screen);
    listing->queue = queue;
    const std::vector<std::string> names = {"a", "b", "c"};
    for (size_t i = 0; i < names.size(); ++i)
        writeFile(remote / "docs" / names[i], randomBytes(3 * 65536 + 10, static_cast<uint32_t>(i + 1)));
    queue->AddElementsToDownload({FTPElement::CreateFolderElement("docs", "/docs")}, local.string(), false, false);

    // The second block reply of the first file is damaged while the third
    // block is still in flight. The worker gets a pass after every reply,
    // as it does when an ended transfer wakes it.
    size_t blocks = 0;
    queue->DispatchPass();
    // Up to 200 replies are answered one at a time with a pass after each, stopping once answerOne
    // returns type 0 and no element is pending.
    for (int replies = 0; replies < 200; ++replies) {
        const uint32_t type = answerOne([&](auto& reply) {
            if (reply.type == 33 && blocks++ == 1) reply.body.back() ^= 1;
        });
        queue->DispatchPass();
        if (type == 0 && !queue->HasPendingElementsOnQueue()) break;
    }
    EXPECT_TRUE(queue->GetCurrentItemsOnList().empty());
    size_t whole = 0;
    for (const auto& name : names)
        if (readFile(local / "docs" / name) == readFile(remote / "docs" / name)) ++whole;
    EXPECT_EQ(whole, 2u) << "one file failed, the others arrive whole";
    EXPECT_EQ(session->count(34), 3u) << "the failed download is closed too";
}

TEST_F(FTPTransferQueueTest, FinishingActionsOnlyForACompletedDownload) {
    const auto done = remoteFile("done", 3);
    std::vector<std::string> finished;
    // Each callback records the local path it is given.
    done->setOnFinish([&](const std::string& path) { finished.push_back(path); });
    const auto cancelled = remoteFile("cancelled", 3);
    cancelled->setOnFinish([&](const std::string& path) { finished.push_back(path); });
    // Both finishing flags are on, so the screen should see both open and reveal for the completed
    // file.
    queue->AddElementsToDownload({done, cancelled}, local.string(), true, true);
    queue->DispatchPass();
    answerAll();
    // The last element still listed is cancelled before its transfer completes.
    queue->CancelElementOnQueue(queue->GetCurrentItemsOnList().back());
    queue->DispatchPass();
    EXPECT_TRUE(queue->GetCurrentItemsOnList().empty());
    const std::string path = local.string() + "/done";
    EXPECT_TRUE(screen->saw("open " + path));
    EXPECT_TRUE(screen->saw("reveal " + path));
    // Only the completed download's callback ran, and it received that file's local path.
    EXPECT_EQ(finished, std::vector<std::string>{path});
    EXPECT_FALSE(screen->saw("open " + local.string() + "/cancelled"));
}

}  // namespace
