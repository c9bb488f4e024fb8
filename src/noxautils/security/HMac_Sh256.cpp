/*
 * Implements HMAC-SHA256 by keeping two SHA-256 contexts that have already absorbed the key block
 * XORed with 0x36 and with 0x5C. compute copies the inner state into the working context, feeds
 * the parts and finishes the inner digest. It then copies the outer state and hashes that digest
 * into the result. The HMac_Sh256 helpers build a fresh HmacSha256 for each call.
 */
#include "noxautils/security/HMac_Sh256.h"

#include <algorithm>
#include <array>

#include <openssl/crypto.h>

#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/OpenSsl.h"
#include "noxautils/strings/Hex.h"

namespace noxa {

namespace {

// SHA-256's input block length.
constexpr size_t kBlockSize = 64;

// Hashes one pad block (the key block XORed with `pad`) into a fresh context.
bool startWithPad(EVP_MD_CTX* context, const std::array<uint8_t, kBlockSize>& keyBlock, uint8_t pad) {
    std::array<uint8_t, kBlockSize> padded;
    for (size_t i = 0; i < kBlockSize; ++i) padded[i] = keyBlock[i] ^ pad;
    const bool ok = EVP_DigestInit_ex2(context, openssl::sha256Method(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, padded.data(), padded.size()) == 1;
    // The padded block is derived from the key and is wiped before return.
    OPENSSL_cleanse(padded.data(), padded.size());
    return ok;
}

}  // namespace

HmacSha256::HmacSha256(ByteView key) {
    // When a context could not be allocated or SHA-256 is unavailable, ready_ stays false and
    // every compute answers false.
    if (!inner_ || !outer_ || !work_ || openssl::sha256Method() == nullptr) return;
    std::array<uint8_t, kBlockSize> keyBlock{};
    // A 64-byte key is used as it stands. A 65-byte key becomes its 32-byte SHA-256, and the
    // zero-initialized block pads it to 64.
    if (key.size() > kBlockSize) {
        const auto hashed = sha256(key);
        if (!hashed) return;
        std::copy(hashed->begin(), hashed->end(), keyBlock.begin());
    } else {
        std::copy(key.begin(), key.end(), keyBlock.begin());
    }
    // The outer context is started only if the inner one succeeded; either failure leaves ready_
    // false.
    ready_ = startWithPad(inner_.get(), keyBlock, 0x36) && startWithPad(outer_.get(), keyBlock, 0x5C);
    OPENSSL_cleanse(keyBlock.data(), keyBlock.size());
}

bool HmacSha256::compute(std::initializer_list<ByteView> parts, std::span<uint8_t, kSize> out) {
    if (!ready_) return false;
    std::array<uint8_t, kSize> innerDigest;
    // Working on a copy keeps inner_ at its padded state for the next message.
    if (EVP_MD_CTX_copy_ex(work_.get(), inner_.get()) != 1) return false;
    for (ByteView part : parts) {
        if (EVP_DigestUpdate(work_.get(), part.data(), part.size()) != 1) return false;
    }
    // Every part is consumed before `out` is written, which is why `out` may overlap a part.
    return EVP_DigestFinal_ex(work_.get(), innerDigest.data(), nullptr) == 1 &&
           EVP_MD_CTX_copy_ex(work_.get(), outer_.get()) == 1 &&
           EVP_DigestUpdate(work_.get(), innerDigest.data(), innerDigest.size()) == 1 &&
           EVP_DigestFinal_ex(work_.get(), out.data(), nullptr) == 1;
}

std::string HMac_Sh256::HMAC_SHA256(ByteView message, ByteView key) {
    std::array<uint8_t, HmacSha256::kSize> value;
    if (!HmacSha256(key).compute({message}, value)) {
        log::error("[HMac] - Error: {}", openssl::takeError());
        return {};
    }
    return uppercaseHexString(value);
}

bool HMac_Sh256::HMAC_SHA256(ByteView message, ByteView key, std::span<uint8_t, HmacSha256::kSize> value) {
    std::array<uint8_t, HmacSha256::kSize> computed;
    if (!HmacSha256(key).compute({message}, computed)) {
        log::error("[HMAC_SHA256] - Error: {}", openssl::takeError());
        return false;
    }
    // The caller's buffer is written only on success.
    std::copy(computed.begin(), computed.end(), value.begin());
    return true;
}

}  // namespace noxa
