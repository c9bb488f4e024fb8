#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "noxautils/Bytes.h"

namespace viewer {

// The run-length coder of screen blocks, over 16-bit words (little-endian)
// and over bytes. A stream is a sequence of values; a value equal to the one
// before it is followed by a count c, and c further copies of the value
// follow in the decoded output. After the largest count (65535 or 255) an
// element equal to the repeated value is one more copy, not a new pair; the
// encoder relies on that to split long runs.
//
// Thread safety: stateless.
class VuRLE {
public:
    static constexpr uint32_t kMaxCount16 = 65535;
    static constexpr uint32_t kMaxCount8 = 255;
    // The encoders' answer when a buffer is missing.
    static constexpr size_t kMissingBuffer = size_t(-1);

    // Decodes `input` (its size ÷ 2 words) into `output` (its size ÷ 2
    // words, little-endian); values beyond the output's capacity are counted
    // but not written. Answers the decoded size in bytes: 2 × the values
    // produced. A stream that ends right after a repeated value, where its
    // count should be, ends there.
    static uint64_t RLEDecode16(noxa::ByteView input, std::span<uint8_t> output);
    // The same over bytes; answers the bytes produced.
    static uint64_t RLEDecode8(noxa::ByteView input, std::span<uint8_t> output);

    // Encodes `input` (its size ÷ 2 words, or its bytes) into `output`, which
    // must hold `maxEncodedSize16` (or `maxEncodedSize8`) of the input's size;
    // answers the encoded size in bytes, `kMissingBuffer` when `output` is too
    // small.
    static size_t RLEEncode16(noxa::ByteView input, std::span<uint8_t> output);
    static size_t RLEEncode8(noxa::ByteView input, std::span<uint8_t> output);
    // The longest stream an input of `inputSize` bytes encodes to.
    static size_t maxEncodedSize16(size_t inputSize);
    static size_t maxEncodedSize8(size_t inputSize);
};

}  // namespace viewer
