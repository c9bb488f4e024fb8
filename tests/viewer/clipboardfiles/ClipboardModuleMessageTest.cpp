/*
 * Checks the clipboard file-copy messages in both directions. Each encoder must produce exactly
 * the bytes that the ClipboardFileAgent fixture builds. Each decoder must refuse lengths or counts
 * that point past the message, wrong message kinds, and every truncated message. A message has a
 * 12-byte header whose bytes 4 and 5 hold the body length in little-endian order.
 */
#include <gtest/gtest.h>

#include "fixtures/files/ClipboardFileAgent.h"
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"

namespace {

using namespace viewer;
namespace module = viewer::ClipboardModule;
using fixtures::ClipboardFileAgent;

TEST(ClipboardModuleMessage, EncodesAsTheAgentDoes) {
    struct Case {
        const char* name;
        noxa::Bytes ours;
        noxa::Bytes agents;
        size_t size;
    };
    const noxa::Bytes data(1000, 0xAB);
    const std::string id = "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0";
    // Sizes are the 12-byte header plus the body. A data message with 1000 bytes is 1036 in total:
    // 24 bytes of fields, then the data.
    const Case cases[] = {
        // A path of 8 bytes: body 8 + 8, message 28.
        {"open request", module::encodeOpen(false, "/a/b.txt"), ClipboardFileAgent::openMessage(false, "/a/b.txt"), 28},
        {"open reply", module::encodeOpen(true, id), ClipboardFileAgent::openMessage(true, id), 12 + 8 + 36},
        {"empty open reply", module::encodeOpen(true, ""), ClipboardFileAgent::openMessage(true, ""), 20},
        {"read", module::encodeRead({3, 65536, 0x1'0000'0002, id}),
         ClipboardFileAgent::readMessage(3, 65536, 0x1'0000'0002, id), 12 + 24 + 36},
        {"data", module::encodeData(9, 4096, data), ClipboardFileAgent::dataMessage(9, 4096, data), 1036},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ours, c.agents) << c.name;
        EXPECT_EQ(c.ours.size(), c.size) << c.name;
        // Reads bytes 4 and 5 as a little-endian 16-bit body length, which must equal the total
        // size minus 12.
        EXPECT_EQ(c.ours[4] | c.ours[5] << 8, int(c.size - 12)) << c.name;
    }
}

TEST(ClipboardModuleMessage, DecodesWhatItEncodes) {
    const auto open = module::decodeOpen(module::encodeOpen(false, "/x/ä.txt"));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->reply);
    EXPECT_EQ(open->text, "/x/ä.txt");
    // isOpenReply answers true or false for open messages and nullopt for any other kind, such as
    // a read.
    EXPECT_EQ(module::isOpenReply(module::encodeOpen(true, "id")), true);
    EXPECT_EQ(module::isOpenReply(module::encodeOpen(false, "p")), false);
    EXPECT_EQ(module::isOpenReply(module::encodeRead({})), std::nullopt);

    const auto read = module::decodeRead(module::encodeRead({7, 100, 1ull << 40, "abc"}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->requestId, 7u);
    EXPECT_EQ(read->bytesToRead, 100u);
    EXPECT_EQ(read->offset, 1ull << 40);
    EXPECT_EQ(read->transferId, "abc");

    const noxa::Bytes bytes{1, 2, 3};
    const auto message = module::encodeData(2, 5, bytes);
    const auto data = module::decodeData(message);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->byteCount, 3u);
    EXPECT_EQ(noxa::Bytes(data->data.begin(), data->data.end()), bytes);
}

TEST(ClipboardModuleMessage, RefusesLengthsPastTheEnd) {
    auto longText = module::encodeOpen(false, "/a");
    // Each edit overwrites a length or count field in place, without adding bytes, so the declared
    // size runs past the message or disagrees with the data that follows.
    longText[16] = 50;  // text length past the end
    auto longID = module::encodeRead({1, 1, 0, "id"});
    longID[28] = 3;
    auto longData = module::encodeData(1, 0, noxa::Bytes(4));
    longData[28] = 5;
    longData[16] = 5;
    auto countMismatch = module::encodeData(1, 0, noxa::Bytes(4));
    countMismatch[16] = 3;
    // This chunk is consistent but one byte over kMaxChunk, so it is refused on size alone.
    auto overChunk = ClipboardFileAgent::dataMessage(1, 0, noxa::Bytes(module::kMaxChunk + 1));
    auto wrongKind = module::encodeRead({1, 1, 0, "id"});
    // Changing the first byte changes the message kind, so the data decoder refuses a message that
    // is otherwise well formed.
    wrongKind[0] = 8;

    // kindOf needs at least the 12 header bytes; 11 bytes give nothing.
    EXPECT_FALSE(module::kindOf(noxa::Bytes(11)));
    EXPECT_FALSE(module::decodeOpen(longText));
    const auto emptyOpen = module::encodeOpen(false, "");
    EXPECT_FALSE(module::decodeOpen(noxa::ByteView(emptyOpen).first(19)));
    EXPECT_FALSE(module::decodeRead(longID));
    EXPECT_FALSE(module::decodeData(longData));
    EXPECT_FALSE(module::decodeData(countMismatch));
    EXPECT_FALSE(module::decodeData(overChunk));
    EXPECT_FALSE(module::decodeData(wrongKind));
    // Every cut of a valid message is refused or read within its bytes.
    const auto whole = module::encodeRead({1, 1, 0, "transfer"});
    // Every strict prefix of a read message, from 0 bytes up to one byte short, must decode to
    // nothing.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_FALSE(module::decodeRead(noxa::ByteView(whole).first(cut))) << cut;
    }
}

}  // namespace
