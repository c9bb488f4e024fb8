#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace viewer {

// The block protocol of file downloads (32 to 34) and uploads (16 to 18).
// Everything little-endian; texts are UTF-16LE with one 16-bit zero
// terminator, their lengths in bytes with the terminator. Checksums are
// VuCRC32; where the checksum lies inside the bytes it covers, it counts as
// 0. Times are Windows FILETIMEs.
//
//  download request (32, out)   0 u64 start offset   8 u32 folder length
//                               12 u32 name length   16 u32 CRC(header+texts)
//                               20 u32 0             24 folder, name
//  download reply (32, in, 48)  0 u32 magic  4 u8 exists  8 i64 size
//                               16/24/32 u64 creation/write/access time
//                               40 u32 attributes  44 u16 result
//  block request (33, out, 24)  0 u32 magic  4 u32 block  8 u64 offset
//                               16 u32 length  20 u32 CRC(24 bytes)
//  block reply (33, in, >= 20)  0 u32 magic  4 u32 block  8 u32 length
//                               12 u32 CRC(data)  16 u16 result  20 data
//  close request (34/18, out)   0 u32 magic  4 u32 CRC(8 bytes)
//  close reply (34/18, in, 8)   0 u32 magic  4 u16 result
//  upload request (16, out)     0 u64 size  8 u32 folder length
//                               12 u32 name length  16/24/32 u64 creation/
//                               write/access time  40 u32 attributes
//                               44 u32 CRC(header+texts)  48 folder, name
//  upload reply (16, in, 56|48) as the download reply, then 48 i64 free
//                               space (absent from older agents)
//  upload block (17, out)       0 u32 magic  4 u32 block  8 u64 offset
//                               16 u32 length  20 u32 CRC(data)
//                               24 u8 overwrite  25 u8 1  26 u16 0
//                               28 u32 CRC(header+data)  32 data
//  block ack (17, in, >= 10)    0 u32 magic  8 u16 result
//
// Decoders take the agent's bytes: each checks its size first and every
// length against both its cap and the bytes that are really there.
//
// Thread safety: stateless.
namespace FTPTransferPackets {

inline constexpr uint32_t kUploadRequest = 16;
inline constexpr uint32_t kUploadBlock = 17;
inline constexpr uint32_t kUploadClose = 18;
inline constexpr uint32_t kDownloadRequest = 32;
inline constexpr uint32_t kDownloadBlock = 33;
inline constexpr uint32_t kDownloadClose = 34;
// The transfer announcement text to the agent.
inline constexpr uint32_t kAnnouncement = 102;

// Largest block either way.
inline constexpr uint32_t kBlockSize = 65536;
// Most blocks in flight.
inline constexpr uint64_t kMaxWindow = 4;
// Longest folder or name, in UTF-8 bytes, that a request carries.
inline constexpr size_t kMaxPathBytes = 32 * 1024;

inline constexpr size_t kDownloadRequestHeader = 24;
inline constexpr size_t kDownloadReplySize = 48;
inline constexpr size_t kBlockRequestSize = 24;
inline constexpr size_t kBlockReplyHeader = 20;
inline constexpr size_t kCloseSize = 8;
inline constexpr size_t kUploadRequestHeader = 48;
inline constexpr size_t kUploadReplySize = 56;
inline constexpr size_t kOldUploadReplySize = 48;
inline constexpr size_t kUploadBlockHeader = 32;
inline constexpr size_t kAckSize = 10;

// The reply to a download or upload request.
struct OpenReply {
    uint32_t MagicID = 0;
    bool FileExists = false;
    int64_t FileSize = 0;
    uint64_t FileCreationTime = 0;
    uint64_t FileLastWriteTime = 0;
    uint64_t FileLastAccessTime = 0;
    uint32_t FileAttributes = 0;
    uint16_t ResultCode = 0;
    // Upload only; -1 from agents that do not send it.
    int64_t FreeDiskSpace = -1;
};

struct BlockReply {
    uint32_t magicId = 0;
    uint32_t blockNumber = 0;
    uint32_t crc = 0;
    uint16_t resultCode = 0;
    noxa::ByteView data;  // into the reply
};

// Close reply and upload acknowledgement.
struct Result {
    uint32_t magicId = 0;
    uint16_t resultCode = 0;
};

// Nothing when a text is not UTF-8 or longer than the cap.
std::optional<noxa::Bytes> downloadRequest(uint64_t startOffset, std::string_view folder, std::string_view name);
noxa::Bytes blockRequest(uint32_t magicId, uint32_t block, uint64_t offset, uint32_t length);
noxa::Bytes closeRequest(uint32_t magicId);
std::optional<noxa::Bytes> uploadRequest(uint64_t size, std::string_view folder, std::string_view name,
                                         uint64_t creationTime, uint64_t lastWriteTime, uint32_t attributes);
// The data must not be longer than a block.
noxa::Bytes uploadBlock(uint32_t magicId, uint32_t block, uint64_t offset, noxa::ByteView data, bool overwrite);
// The same packet made around data read straight into `packet` after
// `kUploadBlockHeader` zero bytes: the header and both checksums are filled
// in place, with no copy of the data.
void sealUploadBlock(noxa::Bytes& packet, uint32_t magicId, uint32_t block, uint64_t offset, bool overwrite);

// Exactly 48 bytes.
std::optional<OpenReply> decodeDownloadReply(noxa::ByteView reply);
// 56 bytes, or 48 from older agents.
std::optional<OpenReply> decodeUploadReply(noxa::ByteView reply);
// Nothing when shorter than its header, or when its length is over a block
// or over the bytes that follow the header.
std::optional<BlockReply> decodeBlockReply(noxa::ByteView reply);
// Exactly 8 bytes.
std::optional<Result> decodeCloseReply(noxa::ByteView reply);
// At least 10 bytes.
std::optional<Result> decodeAck(noxa::ByteView reply);

// The log text of a result code; nothing for codes without one.
std::optional<std::string_view> resultText(uint16_t code);

// The announcement of a transfer to the agent, with both texts escaped for
// XML.
std::string announcement(std::string_view name, std::string_view path);
// A text quoted and escaped as a JSON string.
std::string jsonString(std::string_view text);

}  // namespace FTPTransferPackets

}  // namespace viewer
