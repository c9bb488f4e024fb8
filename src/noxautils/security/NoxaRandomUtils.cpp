#include "noxautils/security/NoxaRandomUtils.h"

#include <algorithm>
#include <climits>

#include <openssl/rand.h>

#include "noxautils/log/Log.h"
#include "noxautils/security/OpenSsl.h"

namespace noxa {

uint32_t NoxaRandomUtils::randomRangeFromMin(uint32_t min, uint32_t max) {
    if (min >= max) return 0;
    uint32_t r = 0;
    generateRandomBuffer(std::span(reinterpret_cast<uint8_t*>(&r), sizeof r));
    // The width is computed in 64 bits: 0..UINT32_MAX spans 2^32 values.
    return min + static_cast<uint32_t>(r % (uint64_t(max) - min + 1));
}

bool NoxaRandomUtils::generateRandomBuffer(std::span<uint8_t> buffer) {
    // RAND_bytes takes an int count; larger buffers are filled in pieces.
    for (size_t offset = 0; offset < buffer.size();) {
        const size_t piece = std::min<size_t>(buffer.size() - offset, INT_MAX);
        if (RAND_bytes(buffer.data() + offset, static_cast<int>(piece)) != 1) {
            log::error("NoxaRandomUtils::generateRandomBuffer - random generator failed: {}", openssl::takeError());
            return false;
        }
        offset += piece;
    }
    return true;
}

}  // namespace noxa
