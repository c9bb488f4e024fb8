#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "noxautils/Bytes.h"

namespace noxa {

// The expanded key of the library's table-driven AES core (FIPS-197, keys
// of 128, 192 or 256 bits). An encryption context holds the FIPS-197 key
// schedule, a decryption context the schedule of the equivalent inverse
// cipher. `nr` is 0 while no schedule has been built.
struct TAESContext {
    int nr = 0;
    std::array<uint32_t, 60> rk{};
};

using AesBlock = std::span<uint8_t, 16>;
using ConstAesBlock = std::span<const uint8_t, 16>;

// Build the schedule for `keyBits` of `key` (which must hold keyBits / 8
// bytes); any size other than 128, 192 or 256 leaves the context untouched.
void aesExpandEncryptKey(TAESContext& context, const uint8_t* key, uint32_t keyBits);
void aesExpandDecryptKey(TAESContext& context, const uint8_t* key, uint32_t keyBits);
// One block; `mode` non-zero enciphers with an encryption context, 0
// deciphers with a decryption context. Does nothing for a context without a
// schedule. Input and output may be the same block.
void aesCryptBlock(const TAESContext& context, int mode, ConstAesBlock input, AesBlock output);

// One AES key in one direction. Blocks go through the processor's AES
// instructions where it has them, else through the table core; both give
// the same results.
//
// Thread safety: `processBlock` may run on several threads at once; `reset`
// must not run beside it.
class NoxaAES {
public:
    static constexpr int kDecrypt = 0;
    static constexpr int kEncrypt = 1;

    // Nothing, with a log line, for a key size other than 128, 192 or 256
    // bits or a key shorter than the size.
    static std::unique_ptr<NoxaAES> initWithKey(ByteView key, uint32_t keySize, int direction);
    ~NoxaAES();
    NoxaAES(const NoxaAES&) = delete;
    NoxaAES& operator=(const NoxaAES&) = delete;

    void processBlock(ConstAesBlock input, AesBlock output) const;
    // Consecutive blocks: `input` holds a whole number of blocks, `output`
    // at least as many bytes; both may be the same buffer.
    void processBlocks(ByteView input, std::span<uint8_t> output) const;
    // Rebuilds the schedule from the stored key.
    void reset();

    ByteView key() const { return ByteView(key_).first(keySize_ / 8); }
    uint32_t keySize() const { return keySize_; }

protected:
    NoxaAES(ByteView key, uint32_t keySize, int direction);
    static bool supportedKey(ByteView key, uint32_t keySize);

private:
    std::array<uint8_t, 32> key_{};
    uint32_t keySize_;
    int direction_;
    TAESContext ctx_;
    // The schedule as 16-byte blocks, for the AES instructions; unused
    // without them.
    std::array<uint8_t, 16 * 15> roundKeyBytes_{};
    bool hardware_ = false;
};

// AES fixed to one direction.
class TAESEncrypt : public NoxaAES {
public:
    static std::unique_ptr<TAESEncrypt> initWithKey(ByteView key, uint32_t keySize);

private:
    using NoxaAES::NoxaAES;
};

class TAESDecrypt : public NoxaAES {
public:
    static std::unique_ptr<TAESDecrypt> initWithKey(ByteView key, uint32_t keySize);

private:
    using NoxaAES::NoxaAES;
};

}  // namespace noxa
