#pragma once

#include <cstddef>
#include <cstdint>

#include "noxautils/Bytes.h"

namespace viewer::image {

// One block of the remote screen, the payload of session packet 1. A 60-byte
// header, then the block's pixel data; every integer is little-endian.
//
//   0  sequence number       1 for a decoder's first block, then +1
//   4  screen width          8  screen height
//  12  image width          16  image height     (the frame buffer's size)
//  20  block X              24  block Y          (Y counts rows from the image's bottom edge)
//  28  block width          32  block height
//  36  payload length       40  VuCRC32 of the payload
//  44  format (u8)          45  self-contained (u8; zero: a delta against the block's content)
//  46  2 bytes unread
//  48  mouse shape (i32)    52  remote clipboard changed (u8), 3 bytes padding
//  56  VuCRC32 of bytes 0..55
//  60  payload
inline constexpr size_t kSequenceOffset = 0;
inline constexpr size_t kScreenWidthOffset = 4;
inline constexpr size_t kScreenHeightOffset = 8;
inline constexpr size_t kImageWidthOffset = 12;
inline constexpr size_t kImageHeightOffset = 16;
inline constexpr size_t kBlockXOffset = 20;
inline constexpr size_t kBlockYOffset = 24;
inline constexpr size_t kBlockWidthOffset = 28;
inline constexpr size_t kBlockHeightOffset = 32;
inline constexpr size_t kPayloadLengthOffset = 36;
inline constexpr size_t kPayloadChecksumOffset = 40;
inline constexpr size_t kFormatOffset = 44;
inline constexpr size_t kSelfContainedOffset = 45;
inline constexpr size_t kExtraFlagsOffset = 48;
inline constexpr size_t kExtraFlagsSize = 8;
inline constexpr size_t kHeaderChecksumOffset = 56;
inline constexpr size_t kHeaderSize = 60;

// The largest screen or image side the agent may declare: anything larger
// is refused before a buffer is sized for it. A frame buffer of this size
// on both sides takes 1 GiB.
inline constexpr uint32_t kMaxImageSide = 16384;

// The format byte: how the payload encodes the block's pixels.
enum Format : uint8_t {
    kFormatRaw15 = 1,   // 15-bit colour, one word a pixel
    kFormatRaw12 = 2,   // 12-bit colour: three 4-bit planes, or pixel pairs in 3 bytes
    kFormatRaw332 = 3,  // 8-bit 3-3-2 colour
    kFormatGray = 4,    // 4-bit grey, or 5-bit grey as deltas
    kFormatRLE15 = 5,   // format 1 through the 16-bit run-length coder
    kFormatRLE332 = 6,  // format 3 through the 8-bit run-length coder
    kFormatJpeg15First = 7,
    kFormatJpeg15Last = 12,  // JPEG shown at 5 bits a channel
    kFormatJpegGray = 13,
    kFormatJpeg332 = 14,
    kFormatJpeg12 = 15,
    kFormatRLE24 = 16,  // 24-bit colour with run codes
    kFormatJpeg32 = 17,
    kFormatJpeg32Full = 18,  // full-colour JPEG; delta blocks of it are ignored
    kFormatCached = 255,     // the payload names an earlier block's sequence number
};

// The 8 bytes at offset 48, kept as the decoder received them.
struct ExtraFlags {
    int32_t MouseShape = 0;
    uint8_t RemoteClipBoardChanged = 0;
};

struct Header {
    uint32_t sequenceNumber = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint32_t blockX = 0;
    uint32_t blockY = 0;
    uint32_t blockWidth = 0;
    uint32_t blockHeight = 0;
    uint32_t payloadLength = 0;
    uint32_t payloadChecksum = 0;
    uint8_t format = 0;
    uint8_t selfContained = 0;
    ExtraFlags extraFlags{};
};

// The fields of a packet of at least `kHeaderSize` bytes; the checksums are
// not checked here.
Header readHeader(const uint8_t* packet);

// VuCRC32 of bytes 0..55, the value the header's own checksum must hold.
uint32_t headerChecksum(const uint8_t* packet);

// A whole packet for `payload`: the header's payload length and both
// checksums are computed, the other fields taken from `header`.
noxa::Bytes makePacket(const Header& header, noxa::ByteView payload);

}  // namespace viewer::image
