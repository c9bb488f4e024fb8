#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace viewer {

// The wire number of a clipboard format.
enum class ClipboardType : uint32_t {
    Text = 1,       // plain text, UTF-8
    Utf16Text = 2,  // plain text, UTF-16 ("public.utf16-external-plain-text")
    Rtf = 3,
    Html = 4,
    Image = 5,  // carried as a `ClipboardImageRecord`
    Files = 7,  // carried as the file-list XML (`ClipboardFiles`)
};

// The local clipboard's names of the formats. Format 6 and every number
// not listed have none: they are not supported.
namespace ClipboardTypeNames {
inline constexpr std::string_view kText = "public.utf8-plain-text";
inline constexpr std::string_view kUtf16Text = "public.utf16-external-plain-text";
inline constexpr std::string_view kRtf = "public.rtf";
inline constexpr std::string_view kHtml = "public.html";
inline constexpr std::string_view kPng = "public.png";
inline constexpr std::string_view kFileUrl = "public.file-url";
}  // namespace ClipboardTypeNames

// The clipboard format of a local type name; 7 for a name it does not know,
// and for an empty name (logged).
uint32_t convertClipFormat(std::string_view type);
// The local type name of a wire format; "-1" marks a format that is not
// supported (6 included).
std::string convertToClipFormat(uint32_t format);

// One clipboard record, the body of packets 9 and 3 and of the split
// clipboard packets. 16-byte header, little-endian, then the payload:
//
//   offset  0  u32  format     ClipboardType
//   offset  4  u32  length     payload length in bytes
//   offset  8  u32  crc        VuCRC32 of the payload alone
//   offset 12  u32  clearFlag  0: clear the receiving clipboard first;
//                              0x80000000: add to what is there
//   offset 16       payload
struct ClipboardHeader {
    static constexpr size_t kSize = 16;
    static constexpr uint32_t kClear = 0;
    static constexpr uint32_t kAdd = 0x80000000;

    uint32_t format = 0;
    uint32_t length = 0;
    uint32_t crc = 0;
    uint32_t clearFlag = kClear;

    // The receiving side clears its clipboard when the flag, read as a
    // signed value, is not negative.
    bool clears() const { return int32_t(clearFlag) >= 0; }
};

// Why a received record was not taken.
enum class ClipboardRecordError {
    None,
    TooShort,        // 15 bytes or less
    LengthTooLarge,  // the header's length exceeds the bytes received
    CrcMismatch,
};

struct DecodedClipboardRecord {
    ClipboardRecordError error = ClipboardRecordError::None;
    ClipboardHeader header;
    // The `length` bytes of payload; empty unless `error` is None.
    noxa::ByteView payload;
};

// The header (crc computed, `clear` choosing the flag) followed by the
// payload.
noxa::Bytes encodeClipboardRecord(uint32_t format, noxa::ByteView payload, bool clear);
// Checks and reads one record: the header's length is checked against the
// bytes received before the checksum is computed over exactly that many.
// Bytes after the declared payload are ignored.
DecodedClipboardRecord decodeClipboardRecord(noxa::ByteView record);

// A picture as the local clipboard gives and takes it: top-down rows of 4
// bytes a pixel in the order red, green, blue, alpha.
struct ClipboardImage {
    uint32_t width = 0;
    uint32_t height = 0;
    noxa::Bytes rgba;

    bool operator==(const ClipboardImage&) const = default;
};

// The payload of format 5. 20-byte header, little-endian, then the pixels:
//
//   offset  0  u32  pixel data length = width x height x 4
//   offset  4  u32  width in pixels
//   offset  8  u32  height in pixels
//   offset 12  u32  planes (1; not read on receipt)
//   offset 16  u32  bits per pixel (32; not read on receipt)
//   offset 20       pixels: blue, green, red, alpha; the bottom row first
namespace ClipboardImageRecord {
inline constexpr size_t kHeaderSize = 20;
inline constexpr uint32_t kPlanes = 1;
inline constexpr uint32_t kBitsPerPixel = 32;
// The widest and tallest picture taken from the agent, and the most pixel
// bytes: a peer's sizes are checked against these before anything is
// allocated.
inline constexpr uint32_t kMaxSide = 16384;
inline constexpr uint32_t kMaxPixelBytes = 256u << 20;

// The payload of a picture whose `rgba` holds width x height x 4 bytes;
// nothing for any other picture.
std::optional<noxa::Bytes> encode(const ClipboardImage& image);

enum class Error { None, Empty, TooShort, BadSize, TooLarge };
struct Decoded {
    Error error = Error::None;
    ClipboardImage image;  // alpha set to 255
};
// Reads a payload: a pixel length of 0 gives `Empty`; a pixel length that
// is not width x height x 4, that passes the caps or that exceeds the
// payload gives an error and no picture.
Decoded decode(noxa::ByteView payload);
}  // namespace ClipboardImageRecord

}  // namespace viewer
