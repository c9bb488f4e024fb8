// Downloads through the transfer queue against the simulated agent's file
// system: blocks and window, resume, overwrite, pause, cancel, dates,
// events, and replies that must be refused.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "TransferHarness.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPTransferPackets.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace {

using namespace transfertest;
namespace packets = FTPTransferPackets;
using Reply = fixtures::RemoteFileSystem::Reply;
using noxa::VuFtpFunctions;

// The largest block the engine asks for, 64 KiB; the block counts and last-block lengths below are
// worked from it.
constexpr size_t kBlock = 65536;

class FileDownloadTest : public TransferTest {};

// Expected outcome for one file size: how many block requests are made and which state the element
// ends in.
struct SizeCase {
    size_t size;
    size_t blocks;
    int32_t state;
};

class DownloadSizes : public TransferTest, public testing::WithParamInterface<SizeCase> {};

// Each size is downloaded in one dispatch pass; the last block carries the remainder, so 3 *
// kBlock + 77 bytes take four blocks and the fourth is 77 bytes long.
TEST_P(DownloadSizes, BlocksContentAndEnd) {
    const auto [size, blocks, state] = GetParam();
    const auto element = queueDownload(remoteFile("f.bin", size));
    EXPECT_TRUE(queue->DispatchPass());
    answerAll();
    EXPECT_EQ(element->State(), state);
    ASSERT_EQ(agent->blockRequests().size(), blocks);
    // Skipped for the empty file, where blocks - 1 would wrap around as size_t.
    if (blocks > 0) {
        EXPECT_EQ(agent->blockRequests().back().length, size - (blocks - 1) * kBlock);
    }
    // Only a finished download closes the remote file; the empty one fails before any block and
    // sends no close.
    if (state == FTPQueueElement::kFinished) {
        EXPECT_EQ(readFile(local / "f.bin"), readFile(remote / "f.bin"));
        EXPECT_TRUE(element->Completed());
        EXPECT_EQ(session->count(packets::kDownloadClose), 1u);
    } else {
        EXPECT_EQ(session->count(packets::kDownloadClose), 0u);
    }
}

// An empty remote file fails with no block asked for, while exactly kBlock bytes still take a
// single block and one byte more takes two.
INSTANTIATE_TEST_SUITE_P(Sizes, DownloadSizes,
                         testing::Values(SizeCase{0, 0, FTPQueueElement::kFailed},
                                         SizeCase{5, 1, FTPQueueElement::kFinished},
                                         SizeCase{kBlock, 1, FTPQueueElement::kFinished},
                                         SizeCase{kBlock + 1, 2, FTPQueueElement::kFinished},
                                         SizeCase{3 * kBlock + 77, 4, FTPQueueElement::kFinished}));

// Each answered block lets the engine ask for one more until four are outstanding. With 8 blocks:
// after block 1 two are out, then three, then four; four stay out while blocks remain, and the
// count falls 3, 2, 1, 0 as the last ones are answered.
TEST_F(FileDownloadTest, TheWindowOpensOneBlockAtATimeUpToFour) {
    const auto element = queueDownload(remoteFile("f.bin", 8 * kBlock));
    queue->DispatchPass();
    // The download reply comes first and makes the engine ask for exactly one block.
    EXPECT_EQ(answerOne(), packets::kDownloadRequest);
    EXPECT_EQ(unanswered(packets::kDownloadBlock), 1u);
    std::vector<size_t> outstanding;
    // answerOne returns 0 once nothing is left to answer.
    for (uint32_t type; (type = answerOne()) != 0;)
        if (type == packets::kDownloadBlock) outstanding.push_back(unanswered(packets::kDownloadBlock));
    EXPECT_EQ(outstanding, (std::vector<size_t>{2, 3, 4, 4, 3, 2, 1, 0}));
    // Read after the run, the window limit has stayed at its cap of four.
    EXPECT_EQ(std::dynamic_pointer_cast<VuFileReceive>(queue->engineOf(element))->pendingBlockLimit(), 4u);
    EXPECT_EQ(readFile(local / "f.bin"), readFile(remote / "f.bin"));
}

