// The block protocol's layouts, checksums and decoder bounds.

#include <gtest/gtest.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/files/FTPTransferPackets.h"

namespace {

using namespace viewer;
namespace packets = FTPTransferPackets;

// The checksum at `at`, recomputed with its own field as 0.
uint32_t crcWithout(noxa::Bytes bytes, size_t at) {
    // Checks the byte layouts of the transfer protocol's requests, their CRC32 checksums, the size
    // bounds each reply decoder enforces, the result-code texts, and the XML and JSON escaping.
    // Each request ends with a little-endian checksum field computed over the whole packet with
    // that field set to zero. crcWithout takes its bytes by value and zeroes the field in that
    // copy, so the packet under test keeps its real checksum for comparison.
    noxa::storeLE32(bytes.data() + at, 0);
    return noxa::VuCRC32::CRC32(bytes);
}

TEST(FTPTransferPackets, RequestLayouts) {
    const auto download = packets::downloadRequest(100000, "/x/", "a");
    ASSERT_TRUE(download);
    // Header, "/x/" and "a" in UTF-16LE with their terminators.
    ASSERT_EQ(download->size(), 24u + 8 + 4);
    EXPECT_EQ(noxa::loadLE32(download->data()), 100000u);
    // Offsets 8 and 12 hold the byte lengths of the two UTF-16LE strings including terminators:
    // "/x/" is 3 characters plus 1, times 2, giving 8, and "a" gives 4.
    EXPECT_EQ(noxa::loadLE32(download->data() + 8), 8u);
    EXPECT_EQ(noxa::loadLE32(download->data() + 12), 4u);
    EXPECT_EQ(noxa::loadLE32(download->data() + 16), crcWithout(*download, 16));
    EXPECT_EQ(noxa::loadLE32(download->data() + 20), 0u);
    EXPECT_EQ((noxa::Bytes(download->begin() + 24, download->end())),
              (noxa::Bytes{'/', 0, 'x', 0, '/', 0, 0, 0, 'a', 0, 0, 0}));

    const auto block = packets::blockRequest(7, 2, 165536, 65536);
    ASSERT_EQ(block.size(), 24u);
    // The second, third and fourth arguments land at offsets 4, 8 and 16, and the checksum closes
    // the 24-byte packet.
    EXPECT_EQ(noxa::loadLE32(block.data() + 4), 2u);
    EXPECT_EQ(noxa::loadLE32(block.data() + 8), 165536u);
    EXPECT_EQ(noxa::loadLE32(block.data() + 16), 65536u);
    EXPECT_EQ(noxa::loadLE32(block.data() + 20), crcWithout(block, 20));

    const auto close = packets::closeRequest(7);
    ASSERT_EQ(close.size(), 8u);
    EXPECT_EQ(noxa::loadLE32(close.data() + 4), crcWithout(close, 4));

    const auto upload = packets::uploadRequest(5, "/x/\\", "a", 11, 22, 0x20);
    ASSERT_TRUE(upload);
    // The path "/x/\" is four characters plus a terminator, 10 bytes after the 48-byte header.
    EXPECT_EQ(upload->size(), 48u + 10 + 4);
    EXPECT_EQ(noxa::loadLE32(upload->data() + 16), 11u);
    EXPECT_EQ(noxa::loadLE32(upload->data() + 24), 22u);
    EXPECT_EQ(noxa::loadLE32(upload->data() + 32), 22u);  // access time = write time
    EXPECT_EQ(noxa::loadLE32(upload->data() + 40), 0x20u);
    EXPECT_EQ(noxa::loadLE32(upload->data() + 44), crcWithout(*upload, 44));

    const noxa::Bytes data{1, 2, 3};
    const auto sent = packets::uploadBlock(7, 1, 0, data, true);
    // 32 header bytes plus the 3 data bytes. The data carries its own CRC at offset 20, separate
    // from the packet checksum at 28.
    ASSERT_EQ(sent.size(), 35u);
    EXPECT_EQ(noxa::loadLE32(sent.data() + 16), 3u);
    EXPECT_EQ(noxa::loadLE32(sent.data() + 20), noxa::VuCRC32::CRC32(data));
    EXPECT_EQ(sent[24], 1);
    EXPECT_EQ(sent[25], 1);
    EXPECT_EQ(noxa::loadLE32(sent.data() + 28), crcWithout(sent, 28));

    // Texts that cannot go out whole are refused.
    EXPECT_FALSE(packets::downloadRequest(0, std::string(packets::kMaxPathBytes + 1, 'a'), "a"));
    // The name "\xff" cannot be converted to UTF-16, so the request is refused.
    EXPECT_FALSE(packets::uploadRequest(0, "/", "\xff", 0, 0, 0));
}

TEST(FTPTransferPackets, DecodersKeepToTheirBounds) {
    // Download replies are accepted only at exactly 48 bytes.
    EXPECT_FALSE(packets::decodeDownloadReply(noxa::Bytes(47)));
    EXPECT_FALSE(packets::decodeDownloadReply(noxa::Bytes(49)));
    EXPECT_TRUE(packets::decodeDownloadReply(noxa::Bytes(48)));

    // A 48-byte upload reply is accepted without the free-space field, which then reads -1. A
    // 56-byte reply carries the field, and 52 bytes is refused.
    EXPECT_EQ(packets::decodeUploadReply(noxa::Bytes(48))->FreeDiskSpace, -1);
    EXPECT_TRUE(packets::decodeUploadReply(noxa::Bytes(56)));
    EXPECT_FALSE(packets::decodeUploadReply(noxa::Bytes(52)));

    // Builds a block reply: a 20-byte zero header with the given length at offset 8, followed by
    // the given number of data bytes.
    const auto blockOf = [](uint32_t length, size_t bytes) {
        noxa::Bytes reply(20 + bytes, 0);
        noxa::storeLE32(reply.data() + 8, length);
        return reply;
    };
    EXPECT_FALSE(packets::decodeBlockReply(noxa::Bytes(19)));
    // The declared length must match the bytes present, 65536 is the largest accepted, and
    // 0xFFFFFFFF with only 16 bytes is refused too.
    EXPECT_FALSE(packets::decodeBlockReply(blockOf(10, 9)));
    EXPECT_FALSE(packets::decodeBlockReply(blockOf(65537, 65537)));
    EXPECT_FALSE(packets::decodeBlockReply(blockOf(0xFFFFFFFFu, 16)));
    EXPECT_EQ(packets::decodeBlockReply(blockOf(65536, 65536))->data.size(), 65536u);
    // An empty block is valid.
    EXPECT_EQ(packets::decodeBlockReply(blockOf(0, 0))->data.size(), 0u);

    // Close replies of 7 and 9 bytes are refused; an ack of 10 bytes is accepted but one of 9 is
    // not.
    EXPECT_FALSE(packets::decodeCloseReply(noxa::Bytes(7)));
    EXPECT_FALSE(packets::decodeCloseReply(noxa::Bytes(9)));
    EXPECT_FALSE(packets::decodeAck(noxa::Bytes(9)));
    EXPECT_TRUE(packets::decodeAck(noxa::Bytes(10)));
}

TEST(FTPTransferPackets, ResultTextsAndEscapes) {
    // Codes 0x8000 through 0x8026 have texts; 0x8027, 0 and 0x7FFF give none.
    EXPECT_EQ(packets::resultText(0x8000), "GENERIC ERROR");
    EXPECT_EQ(packets::resultText(0x801C), "Not enought disk space");
    EXPECT_EQ(packets::resultText(0x8026), "Local Exception creating folder");
    EXPECT_FALSE(packets::resultText(0x8027));
    EXPECT_FALSE(packets::resultText(0));
    EXPECT_FALSE(packets::resultText(0x7FFF));

    // The name and path are XML-escaped inside the announcement tags.
    EXPECT_EQ(packets::announcement("<a>", "C:\\&"),
              "<FILE_DOWNLOAD_START><NAME>&lt;a&gt;</NAME><PATH>C:\\&amp;</PATH></FILE_DOWNLOAD_START>");
    EXPECT_EQ(packets::jsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

}  // namespace
