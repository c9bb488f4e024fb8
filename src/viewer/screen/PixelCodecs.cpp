#include "viewer/screen/PixelCodecs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "noxautils/ByteOrder.h"

namespace viewer {

namespace {

inline void put(uint8_t* pixel, uint8_t red, uint8_t green, uint8_t blue) {
    pixel[0] = red;
    pixel[1] = green;
    pixel[2] = blue;
    pixel[3] = 255;
}

inline void put15(uint8_t* pixel, uint16_t word) {
    put(pixel, expand5((word >> 10) & 31), expand5((word >> 5) & 31), expand5(word & 31));
}

inline void put332(uint8_t* pixel, uint8_t value) {
    put(pixel, expand3(value >> 5), expand3((value >> 2) & 7), expand2(value & 3));
}

inline void putGray(uint8_t* pixel, uint8_t value) { put(pixel, value, value, value); }

// The walk of a delta stream of 16-bit words: a word with the skip bit moves
// on by its count; any other goes to `pixels(word, c)`, with `c` the pixel it
// is for, which answers how many pixels it took. The walk ends with the
// payload or once `c` passes `lastPixel`.
template <typename Pixels>
inline void walkDeltaWords(noxa::ByteView payload, uint64_t lastPixel, Pixels pixels) {
    uint64_t c = 0;
    for (size_t pos = 0; pos + 2 <= payload.size() && c <= lastPixel; pos += 2) {
        const uint16_t word = noxa::loadLE16(payload.data() + pos);
        if (word & kDeltaSkipBit) {
            c += word & kDeltaCountMask;
            continue;
        }
        c += pixels(word, c);
    }
}

// The walk of a stream of delta runs into `block`: a 16-bit header with the
// skip bit moves on by its count; any other starts a literal run of `header`
// pixels whose bytes follow it. `literal(rest, count, c)` takes the run, with
// `rest` the payload after its header and `c` the pixel it starts at, and
// answers how many bytes of `rest` it takes, or none to end the walk.
template <typename Literal>
inline void walkDeltaRuns(noxa::ByteView payload, const PixelBlock& block, Literal literal) {
    if (!block.valid()) return;
    uint64_t c = 0;
    size_t pos = 0;
    while (pos + 2 <= payload.size()) {
        const uint16_t header = noxa::loadLE16(payload.data() + pos);
        pos += 2;
        if (header & kDeltaSkipBit) {
            c += header & kDeltaCountMask;
            continue;
        }
        const std::optional<size_t> taken = literal(payload.subspan(pos), uint32_t(header), c);
        if (!taken) return;
        pos += *taken;
    }
}

}  // namespace

bool blockFitsImage(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t imageWidth,
                    uint32_t imageHeight) {
    return uint64_t(x) + width <= imageWidth && uint64_t(y) + height <= imageHeight;
}

namespace {

// The frame offset of block row `row`'s first pixel, for a block already
// known to fit.
inline size_t frameRowOffset(uint32_t row, uint32_t x, uint32_t y, uint32_t imageWidth, uint32_t imageHeight) {
    const uint64_t frameRow = uint64_t(imageHeight) - y - 1 - row;
    return size_t((frameRow * imageWidth + x) * 4);
}

// Copies the block's rows to or from the frame, `copyRow(blockRow,
// frameRow, rowBytes)` each; false, with nothing copied, when the block
// leaves the frame or a buffer is too small.
template <typename CopyRow>
inline bool copyBlockRows(const PixelBlock& block, size_t frameSize, uint32_t x, uint32_t y, uint32_t imageWidth,
                          uint32_t imageHeight, CopyRow copyRow) {
    if (!block.valid() || !blockFitsImage(x, y, block.width, block.height, imageWidth, imageHeight) ||
        frameSize / 4 < uint64_t(imageWidth) * imageHeight) {
        return false;
    }
    const size_t rowBytes = size_t(block.width) * 4;
    if (rowBytes == 0) return true;
    for (uint32_t i = 0; i < block.height; ++i) {
        copyRow(block.pixels.data() + i * rowBytes, frameRowOffset(i, x, y, imageWidth, imageHeight), rowBytes);
    }
    return true;
}

}  // namespace

bool CopyFrameToBlock(noxa::ByteView frame, PixelBlock block, uint32_t x, uint32_t y, uint32_t imageWidth,
                      uint32_t imageHeight) {
    return copyBlockRows(block, frame.size(), x, y, imageWidth, imageHeight,
                         [&](uint8_t* blockRow, size_t frameRow, size_t rowBytes) {
                             std::memcpy(blockRow, frame.data() + frameRow, rowBytes);
                         });
}

void StoreRowsAroundCaches(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t rowBytes,
                           uint32_t rows) {
    for (uint32_t i = 0; i < rows; ++i) {
        uint8_t* const row = to + ptrdiff_t(i) * toPitch;
        const uint8_t* const source = from + ptrdiff_t(i) * fromPitch;
#if defined(__SSE2__)
        const size_t head = std::min(rowBytes, size_t(-reinterpret_cast<uintptr_t>(row) & 15));
        std::memcpy(row, source, head);
        size_t done = head;
        for (; done + 16 <= rowBytes; done += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + done),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done)));
        }
        std::memcpy(row + done, source + done, rowBytes - done);
