/*
 * Implements RC4 keying and keystream over the 256-byte permutation held in TRC4State; VuRC4 owns
 * one such state, keys it once through initWithKeyBuf and wipes it on destruction.
 */
#include "noxautils/security/VuRC4.h"

#include <utility>

#include <openssl/crypto.h>

#include "noxautils/log/Log.h"

namespace noxa {

bool RC4Init(TRC4State& state, ByteView key) {
    // Checked before any write, so a rejected key leaves the state untouched.
    if (key.empty() || key.size() > state.Key.size()) {
        log::info("RC4: Invalid key length");
        return false;
    }
    for (size_t i = 0; i < state.Key.size(); ++i) state.Key[i] = uint8_t(i);
    uint8_t j = 0;
    for (size_t i = 0; i < state.Key.size(); ++i) {
        j = uint8_t(j + state.Key[i] + key[i % key.size()]);
        std::swap(state.Key[i], state.Key[j]);
    }
    return true;
}

void RC4Crypt(TRC4State& state, ByteView input, std::span<uint8_t> output) {
    auto& s = state.Key;
    uint8_t i = 0;
    uint8_t j = 0;
    for (size_t n = 0; n < input.size(); ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s[i]);
        std::swap(s[i], s[j]);
        // The uint8_t casts keep every index mod 256: s[i] 200 and s[j] 100 select s[44]; input[n]
        // is read before output[n] is written, so in-place use works.
        output[n] = input[n] ^ s[uint8_t(s[i] + s[j])];
    }
}

VuRC4::~VuRC4() { OPENSSL_cleanse(RC4State.Key.data(), RC4State.Key.size()); }

std::unique_ptr<VuRC4> VuRC4::initWithKeyBuf(ByteView key) {
    auto rc4 = std::make_unique<VuRC4>();
    if (!RC4Init(rc4->RC4State, key)) return nullptr;
    return rc4;
}

Bytes VuRC4::encryptData(ByteView data) {
    Bytes out(data.size());
    RC4Crypt(RC4State, data, out);
    return out;
}

void VuRC4::encryptDataBuf(ByteView input, std::span<uint8_t> output) { RC4Crypt(RC4State, input, output); }

}  // namespace noxa
