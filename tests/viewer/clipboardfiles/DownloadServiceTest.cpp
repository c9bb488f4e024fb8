/*
 * Plays the agent's side against YelmFileTransferDownloadService, using RecordingSender,
 * MemoryWriter and an immediate executor. reads() decodes the read requests sent since the last
 * look, and answer() replies with the requested slice of a local buffer. The tests cover open
 * replies, the first burst of 65536-byte requests, requests that wait for writes, completion only
 * after every chunk is written, rejection of replies that break the request bookkeeping, write
 * failures and cancellation.
 */
#include <gtest/gtest.h>

#include "ClipboardFilesHarness.h"
#include "fixtures/files/ClipboardFileAgent.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"
#include "viewer/clipboardfiles/YelmFileTransferDownloadService.h"

namespace {

using namespace viewer;
using namespace test::clipboardfiles;
namespace module = viewer::ClipboardModule;
using fixtures::ClipboardFileAgent;
using platform::AsyncTask;
using platform::Done;

YelmRemoteFileItem fileOfSize(uint64_t size) {
    // The 64-bit size is split into sizel (the low 32 bits) and sizeh (the high 32 bits); for
    // example, 2^32 + 5 gives sizel "5" and sizeh "1".
    return YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(
        {{{"name", "f.bin"}, {"dir", "0"}, {"fullpath", "/f.bin"}, {"sizel", std::to_string(size & 0xFFFFFFFF)},
          {"sizeh", std::to_string(size >> 32)}}});
}

class DownloadServiceTest : public testing::Test {
protected:
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<MemoryWriter> writer = std::make_shared<MemoryWriter>();
    std::shared_ptr<YelmFileTransferDownloadService> service =
        YelmFileTransferDownloadService::initWithConnection(sender, writer, platform::immediateExecutor());
    // A single token is shared by the whole test, so after cancel() any later download or open on
    // it ends cancelled.
    platform::CancellationTokenSource cancel;

    // The read requests sent since the last look.
    std::vector<module::Read> reads() {
        std::vector<module::Read> out;
        for (const auto& packet : sender->take()) {
            EXPECT_EQ(packet.type, module::kPacketType);
            // Packets that are not read requests are dropped here, but each packet must still have
            // the module packet type.
            if (const auto read = module::decodeRead(packet.data)) out.push_back(*read);
        }
        return out;
    }
    // Answers a request with the bytes of `file` it names.
    void answer(const module::Read& read, const noxa::Bytes& file) {
        // The reply ends at the smaller of the file's end and the end of the request; for a
        // 100-byte file and a request for 65536 bytes at offset 0, it carries 100 bytes.
        const size_t end = std::min<size_t>(file.size(), read.offset + read.bytesToRead);
        const noxa::ByteView data = noxa::ByteView(file).subspan(read.offset, end - read.offset);
        service->processClipboardModuleData(ClipboardFileAgent::dataMessage(read.requestId, read.offset, data));
    }
};

TEST_F(DownloadServiceTest, OpenSendsThePathAndEndsWithTheReplysTransferID) {
    const auto task = service->openFile("/docs/a.txt", cancel.token());
    const auto sent = sender->take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, ClipboardFileAgent::openMessage(false, "/docs/a.txt"));
    // A request (flag 0) is never taken for the reply.
    service->processClipboardModuleData(ClipboardFileAgent::openMessage(false, "ID-X"));
    EXPECT_FALSE(task.ended());
    service->processClipboardModuleData(ClipboardFileAgent::openMessage(true, "ID-1"));
    ASSERT_TRUE(task.ended());
    EXPECT_EQ(task.outcome()->value, "ID-1");

    cancel.cancel();
    // With the token already cancelled, openFile ends cancelled at once and sends nothing.
    EXPECT_TRUE(service->openFile("/b", cancel.token()).outcome()->cancelled());
    EXPECT_TRUE(sender->take().empty());
}

TEST_F(DownloadServiceTest, FirstRequestsFollowTheFileSize) {
    struct Case {
        uint64_t size;
        std::vector<uint32_t> lengths;
    };
    // At most four 65536-byte requests go out first, and the last one is cut to what remains. The
    // 2^32 + 5 case shows that sizeh is read.
    const Case cases[] = {
        {1, {1}},
        {65536, {65536}},
        {65537, {65536, 1}},
        {3 * 65536, {65536, 65536, 65536}},
        {5 * 65536, {65536, 65536, 65536, 65536}},
        {(1ull << 32) + 5, {65536, 65536, 65536, 65536}},
    };
    for (const auto& c : cases) {
        service->downloadFile(fileOfSize(c.size), "T", cancel.token());
        const auto sent = reads();
        std::vector<uint32_t> lengths;
        for (size_t i = 0; i < sent.size(); ++i) {
            lengths.push_back(sent[i].bytesToRead);
            // The test expects request ids to start at 0 for each download, even though earlier
            // downloads on the same service were never answered.
            EXPECT_EQ(sent[i].requestId, i);
            EXPECT_EQ(sent[i].offset, i * 65536);
            EXPECT_EQ(sent[i].transferId, "T");
        }
        EXPECT_EQ(lengths, c.lengths) << c.size;
    }
}

