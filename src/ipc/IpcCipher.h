#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "noxautils/Bytes.h"
#include "noxautils/security/NoxaAES.h"

namespace ipc {

// The link's packet cipher: AES-256 in a counter mode of its own, one object
// per direction. Key material of 16, 24 or 32 bytes becomes an initial
// counter block (MD5 of the first quarter) and an AES-256 key (SHA-256 of
// the rest). Block k of the key stream enciphers the initial block with k
// (64-bit little-endian) XORed into its first eight bytes; every call
// starts on a fresh block, dropping what was left of the last one, so the
// two ends stay in step only when the receiver deciphers every packet once
// and in order.
//
// Threads: one thread at a time.
class TAESCTR {
public:
    virtual ~TAESCTR();
    TAESCTR(const TAESCTR&) = delete;
    TAESCTR& operator=(const TAESCTR&) = delete;

    // Applies the key stream to `length` bytes of `input`, writing `output`
    // (which may be `input`).
    void Apply(const uint8_t* input, uint8_t* output, size_t length);

    uint64_t BlockIndex() const { return blockIndex_; }
    const std::array<uint8_t, 16>& InitialCounter() const { return initial_; }

protected:
    TAESCTR() = default;
    // False with `error` set for material of an unsupported length or a
    // digest that failed.
    bool Setup(noxa::ByteView material, std::string& error);

private:
    std::array<uint8_t, 16> initial_{};
    std::array<uint8_t, 16> counter_{};
    uint64_t blockIndex_ = 0;
    noxa::TAESContext schedule_;
};

class TAESCTREncrypt : public TAESCTR {
public:
    // Nothing, with the reason in `error`, when the material is refused.
    static std::unique_ptr<TAESCTREncrypt> Create(noxa::ByteView material, std::string& error);
    void Cipher(const uint8_t* input, uint8_t* output, size_t length) { Apply(input, output, length); }
};

class TAESCTRDecrypt : public TAESCTR {
public:
    static std::unique_ptr<TAESCTRDecrypt> Create(noxa::ByteView material, std::string& error);
    void InvCipher(const uint8_t* input, uint8_t* output, size_t length) { Apply(input, output, length); }
};

}  // namespace ipc
