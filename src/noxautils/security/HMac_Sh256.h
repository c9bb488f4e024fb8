#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include <openssl/evp.h>

#include "noxautils/Bytes.h"

namespace noxa {

// HMAC-SHA256 (RFC 2104, 64-byte block) under one key, for many messages:
// the padded key blocks are hashed once at construction, so each message
// costs two digest passes and no allocation. A key longer than 64 bytes is
// replaced by its SHA-256 first.
//
// Thread safety: one object per thread at a time (`compute` reuses a
// working context).
class HmacSha256 {
public:
    static constexpr size_t kSize = 32;

    explicit HmacSha256(ByteView key);

    // The HMAC of the parts taken as one message; `out` may overlap a part.
    // False when OpenSSL fails; its error stays on this thread's error
    // queue for the caller's log.
    bool compute(std::initializer_list<ByteView> parts, std::span<uint8_t, kSize> out);

private:
    struct ContextDeleter {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    using Context = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

    Context inner_{EVP_MD_CTX_new()};
    Context outer_{EVP_MD_CTX_new()};
    Context work_{EVP_MD_CTX_new()};
    bool ready_ = false;
};

// The library's one-call forms.
class HMac_Sh256 {
public:
    // 64 upper-case hex digits; the empty text on failure.
    static std::string HMAC_SHA256(ByteView message, ByteView key);
    // Writes the 32 raw bytes; writes nothing and answers false on failure.
    static bool HMAC_SHA256(ByteView message, ByteView key, std::span<uint8_t, HmacSha256::kSize> value);
};

}  // namespace noxa
