#include "noxautils/security/VuCRC32.h"

#include <cstddef>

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

constexpr std::array<uint32_t, 256> kByteTable = makeTable();

// One step of the checksum, exactly as the agent computes it.
constexpr uint32_t step(uint32_t c, uint8_t byte) {
    // Sign extension is part of the format: a byte of 0x80 or above sets
    // the upper 24 bits of the shifted value.
    const uint32_t extended = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
    return ((c << 8) | extended) ^ kByteTable[c >> 24];
}

// Four bytes at a time. One step is affine in the register: a byte below
// 0x80 gives c' = (c << 8) ^ T[c >> 24] ^ byte, a byte of 0x80 or above
// drops all but the top byte, c' = T[c >> 24] ^ 0xFFFFFF00 ^ byte (T is
// linear). So four steps give
//   c4 = M_p(c) ^ C_p ^ (word & mask_p)
// where p is the pattern of the four bytes' top bits, M_p a linear map
// (split into one table per byte of c, all indexed by the register before
// the window, so the four look-ups run side by side), C_p the constant the
// high bytes bring in and mask_p keeps the message bytes from the last high
// byte on (earlier ones are dropped with the register). A message byte never
// reaches the top byte within four steps, so it is never an index here.
// This halves the serial chain of look-ups that bounds the byte-wise form.
struct Windows {
    // linear[p][k] points at M_p applied to each v placed in byte k of the
    // register. A high byte drops the register's lower bytes, so byte k's
    // table depends on at most 4 - k + 1 steps: at most 31 tables differ (16
    // in fact, 16 KiB, which stay in the first-level cache where all 64
    // would not). `pool` holds them.
    const uint32_t* linear[16][4];
    uint32_t constant[16];
    uint32_t mask[16];
    std::array<std::array<uint32_t, 256>, 31> pool;
    size_t used = 0;
};

constexpr uint32_t linearStep(uint32_t c, bool high) {
    return (high ? 0u : c << 8) ^ kByteTable[c >> 24];
}

constexpr bool highStep(unsigned pattern, int step) { return (pattern >> step) & 1u; }

void fillWindows(Windows& w) {
    for (unsigned p = 0; p < 16; ++p) {
        for (int k = 0; k < 4; ++k) {
            std::array<uint32_t, 256> table{};
            for (uint32_t v = 0; v < 256; ++v) {
                uint32_t c = v << (8 * k);
                for (int s = 0; s < 4; ++s) c = linearStep(c, highStep(p, s));
                table[v] = c;
            }
            size_t found = 0;
            while (found < w.used && w.pool[found] != table) ++found;
            if (found == w.used) w.pool[w.used++] = table;
            w.linear[p][k] = w.pool[found].data();
        }
        uint32_t constant = 0;
        int lastHigh = -1;
        for (int s = 0; s < 4; ++s) {
            constant = linearStep(constant, highStep(p, s)) ^ (highStep(p, s) ? 0xFFFFFF00u : 0u);
            if (highStep(p, s)) lastHigh = s;
        }
        w.constant[p] = constant;
        w.mask[p] = lastHigh < 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> (8 * lastHigh);
    }
}

const Windows& windows() {
    static const Windows* const table = [] {
        static Windows filled;
        fillWindows(filled);
        return &filled;
    }();
    return *table;
}

}  // namespace

const std::array<uint32_t, 256> VuCRC32::kTable = kByteTable;

uint32_t VuCRC32::CRC32(ByteView data) {
    const Windows& w = windows();
    uint32_t c = 0xFFFFFFFFu;
    const uint8_t* bytes = data.data();
    size_t i = 0;
    for (; i + 4 <= data.size(); i += 4) {
        const uint32_t word = uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                              uint32_t(bytes[i + 2]) << 8 | uint32_t(bytes[i + 3]);
        // Bit s: byte s of the window is 0x80 or above.
        const unsigned p = (bytes[i] >> 7) | (bytes[i + 1] >> 7) << 1 | (bytes[i + 2] >> 7) << 2 |
                           (bytes[i + 3] >> 7) << 3;
        const auto& m = w.linear[p];
        c = m[3][c >> 24] ^ m[2][(c >> 16) & 0xFF] ^ m[1][(c >> 8) & 0xFF] ^ m[0][c & 0xFF] ^ w.constant[p] ^
            (word & w.mask[p]);
    }
    for (; i < data.size(); ++i) c = step(c, bytes[i]);
    for (int k = 0; k < 4; ++k) c = (c << 8) ^ kByteTable[c >> 24];
    return c;
}

}  // namespace noxa