TEST_F(DownloadServiceTest, AfterTheFirstFourEachChunkIsAskedOnlyOnceThePreviousIsWritten) {
    writer->deferred = true;
    const noxa::Bytes file = patterned(5 * 65536);
    const auto task = service->downloadFile(fileOfSize(file.size()), "T", cancel.token());
    const auto first = reads();
    ASSERT_EQ(first.size(), 4u);
    for (const auto& read : first) answer(read, file);
    // With writes deferred, the first three writes finish without a new request. Only when the
    // fourth finishes is chunk 4 asked for, at offset 262144.
    for (int i = 0; i < 3; ++i) {
        writer->finishOne();
        EXPECT_TRUE(reads().empty()) << "no request while chunks are unwritten";
    }
    EXPECT_FALSE(task.ended());
    writer->finishOne();
    const auto fifth = reads();
    ASSERT_EQ(fifth.size(), 1u);
    EXPECT_EQ(fifth[0].requestId, 4u);
    EXPECT_EQ(fifth[0].offset, 4u * 65536);
    answer(fifth[0], file);
    // Data has arrived for all five chunks, but the task ends only when the fifth write finishes.
    EXPECT_FALSE(task.ended());
    writer->finishOne();
    ASSERT_TRUE(task.ended());
    EXPECT_TRUE(task.outcome()->succeeded());
    EXPECT_EQ(writer->content, file);
}

TEST_F(DownloadServiceTest, ASmallFileCompletesOnlyWhenEveryChunkIsWritten) {
    writer->deferred = true;
    // 131082 bytes give three requests (65536, 65536 and 10), and the task succeeds only after the
    // third write.
    const noxa::Bytes file = patterned(2 * 65536 + 10);
    const auto task = service->downloadFile(fileOfSize(file.size()), "T", cancel.token());
    for (const auto& read : reads()) answer(read, file);
    writer->finishOne();
    writer->finishOne();
    EXPECT_FALSE(task.ended());
    writer->finishOne();
    EXPECT_TRUE(task.outcome()->succeeded());
    EXPECT_EQ(writer->content, file);
}

TEST_F(DownloadServiceTest, AnEmptyReplyEndsAFileOnlyWhenAllOfItIsWritten) {
    const noxa::Bytes file = patterned(100);
    auto task = service->downloadFile(fileOfSize(100), "T", cancel.token());
    for (const auto& read : reads()) answer(read, file);
    ASSERT_TRUE(task.outcome()->succeeded());
    // A late empty reply changes nothing.
    service->processClipboardModuleData(ClipboardFileAgent::dataMessage(1, 0, {}));
    EXPECT_TRUE(task.outcome()->succeeded());

    // The holder's file is shorter than the list said: the file fails.
    task = service->downloadFile(fileOfSize(100), "T", cancel.token());
    reads();
    service->processClipboardModuleData(ClipboardFileAgent::dataMessage(0, 0, {}));
    ASSERT_TRUE(task.ended());
    EXPECT_TRUE(task.outcome()->failed());
}

TEST_F(DownloadServiceTest, HostileRepliesFailTheFileAndWriteNothing) {
    struct Case {
        const char* name;
        uint32_t requestID;
        uint64_t offset;
        size_t length;
    };
    // Each case starts a fresh writer and service for a 196608-byte file, with requests 0 to 2
    // outstanding. The cases are an id never issued, id 0 at chunk 1's offset, id 1 at offset
    // 2^40, id 0 with only 100 bytes, and id 0 answered a second time.
    const Case cases[] = {
        {"request never made", 9, 0, 65536},
        {"another request's offset", 0, 65536, 65536},
        {"past the announced size", 1, 1ull << 40, 10},
        {"shorter than asked", 0, 0, 100},
        {"a request answered twice", 0, 0, 65536},
    };
    for (const auto& c : cases) {
        writer = std::make_shared<MemoryWriter>();
        service = YelmFileTransferDownloadService::initWithConnection(sender, writer, platform::immediateExecutor());
        const auto task = service->downloadFile(fileOfSize(3 * 65536), "T", cancel.token());
        reads();
        if (std::string(c.name) == "a request answered twice") {
            service->processClipboardModuleData(ClipboardFileAgent::dataMessage(0, 0, noxa::Bytes(65536)));
            // The first, correct answer's writes are cleared, so only writes caused by the
            // duplicate reply would be seen.
            writer->writes.clear();
        }
        service->processClipboardModuleData(ClipboardFileAgent::dataMessage(c.requestID, c.offset, noxa::Bytes(c.length)));
        ASSERT_TRUE(task.ended()) << c.name;
        EXPECT_TRUE(task.outcome()->failed()) << c.name;
        EXPECT_TRUE(writer->writes.empty()) << c.name;
    }
}

TEST_F(DownloadServiceTest, AFailedWriteFailsTheFile) {
    writer->failWrites = true;
    const auto task = service->downloadFile(fileOfSize(10), "T", cancel.token());
    service->processClipboardModuleData(ClipboardFileAgent::dataMessage(0, 0, noxa::Bytes(10)));
    ASSERT_TRUE(task.ended());
    // The writer's error description reaches the task's outcome unchanged.
    EXPECT_EQ(task.outcome()->error.description, "disk full");
}

TEST_F(DownloadServiceTest, CancellingStopsRequestsAndDropsLateData) {
    const auto task = service->downloadFile(fileOfSize(6 * 65536), "T", cancel.token());
    const auto first = reads();
    // The token is cancelled while the first requests are still unanswered.
    cancel.cancel();
    // The next reply is what ends the task as cancelled, and the rest are dropped without writes
    // or further requests.
    service->processClipboardModuleData(ClipboardFileAgent::dataMessage(0, 0, noxa::Bytes(65536)));
    ASSERT_TRUE(task.ended());
    EXPECT_TRUE(task.outcome()->cancelled());
    for (size_t i = 1; i < first.size(); ++i) {
        service->processClipboardModuleData(ClipboardFileAgent::dataMessage(uint32_t(i), i * 65536, noxa::Bytes(65536)));
    }
    EXPECT_TRUE(writer->writes.empty());
    EXPECT_TRUE(reads().empty());
    EXPECT_TRUE(service->downloadFile(fileOfSize(10), "T", cancel.token()).outcome()->cancelled());
}

}  // namespace
