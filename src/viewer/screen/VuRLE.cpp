/*
 * Run-length codes byte streams, either as 16-bit little-endian words or as single bytes, with one
 * template for each direction. The public wrappers only choose the value width and the largest
 * count. Decoding writes what fits and goes on counting the rest, so its answer can exceed the
 * output's size. Encoding requires the worst-case size from maxEncodedValues before it writes
 * anything, then writes literals and equal pairs followed by counts.
 */
#include "viewer/screen/VuRLE.h"

#include <algorithm>

namespace viewer {

namespace {

// The values of a stream of 16-bit little-endian words or of bytes.
template <typename Value>
struct Values {
    noxa::ByteView bytes;

    // A trailing odd byte of a word stream is ignored.
    size_t size() const { return bytes.size() / sizeof(Value); }
    Value operator[](size_t i) const {
        if constexpr (sizeof(Value) == 2) {
            // The low byte comes first.
            return Value(bytes[2 * i] | bytes[2 * i + 1] << 8);
        } else {
            return bytes[i];
        }
    }
};

template <typename Value>
uint64_t decode(noxa::ByteView input, std::span<uint8_t> output, uint32_t maxCount) {
    const Values<Value> in{input};
    const size_t n = in.size();
    // Capacity is counted in values, so an odd trailing output byte is never written.
    const uint64_t capacity = output.size() / sizeof(Value);
    uint64_t produced = 0;
    // Counts every value; writes those that fit. Runs are counted, not
    // walked past the output, so that a stream of huge counts costs no more
    // than its size.
    const auto emit = [&](Value value, uint64_t times) {
        if (produced < capacity) {
            const uint64_t fit = std::min<uint64_t>(times, capacity - produced);
            uint8_t* out = output.data() + produced * sizeof(Value);
            if constexpr (sizeof(Value) == 2) {
                for (uint64_t k = 0; k < fit; ++k, out += 2) {
                    out[0] = uint8_t(value);
                    out[1] = uint8_t(value >> 8);
                }
            } else {
                std::fill_n(out, fit, value);
            }
        }
        produced += times;
    };
    if (n < 2) {
        if (n == 0) return 0;
        emit(in[0], 1);
        return sizeof(Value);
    }
    Value previous = in[0];
    emit(previous, 1);
    size_t i = 1;
    while (i < n) {
        const Value value = in[i];
        emit(value, 1);
        // A value that differs from the previous one is a literal and becomes the new value to
        // compare against.
        if (value != previous) {
            previous = value;
            ++i;
            continue;
        }
        // A repeated value: its count follows, unless the stream ends.
        if (i + 1 >= n) break;
        // The count is read as one value: up to 65535 for words and 255 for bytes.
        const uint32_t count = in[i + 1];
        emit(value, count);
        i += 2;
        // For example, the bytes 7,7,255,7 decode to 1 + 1 + 255 + 1 = 258 sevens, and the final 7
        // is consumed.
        if (count == maxCount && i < n && in[i] == value) {
            emit(value, 1);
            ++i;
        }
    }
    return produced * sizeof(Value);
}

template <typename Value>
size_t maxEncodedValues(size_t values) {
    // In the worst case, every pair of equal values costs one extra count value. For example, 4
    // input values need room for 7.
    return values + values / 2 + 1;
}

template <typename Value>
size_t encode(noxa::ByteView input, std::span<uint8_t> output, uint32_t maxCount) {
    const Values<Value> in{input};
    const size_t n = in.size();
    if (n == 0) return 0;
    // The size is checked before anything is written, so a refusal leaves the output untouched.
    if (output.size() < maxEncodedValues<Value>(n) * sizeof(Value)) return VuRLE::kMissingBuffer;
    size_t written = 0;
    const auto put = [&](uint32_t value) {
        output[written++] = uint8_t(value);
        if constexpr (sizeof(Value) == 2) output[written++] = uint8_t(value >> 8);
    };
    size_t i = 0;
    while (i < n) {
        const Value value = in[i];
        // A last lone value is written as a literal.
        if (i + 1 == n) {
            put(value);
            ++i;
        } else if (i + 2 == n) {
            put(value);
            put(in[i + 1]);
            if (in[i + 1] == value) put(0);
            i += 2;
        } else if (in[i + 1] == value) {
            put(value);
            put(value);
            size_t next = i + 2;
            uint32_t count = 0;
            while (next < n && in[next] == value && count < maxCount) {
                ++count;
                ++next;
            }
            put(count);
            i = next;
        } else {
            put(value);
            ++i;
        }
    }
    return written;
}

}  // namespace

uint64_t VuRLE::RLEDecode16(noxa::ByteView input, std::span<uint8_t> output) {
    return decode<uint16_t>(input, output, kMaxCount16);
}

uint64_t VuRLE::RLEDecode8(noxa::ByteView input, std::span<uint8_t> output) {
    return decode<uint8_t>(input, output, kMaxCount8);
}

size_t VuRLE::RLEEncode16(noxa::ByteView input, std::span<uint8_t> output) {
    return encode<uint16_t>(input, output, kMaxCount16);
}

size_t VuRLE::RLEEncode8(noxa::ByteView input, std::span<uint8_t> output) {
    return encode<uint8_t>(input, output, kMaxCount8);
}

// The word count is size ÷ 2 values times 2 bytes; an odd trailing byte is not counted.
size_t VuRLE::maxEncodedSize16(size_t inputSize) { return maxEncodedValues<uint16_t>(inputSize / 2) * 2; }

size_t VuRLE::maxEncodedSize8(size_t inputSize) { return maxEncodedValues<uint8_t>(inputSize); }

}  // namespace viewer
