#pragma once

#include <cstddef>
#include <cstdint>

namespace viewer::splitblock {

// Messages of a split transfer, carried inside session packets of the
// owner's choosing. All fields are u32 little-endian and both messages begin
// with the same 16 bytes {kind, length of everything after byte 16, status
// or 0, split id}.
//
// Block, 44-byte header then the data:
//   0 kind (1)            16 type of the whole packet   32 block data length
//   4 data length + 28    20 total size of the packet   36 block number, from 1
//   8 0                   24 VuCRC32 of the packet      40 number of blocks
//  12 split id            28 header length (44)         44 block data
// Acknowledgement, 16 bytes: kind 2, 0, status, split id of the answering
// assembler.
inline constexpr uint32_t kKindBlock = 1;
inline constexpr uint32_t kKindAck = 2;
inline constexpr uint32_t kStatusAccepted = 1;
inline constexpr uint32_t kStatusRefused = 2;

inline constexpr size_t kPrefixSize = 16;
inline constexpr size_t kAckSize = 16;
inline constexpr size_t kBlockHeaderSize = 44;
// Bytes 16..27 carry what every block of a split repeats about the packet.
inline constexpr size_t kPacketFieldsEnd = 28;

inline constexpr size_t kKindOffset = 0;
inline constexpr size_t kRestLengthOffset = 4;
inline constexpr size_t kStatusOffset = 8;
inline constexpr size_t kSplitIdOffset = 12;
inline constexpr size_t kPacketTypeOffset = 16;
inline constexpr size_t kPacketSizeOffset = 20;
inline constexpr size_t kPacketCrcOffset = 24;
inline constexpr size_t kHeaderLengthOffset = 28;
inline constexpr size_t kDataLengthOffset = 32;
inline constexpr size_t kBlockNumberOffset = 36;
inline constexpr size_t kBlockCountOffset = 40;

}  // namespace viewer::splitblock
