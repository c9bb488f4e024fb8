#include "noxautils/security/PBKDF2_HMAC_SHA256.h"

#include <algorithm>
#include <array>

#include <openssl/crypto.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/OpenSsl.h"

namespace noxa {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
namespace {
// The fuzz targets explore the parsing around a derivation, not the
// derivation itself; tens of thousands of rounds per input would make a
// login's fuzzing a hundred times slower. Both sides of a fuzzed login derive
// through here, so they still agree on every key.
constexpr uint32_t kFuzzingRounds = 2;
}  // namespace
#endif

int PBKDF2_HMAC_SHA256(ByteView password, ByteView salt, uint32_t rounds, std::span<uint8_t> key) {
    if (rounds == 0 || key.empty() || salt.empty()) return -1;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    rounds = std::min(rounds, kFuzzingRounds);
#endif

    HmacSha256 hmac(password);
    Bytes derived(key.size());
    std::array<uint8_t, HmacSha256::kSize> u;
    std::array<uint8_t, HmacSha256::kSize> t;
    std::array<uint8_t, 4> blockIndex;
    bool ok = true;
    for (size_t offset = 0, block = 1; ok && offset < derived.size(); offset += HmacSha256::kSize, ++block) {
        storeBE32(blockIndex.data(), static_cast<uint32_t>(block));
        ok = hmac.compute({salt, blockIndex}, u);
        t = u;
        for (uint32_t i = 1; ok && i < rounds; ++i) {
            ok = hmac.compute({u}, u);
            for (size_t k = 0; k < t.size(); ++k) t[k] ^= u[k];
        }
        std::copy_n(t.begin(), std::min(HmacSha256::kSize, derived.size() - offset), derived.begin() + offset);
    }
    if (ok) {
        std::copy(derived.begin(), derived.end(), key.begin());
    } else {
        log::error("Error: {}", openssl::takeError());
    }
    OPENSSL_cleanse(derived.data(), derived.size());
    OPENSSL_cleanse(u.data(), u.size());
    OPENSSL_cleanse(t.data(), t.size());
    return ok ? 0 : -1;
}

}  // namespace noxa
