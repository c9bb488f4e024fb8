/*
 * Implements the counter-mode stream on top of an encryption-direction AES key, the 16-byte
 * initial block, a running block counter and an HMAC-SHA256 that starts keyed with the AES key
 * bytes. The factories build the AES key first and answer nothing when it is refused. processData
 * turns counter blocks into keystream in batches and XORs it into the data, moving the counter by
 * one per block produced. encryptData enciphers and then signs the cipher text; decryptData checks
 * the signature first and deciphers only on a match.
 */
#include "noxautils/security/NoxaAESCTRBase.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/OpenSsl.h"

namespace noxa {

NoxaAESCTRBase::NoxaAESCTRBase(ConstAesBlock iv, std::unique_ptr<TAESEncrypt> aes, bool signedStream)
    : AES_(std::move(aes)), signedStream_(signedStream) {
    std::copy(iv.begin(), iv.end(), IV_.begin());
    setHMACKey(AES_->key());
}

NoxaAESCTRBase::~NoxaAESCTRBase() { cleanHMACKey(); }

template <class Stream>
std::unique_ptr<Stream> NoxaAESCTRBase::make(ConstAesBlock iv, ByteView key, uint32_t keySize, bool signedStream) {
    auto aes = TAESEncrypt::initWithKey(key, keySize);
    if (!aes) return nullptr;
    return std::unique_ptr<Stream>(new Stream(iv, std::move(aes), signedStream));
}

void NoxaAESCTRBase::processData(ByteView input, std::span<uint8_t> output) {
    // Keystream is made a few blocks at a time, so that the cipher can work
    // on independent blocks together; what a call leaves of its last block
    // is dropped.
    constexpr size_t kBlock = 16;
    constexpr size_t kBatch = 4;
    std::array<uint8_t, kBlock * kBatch> counters;
    std::array<uint8_t, kBlock * kBatch> keystream;
    for (size_t offset = 0; offset < input.size();) {
        // Blocks still needed, capped at the batch. For 70 bytes, the first pass takes min(4, 85 /
        // 16 = 5) = 4 blocks for 64 bytes; the second takes 21 / 16 = 1 block for the last 6
        // bytes. Its other 10 keystream bytes are dropped, and the counter ends 5 higher.
        const size_t blocks = std::min(kBatch, (input.size() - offset + kBlock - 1) / kBlock);
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t* counter = counters.data() + kBlock * b;
            std::copy(IV_.begin(), IV_.end(), counter);
            std::array<uint8_t, 4> count;
            // The count is written little-endian and XORed into bytes 0 to 3 of the IV copy, so
            // count 1 flips only the low bit of byte 0.
            storeLE32(count.data(), fCounter_ + static_cast<uint32_t>(b));
            for (size_t i = 0; i < count.size(); ++i) counter[i] ^= count[i];
        }
        // All the batch's counter blocks go through the cipher in one call; only the first 16 *
        // blocks bytes of `counters` are filled and used.
        AES_->processBlocks(ByteView(counters).first(kBlock * blocks), keystream);
        const size_t n = std::min(kBlock * blocks, input.size() - offset);
        for (size_t i = 0; i < n; ++i) output[offset + i] = input[offset + i] ^ keystream[i];
        offset += n;
        // The counter moves by whole blocks, including a partly used last one; as uint32_t it
        // wraps modulo 2^32.
        fCounter_ += static_cast<uint32_t>(blocks);
    }
    OPENSSL_cleanse(keystream.data(), keystream.size());
}

void NoxaAESCTRBase::reset() { AES_->reset(); }

void NoxaAESCTRBase::setHMACKey(ByteView key) {
    cleanHMACKey();
    HMACKey_.assign(key);
    hmac_.emplace(HMACKey_);
}

void NoxaAESCTRBase::cleanHMACKey() {
    HMACKey_.clear();
    hmac_.reset();
}

bool NoxaAESCTRBase::sign(ByteView data, std::span<uint8_t, kSignatureSize> out) {
    // After cleanHMACKey there is no HMAC object; one keyed with the empty key is built here on
    // demand and kept.
    if (!hmac_) hmac_.emplace(ByteView());
    if (hmac_->compute({data}, out)) return true;
    log::error("NoxaAESCTRBase::sign - HMAC failed: {}", openssl::takeError());
    return false;
}

bool NoxaAESCTRBase::prepareKeys(ByteView material, std::span<uint8_t, 16> outMD5, std::span<uint8_t, 32> outKey) {
    // For 64 bytes of material, the first 16 go to MD5 and the other 48 to SHA-256; below 4 bytes
    // the split is 0 and MD5 hashes the empty input.
    const size_t split = material.size() / 4;
    const auto counterBlock = md5(material.first(split));
    const auto key = sha256(material.subspan(split));
    if (!counterBlock || !key) return false;
    std::copy(counterBlock->begin(), counterBlock->end(), outMD5.begin());
    std::copy(key->begin(), key->end(), outKey.begin());
    return true;
}

std::unique_ptr<TAESCTREncrypt> TAESCTREncrypt::initWithData(ConstAesBlock iv, ByteView key, uint32_t keySize,
                                                             bool signedStream) {
    return make<TAESCTREncrypt>(iv, key, keySize, signedStream);
}

std::optional<Bytes> TAESCTREncrypt::encryptData(Bytes data) {
    const size_t length = data.size();
    // Enciphered in place; the signature below covers the cipher text, not the plain text.
    processData(data, data);
    if (!signedStream()) return data;
    // The 32 added bytes after the cipher text receive the signature.
    data.resize(length + kSignatureSize);
    const auto signature = std::span(data).subspan(length).first<kSignatureSize>();
    if (!sign(ByteView(data).first(length), signature)) return std::nullopt;
    return data;
}

std::unique_ptr<TAESCTRDecrypt> TAESCTRDecrypt::initWithData(ConstAesBlock iv, ByteView key, uint32_t keySize,
                                                             bool signedStream) {
    return make<TAESCTRDecrypt>(iv, key, keySize, signedStream);
}

std::optional<Bytes> TAESCTRDecrypt::decryptData(Bytes data) {
    if (signedStream()) {
        // Input too short to hold a signature is refused before any work.
        if (data.size() < kSignatureSize) return std::nullopt;
        const size_t length = data.size() - kSignatureSize;
        std::array<uint8_t, kSignatureSize> expected;
        if (!sign(ByteView(data).first(length), expected) ||
            CRYPTO_memcmp(expected.data(), data.data() + length, kSignatureSize) != 0) {
            return std::nullopt;
        }
        // The signature is cut off, so only the cipher text is deciphered.
        data.resize(length);
    }
    processData(data, data);
    return data;
}

}  // namespace noxa
