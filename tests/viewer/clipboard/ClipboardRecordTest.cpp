/*
 * Pins the exact bytes of clipboard records, picture payloads and file lists, and the order in
 * which the decoders reject bad input. le32 and concat build the expected bytes by hand, so each
 * encoding is compared with a literal layout rather than with its own decoder. A record is four
 * little-endian words (format, payload length, CRC32 of the payload, flag word) followed by the
 * payload. A picture payload is a 20-byte header followed by BGRA rows, bottom row first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboard/ClipboardRecord.h"

namespace {

using noxa::Bytes;
using namespace viewer;

// Writes the value as four little-endian bytes; for example, 3 becomes 03 00 00 00.
Bytes le32(uint32_t value) {
    Bytes bytes(4);
    noxa::storeLE32(bytes.data(), value);
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ClipboardRecord, HeaderLayoutIsFormatLengthCrcFlagThenPayload) {
    const Bytes payload{'a', 'b', 'c'};
    const uint32_t crc = noxa::VuCRC32::CRC32(payload);
    // Clearing writes the flag word 0; not clearing writes 0x80000000, which appears as 00 00 00
    // 80 in little-endian order.
    EXPECT_EQ(encodeClipboardRecord(1, payload, true), concat({le32(1), le32(3), le32(crc), le32(0), payload}));
    EXPECT_EQ(encodeClipboardRecord(4, payload, false),
              concat({le32(4), le32(3), le32(crc), {0x00, 0x00, 0x00, 0x80}, payload}));

    const Bytes record = encodeClipboardRecord(4, payload, false);
    const auto decoded = decodeClipboardRecord(record);
    ASSERT_EQ(decoded.error, ClipboardRecordError::None);
    EXPECT_EQ(decoded.header.format, 4u);
    EXPECT_FALSE(decoded.header.clears());
    EXPECT_EQ(Bytes(decoded.payload.begin(), decoded.payload.end()), payload);
}

// Every tampered record starts from good, a 2-byte payload behind a 16-byte header. tooLong
// declares 3 payload bytes and fails on length before its checksum is ever compared.
TEST(ClipboardRecord, DecodingChecksLengthBeforeChecksum) {
    const Bytes good = encodeClipboardRecord(1, Bytes{'h', 'i'}, true);
    Bytes longer = good;
    longer.push_back('!');  // bytes after the declared payload are ignored
    Bytes tooLong = good;
    noxa::storeLE32(tooLong.data() + 4, 3);
    Bytes corrupted = good;
    // Flipping the low bit of the last payload byte keeps the length valid, so only the CRC can
    // catch it.
    corrupted.back() ^= 1;
    Bytes emptyPayload = encodeClipboardRecord(1, Bytes{}, true);

    const struct {
        const char* name;
        Bytes record;
        ClipboardRecordError error;
    } cases[] = {
        {"good", good, ClipboardRecordError::None},
        {"trailing bytes", longer, ClipboardRecordError::None},
        {"empty payload", emptyPayload, ClipboardRecordError::None},
        {"15 bytes", Bytes(good.begin(), good.begin() + 15), ClipboardRecordError::TooShort},
        {"nothing", Bytes{}, ClipboardRecordError::TooShort},
        {"length past the bytes", tooLong, ClipboardRecordError::LengthTooLarge},
        {"huge length", concat({le32(1), le32(0xFFFFFFFF), le32(0), le32(0)}), ClipboardRecordError::LengthTooLarge},
        {"payload changed", corrupted, ClipboardRecordError::CrcMismatch},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeClipboardRecord(c.record).error, c.error) << c.name;
}

TEST(ClipboardRecord, FormatNamesKnowOnlyTheSupportedFormats) {
    // Formats 1, 2, 3, 4, 5 and 7 each map to a name and back. Every other number, including 6,
    // maps to "-1", and any unknown or empty name maps to 7.
    for (const uint32_t format : {1u, 2u, 3u, 4u, 5u, 7u}) {
        const std::string name = convertToClipFormat(format);
        EXPECT_NE(name, "-1") << format;
        EXPECT_EQ(convertClipFormat(name), format) << name;
    }
    for (const uint32_t format : {0u, 6u, 8u, 0xFFFFFFFFu}) EXPECT_EQ(convertToClipFormat(format), "-1") << format;
    EXPECT_EQ(convertClipFormat(""), 7u);
    EXPECT_EQ(convertClipFormat("com.example.unknown"), 7u);
}

// A 2x2 picture: top row red, green; bottom row blue, white (half alpha).
ClipboardImage twoByTwo() {
    return {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}};
}

// The header is the pixel byte count (2×2×4 = 16), the width, the height, then the words 1 and 32.
// Each pixel is written as BGRA, so red 255,0,0,255 becomes 0,0,255,255.
TEST(ClipboardImageRecord, LayoutIsBgraBottomRowFirst) {
    const auto payload = ClipboardImageRecord::encode(twoByTwo());
    ASSERT_TRUE(payload);
    const Bytes expected = concat({le32(16), le32(2), le32(2), le32(1), le32(32),
                                   // bottom row first: blue, white
                                   {255, 0, 0, 255, 255, 255, 255, 128},
                                   // then the top row: red, green
                                   {0, 0, 255, 255, 0, 255, 0, 255}});
    EXPECT_EQ(*payload, expected);
}

TEST(ClipboardImageRecord, RoundTripMakesAlphaOpaque) {
    const auto decoded = ClipboardImageRecord::decode(*ClipboardImageRecord::encode(twoByTwo()));
    ASSERT_EQ(decoded.error, ClipboardImageRecord::Error::None);
    ClipboardImage expected = twoByTwo();
    // The white pixel's alpha of 128 comes back as 255.
    expected.rgba[15] = 255;
    EXPECT_EQ(decoded.image, expected);
}

TEST(ClipboardImageRecord, PeerSizesAreCheckedBeforeUse) {
    using E = ClipboardImageRecord::Error;
    // Builds a header with a chosen pixel byte count, width and height, followed by the fixed
    // words 1 and 32.
    const auto header = [](uint32_t length, uint32_t width, uint32_t height) {
        return concat({le32(length), le32(width), le32(height), le32(1), le32(32)});
    };
    const Bytes cut = header(4, 1, 1);
    const struct {
        const char* name;
        Bytes payload;
        E error;
    } cases[] = {
        {"pixel length 0", header(0, 5, 5), E::Empty},
        {"under 4 bytes", Bytes{1, 0}, E::TooShort},
        {"header cut", Bytes(cut.begin(), cut.begin() + 12), E::TooShort},
        {"pixels missing", concat({header(8, 2, 1), Bytes(7)}), E::TooShort},
        {"length not w*h*4", concat({header(12, 2, 1), Bytes(12)}), E::BadSize},
        {"w*h*4 overflows 32 bits", header(4, 0x10000, 0x4000), E::TooLarge},
        {"too wide", header(4 * 20000, 20000, 1), E::TooLarge},
        {"one pixel", concat({header(4, 1, 1), Bytes{1, 2, 3, 4}}), E::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ClipboardImageRecord::decode(c.payload).error, c.error) << c.name;
    // Encoding a 3×3 picture needs 36 RGBA bytes; with 35 it returns nothing.
    EXPECT_FALSE(ClipboardImageRecord::encode({3, 3, Bytes(35)}));
}

// Names with "..", angle brackets or an ampersand survive the round trip unchanged, as plain field
// values.
TEST(ClipboardFiles, ListRoundTripKeepsNamesAsData) {
    const std::vector<RemoteFileItem> items = {
        {{{"name", "../../etc/passwd"}, {"size", "12"}}},
        {{{"name", "report <2024> & notes.txt"}, {"size", "0"}, {"folder", "false"}}},
    };
    EXPECT_EQ(ClipboardFiles::parseFilesData(ClipboardFiles::encodeFilesData(items)), items);
}

TEST(ClipboardFiles, EmptyOrUnreadableListsGiveNoItems) {
    EXPECT_TRUE(ClipboardFiles::parseFilesData({}).empty());
    // A list cut off inside a file entry, or one with no file entries, parses to no items.
    EXPECT_TRUE(ClipboardFiles::parseFilesData(noxa::bytesOf("<files><file>")).empty());
    EXPECT_TRUE(ClipboardFiles::parseFilesData(noxa::bytesOf("<files></files>")).empty());
}

TEST(ClipboardFiles, ListsAreCutAtTheCaps) {
    RemoteFileItem wide;
    // The first item has 5 fields over the per-file cap plus one overlong value. The list holds 3
    // items over the file cap, and parsing keeps exactly the cap of each.
    for (size_t i = 0; i < ClipboardFiles::kMaxFieldsPerFile + 5; ++i) wide.fields.emplace_back("f", "v");
    wide.fields.emplace_back("long", std::string(ClipboardFiles::kMaxFieldValueLength + 1, 'x'));
    std::vector<RemoteFileItem> many(ClipboardFiles::kMaxFiles + 3, RemoteFileItem{{{"name", "a"}}});
    many.front() = wide;
    const auto parsed = ClipboardFiles::parseFilesData(ClipboardFiles::encodeFilesData(many));
    ASSERT_EQ(parsed.size(), ClipboardFiles::kMaxFiles);
    EXPECT_EQ(parsed.front().fields.size(), ClipboardFiles::kMaxFieldsPerFile);
}

}  // namespace
