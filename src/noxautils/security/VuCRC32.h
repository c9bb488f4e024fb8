#pragma once

#include <array>
#include <cstdint>

#include "noxautils/Bytes.h"

namespace noxa {

// The session stream's own 32-bit checksum, guarding frame headers, split
// blocks and binary records. It uses the table of the reflected CRC-32
// polynomial but is not CRC-32: the table is applied most-significant byte
// first, each input byte enters sign-extended, four zero bytes follow the
// input and there is no final XOR. The remote agent computes exactly this,
// so none of those quirks may be "fixed".
//
// Thread safety: stateless.
class VuCRC32 {
public:
    static uint32_t CRC32(ByteView data);

    // Entry i is the CRC-32 (IEEE 802.3, zlib) of the single byte i.
    static const std::array<uint32_t, 256> kTable;
};

}  // namespace noxa