// A local file 100000 bytes long raises a conflict; answering resume starts the transfer at that
// offset and asks only for the remaining 200000 bytes: three full blocks bring the offset to
// 296608 and 3392 bytes finish it.
TEST_F(FileDownloadTest, ResumeAsksFirstAndFetchesTheRest) {
    const auto element = queueDownload(remoteFile("f.bin", 300000));
    const auto whole = readFile(remote / "f.bin");
    writeFile(local / "f.bin", noxa::ByteView(whole).first(100000));
    // The conflict callback resumes whichever element it is given.
    screen->answer = [this](const auto& e) { queue->ResumeElement(e); };
    queue->DispatchPass();
    answerAll();
    EXPECT_TRUE(screen->saw("conflict f.bin"));
    EXPECT_EQ(agent->lastStartOffset(), 100000u);
    std::vector<std::pair<uint64_t, uint32_t>> blocks;
    for (const auto& b : agent->blockRequests()) blocks.emplace_back(b.offset, b.length);
    // Blocks never exceed 64 KiB, so the rest after 231072 takes two.
    EXPECT_EQ(blocks, (std::vector<std::pair<uint64_t, uint32_t>>{
                          {100000, 65536}, {165536, 65536}, {231072, 65536}, {296608, 3392}}));
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(readFile(local / "f.bin"), whole);
}

