// Uploads through the transfer queue against the simulated agent's file
// system: blocks and window, the closing backslash, resume, overwrite,
// rename, cancel, and replies that must be refused.

#include "TransferHarness.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPTransferPackets.h"

namespace {

using namespace transfertest;
namespace packets = FTPTransferPackets;
using Reply = fixtures::RemoteFileSystem::Reply;

// Upload data goes out in blocks of 64 KiB.
constexpr size_t kUploadBlock = 65536;

class FileUploadTest : public TransferTest {};

struct UploadSizeCase {
    size_t size;
    size_t blocks;
};

class UploadSizes : public TransferTest, public testing::WithParamInterface<UploadSizeCase> {};

// One DispatchPass starts the upload and answerAll drives it to the end. The last block carries
// the remainder: for size 3 * 65536 + 9, four blocks are sent and the last holds 9 bytes. An empty
// file still sends one block, of length 0.
TEST_P(UploadSizes, BlocksContentAndOneClose) {
    const auto [size, blocks] = GetParam();
    const auto bytes = randomBytes(size, 7);
    const auto element = queueUpload("f.bin", bytes);
    EXPECT_TRUE(queue->DispatchPass());
    answerAll();
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_TRUE(element->Completed());
    ASSERT_EQ(agent->uploadBlocks().size(), blocks);
    EXPECT_EQ(agent->uploadBlocks().back().length, size - (blocks - 1) * kUploadBlock);
    EXPECT_EQ(session->count(packets::kUploadClose), 1u);
    EXPECT_EQ(readFile(remote / "in" / "f.bin"), bytes);
    // Every agent takes the folder with a closing backslash.
    EXPECT_EQ(agent->lastRequestTexts(), (std::pair<std::string, std::string>{"/in/\\", "f.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UploadSizes,
                         testing::Values(UploadSizeCase{0, 1}, UploadSizeCase{5, 1}, UploadSizeCase{kUploadBlock, 1},
                                         UploadSizeCase{kUploadBlock + 1, 2}, UploadSizeCase{3 * kUploadBlock + 9, 4}));

// The packets are answered one at a time. The first time a close shows up among the sent packets,
// the test counts the block packets still unanswered. Three means the close was sent while three
// blocks were still waiting for their acks.
TEST_F(FileUploadTest, TheCloseFollowsTheFirstAckAfterTheLastBlock) {
    queueUpload("f.bin", randomBytes(8 * kUploadBlock, 3));
    queue->DispatchPass();
    std::optional<size_t> acksOpenAtClose;
    while (answerOne() != 0)
        if (!acksOpenAtClose && session->count(packets::kUploadClose) == 1)
            acksOpenAtClose = unanswered(packets::kUploadBlock);
    EXPECT_EQ(acksOpenAtClose, 3u);
    EXPECT_EQ(session->count(packets::kUploadClose), 1u);
    // The agent itself received exactly one close, not only the session recording one.
    EXPECT_EQ(agent->closeRequests(), 1u);
}

// "r.bin" already holds the first 100000 bytes remotely and is resumed, while "o.bin" holds "old"
// and is overwritten. The conflict callback picks the answer by name.
TEST_F(FileUploadTest, ResumeContinuesAndOverwriteStartsOver) {
    const auto bytes = randomBytes(300000, 5);
    writeFile(remote / "in" / "r.bin", noxa::ByteView(bytes).first(100000));
    writeFile(remote / "in" / "o.bin", noxa::bytesOf(std::string_view("old")));
    screen->answer = [this](const auto& e) {
        if (e->Element()->Name() == "r.bin") queue->ResumeElement(e);
        else queue->OverWriteElement(e);
    };
    queueUpload("r.bin", bytes);
    queue->DispatchPass();
    answerAll();
    ASSERT_FALSE(agent->uploadBlocks().empty());
    // The resume starts at the remote file's length, 100000, and does not set the overwrite flag.
    // The finished file still equals the whole 300000 local bytes.
    EXPECT_EQ(agent->uploadBlocks().front().offset, 100000u);
    EXPECT_FALSE(agent->uploadBlocks().front().overwrite);
    EXPECT_EQ(readFile(remote / "in" / "r.bin"), bytes);

    const size_t before = agent->uploadBlocks().size();
    queueUpload("o.bin", noxa::ByteView(bytes).first(10));
    queue->DispatchPass();
    queue->DispatchPass();
    answerAll();
    ASSERT_GT(agent->uploadBlocks().size(), before);
    // The first block of the overwrite starts at offset 0 with the overwrite flag set, and the old
    // 3-byte content is replaced by the 10 new bytes.
    EXPECT_EQ(agent->uploadBlocks()[before].offset, 0u);
    EXPECT_TRUE(agent->uploadBlocks()[before].overwrite);
    EXPECT_EQ(readFile(remote / "in" / "o.bin"), noxa::Bytes(bytes.begin(), bytes.begin() + 10));
}

TEST_F(FileUploadTest, ResumeAgainstAnEqualOrLongerRemoteFile) {
    screen->answer = [this](const auto& e) { queue->ResumeElement(e); };
    const auto bytes = randomBytes(1000, 2);
    writeFile(remote / "in" / "same.bin", bytes);
    const auto same = queueUpload("same.bin", bytes);
    queue->DispatchPass();
    answerAll();
    // When the remote file is the same length as the local one, resuming sends no block, only the
    // single close, and the element still finishes.
    EXPECT_TRUE(agent->uploadBlocks().empty());
    EXPECT_EQ(session->count(packets::kUploadClose), 1u);
    EXPECT_EQ(same->State(), FTPQueueElement::kFinished);

    // A remote file longer than the local one is not a part of it.
    writeFile(remote / "in" / "long.bin", randomBytes(2000, 2));
    // randomBytes(2000, 2) begins with the very bytes of randomBytes(1000, 2), yet the element
    // fails because the remote file is longer than the local one, and no block is sent.
    const auto longer = queueUpload("long.bin", bytes);
    queue->DispatchPass();
    queue->DispatchPass();
    answerAll();
    EXPECT_EQ(longer->State(), FTPQueueElement::kFailed);
    EXPECT_TRUE(agent->uploadBlocks().empty());
}

TEST_F(FileUploadTest, RenameAsksAgainUnderTheNewName) {
    writeFile(remote / "in" / "f.bin", noxa::bytesOf(std::string_view("old")));
    // Renaming in the conflict callback makes the queue send a second upload request under
    // "g.bin", while "f.bin" keeps its old content.
    screen->answer = [this](const auto& e) { queue->RenameElement(e, "g.bin"); };
    const auto bytes = randomBytes(20, 4);
    const auto element = queueUpload("f.bin", bytes);
    queue->DispatchPass();
    answerAll();
    EXPECT_EQ(session->count(packets::kUploadRequest), 2u);
    EXPECT_EQ(agent->lastRequestTexts().second, "g.bin");
    EXPECT_EQ(readFile(remote / "in" / "g.bin"), bytes);
    EXPECT_EQ(readFile(remote / "in" / "f.bin"), (noxa::Bytes{'o', 'l', 'd'}));
    // Exactly one announcement is sent, naming the original "f.bin" and the folder with its
    // closing backslash. The first session event carries the full local path.
    EXPECT_EQ(session->texts(packets::kAnnouncement),
              std::vector<std::string>{
                  "<FILE_DOWNLOAD_START><NAME>f.bin</NAME><PATH>/in/\\</PATH></FILE_DOWNLOAD_START>"});
    ASSERT_FALSE(session->events.empty());
    EXPECT_EQ(session->events.front().type, SessionEventCodes::FTP_SEND_FILE_START);
    EXPECT_EQ(session->events.front().text, (local / "f.bin").string());
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
}

TEST_F(FileUploadTest, AnOlderAgentsShortReplyIsTaken) {
    const auto bytes = randomBytes(10, 9);
    const auto element = queueUpload("f.bin", bytes);
    queue->DispatchPass();
    // Every upload reply is cut to the older agents' shorter size before it is delivered, and the
    // upload still finishes.
    while (answerOne([](Reply& r) {
               if (r.type == packets::kUploadRequest) r.body.resize(packets::kOldUploadReplySize);
           }) != 0) {
    }
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(readFile(remote / "in" / "f.bin"), bytes);
}

TEST_F(FileUploadTest, CancelStopsSendingAtOnce) {
    const auto element = queueUpload("f.bin", randomBytes(6 * kUploadBlock, 1));
    queue->DispatchPass();
    answerOne();  // upload reply: block 1 goes out
    answerOne();  // announcement
    answerOne();  // ack 1: blocks 2 and 3
    const size_t sent = session->count(packets::kUploadBlock);
    // The cancel finishes the element at once and sends one close. Answering what is still
    // outstanding afterwards sends no further blocks, and the element is not marked completed.
    queue->CancelElementOnQueue(element);
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(session->count(packets::kUploadClose), 1u);
    answerAll();
    EXPECT_EQ(session->count(packets::kUploadBlock), sent);
    EXPECT_FALSE(element->Completed());
}

TEST_F(FileUploadTest, AMissingLocalFileFailsWithItsMessage) {
    // The file is never written locally, so the first pass fails the element, reports
    // "localfile_not_found" with the file name, and sends no upload request.
    queue->AddElementsToUpload({FTPElement::CreateFileElement("gone.bin", (local / "gone.bin").string())}, "/in");
    const auto element = queue->GetCurrentItemsOnList().back();
    queue->DispatchPass();
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    EXPECT_TRUE(screen->saw("error localfile_not_found gone.bin"));
    EXPECT_EQ(session->count(packets::kUploadRequest), 0u);
}

struct HostileUploadCase {
    const char* name;
    uint32_t type;
    std::function<void(Reply&)> change;
};

class HostileUploadReply : public TransferTest, public testing::WithParamInterface<HostileUploadCase> {};

// Replies are answered until the first one of the case's type has been altered. The element must
// then be failed, and answering the rest must send no more blocks and leave the progress timer
// stopped.
TEST_P(HostileUploadReply, FailsTheElement) {
    const auto& c = GetParam();
    const auto element = queueUpload("f.bin", randomBytes(3 * kUploadBlock, 1));
    queue->DispatchPass();
    bool changed = false;
    while (!changed && answerOne([&](Reply& r) {
               if (r.type == c.type && !changed) {
                   c.change(r);
                   changed = true;
               }
           }) != 0) {
    }
    const size_t sent = session->count(packets::kUploadBlock);
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    answerAll();
    EXPECT_EQ(session->count(packets::kUploadBlock), sent);
    EXPECT_FALSE(queue->engineOf(element)->progressTimerRunning());
}

// Each case alters one reply: an upload reply of another size or with its result bytes changed,
// and an ack that is cut short, has its result bytes changed or has its first byte flipped. The
// final lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostileUploadReply,
    testing::Values(HostileUploadCase{"ReplyOfOtherSize", packets::kUploadRequest, [](Reply& r) { r.body.resize(50); }},
                    HostileUploadCase{"ReplyResult", packets::kUploadRequest, [](Reply& r) { r.body[44] = 1, r.body[45] = 0x80; }},
                    HostileUploadCase{"AckShort", packets::kUploadBlock, [](Reply& r) { r.body.resize(9); }},
                    HostileUploadCase{"AckResult", packets::kUploadBlock, [](Reply& r) { r.body[8] = 8, r.body[9] = 0x80; }},
                    HostileUploadCase{"AckOtherMagic", packets::kUploadBlock, [](Reply& r) { r.body[0] ^= 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
