#include "noxautils/security/VuCRC32.h"

namespace noxa {

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace

const std::array<uint32_t, 256> VuCRC32::kTable = makeTable();

uint32_t VuCRC32::CRC32(ByteView data) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        // Sign extension is part of the format: a byte of 0x80 or above sets
        // the upper 24 bits of the shifted value.
        const uint32_t extended = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
        c = ((c << 8) | extended) ^ kTable[c >> 24];
    }
    for (int i = 0; i < 4; ++i) c = (c << 8) ^ kTable[c >> 24];
    return c;
}

}  // namespace noxa
