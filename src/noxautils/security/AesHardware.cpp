/*
 * Runs AES rounds with the processor's AES instructions on x86 builds and compiles do-nothing
 * stubs elsewhere, so callers must ask available() before using the block functions. The Encrypt
 * and Decrypt policies choose the instruction pair, and one template pair serves both directions.
 * cryptBlocks splits the run into groups of four blocks and then single blocks. cryptGroup applies
 * the usual AES shape with round keys loaded unaligned from the caller's bytes.
 */
#include "noxautils/security/AesHardware.h"

#if defined(__x86_64__) || defined(__i386__)
#include <wmmintrin.h>
// Set only on x86 targets; every other build gets the stubs below.
#define NOXA_AES_HARDWARE 1
#endif

namespace noxa::aes_hardware {

#ifdef NOXA_AES_HARDWARE

namespace {

struct Encrypt {
    // The target attribute enables AES instructions for these functions alone, so they must run
    // only after available() reports true.
    __attribute__((target("aes,sse2"))) static __m128i round(__m128i s, __m128i k) { return _mm_aesenc_si128(s, k); }
    __attribute__((target("aes,sse2"))) static __m128i last(__m128i s, __m128i k) {
        return _mm_aesenclast_si128(s, k);
    }
};

struct Decrypt {
    __attribute__((target("aes,sse2"))) static __m128i round(__m128i s, __m128i k) { return _mm_aesdec_si128(s, k); }
    __attribute__((target("aes,sse2"))) static __m128i last(__m128i s, __m128i k) {
        return _mm_aesdeclast_si128(s, k);
    }
};

// Width blocks advance together through each round key. Key 0 is XORed in, keys 1 to rounds-1 take
// full rounds, and key `rounds` takes the last round. For AES-128, rounds is 10: one XOR, nine
// full rounds, then one last round.
template <class Op, size_t Width>
__attribute__((target("aes,sse2"))) inline void cryptGroup(const __m128i* keys, int rounds, const uint8_t* input,
                                                           uint8_t* output) {
    __m128i s[Width];
    const __m128i first = _mm_loadu_si128(keys);
    for (size_t b = 0; b < Width; ++b) {
        s[b] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(input) + b), first);
    }
    for (int r = 1; r < rounds; ++r) {
        const __m128i key = _mm_loadu_si128(keys + r);
        for (size_t b = 0; b < Width; ++b) s[b] = Op::round(s[b], key);
    }
    const __m128i last = _mm_loadu_si128(keys + rounds);
    for (size_t b = 0; b < Width; ++b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output) + b, Op::last(s[b], last));
    }
}

template <class Op>
__attribute__((target("aes,sse2"))) void cryptBlocks(const uint8_t* roundKeys, int rounds, const uint8_t* input,
                                                     uint8_t* output, size_t count) {
    const auto* keys = reinterpret_cast<const __m128i*>(roundKeys);
    size_t b = 0;
    // With a count of 6, blocks 0 to 3 go as one group and blocks 4 and 5 go singly; a count of 0
    // writes nothing.
    for (; b + 4 <= count; b += 4) cryptGroup<Op, 4>(keys, rounds, input + 16 * b, output + 16 * b);
    for (; b < count; ++b) cryptGroup<Op, 1>(keys, rounds, input + 16 * b, output + 16 * b);
}

}  // namespace

bool available() {
    // The static is set on the first call, so the CPU is queried once per process.
    static const bool present = __builtin_cpu_supports("aes");
    return present;
}

void encryptBlocks(const uint8_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output, size_t count) {
    cryptBlocks<Encrypt>(roundKeys, rounds, input, output, count);
}

void decryptBlocks(const uint8_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output, size_t count) {
    cryptBlocks<Decrypt>(roundKeys, rounds, input, output, count);
}

#else

// Without the instructions nothing is computed and the output is never written.
bool available() { return false; }
void encryptBlocks(const uint8_t*, int, const uint8_t*, uint8_t*, size_t) {}
void decryptBlocks(const uint8_t*, int, const uint8_t*, uint8_t*, size_t) {}

#endif

}  // namespace noxa::aes_hardware
