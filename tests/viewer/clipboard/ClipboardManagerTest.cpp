/*
 * Drives a ClipboardManager against a fake clipboard, a fake file copy and a recording sender,
 * then checks which records leave it and what reaches the clipboard. The fixture installs a
 * headless main queue before each test. make() builds the manager with a chosen split mode, agent
 * copy-paste support and starting status. sentRecords() decodes every record packet sent so far.
 * receive() encodes a record and feeds it in as a request packet. In the split tests, a
 * PacketAssemblerManager or a PacketSplitter plays the agent's side, so blocks and
 * acknowledgements travel both ways.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ClipboardFakes.h"
#include "noxautils/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/codec/PacketAssembler.h"
#include "viewer/codec/PacketSplitter.h"

namespace {

using noxa::Bytes;
using test::clipboard::FakeClipboard;
using test::clipboard::FakeFileCopy;
using test::clipboard::RecordingSender;
using viewer::ClipboardManager;
using viewer::ClipboardType;

// Copies only the view's characters, so a literal's terminating zero is not part of the bytes.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One outgoing record after decoding: the format number, the flag word exactly as sent, and a copy
// of the payload.
struct Sent {
    uint32_t format;
    uint32_t clearFlag;
    Bytes payload;
};

// A record that fails to decode marks the test failed through EXPECT_EQ but still returns whatever
// fields were decoded, so the test goes on.
Sent readRecord(const Bytes& record) {
    const auto decoded = viewer::decodeClipboardRecord(record);
    EXPECT_EQ(decoded.error, viewer::ClipboardRecordError::None);
    return {decoded.header.format, decoded.header.clearFlag, Bytes(decoded.payload.begin(), decoded.payload.end())};
}

class ClipboardManagerTest : public testing::Test {
protected:
    void SetUp() override { platform::MainQueue::install(mainQueue); }
    // The manager is released while the queue it was built with is still installed; only then is
    // the queue removed.
    void TearDown() override {
        manager.reset();
        platform::MainQueue::install(nullptr);
    }

    // The defaults are no block splitting, no agent file copy and both directions on. The
    // keyEvents callback appends every command, type and data triple to keys, in order.
    void make(bool split = false, bool copyPaste = false, uint64_t status = ClipboardManager::kStatusBoth) {
        manager = ClipboardManager::initWithVuConnection({.connection = sender,
                                                          .clipboard = clipboard,
                                                          .fileTransfer = files,
                                                          .keyEvents =
                                                              [this](uint32_t command, uint32_t type, uint32_t data) {
                                                                  keys.push_back({command, type, data});
                                                              },
                                                          .agentSupportsCopyPaste = copyPaste},
                                                         split, status);
    }

    // Decodes every record packet sent since the test began, not just the new ones, so counts are
    // cumulative; the second check in the first test relies on this.
    std::vector<Sent> sentRecords() {
        std::vector<Sent> records;
        for (const auto& record : sender->ofType(ClipboardManager::kRecordPacket))
            records.push_back(readRecord(record));
        return records;
    }

    // The clear flag defaults to true, which encodes as the flag word 0.
    void receive(uint32_t format, const Bytes& payload, bool clear = true) {
        manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket,
                                        viewer::encodeClipboardRecord(format, payload, clear));
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> mainQueue = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeFileCopy> files = std::make_shared<FakeFileCopy>();
    std::vector<std::array<uint32_t, 3>> keys;
    std::shared_ptr<ClipboardManager> manager;
};

// The flag word 0 asks the peer to clear before writing, and 0x80000000 asks it to add. Here plain
// text (format 1) goes first and clears, and HTML (format 4) follows without clearing.
TEST_F(ClipboardManagerTest, TextFormatsGoInOrderAndOnlyTheFirstClears) {
    make();
    EXPECT_EQ(manager->clipboardStatus(), ClipboardManager::kStatusBoth);
    clipboard->userCopies({.text = bytes("plain"), .html = bytes("<b>plain</b>")});
    manager->HandleSendLocalClipboard();
    const auto records = sentRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].format, 1u);
    EXPECT_EQ(records[0].clearFlag, 0u);
    EXPECT_EQ(records[0].payload, bytes("plain"));
    EXPECT_EQ(records[1].format, 4u);
    EXPECT_EQ(records[1].clearFlag, 0x80000000u);

    // Unchanged since it was looked at: nothing more.
    manager->HandleSendLocalClipboard();
    EXPECT_EQ(sentRecords().size(), 2u);
}

// When a picture is copied, the text records go first: format 1, then RTF (format 3) with
// 0x80000000. The picture record (format 5) comes last with the flag 0.
TEST_F(ClipboardManagerTest, TextAndPictureSendThePictureWithTheClearFlag) {
    make();
    const viewer::ClipboardImage picture{1, 2, {1, 2, 3, 255, 4, 5, 6, 255}};
    clipboard->userCopies({.text = bytes("t"), .rtf = bytes("{\\rtf1 t}"), .image = picture});
    manager->HandleSendLocalClipboard();
    const auto records = sentRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].format, 3u);
    EXPECT_EQ(records[1].clearFlag, 0x80000000u);
    EXPECT_EQ(records[2].format, 5u);
    EXPECT_EQ(records[2].clearFlag, 0u);
    EXPECT_EQ(viewer::ClipboardImageRecord::decode(records[2].payload).image, picture);
}

TEST_F(ClipboardManagerTest, EveryFormatCrossesToAnotherManagerByteForByte) {
    make();
    const viewer::ClipboardImage picture{2, 1, {9, 8, 7, 255, 6, 5, 4, 255}};
    clipboard->userCopies(
        {.text = bytes("h\xc3\xa9llo"), .rtf = bytes("{\\rtf1 x}"), .html = bytes("<i>x</i>"), .image = picture});
    manager->HandleSendLocalClipboard();

    auto otherClipboard = std::make_shared<FakeClipboard>();
    // The second manager has no file transfer and keeps the default status. It shares the sender,
    // so it is handed the first manager's records exactly as sent.
    auto other = ClipboardManager::initWithVuConnection({.connection = sender, .clipboard = otherClipboard}, false);
    for (const auto& record : sender->ofType(ClipboardManager::kRecordPacket)) {
        other->ProcessClipboardPacket(ClipboardManager::kRequestPacket, record);
    }
    EXPECT_EQ(otherClipboard->byFormat[1], bytes("h\xc3\xa9llo"));
    EXPECT_EQ(otherClipboard->byFormat[3], bytes("{\\rtf1 x}"));
    EXPECT_EQ(otherClipboard->byFormat[4], bytes("<i>x</i>"));
    // The picture's record clears what the text records left.
    EXPECT_EQ(otherClipboard->writes,
              (std::vector<std::string>{"clear", "data 1", "data 3", "data 4", "clear", "image"}));
    EXPECT_EQ(otherClipboard->contents().image, picture);
}

// A trailing zero byte is dropped from received text: "abc" plus its zero is stored as "abc", and
// {'a',0,'b',0} as {'a',0,'b'}.
TEST_F(ClipboardManagerTest, ReceivedRecordsAreCheckedBeforeTheClipboardIsTouched) {
    make();
    receive(1, bytes(std::string("abc", 4)));
    EXPECT_EQ(clipboard->byFormat[1], bytes("abc"));
    receive(2, Bytes{'a', 0, 'b', 0});
    EXPECT_EQ(clipboard->byFormat[2], (Bytes{'a', 0, 'b'}));
    clipboard->writes.clear();

    // Five bad records follow: an unsupported format 6, a wrong checksum, a length past the bytes,
    // 15 bytes (under the 16-byte header), and a picture whose pixel length is 0. Together they
    // must leave a single "clear" and no data write.
    receive(6, bytes("unsupported"), true);
    Bytes corrupted = viewer::encodeClipboardRecord(1, bytes("xyz"), true);
    corrupted.back() ^= 0x20;
    manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket, corrupted);
    Bytes overlong = viewer::encodeClipboardRecord(1, bytes("xyz"), true);
    // The length field at offset 4 is overwritten with 4 while only 3 payload bytes follow.
    noxa::storeLE32(overlong.data() + 4, 4);
    manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket, overlong);
    manager->ProcessClipboardPacket(ClipboardManager::kRequestPacket, Bytes(15, 0));
    receive(5, Bytes(20, 0));  // a picture of no pixels
    EXPECT_EQ(clipboard->writes, (std::vector<std::string>{"clear"}));
}

TEST_F(ClipboardManagerTest, AStartingValueThatIsNoStatusSharesBothWays) {
    // The value 4 is not a valid status, so the manager starts with both directions on.
    make(false, false, 4);
    EXPECT_EQ(manager->clipboardStatus(), ClipboardManager::kStatusBoth);
    // What a settings file may hold besides a status: nothing saved, or a
    // hand-edited value.
    EXPECT_FALSE(ClipboardManager::isStatus(std::numeric_limits<int64_t>::max()));
    EXPECT_FALSE(ClipboardManager::isStatus(-1));
}

// Text written by a received record is not treated as a new local copy, so the next send has
// nothing to send.
TEST_F(ClipboardManagerTest, WhatTheRemoteWroteIsNotSentBack) {
    make();
    receive(1, bytes("from remote"));
    manager->HandleSendLocalClipboard();
    EXPECT_TRUE(sender->ofType(ClipboardManager::kRecordPacket).empty());
}

// A status value and the directions it is expected to allow; the suite runs 0 through 3.
struct StatusCase {
    uint64_t status;
    bool sends;
    bool receives;
};

class ClipboardStatusTest : public ClipboardManagerTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(ClipboardStatusTest, StatusChoosesTheDirections) {
    const auto c = GetParam();
    make();
    clipboard->userCopies({.text = bytes("local")});
    manager->setClipboardStatus(c.status);
    // Only a change to off, made while running, empties the local clipboard's text and stops the
    // file copy once. The user then copies again, so every case starts the exchange with "local"
    // on the clipboard.
    EXPECT_EQ(clipboard->contents().text.has_value(), c.status != ClipboardManager::kStatusOff);
    EXPECT_EQ(files->stops, c.status == ClipboardManager::kStatusOff ? 1 : 0);
    clipboard->userCopies({.text = bytes("local")});

    manager->HandleSendLocalClipboard();
    // Only cases that receive send a request packet for the remote clipboard.
    manager->HandleGetRemoteClipboard();
    receive(1, bytes("remote"));
    EXPECT_EQ(sender->ofType(ClipboardManager::kRecordPacket).size(), c.sends ? 1u : 0u);
    EXPECT_EQ(sender->ofType(ClipboardManager::kRequestPacket).size(), c.receives ? 1u : 0u);
    EXPECT_EQ(clipboard->byFormat.count(1), c.receives ? 1u : 0u);
    // Typing the text ignores the status: "remote" or "local", two records
    // a letter.
    manager->InsertCopiedPassword();
    EXPECT_EQ(keys.size(), c.receives ? 12u : 10u);
}

// A status given at construction takes effect at once but, unlike setClipboardStatus, writes
// nothing to the clipboard and stops no file copy, even when it is off.
TEST_P(ClipboardStatusTest, TheSavedStatusRulesFromTheStartAndLeavesTheClipboardAlone) {
    const auto c = GetParam();
    clipboard->userCopies({.text = bytes("copied before the session")});
    make(false, false, c.status);
    EXPECT_EQ(manager->clipboardStatus(), c.status);
    EXPECT_TRUE(clipboard->writes.empty());
    EXPECT_EQ(files->stops, 0);

    clipboard->userCopies({.text = bytes("local")});
    manager->HandleSendLocalClipboard();
    receive(1, bytes("remote"));
    EXPECT_EQ(sender->ofType(ClipboardManager::kRecordPacket).size(), c.sends ? 1u : 0u);
    EXPECT_EQ(clipboard->byFormat.count(1), c.receives ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ClipboardStatusTest,
                         testing::Values(StatusCase{0, false, false}, StatusCase{1, true, false},
                                         StatusCase{2, false, true}, StatusCase{3, true, true}));

// Each UTF-16 unit becomes two triples with type 6, first with command 4 and then with command 6.
// The emoji U+1F600 becomes the surrogate pair D83D, DE00. 70000 'x' units are cut to 65535, which
// gives 131070 triples. A clipboard that holds only HTML types nothing.
TEST_F(ClipboardManagerTest, TypingSendsDownAndUpUnicodeRecordsForAtMost65535Units) {
    make();
    clipboard->userCopies({.text = bytes("a\xf0\x9f\x98\x80")});  // "a" and one emoji: three units
    manager->InsertCopiedPassword();
    EXPECT_EQ(keys, (std::vector<std::array<uint32_t, 3>>{
                        {4, 6, 'a'}, {6, 6, 'a'}, {4, 6, 0xD83D}, {6, 6, 0xD83D}, {4, 6, 0xDE00}, {6, 6, 0xDE00}}));

    keys.clear();
    clipboard->userCopies({.text = Bytes(70000, 'x')});
    manager->InsertCopiedPassword();
    EXPECT_EQ(keys.size(), 131070u);

    keys.clear();
    clipboard->userCopies({.html = bytes("<p/>")});
    manager->InsertCopiedPassword();
    EXPECT_TRUE(keys.empty());
}

TEST_F(ClipboardManagerTest, FileListsGoThroughTheFileCopy) {
    // With agent copy-paste on, copied file URLs go to the file copy and nothing is sent as a
    // record, not even the text that came with them.
    make(false, true);
    clipboard->userCopies({.fileUrls = {"file:///home/tech/a.txt"}, .text = bytes("a.txt")});
    manager->HandleSendLocalClipboard();
    ASSERT_EQ(files->uploads.size(), 1u);
    EXPECT_EQ(files->uploads[0], (std::vector<std::string>{"file:///home/tech/a.txt"}));
    EXPECT_TRUE(sender->sent.empty());

    const std::vector<viewer::RemoteFileItem> items{{{{"name", "b.txt"}, {"size", "3"}}}};
    // A format 7 record carries a file list. The list is handed to the file copy and also placed
    // on the clipboard as remote files, the first one with the identifier "placeholder-1".
    receive(7, viewer::ClipboardFiles::encodeFilesData(items));
    ASSERT_EQ(files->offered.size(), 1u);
    EXPECT_EQ(files->offered[0], items);
    ASSERT_EQ(clipboard->remoteFiles.size(), 1u);
    EXPECT_EQ(clipboard->remoteFiles[0].identifier, "placeholder-1");

    // Module data packets are passed unchanged to the file copy.
    manager->ProcessClipboardPacket(ClipboardManager::kModuleDataPacket, Bytes{1, 2, 3});
    EXPECT_EQ(files->moduleData, (std::vector<Bytes>{{1, 2, 3}}));
}

TEST_F(ClipboardManagerTest, CopiedFilesSendTheirNamesWhenTheAgentCannotCopyFiles) {
    // Without agent copy-paste, the file URLs are dropped and only the accompanying text crosses
    // as one record.
    make(false, false);
    clipboard->userCopies({.fileUrls = {"file:///home/tech/a.txt"}, .text = bytes("a.txt")});
    manager->HandleSendLocalClipboard();
    EXPECT_TRUE(files->uploads.empty());
    ASSERT_EQ(sentRecords().size(), 1u);
    EXPECT_EQ(sentRecords()[0].payload, bytes("a.txt"));
}

// The agent's side of the split transfers: reassembles the blocks we send
// and acknowledges them, and cuts its own records into blocks for us.
class SplitAgent {
public:
    // Every packet the assembler completes is stored with its inner type, and every
    // acknowledgement it produces is copied into acks for the test to send back.
    SplitAgent() {
        assembler.setOnPacketAvailable([this](uint32_t type, noxa::ByteView packet) {
            assembled.emplace_back(type, Bytes(packet.begin(), packet.end()));
        });
        assembler.setOnNewBlockProcessed([this](noxa::ByteView ack) { acks.emplace_back(ack.begin(), ack.end()); });
    }

    viewer::PacketAssemblerManager assembler;
    std::vector<std::pair<uint32_t, Bytes>> assembled;
    std::vector<Bytes> acks;
};

TEST_F(ClipboardManagerTest, LargeRecordsCrossAsAcknowledgedBlocks) {
    make(true);
    viewer::ClipboardImage picture{300, 300, Bytes(300 * 300 * 4)};
    // Every fourth byte (alpha) is set to 255, because the picture round trip makes alpha opaque
    // and the comparison below would otherwise fail.
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = (i % 4 == 3) ? 255 : uint8_t(i * 7);
    clipboard->userCopies({.image = picture});
    manager->HandleSendLocalClipboard();

    // 360020 bytes of record: three blocks, each acknowledged as it comes.
    SplitAgent agent;
    size_t blocks = 0;
    // Each pass takes one block, feeds it to the agent and returns the agent's acknowledgements to
    // the manager, which lets it send the next block. If the manager stops waiting for an
    // acknowledgement that never comes, the assertion on a missing packet fails.
    while (agent.assembled.empty()) {
        const auto packet = sender->next();
        ASSERT_TRUE(packet) << "no block after " << blocks;
        ASSERT_EQ(packet->first, ClipboardManager::kSentBlockPacket);
        // A block may exceed kMaxBlockSize only by a fixed 44-byte allowance.
        ASSERT_LE(packet->second.size(), ClipboardManager::kMaxBlockSize + 44);
        ++blocks;
        agent.assembler.HandleNewBlock(packet->second);
        for (const auto& ack : agent.acks) manager->ProcessClipboardPacket(ClipboardManager::kSentBlockAckPacket, ack);
        agent.acks.clear();
    }
    EXPECT_EQ(blocks, 3u);
    ASSERT_EQ(agent.assembled[0].first, ClipboardManager::kSplitSentType);
    const Sent record = readRecord(agent.assembled[0].second);
    EXPECT_EQ(record.format, 5u);
    EXPECT_EQ(viewer::ClipboardImageRecord::decode(record.payload).image, picture);
    // In split mode the picture travels only as blocks, never as a plain record packet.
    EXPECT_TRUE(sender->ofType(ClipboardManager::kRecordPacket).empty());
}

TEST_F(ClipboardManagerTest, SplitRecordsFromTheAgentAreReassembledAndAcknowledged) {
    make(true);
    // The 300000-byte HTML payload plus its 16-byte header is split by the agent's splitter into
    // three blocks.
    const Bytes html = Bytes(300000, 'h');
    viewer::PacketSplitter agentSplitter;
    std::vector<Bytes> blocks;
    agentSplitter.setOnNewBlockAvailable(
        [&](noxa::ByteView block, bool&) { blocks.emplace_back(block.begin(), block.end()); });
    agentSplitter.Add(ClipboardManager::kSplitReceivedType, viewer::encodeClipboardRecord(4, html, true),
                      ClipboardManager::kMaxBlockSize, false);
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& block : blocks) manager->ProcessClipboardPacket(ClipboardManager::kReceivedBlockPacket, block);
    // The manager acknowledges each received block, once per block.
    EXPECT_EQ(sender->ofType(ClipboardManager::kBlockAckPacket).size(), 3u);
    EXPECT_EQ(clipboard->byFormat[4], html);

    // Another inner type is not a clipboard record.
    blocks.clear();
    clipboard->byFormat.clear();
    // Blocks with inner type 3 are still assembled and acknowledged, but their payload is not
    // applied to the clipboard.
    agentSplitter.Add(3, viewer::encodeClipboardRecord(1, bytes("x"), true), ClipboardManager::kMaxBlockSize, false);
    for (const auto& block : blocks) manager->ProcessClipboardPacket(ClipboardManager::kReceivedBlockPacket, block);
    EXPECT_TRUE(clipboard->byFormat.empty());
}

}  // namespace