#else
        std::memcpy(row, source, rowBytes);
#endif
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered: they are made visible before
    // anything written after this call (the lock that publishes them).
    _mm_sfence();
#endif
}

bool CopyBlockToFrame(PixelBlock block, std::span<uint8_t> frame, uint32_t x, uint32_t y, uint32_t imageWidth,
                      uint32_t imageHeight) {
    return copyBlockRows(block, frame.size(), x, y, imageWidth, imageHeight,
                         [&](const uint8_t* blockRow, size_t frameRow, size_t rowBytes) {
                             std::memcpy(frame.data() + frameRow, blockRow, rowBytes);
                         });
}

void DecodeRaw15(noxa::ByteView words, PixelBlock block) {
    if (!block.valid()) return;
    const uint64_t n = std::min<uint64_t>(block.count(), words.size() / 2);
    uint8_t* out = block.pixels.data();
    for (uint64_t i = 0; i < n; ++i) {
        const uint16_t word = noxa::loadLE16(words.data() + 2 * i);
        if (word != kKeepPixel15) put15(out + 4 * i, word);
    }
}

void ExpandDelta15(noxa::ByteView payload, std::span<uint8_t> staging, uint64_t pixelCount) {
    std::fill(staging.begin(), staging.end(), uint8_t(0x80));
    // Only the first `pixelCount` words of the staging are read back.
    const uint64_t limit = std::min<uint64_t>(pixelCount, staging.size() / 2);
    walkDeltaWords(payload, pixelCount, [&](uint16_t word, uint64_t c) {
        if (c < limit) {
            staging[2 * c] = uint8_t(word);
            staging[2 * c + 1] = uint8_t(word >> 8);
        }
        return 1;
    });
}

void DecodeDelta15(noxa::ByteView payload, PixelBlock block) {
    if (!block.valid()) return;
    const uint64_t total = block.count();
    uint8_t* out = block.pixels.data();
    walkDeltaWords(payload, total, [&](uint16_t word, uint64_t c) {
        if (c < total) put15(out + 4 * c, word);
        return 1;
    });
}

void DecodePlanar12(noxa::ByteView payload, PixelBlock block) {
    if (!block.valid()) return;
    const uint64_t plane = block.count() / 2;
    // Bytes whose red plane byte lies past the payload are not decoded.
    const uint64_t pairs = payload.size() >= 2 * plane ? std::min<uint64_t>(plane, payload.size() - 2 * plane) : 0;
    const uint8_t* blue = payload.data();
    const uint8_t* green = blue + plane;
    const uint8_t* red = green + plane;
    uint8_t* out = block.pixels.data();
    for (uint64_t i = 0; i < pairs; ++i) {
        put(out + 8 * i, expand4(red[i] & 15), expand4(green[i] & 15), expand4(blue[i] & 15));
        put(out + 8 * i + 4, expand4(red[i] >> 4), expand4(green[i] >> 4), expand4(blue[i] >> 4));
    }
}

void DecodeDelta12(noxa::ByteView payload, PixelBlock block) {
    const uint64_t total = block.count();
    uint8_t* out = block.pixels.data();
    walkDeltaRuns(payload, block, [&](noxa::ByteView run, uint32_t count, uint64_t& c) -> std::optional<size_t> {
        for (uint32_t k = 0; k < count; ++k) {
            // No pixel can be written any more.
            if (c >= total) return std::nullopt;
            const size_t pair = size_t(k / 2) * 3;
            if (k % 2 == 0) {
                if (pair + 2 > run.size()) return std::nullopt;
                const uint8_t first = run[pair];
                const uint8_t second = run[pair + 1];
                put(out + 4 * c, expand4(second & 15), expand4(first >> 4), expand4(first & 15));
            } else {
                if (pair + 3 > run.size()) return std::nullopt;
                const uint8_t second = run[pair + 1];
                const uint8_t third = run[pair + 2];
                put(out + 4 * c, expand4(second >> 4), expand4(third >> 4), expand4(third & 15));
            }
            ++c;
        }
        return (size_t(count) * 3 + 1) / 2;
    });
}

