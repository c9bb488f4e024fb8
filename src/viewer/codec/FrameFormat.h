#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace viewer::frame {

// The session stream: each message is a 4-byte big-endian length N, then N
// bytes of enciphered frame (N includes the 32-byte stream signature of a
// signed AES-CTR stream). A frame is a header and the payload as sent; all
// integers inside it are little-endian.
//
// Plain header, 40 bytes:         Signed header, 72 bytes:
//   0  packet type                  0..19  as the plain header
//   4  payload length as sent      20      16 random bytes
//   8  uncompressed length         36      VuCRC32 of bytes 0..39
//  12  sequence number             40      HMAC-SHA256 of the header (this
//  16  flags                                field zero) and the payload
//  20  MD5 of the payload as sent
//  36  VuCRC32 of bytes 0..39 (this field counted as zero)
inline constexpr size_t kLengthPrefixSize = 4;
inline constexpr size_t kPlainHeaderSize = 40;
inline constexpr size_t kSignedHeaderSize = 72;
inline constexpr size_t kDigestOffset = 20;
inline constexpr size_t kDigestSize = 16;
inline constexpr size_t kChecksumOffset = 36;
inline constexpr size_t kSignatureOffset = 40;
inline constexpr size_t kSignatureSize = 32;

inline constexpr uint32_t kFlagCompressed = 1u;
inline constexpr uint32_t kFlagSigned = 1u << 31;

// The limit on every size the peer declares, checked before anything is
// allocated for it: the length of one enciphered frame, and a payload's
// length as sent and uncompressed.
inline constexpr uint32_t kSizeLimit = 64u << 20;
// The largest payload whose frame length still fits the 32-bit fields.
inline constexpr size_t kMaxOutgoingPayload =
    std::numeric_limits<uint32_t>::max() - kSignedHeaderSize - kSignatureSize;

struct Header {
    uint32_t packetType = 0;
    uint32_t length = 0;
    uint32_t uncompressedLength = 0;
    uint32_t sequenceNumber = 0;
    uint32_t flags = 0;

    bool isSigned() const { return (flags & kFlagSigned) != 0; }
    bool isCompressed() const { return (flags & kFlagCompressed) != 0; }
    size_t size() const { return isSigned() ? kSignedHeaderSize : kPlainHeaderSize; }
};

// The five fields at bytes 0..19 of a frame of at least 40 bytes.
void writeFields(const Header& header, uint8_t* frame);
Header readFields(const uint8_t* frame);

// VuCRC32 of the 40 first bytes of a frame, its checksum field counted as
// zero.
uint32_t headerChecksum(const uint8_t* frame);

}  // namespace viewer::frame
