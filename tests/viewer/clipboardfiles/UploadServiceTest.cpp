/*
 * Tests the upload service that answers a peer's clipboard module open and read messages, and the
 * file channels the reads go through. ChannelProvider opens a YelmFileReadChannel for each
 * openFile and finishes every read before returning by waiting out its serial queue, while
 * recording opened paths, asked counts, end of file and closes. The fixture feeds messages built
 * by ClipboardFileAgent into processClipboardModuleData and decodes what RecordingSender captured.
 * The service runs on the immediate executor, and the checks look for its answers as soon as each
 * call returns.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ClipboardFilesHarness.h"
#include "fixtures/files/ClipboardFileAgent.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"
#include "viewer/clipboardfiles/YelmFileChannels.h"
#include "viewer/clipboardfiles/YelmFileTransferUploadService.h"

namespace {

using namespace viewer;
using namespace test::clipboardfiles;
namespace module = viewer::ClipboardModule;
using fixtures::ClipboardFileAgent;

// Serves files through a read channel, as the file copy does, run at once.
class ChannelProvider : public YelmFileUploadProvider {
public:
    // Each open replaces the previous channel, so only the latest file is readable; a path the
    // channel cannot open makes the task fail.
    platform::AsyncTask<platform::Done> openFile(const std::string& path) override {
        opened.push_back(path);
        channel = YelmFileReadChannel::initWithPath(path, queue);
        if (!channel) return platform::AsyncTask<platform::Done>::fromError({"test", 0, "no channel"});
        return platform::AsyncTask<platform::Done>::fromValue({});
    }
    // The count is recorded before the channel check, so reads after a close still show in counts.
    platform::AsyncTask<noxa::Bytes> readFileWithOffset(uint64_t offset, uint64_t count) override {
        counts.push_back(count);
        if (!channel) return platform::AsyncTask<noxa::Bytes>::fromError({"test", 0, "A file channel was closed"});
        platform::AsyncSource<noxa::Bytes> source;
        // The callback copies the bytes or the error into the returned task and notes whether the
        // chunk reached the end of the file.
        channel->readFileWithOffset(offset, count).then(platform::immediateExecutor(), [this, source](const auto& outcome) mutable {
            lastEOF = outcome.succeeded() && outcome.value->isEOF;
            if (outcome.succeeded()) source.trySetValue(outcome.value->fileData);
            else source.trySetError(outcome.error);
        });
        // Syncing an empty block waits until the queued read has run, so the task is already
        // finished when it is returned.
        queue->sync([] {});
        return source.task();
    }
    // Dropping the channel makes every later read fail with the closed-channel error.
    void closeFile() override {
        ++closes;
        channel.reset();
    }

    std::shared_ptr<platform::SerialQueue> queue = std::make_shared<platform::SerialQueue>("upload-test");
    std::shared_ptr<YelmFileReadChannel> channel;
    std::vector<std::string> opened;
    std::vector<uint64_t> counts;
    bool lastEOF = false;
    int closes = 0;
};

class UploadServiceTest : public testing::Test {
protected:
    void SetUp() override { writeFile(folder.path / "a.bin", file); }

    // The one message sent since the last look.
    noxa::Bytes sentMessage() {
        auto sent = sender->take();
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1) return {};
        EXPECT_EQ(sent[0].type, module::kPacketType);
        return sent[0].data;
    }
    // Returns the transfer id from the open reply; an empty id means refused, while ? marks a
    // reply that did not decode.
    std::string open(const std::string& path) {
        service->processClipboardModuleData(ClipboardFileAgent::openMessage(false, path));
        const auto reply = module::decodeOpen(sentMessage());
        EXPECT_TRUE(reply && reply->reply);
        return reply ? reply->text : "?";
    }
    // nullopt means the service sent nothing; otherwise the last message is kept in lastReply and
    // decoded.
    std::optional<module::Data> read(uint32_t request, uint32_t count, uint64_t offset, const std::string& id) {
        service->processClipboardModuleData(ClipboardFileAgent::readMessage(request, count, offset, id));
        auto sent = sender->take();
        if (sent.empty()) return std::nullopt;
        lastReply = sent.back().data;
        return module::decodeData(lastReply);
    }

    TemporaryFolder folder{"upload"};
    // 70000 bytes is more than one 64 KiB read, so capped reads and reads near the end both fit in
    // one file.
    const noxa::Bytes file = patterned(70000);
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<ChannelProvider> provider = std::make_shared<ChannelProvider>();
    std::shared_ptr<YelmFileTransferUploadService> service =
        YelmFileTransferUploadService::initWithConnection(sender, provider, platform::immediateExecutor());
    noxa::Bytes lastReply;
};

TEST_F(UploadServiceTest, TheFileListGoesAsAFormat7RecordSixteenBytesLonger) {
    const std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?><files></files>";
    // The list goes out as one packet of type 3 whose payload is a 16-byte header of four
    // little-endian 32-bit words, followed by the document.
    service->sendFilesData(noxa::bytesOf(document));
    const auto sent = sender->take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 3u);
    ASSERT_EQ(sent[0].data.size(), document.size() + 16);
    // Header words in order: format 7, document length, CRC32 of the document, then a zero word.
    EXPECT_EQ(noxa::loadLE32(sent[0].data.data()), 7u);
    EXPECT_EQ(noxa::loadLE32(sent[0].data.data() + 4), document.size());
    EXPECT_EQ(noxa::loadLE32(sent[0].data.data() + 8), noxa::VuCRC32::CRC32(noxa::bytesOf(document)));
    EXPECT_EQ(noxa::loadLE32(sent[0].data.data() + 12), 0u);
}

TEST_F(UploadServiceTest, OpensGiveFreshUUIDsAndReadsAnswerWithTheBytes) {
    const std::string first = open((folder.path / "a.bin").string());
    const std::string second = open((folder.path / "a.bin").string());
    // An uppercase version 4 UUID: the third group starts with 4 and the fourth with 8, 9, A or B.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_NE(first, second);

    // 65536 asked 1000 bytes before the end: 1000 come, and the read is the
    // file's end.
    const auto tail = read(4, 65536, file.size() - 1000, second);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->requestId, 4u);
    EXPECT_EQ(tail->byteCount, 1000u);
    EXPECT_EQ(tail->offset, file.size() - 1000);
    EXPECT_EQ(noxa::Bytes(tail->data.begin(), tail->data.end()), noxa::Bytes(file.end() - 1000, file.end()));
    // The read channel itself flagged the chunk as reaching the end of the file.
    EXPECT_TRUE(provider->lastEOF);

    // At the end: count 0.
    const auto end = read(5, 65536, file.size(), second);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->byteCount, 0u);
}

TEST_F(UploadServiceTest, EveryRequestOfAHostilePeerIsAnsweredWithinBounds) {
    // A file that cannot be opened is answered with an empty id.
    EXPECT_EQ(open((folder.path / "missing").string()), "");
    EXPECT_EQ(open(folder.path.string()), "") << "a folder is not read";

    const std::string id = open((folder.path / "a.bin").string());
    // Reads are capped at 64 KiB.
    const auto big = read(1, 10'000'000, 0, id);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->byteCount, 65536u);
    EXPECT_EQ(provider->counts.back(), 65536u);

    // A foreign transfer id reads nothing and is answered with count 0.
    const size_t readsBefore = provider->counts.size();
    const auto foreign = read(2, 100, 0, "SOMEONE-ELSES");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->byteCount, 0u);
    EXPECT_EQ(foreign->requestId, 2u);
    EXPECT_EQ(provider->counts.size(), readsBefore);

    // Bytes to read 0 closes the file without an answer.
    EXPECT_FALSE(read(3, 0, 0, id));
    EXPECT_EQ(provider->closes, 1);
    // A read after the close fails and is answered with count 0.
    const auto closed = read(4, 100, 0, id);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->byteCount, 0u);

    // An id running past the message closes the file.
    auto cut = ClipboardFileAgent::readMessage(5, 100, 0, id);
    // Dropping the final byte leaves the id's length running past the message, which is then left
    // unanswered; closeFile runs again, so closes reaches 2 though the channel was already gone.
    cut.resize(cut.size() - 1);
    service->processClipboardModuleData(cut);
    EXPECT_TRUE(sender->take().empty());
    EXPECT_EQ(provider->closes, 2);
}

TEST(FileChannels, OpenFlagsNeverCreateAndWritesReportShortfalls) {
    TemporaryFolder folder("channels");
    const auto queue = std::make_shared<platform::SerialQueue>("channels-test");
    const struct {
        int mode;
        int expected;
    } modes[] = {{YelmFileChannelDescriptor::kReadOnly, 0}, {YelmFileChannelDescriptor::kWriteOnly, 1}};
    for (const auto& m : modes) {
        // The modes' numeric values are pinned too: 0 for read-only and 1 for write-only.
        EXPECT_EQ(m.mode, m.expected);
        // Neither mode may create a missing file; opening fails and the path stays absent
        // afterwards.
        EXPECT_FALSE(YelmFileChannelDescriptor::initWithPath(folder.path / "absent", queue, m.mode));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path / "absent"));

    writeFile(folder.path / "out.bin", {});
    const auto channel = YelmFileWriteChannel::initWithPath(folder.path / "out.bin", queue);
    ASSERT_TRUE(channel);
    // Waits out the queue, then dereferences the outcome, which must exist by then.
    const auto wait = [&](const auto& task) {
        queue->sync([] {});
        return *task.outcome();
    };
    // Writing at offset 3 into an empty file leaves the first three bytes zero, giving 0, 0, 0, 4,
    // 5.
    EXPECT_TRUE(wait(channel->writeData({4, 5}, 3)).succeeded());
    EXPECT_EQ(readFile(folder.path / "out.bin"), (noxa::Bytes{0, 0, 0, 4, 5}));
    // A negative offset fails instead of writing anything.
    EXPECT_TRUE(wait(channel->writeData({1}, -1)).failed());

    // A device that takes nothing: the write fails instead of passing.
    const auto full = YelmFileWriteChannel::initWithPath("/dev/full", queue);
    ASSERT_TRUE(full);
    // Ten zero bytes written to /dev/full must report failure.
    EXPECT_TRUE(wait(full->writeData(noxa::Bytes(10), 0)).failed());

    // remove deletes the file behind the channel.
    channel->remove();
    EXPECT_FALSE(std::filesystem::exists(folder.path / "out.bin"));
}

}  // namespace
