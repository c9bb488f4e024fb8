/*
 * Implements the per-direction AES counter cipher. `Setup` turns the key material into an initial
 * counter block and an expanded key schedule. `Apply` XORs the key stream into the data one
 * 16-byte block at a time. The destructor wipes the schedule and both counter blocks. Each
 * `Create` factory returns an object only when `Setup` succeeds.
 */
#include "ipc/IpcCipher.h"

#include <openssl/crypto.h>

#include "noxautils/security/Digest.h"

namespace ipc {

TAESCTR::~TAESCTR() {
    OPENSSL_cleanse(&schedule_, sizeof schedule_);
    OPENSSL_cleanse(initial_.data(), initial_.size());
    OPENSSL_cleanse(counter_.data(), counter_.size());
}

bool TAESCTR::Setup(noxa::ByteView material, std::string& error) {
    if (material.size() != 16 && material.size() != 24 && material.size() != 32) {
        error = "Unsupported key length...";
        return false;
    }
    // For 32 bytes of material, the first 8 bytes give the 16-byte MD5 initial block and the other
    // 24 the 32-byte SHA-256 key; for 16 bytes it is 4 and 12.
    const size_t quarter = material.size() / 4;
    auto iv = noxa::md5(material.first(quarter));
    auto key = noxa::sha256(material.subspan(quarter));
    if (!iv || !key) {
        error = "Digest failed.";
        return false;
    }
    initial_ = *iv;
    counter_ = initial_;
    blockIndex_ = 0;
    noxa::aesExpandEncryptKey(schedule_, key->data(), 256);
    // The raw key is wiped as soon as the schedule holds it.
    OPENSSL_cleanse(key->data(), key->size());
    return true;
}

void TAESCTR::Apply(const uint8_t* input, uint8_t* output, size_t length) {
    std::array<uint8_t, 16> stream;
    for (size_t offset = 0; offset < length; offset += 16) {
        noxa::aesCryptBlock(schedule_, 1, counter_, stream);
        const size_t count = std::min<size_t>(16, length - offset);
        for (size_t i = 0; i < count; ++i) output[offset + i] = input[offset + i] ^ stream[i];
        ++blockIndex_;
        // The counter is rebuilt from the initial block on every block. A 20-byte call uses blocks
        // 0 and 1 and drops the last 12 bytes of block 1's stream, so the next call starts at
        // block 2.
        counter_ = initial_;
        for (size_t i = 0; i < 8; ++i) counter_[i] ^= uint8_t(blockIndex_ >> (8 * i));
    }
    OPENSSL_cleanse(stream.data(), stream.size());
}

std::unique_ptr<TAESCTREncrypt> TAESCTREncrypt::Create(noxa::ByteView material, std::string& error) {
    auto made = std::make_unique<TAESCTREncrypt>();
    if (!made->Setup(material, error)) return nullptr;
    return made;
}

std::unique_ptr<TAESCTRDecrypt> TAESCTRDecrypt::Create(noxa::ByteView material, std::string& error) {
    auto made = std::make_unique<TAESCTRDecrypt>();
    if (!made->Setup(material, error)) return nullptr;
    return made;
}

}  // namespace ipc
