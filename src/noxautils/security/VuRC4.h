#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "noxautils/Bytes.h"

namespace noxa {

// RC4 as the session stream and the login's secrets use it. Unlike textbook
// RC4, the indices i and j restart at 0 on every call while the permutation
// carries over, so the first call after keying gives the standard keystream
// and later calls do not: peers must make the same calls with the same
// lengths.
struct TRC4State {
    std::array<uint8_t, 256> Key{};
};

// Keys the state for a key of 1 to 256 bytes; otherwise logs and leaves the
// state as it was.
bool RC4Init(TRC4State& state, ByteView key);
// XORs the keystream into `output`, which holds at least as many bytes as
// `input`; both may be the same buffer.
void RC4Crypt(TRC4State& state, ByteView input, std::span<uint8_t> output);

// Thread safety: one thread or serial queue at a time.
class VuRC4 {
public:
    // An all-zero, unkeyed state.
    VuRC4() = default;
    ~VuRC4();
    VuRC4(const VuRC4&) = delete;
    VuRC4& operator=(const VuRC4&) = delete;

    // Nothing when the key length is outside 1..256 (`RC4Init` logs it).
    static std::unique_ptr<VuRC4> initWithKeyBuf(ByteView key);

    // One `RC4Crypt` call each.
    Bytes encryptData(ByteView data);
    void encryptDataBuf(ByteView input, std::span<uint8_t> output);

private:
    TRC4State RC4State;
};

}  // namespace noxa