void DecodeRaw332(noxa::ByteView payload, PixelBlock block) {
    if (!block.valid()) return;
    const uint64_t n = std::min<uint64_t>(block.count(), payload.size());
    uint8_t* out = block.pixels.data();
    for (uint64_t i = 0; i < n; ++i) put332(out + 4 * i, payload[i]);
}

void DecodeDelta332(noxa::ByteView payload, PixelBlock block) {
    const uint64_t total = block.count();
    uint8_t* out = block.pixels.data();
    walkDeltaRuns(payload, block, [&](noxa::ByteView run, uint32_t count, uint64_t& c) -> std::optional<size_t> {
        if (count > run.size()) return std::nullopt;
        if (count > 0 && c + count <= total) {
            for (uint32_t k = 0; k < count; ++k) put332(out + 4 * (c + k), run[k]);
            c += count;
        }
        return count;
    });
}

void DecodeGray4(noxa::ByteView payload, PixelBlock block) {
    if (!block.valid()) return;
    const uint64_t n = std::min<uint64_t>(block.count() / 2, payload.size());
    uint8_t* out = block.pixels.data();
    for (uint64_t i = 0; i < n; ++i) {
        putGray(out + 8 * i, expand4(payload[i] & 15));
        putGray(out + 8 * i + 4, expand4(payload[i] >> 4));
    }
}

void DecodeDeltaGray5(noxa::ByteView payload, PixelBlock block) {
    if (!block.valid()) return;
    const uint64_t total = block.count();
    uint8_t* out = block.pixels.data();
    // Bounded by the payload's end alone.
    walkDeltaWords(payload, std::numeric_limits<uint64_t>::max(), [&](uint16_t word, uint64_t c) {
        if (c + 3 > total) return 0;
        putGray(out + 4 * c, expand5(word & 31));
        putGray(out + 4 * c + 4, expand5((word >> 5) & 31));
        putGray(out + 4 * c + 8, expand5((word >> 10) & 31));
        return 3;
    });
}

namespace {

void decodeRuns24(noxa::ByteView payload, PixelBlock block, bool delta) {
    if (!block.valid()) return;
    const uint64_t total = block.count();
    const uint64_t rowPixels = block.width;
    const size_t size = payload.size();
    const uint8_t* in = payload.data();
    uint8_t* out = block.pixels.data();
    uint64_t c = 0;
    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint16_t word = noxa::loadLE16(in + pos);
        const uint32_t count = word & kRun24CountMask;
        const bool fits = c + count <= total;
        switch (word >> 14) {
        case kRun24Literal: {
            pos += 2;
            const size_t bytes = size_t(count) * 3;
            if (bytes > size - pos) return;
            if (fits) {
                uint8_t* pixel = out + 4 * c;
                const uint8_t* source = in + pos;
                for (uint32_t k = 0; k < count; ++k, pixel += 4, source += 3)
                    put(pixel, source[2], source[1], source[0]);
                c += count;
            }
            pos += bytes;
            break;
        }
        case kRun24CopyRowBelow:
            pos += 2;
            if (fits && c >= rowPixels && rowPixels > 0) {
                // Pixel by pixel: a run longer than a row copies what it
                // has just written.
                for (uint64_t k = c; k < c + count; ++k) std::memcpy(out + 4 * k, out + 4 * (k - rowPixels), 4);
                c += count;
            }
            break;
        case kRun24Repeat:
            pos += 2;
            if (fits && c >= 1) {
                uint8_t previous[4];
                std::memcpy(previous, out + 4 * (c - 1), 4);
                for (uint64_t k = c; k < c + count; ++k) std::memcpy(out + 4 * k, previous, 4);
                c += count;
            }
            break;
        default:
            if (delta) {
                pos += 2;
                c += count;
            } else {
                pos += 1;
            }
            break;
        }
    }
}

}  // namespace

void DecodeRLE24(noxa::ByteView payload, PixelBlock block) { decodeRuns24(payload, block, false); }

void DecodeDeltaRLE24(noxa::ByteView payload, PixelBlock block) { decodeRuns24(payload, block, true); }

}  // namespace viewer
