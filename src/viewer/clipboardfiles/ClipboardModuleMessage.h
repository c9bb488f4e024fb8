#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace viewer {

// The messages of clipboard file copy, each the whole payload of one packet
// 336, in both directions. Little-endian:
//
//   offset  0  u32  kind         6 open, 7 read, 8 data
//   offset  4  u32  body length  (message length - 12)
//   offset  8  u32  reserved     0, never read
//   offset 12       body
//
// Open (request and reply):  u8 reply flag (0 request, else reply), u8 1,
//   2 reserved bytes, u32 text length n, n bytes of UTF-8 text (request:
//   the holder's full path; reply: the transfer id, empty when the file
//   could not be opened).
// Read request:  u32 request id, u32 bytes to read (0: close the file),
//   u64 offset, u32 id length n, 4 reserved bytes, n bytes of transfer id.
// Data reply:  u32 request id, u32 byte count (0: nothing more), u64
//   offset, u32 data length (= byte count), 4 reserved bytes, the data.
//
// The decoders check every length against the message before reading and
// refuse (nothing) what runs past its end or passes a cap below.
namespace ClipboardModule {
inline constexpr uint32_t kPacketType = 336;
inline constexpr uint32_t kFileOpen = 6;   // PCKT_FILE_OPEN
inline constexpr uint32_t kFileRead = 7;   // PCKT_FILE_READ
inline constexpr uint32_t kFileData = 8;   // PCKT_FILE_DATA
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kOpenHeaderSize = 8;
inline constexpr size_t kReadHeaderSize = 24;
// The most file bytes one read asks for or one reply carries.
inline constexpr uint32_t kMaxChunk = 65536;
// The longest path or transfer id taken from the peer.
inline constexpr size_t kMaxTextBytes = 65536;

struct Open {
    bool reply = false;
    std::string text;
};
struct Read {
    uint32_t requestId = 0;
    uint32_t bytesToRead = 0;
    uint64_t offset = 0;
    std::string transferId;
};
struct Data {
    uint32_t requestId = 0;
    uint32_t byteCount = 0;
    uint64_t offset = 0;
    // Views the message it was read from.
    noxa::ByteView data;
};

noxa::Bytes encodeOpen(bool reply, std::string_view text);
noxa::Bytes encodeRead(const Read& read);
noxa::Bytes encodeData(uint32_t requestId, uint64_t offset, noxa::ByteView data);

// The kind of a message at least as long as its header.
std::optional<uint32_t> kindOf(noxa::ByteView message);
// The reply flag of an open message (its first body byte), when present.
std::optional<bool> isOpenReply(noxa::ByteView message);
std::optional<Open> decodeOpen(noxa::ByteView message);
std::optional<Read> decodeRead(noxa::ByteView message);
// Also refused: a byte count that differs from the data length, or more
// than `kMaxChunk` bytes.
std::optional<Data> decodeData(noxa::ByteView message);
}  // namespace ClipboardModule

}  // namespace viewer
