/*
 * Checks the VuRLE run-length codec for 8-bit and 16-bit little-endian elements. In the format
 * these tests expect, two equal elements are followed by a count of further copies. The decoder
 * returns the full decoded size in bytes even when only part of it fits in the output. Helpers
 * turn lists of 16-bit values into bytes and back, so each case reads as values. decode16
 * pre-fills its buffer with 0xEE so that unwritten slots stay visible, and the encode helpers size
 * their buffers with the matching maxEncodedSize call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "viewer/screen/VuRLE.h"

namespace {

using noxa::Bytes;
using viewer::VuRLE;

// Packs each value low byte first, so {0x0107} becomes the bytes {7, 1}.
Bytes words(const std::vector<uint16_t>& values) {
    Bytes out;
    for (uint16_t v : values) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

// Reads count little-endian values back; the caller must keep count within bytes.size() / 2.
std::vector<uint16_t> valuesOf(const Bytes& bytes, size_t count) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return out;
}

// The decoded size is in bytes and may exceed the buffer, so only min(size / 2, capacity) values
// are read back; for {5, 5, 1000} into 3 values the size is 2004 and 3 values return.
std::vector<uint16_t> decode16(const std::vector<uint16_t>& stream, size_t capacity, uint64_t* result = nullptr) {
    Bytes out(capacity * 2, 0xEE);
    const uint64_t size = VuRLE::RLEDecode16(words(stream), out);
    if (result) *result = size;
    return valuesOf(out, std::min<uint64_t>(size / 2, capacity));
}

std::vector<uint16_t> encode16(const std::vector<uint16_t>& input) {
    const Bytes in = words(input);
    Bytes out(VuRLE::maxEncodedSize16(in.size()));
    // The encoder returns bytes written, halved here to get the number of values.
    const size_t size = VuRLE::RLEEncode16(in, out);
    return valuesOf(out, size / 2);
}

Bytes encode8(const Bytes& input) {
    Bytes out(VuRLE::maxEncodedSize8(input.size()));
    // Shrinks the buffer to the bytes the encoder actually wrote.
    out.resize(VuRLE::RLEEncode8(input, out));
    return out;
}

TEST(VuRLE, ReferenceValues) {
    uint64_t size = 0;
    // The pair 5, 5 and the count 3 give five 5s, then 7: six values, so 12 bytes.
    EXPECT_EQ(decode16({5, 5, 3, 7}, 16, &size), (std::vector<uint16_t>{5, 5, 5, 5, 5, 7}));
    EXPECT_EQ(size, 12u);
    // Six 5s encode as the pair plus a count of 4 more.
    EXPECT_EQ(encode16({5, 5, 5, 5, 5, 5}), (std::vector<uint16_t>{5, 5, 4}));
    // A pair is always followed by its count, here 0 extra copies.
    EXPECT_EQ(encode8({1, 2, 2}), (Bytes{1, 2, 2, 0}));
}

TEST(VuRLE, ShortInputs) {
    struct Case {
        Bytes input;
        size_t capacity;
        uint64_t result16;
        uint64_t result8;
    };
    // Each case gives raw bytes, a capacity in elements and the expected sizes; the 16-bit decoder
    // drops an odd trailing byte ({7} gives 0, {7, 1, 9} gives 2) while the 8-bit one counts it,
    // and zero capacity still reports 2.
    for (const Case& c : {Case{{}, 4, 0, 0}, Case{{7}, 4, 0, 1}, Case{{7, 1}, 4, 2, 2}, Case{{7, 1, 9}, 4, 2, 3},
                          Case{{7, 1}, 0, 2, 2}}) {
        Bytes out16(c.capacity * 2, 0xEE);
        EXPECT_EQ(VuRLE::RLEDecode16(c.input, out16), c.result16) << c.input.size();
        if (c.result16 && c.capacity) {
            // The low byte of the word 0x0107.
            EXPECT_EQ(out16[0], 7);
        }
        Bytes out8(c.capacity, 0xEE);
        EXPECT_EQ(VuRLE::RLEDecode8(c.input, out8), c.result8) << c.input.size();
    }
    // One value encodes as itself; nothing as nothing.
    EXPECT_EQ(encode16({9}), (std::vector<uint16_t>{9}));
    EXPECT_EQ(encode8({9}), (Bytes{9}));
    EXPECT_TRUE(encode8({}).empty());
}

TEST(VuRLE, OutputBeyondTheCapacityIsCountedNotWritten) {
    uint64_t size = 0;
    // 2 + 1000 copies of 5 into room for 3 values.
    const auto out = decode16({5, 5, 1000}, 3, &size);
    // 2 + 1000 copies make 1002 values, 2004 bytes, though only 3 values are written.
    EXPECT_EQ(size, 2u * 1002);
    EXPECT_EQ(out, (std::vector<uint16_t>{5, 5, 5}));

    Bytes guarded(4, 0xEE);
    // The span limits writes to 2 bytes; 3, 3 and count 255 give 257 copies, and the trailing 3
    // after the largest 8-bit count adds one more, 258.
    EXPECT_EQ(VuRLE::RLEDecode8(Bytes{3, 3, 255, 3}, std::span(guarded).first(2)), 2u + 255 + 1);
    // Bytes past the span keep their 0xEE fill.
    EXPECT_EQ(guarded, (Bytes{3, 3, 0xEE, 0xEE}));
}

// A stream that ends where a count should follow its repeated value ends
// there, without reading past the input.
TEST(VuRLE, StreamEndingAfterARepeatedValue) {
    uint64_t size = 0;
    // The lone 4 and the pair 9, 9 with no count after it decode as written, 3 values or 6 bytes.
    EXPECT_EQ(decode16({4, 9, 9}, 8, &size), (std::vector<uint16_t>{4, 9, 9}));
    EXPECT_EQ(size, 6u);
    Bytes out(8);
    EXPECT_EQ(VuRLE::RLEDecode8(Bytes{4, 9, 9}, out), 3u);
}

// After the largest count an equal element is one more copy, so runs
// longer than one count survive the round trip.
TEST(VuRLE, LongRunsRoundTrip) {
    // Lengths sit at and just past 2 + 65535 = 65537 and twice that, where one count runs out and
    // the next run begins.
    for (const size_t length : {2u, 3u, 65536u, 65537u, 65538u, 65539u, 65540u, 131075u, 200000u}) {
        std::vector<uint16_t> input(length, 42);
        // The trailing 7 shows that a run stops at exactly its length.
        input.push_back(7);
        const auto stream = encode16(input);
        uint64_t size = 0;
        EXPECT_EQ(decode16(stream, input.size() + 8, &size), input) << length;
        EXPECT_EQ(size, input.size() * 2) << length;
    }
    // 257 = 2 + 255 is the longest run one 8-bit count covers; the other lengths straddle it.
    for (const size_t length : {2u, 256u, 257u, 258u, 259u, 600u}) {
        Bytes input(length, 42);
        const Bytes stream = encode8(input);
        Bytes out(length + 8, 0);
        EXPECT_EQ(VuRLE::RLEDecode8(stream, out), length) << length;
        out.resize(length);
        EXPECT_EQ(out, input) << length;
    }
}

TEST(VuRLE, RandomRunsRoundTrip) {
    uint32_t x = 12345;
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<uint16_t> input;
        Bytes input8;
        while (input.size() < 2000) {
            // A linear congruential step with a fixed seed, so every run sees the same inputs.
            x = x * 1103515245 + 12345;
            const uint16_t value = uint16_t((x >> 16) % 4);
            // Every third trial draws runs up to 300 long, past the largest 8-bit count; the
            // others draw 1 to 5.
            const size_t run = 1 + (x >> 8) % (trial % 3 == 0 ? 300 : 5);
            input.insert(input.end(), run, value);
            input8.insert(input8.end(), run, uint8_t(value));
        }
        uint64_t size = 0;
        // The capacity equals the input length exactly, so no room is spare.
        EXPECT_EQ(decode16(encode16(input), input.size(), &size), input);
        Bytes out(input8.size());
        EXPECT_EQ(VuRLE::RLEDecode8(encode8(input8), out), input8.size());
        EXPECT_EQ(out, input8);
    }
}

TEST(VuRLE, EncoderRefusesAnOutputTooSmall) {
    const Bytes input = {1, 2, 3, 4};
    Bytes out(2);
    // Two bytes cannot hold the encoding of four distinct bytes, so both encoders return
    // kMissingBuffer.
    EXPECT_EQ(VuRLE::RLEEncode8(input, out), VuRLE::kMissingBuffer);
    EXPECT_EQ(VuRLE::RLEEncode16(input, out), VuRLE::kMissingBuffer);
}

// Huge counts into a small buffer are counted, not walked: a whole stream of
// them decodes at once.
TEST(VuRLE, HugeCountsCostNoMoreThanTheirStream) {
    std::vector<uint16_t> stream;
    for (int i = 0; i < 200000; ++i) {
        // Each triple is a pair plus the largest count, 65537 values; alternating 0 and 1 keeps
        // neighbouring triples from merging.
        stream.push_back(uint16_t(i % 2));
        stream.push_back(uint16_t(i % 2));
        stream.push_back(65535);
    }
    uint64_t size = 0;
    // Only 16 values fit, so almost all of the 13 billion values must be counted without being
    // written.
    decode16(stream, 16, &size);
    EXPECT_EQ(size, uint64_t(2) * 200000 * 65537);
}

}  // namespace