// Overwrite replaces a longer local file with the 5 remote bytes; resuming when the local file
// already holds all 5 bytes fails.
TEST_F(FileDownloadTest, OverwriteReplacesAndResumingAWholeFileFails) {
    const auto first = queueDownload(remoteFile("a.bin", 5));
    writeFile(local / "a.bin", noxa::bytesOf(std::string_view("0123456789")));
    screen->answer = [this](const auto& e) { queue->OverWriteElement(e); };
    queue->DispatchPass();
    answerAll();
    EXPECT_EQ(first->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(readFile(local / "a.bin"), readFile(remote / "a.bin"));

    // The local file is already as long as the remote one.
    queue->CleanUpOldElements();
    const auto second = queueDownload(remoteFile("b.bin", 5));
    writeFile(local / "b.bin", readFile(remote / "b.bin"));
    screen->answer = [this](const auto& e) { queue->ResumeElement(e); };
    queue->DispatchPass();
    answerAll();
    EXPECT_EQ(second->State(), FTPQueueElement::kFailed);
    EXPECT_EQ(agent->blockRequests().size(), 1u);
}

// Pausing after the first block arrives closes the remote file at once and leaves kBlock bytes on
// disk; pausing again requeues the element, and the next pass resumes from kBlock without raising
// a conflict.
TEST_F(FileDownloadTest, RestartAfterPauseResumesWithoutAsking) {
    const auto element = queueDownload(remoteFile("f.bin", 3 * kBlock));
    queue->DispatchPass();
    answerOne();  // download reply
    // Answers replies until a block reply has been handled.
    while (answerOne() != packets::kDownloadBlock) {
    }
    queue->PauseElementOnQueue(element);
    EXPECT_EQ(element->State(), FTPQueueElement::kPaused);
    EXPECT_EQ(session->count(packets::kDownloadClose), 1u);
    answerAll();  // the late replies are dropped
    EXPECT_EQ(fs::file_size(local / "f.bin"), kBlock);

    // A second pause on a paused element puts it back in the queue.
    queue->PauseElementOnQueue(element);
    EXPECT_EQ(element->State(), FTPQueueElement::kQueued);
    EXPECT_TRUE(queue->DispatchPass());
    answerAll();
    EXPECT_EQ(agent->lastStartOffset(), kBlock);
    EXPECT_FALSE(screen->saw("conflict f.bin"));
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(readFile(local / "f.bin"), readFile(remote / "f.bin"));
}

// After a pause the replies already asked for are still owed, and the queue dispatches nothing
// else until they arrive or kOwedRepliesLimit passes on the test clock.
TEST_F(FileDownloadTest, RepliesOwedAfterAPauseHoldTheQueueForALimitedTime) {
    const auto first = queueDownload(remoteFile("a.bin", 3 * kBlock));
    const auto second = queueDownload(remoteFile("b.bin", 5));
    queue->DispatchPass();
    answerOne();  // the download reply; block 1 is in flight
    queue->PauseElementOnQueue(first);
    EXPECT_FALSE(queue->DispatchPass()) << "the paused download is still owed its replies";
    {
        // An agent that never answers them.
        std::lock_guard lock(session->mutex);
        // Dropping the unanswered requests under the session's mutex makes the agent never reply
        // to them.
        session->unanswered.clear();
    }
    // One millisecond short of the limit the queue is still held.
    clock->advance(FTPTransferEngine::kOwedRepliesLimit - std::chrono::milliseconds(1));
    // Lets work posted to the main queue run after the clock has moved.
    main->drain();
    EXPECT_FALSE(queue->DispatchPass());
    clock->advance(std::chrono::milliseconds(1));
    main->drain();
    EXPECT_TRUE(queue->DispatchPass());
    answerAll();
    EXPECT_EQ(second->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(readFile(local / "b.bin"), readFile(remote / "b.bin"));
}

// Cancel sends the close at once, deletes the partial file and ends the element finished but not
// completed; replies arriving later neither request more blocks nor recreate the file.
TEST_F(FileDownloadTest, CancelClosesAtOnceAndRemovesThePartialFile) {
    const auto element = queueDownload(remoteFile("f.bin", 3 * kBlock));
    queue->DispatchPass();
    answerOne();
    while (answerOne() != packets::kDownloadBlock) {
    }
    ASSERT_TRUE(fs::exists(local / "f.bin"));
    // Block requests made before the cancel; later replies must not raise the count.
    const size_t requested = session->count(packets::kDownloadBlock);
    queue->CancelElementOnQueue(element);
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_EQ(session->count(packets::kDownloadClose), 1u);
    EXPECT_FALSE(fs::exists(local / "f.bin"));
    answerAll();
    EXPECT_EQ(session->count(packets::kDownloadBlock), requested);
    EXPECT_FALSE(fs::exists(local / "f.bin"));
    EXPECT_FALSE(element->Completed());
}

// A name with an ampersand and a quote checks escaping in both the XML announcement and the JSON
// event; the copy takes the remote modification time but none of its execute bits.
TEST_F(FileDownloadTest, DatesModeEventsAndRecord) {
    remoteFile("a&\"b.bin", 5);
    const auto element = queueDownload(FTPElement::CreateFileElement("a&\"b.bin", "/a&\"b.bin"));
    // 2020-01-02 03:04:05 UTC, and an exec bit the copy must not take.
    const timespec times[2] = {{1577934245, 0}, {1577934245, 0}};
    // Sets access and modification times to the same value.
    ASSERT_EQ(::utimensat(AT_FDCWD, (remote / "a&\"b.bin").c_str(), times, 0), 0);
    fs::permissions(remote / "a&\"b.bin", fs::perms::owner_exec, fs::perm_options::add);
    queue->DispatchPass();
    answerOne();
    // Two seconds pass on the test clock between the download reply and the rest.
    clock->advance(std::chrono::seconds(2));
    answerAll();
    ASSERT_EQ(element->State(), FTPQueueElement::kFinished);

    struct stat info {};
    ASSERT_EQ(::stat((local / "a&\"b.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1577934245);
    // 0111 masks the execute bits of owner, group and others.
    EXPECT_EQ(info.st_mode & 0111, 0u);

    EXPECT_EQ(session->texts(packets::kAnnouncement),
              std::vector<std::string>{
                  "<FILE_DOWNLOAD_START><NAME>a&amp;&quot;b.bin</NAME><PATH>/</PATH></FILE_DOWNLOAD_START>"});
    // Three events in order: the start with the remote path and size, the transfer figures, then
    // the end.
    ASSERT_EQ(session->events.size(), 3u);
    EXPECT_EQ(session->events[0].type, SessionEventCodes::FTP_GET_FILE_START);
    EXPECT_EQ(session->events[0].text, "/a&\"b.bin");
    EXPECT_EQ(session->events[0].number, 5);
    EXPECT_EQ(session->events[1].type, SessionEventCodes::MIVO_EVENT_FTP_RECEIVE_FILE_PERF_DATA);
    EXPECT_EQ(session->events[1].text,
              "{\"action\":\"download\",\"file\":\"a&\\\"b.bin\",\"path\":\"/a&\\\"b.bin\",\"filesize\": 5,"
              "\"bytesrcvd\":5,\"trnsftime\":120000,\"trnsfspd\": 0}");
    EXPECT_EQ(session->events[2].type, SessionEventCodes::FTP_GET_FILE_END);
}

// Blocks 2 and 3 count toward the first one-second slot, giving 66 percent (2 * kBlock of 3 *
// kBlock, rounded down) and a speed of 2 * kBlock; after a second slot with nothing counted, the
// average over both slots halves to kBlock.
TEST_F(FileDownloadTest, ProgressTicksAverageTheCountedBytes) {
    const auto element = queueDownload(remoteFile("f.bin", 3 * kBlock));
    queue->DispatchPass();
    answerOne();
    while (answerOne() != packets::kDownloadBlock) {
    }
    // Blocks 2 and 3 were requested after the timer started.
    clock->advance(std::chrono::seconds(1));
    main->drain();
    EXPECT_EQ(element->Progress(), 66);
    EXPECT_EQ(element->Speed(), VuFtpFunctions::bytesStringFormat(2 * kBlock));
    EXPECT_EQ(element->TimeRemaining(), "00:00:00");
    EXPECT_TRUE(screen->saw("progress"));

    // The next second counted nothing: the average is over both slots.
    clock->advance(std::chrono::seconds(1));
    main->drain();
    EXPECT_EQ(element->Speed(), VuFtpFunctions::bytesStringFormat(kBlock));
    answerAll();
    // The progress timer stops once the download has ended.
    EXPECT_FALSE(queue->engineOf(element)->progressTimerRunning());
}

// Hours are not wrapped at 24: 3600 * 27 + 61 seconds gives 27, 1 and 1.
TEST(TransferTimeText, HoursMinutesSeconds) {
    EXPECT_EQ(transferTimeText(0), "00:00:00");
    EXPECT_EQ(transferTimeText(65), "00:01:05");
    EXPECT_EQ(transferTimeText(3600 * 27 + 61), "27:01:01");
}

// Names that leave the target folder, hold a slash, are empty or are a dot entry are refused when
// queued, so the list stays empty.
TEST_F(FileDownloadTest, NamesThatAreNoBaseNameAreRefused) {
    for (const std::string name : {"../x", "a/b", "", "..", "."})
        queue->AddElementsToDownload({FTPElement::CreateFileElement(name, "/" + name)}, local.string(), false, false);
    // Built with an explicit length of 3 so the NUL byte stays inside the name.
    queue->AddElementsToDownload({FTPElement::CreateFileElement(std::string("a\0b", 3), "/x")}, local.string(), false,
                                 false);
    EXPECT_TRUE(queue->GetCurrentItemsOnList().empty());

    // The engine checks again, whoever made the element.
    auto element = std::make_shared<FTPQueueElement>();
    element->setElement(FTPElement::CreateFileElement("..", "/.."));
    element->setLocalPath(local.string() + "/..");
    element->setRemotePath("/..");
    const auto engine = VuFileReceive::create();
    engine->setConnetion(session);
    engine->ProcessFileInitialize(element, element->LocalPath(), element->RemotePath(), false);
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    EXPECT_EQ(session->count(packets::kDownloadRequest), 0u);
    // Two entries are expected in local's parent; a file written through the .. path would add a
    // third.
    EXPECT_EQ(std::distance(fs::directory_iterator(local.parent_path()), fs::directory_iterator()), 2);
}

// A reply of the agent changed on its way in: the element fails and nothing
// more is requested.
struct HostileCase {
    // Used as the suffix of the test's name.
    const char* name;
    uint32_t type;
    size_t nth;  // which reply of that type, from 0
    // Alters the reply body in place before it is delivered.
    std::function<void(Reply&)> change;
};

class HostileDownloadReply : public TransferTest, public testing::WithParamInterface<HostileCase> {};

// Answers replies one by one until the chosen one has been altered, then expects the element
// failed, no block requests after an altered block reply, and the progress timer stopped.
TEST_P(HostileDownloadReply, FailsTheElement) {
    const auto& c = GetParam();
    const auto element = queueDownload(remoteFile("f.bin", 3 * kBlock));
    queue->DispatchPass();
    size_t seen = 0;
    size_t requestedBefore = 0;
    while (true) {
        bool changed = false;
        const uint32_t type = answerOne([&](Reply& reply) {
            if (reply.type == c.type && seen++ == c.nth) {
                c.change(reply);
                changed = true;
                // Block requests made up to the change; the check after answerAll compares against
                // this.
                requestedBefore = session->count(packets::kDownloadBlock);
            }
        });
        if (type == 0) break;
        if (changed) break;
    }
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    answerAll();
    if (c.type == packets::kDownloadBlock) {
        EXPECT_EQ(session->count(packets::kDownloadBlock), requestedBefore);
    }
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    EXPECT_FALSE(queue->engineOf(element)->progressTimerRunning());
}

// Cases alter the open reply or the second block reply: truncating it, overwriting bytes at fixed
// offsets, flipping one bit, or writing a length of 70000, which is more than kBlock; offsets 4, 8
// and 12 of a block reply hold the block number, data length and CRC32, as setBlockData and the
// wrong-block cases use them.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostileDownloadReply,
    testing::Values(
        HostileCase{"OpenReplyShort", packets::kDownloadRequest, 0, [](Reply& r) { r.body.resize(47); }},
        HostileCase{"OpenReplyResult", packets::kDownloadRequest, 0, [](Reply& r) { r.body[44] = 0x13, r.body[45] = 0x80; }},
        HostileCase{"OpenReplyNoFile", packets::kDownloadRequest, 0, [](Reply& r) { r.body[4] = 0; }},
        HostileCase{"BlockShorterThanHeader", packets::kDownloadBlock, 1, [](Reply& r) { r.body.resize(19); }},
        HostileCase{"LengthOverABlock", packets::kDownloadBlock, 1,
                    [](Reply& r) { noxa::storeLE32(r.body.data() + 8, 70000); }},
        HostileCase{"LengthOverTheBytes", packets::kDownloadBlock, 1, [](Reply& r) { r.body.pop_back(); }},
        HostileCase{"BadChecksum", packets::kDownloadBlock, 1, [](Reply& r) { r.body.back() ^= 1; }},
        HostileCase{"SkippedBlock", packets::kDownloadBlock, 1, [](Reply& r) { noxa::storeLE32(r.body.data() + 4, 3); }},
        HostileCase{"OtherMagic", packets::kDownloadBlock, 1, [](Reply& r) { r.body[0] ^= 1; }},
        HostileCase{"ResultCode", packets::kDownloadBlock, 1, [](Reply& r) { r.body[16] = 0x16, r.body[17] = 0x80; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A block reply with other data: its length and checksum follow the data.
void setBlockData(Reply& reply, noxa::ByteView data) {
    // Keeps only the header, appends the new data, then rewrites the length at offset 8 and the
    // CRC32 at offset 12 to match, so the reply stays well formed.
    reply.body.resize(packets::kBlockReplyHeader);
    reply.body.insert(reply.body.end(), data.begin(), data.end());
    noxa::storeLE32(reply.body.data() + 8, static_cast<uint32_t>(data.size()));
    noxa::storeLE32(reply.body.data() + 12, noxa::VuCRC32::CRC32(data));
}

// Blocks that are whole and well formed, but not the ones asked for: the
// local file never grows past the remote one and the element fails.
struct WrongBlockCase {
    const char* name;
    size_t nth;  // which block reply, from 0
    std::function<void(Reply&)> change;
    // A block numbered one past the last requested follows the reply.
    bool unrequestedAfter = false;
};

class WrongBlocks : public TransferTest, public testing::WithParamInterface<WrongBlockCase> {};

// A file of 2 * kBlock + 1000 bytes takes three blocks; the last block gets 100 extra bytes, the
// first loses 100, or an unasked block numbered 4 follows the third reply. In each case the
// element fails and the local file never grows past the remote size.
TEST_P(WrongBlocks, FailTheElementWithoutGrowingTheFile) {
    const auto& c = GetParam();
    const size_t size = 2 * kBlock + 1000;
    const auto element = queueDownload(remoteFile("f.bin", size));
    queue->DispatchPass();
    size_t blocks = 0;
    std::optional<Reply> changed;
    while (answerOne([&](Reply& reply) {
               if (reply.type == packets::kDownloadBlock && blocks++ == c.nth) {
                   if (c.change) c.change(reply);
                   // A copy of the reply as delivered, used to build the extra block.
                   changed = reply;
               }
           }) != 0) {
        if (changed && c.unrequestedAfter) {
            Reply extra = *changed;
            noxa::storeLE32(extra.body.data() + 4, 4);
            setBlockData(extra, randomBytes(10, 9));
            // Fed straight to the queue, as if the agent had sent it unasked.
            queue->receivePacket(extra.type, extra.body);
            changed.reset();
        }
    }
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    EXPECT_FALSE(element->Completed());
    EXPECT_LE(fs::file_size(local / "f.bin"), size);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, WrongBlocks,
    testing::Values(WrongBlockCase{"LastBlockLonger", 2,
                                   [](Reply& r) {
                                       noxa::Bytes data(r.body.begin() + packets::kBlockReplyHeader, r.body.end());
                                       data.resize(data.size() + 100, 0x55);
                                       setBlockData(r, data);
                                   }},
                    WrongBlockCase{"FirstBlockShorter", 0,
                                   [](Reply& r) {
                                       noxa::Bytes data(r.body.begin() + packets::kBlockReplyHeader, r.body.end());
                                       data.resize(data.size() - 100);
                                       setBlockData(r, data);
                                   }},
                    WrongBlockCase{"UnrequestedBlock", 2, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A close reply carrying the transfer's magic but sent unasked, right after the first reply,
// leaves the element active and the transfer still finishes; run once for a download and once for
// an upload.
TEST_F(FileDownloadTest, ACloseReplyThatWasNotAskedForEndsNoTransfer) {
    const auto download = queueDownload(remoteFile("d.bin", 3 * kBlock));
    const auto upload = queueUpload("u.bin", randomBytes(3 * kBlock, 3));
    for (const auto& [element, closeType] : {std::pair{download, packets::kDownloadClose},
                                             std::pair{upload, packets::kUploadClose}}) {
        ASSERT_TRUE(queue->DispatchPass());
        uint32_t magic = 0;
        // Reads the first four bytes of the first answered reply, little-endian, as the magic.
        answerOne([&](Reply& reply) { magic = noxa::loadLE32(reply.body.data()); });
        noxa::Bytes close(packets::kCloseSize, 0);
        noxa::storeLE32(close.data(), magic);
        queue->receivePacket(closeType, close);
        EXPECT_EQ(element->State(), FTPQueueElement::kActive) << closeType;
        answerAll();
        EXPECT_EQ(element->State(), FTPQueueElement::kFinished) << closeType;
        EXPECT_TRUE(element->Completed()) << closeType;
        // Clears the finished element so the next pass dispatches the upload.
        queue->CleanUpOldElements();
    }
    EXPECT_EQ(readFile(local / "d.bin"), readFile(remote / "d.bin"));
    EXPECT_EQ(readFile(remote / "in" / "u.bin"), readFile(local / "u.bin"));
}

// A disk that fills up: the write fails and the element ends.
class FullDisk : public VuFileReceive {
protected:
    // Every write to the local file reports failure.
    bool appendToLocalFile(noxa::ByteView) override { return false; }
};

// Drives the engine directly, without the queue, so the write failure of FullDisk is the only
// cause of the failure.
TEST_F(FileDownloadTest, AFullDiskFailsTheElement) {
    remoteFile("f.bin", 2 * kBlock);
    auto element = std::make_shared<FTPQueueElement>();
    element->setElement(FTPElement::CreateFileElement("f.bin", "/f.bin"));
    element->setLocalPath((local / "f.bin").string());
    element->setRemotePath("/f.bin");
    element->setState(FTPQueueElement::kActive);
    const auto engine = std::make_shared<FullDisk>();
    engine->setConnetion(session);
    // Answered replies go to this engine, with the reply type turned into an offset from
    // kDownloadRequest.
    deliver = [&](uint32_t type, noxa::ByteView body) {
        engine->ProcessReceivedPacket(body, static_cast<int32_t>(type - packets::kDownloadRequest),
                                      static_cast<uint32_t>(body.size()));
    };
    engine->ProcessFileInitialize(element, element->LocalPath(), element->RemotePath(), false);
    answerAll();
    EXPECT_EQ(element->State(), FTPQueueElement::kFailed);
    // The second block was asked for before the first was written; nothing
    // after the failure.
    EXPECT_EQ(agent->blockRequests().size(), 2u);
    EXPECT_FALSE(engine->progressTimerRunning());
}

// A close reply whose result bytes are changed still finishes the element and sets the
// modification time, but the element is not completed and only the start event is sent.
TEST_F(FileDownloadTest, ACloseReplyWithAResultStillFinishesAndDates) {
    const auto element = queueDownload(remoteFile("f.bin", 5));
    const timespec times[2] = {{1577934245, 0}, {1577934245, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (remote / "f.bin").c_str(), times, 0), 0);
    queue->DispatchPass();
    while (answerOne([](Reply& r) {
               if (r.type == packets::kDownloadClose) r.body[4] = 0x1B, r.body[5] = 0x80;
           }) != 0) {
    }
    EXPECT_EQ(element->State(), FTPQueueElement::kFinished);
    EXPECT_FALSE(element->Completed());
    struct stat info {};
    ASSERT_EQ(::stat((local / "f.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1577934245);
    EXPECT_EQ(session->events.size(), 1u);  // the start only
}

}  // namespace
