#include "noxautils/security/AesHardware.h"

#if defined(__x86_64__) || defined(__i386__)
#include <wmmintrin.h>
#define NOXA_AES_HARDWARE 1
#endif

namespace noxa::aes_hardware {

#ifdef NOXA_AES_HARDWARE

bool available() {
    static const bool present = __builtin_cpu_supports("aes");
    return present;
}

__attribute__((target("aes,sse2"))) void encryptBlock(const uint8_t* roundKeys, int rounds, const uint8_t* input,
                                                      uint8_t* output) {
    const auto* keys = reinterpret_cast<const __m128i*>(roundKeys);
    __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(input)), _mm_loadu_si128(keys));
    for (int r = 1; r < rounds; ++r) state = _mm_aesenc_si128(state, _mm_loadu_si128(keys + r));
    state = _mm_aesenclast_si128(state, _mm_loadu_si128(keys + rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), state);
}

__attribute__((target("aes,sse2"))) void decryptBlock(const uint8_t* roundKeys, int rounds, const uint8_t* input,
                                                      uint8_t* output) {
    const auto* keys = reinterpret_cast<const __m128i*>(roundKeys);
    __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(input)), _mm_loadu_si128(keys));
    for (int r = 1; r < rounds; ++r) state = _mm_aesdec_si128(state, _mm_loadu_si128(keys + r));
    state = _mm_aesdeclast_si128(state, _mm_loadu_si128(keys + rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), state);
}

#else

bool available() { return false; }
void encryptBlock(const uint8_t*, int, const uint8_t*, uint8_t*) {}
void decryptBlock(const uint8_t*, int, const uint8_t*, uint8_t*) {}

#endif

}  // namespace noxa::aes_hardware
