#pragma once

#include <cstdint>
#include <span>

namespace noxa {

// Random values from OpenSSL's cryptographically strong generator.
//
// Thread safety: stateless.
class NoxaRandomUtils {
public:
    // min + (r mod (max - min + 1)) for a random 32-bit r when min < max;
    // 0 otherwise, also when min equals max.
    static uint32_t randomRangeFromMin(uint32_t min, uint32_t max);
    // Fills the buffer with uniform random bytes. False, with a log line,
    // when the generator fails; the buffer's contents are then unspecified.
    static bool generateRandomBuffer(std::span<uint8_t> buffer);
};

}  // namespace noxa
