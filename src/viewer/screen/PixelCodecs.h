#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "noxautils/Bytes.h"

namespace viewer {

// A block buffer: width × height pixels of 4 bytes in the order red, green,
// blue, alpha, rows contiguous, row 0 the bottom row of the block. Every
// codec writes alpha 255.
struct PixelBlock {
    std::span<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;

    uint64_t count() const { return uint64_t(width) * height; }
    // The buffer holds every pixel of the block. Codecs given a block that
    // does not write nothing.
    bool valid() const { return pixels.size() / 4 >= count(); }
};

// Channel expansion to 8 bits: 5 and 4-bit values are shifted up (low bits
// zero); 3-bit values repeat their bits so that 7 becomes 255; 2-bit values
// step by 85.
constexpr uint8_t expand5(uint32_t v) { return uint8_t(v << 3); }
constexpr uint8_t expand4(uint32_t v) { return uint8_t(v << 4); }
constexpr uint8_t expand3(uint32_t v) { return uint8_t((v * 32) | (v * 4) | (v / 2)); }
constexpr uint8_t expand2(uint32_t v) { return uint8_t(v * 85); }

// The 15-bit word that marks a pixel the block keeps.
inline constexpr uint16_t kKeepPixel15 = 0x8080;
// Bit 15 of a delta run header: skip (header AND 0x7FFF) pixels.
inline constexpr uint16_t kDeltaSkipBit = 0x8000;
inline constexpr uint16_t kDeltaCountMask = 0x7FFF;
// A 24-bit run word: bits 15-14 the kind, bits 13-0 the count.
inline constexpr uint16_t kRun24CountMask = 0x3FFF;
enum Run24Kind : uint8_t { kRun24Literal = 0, kRun24CopyRowBelow = 1, kRun24Repeat = 2, kRun24Skip = 3 };

// Whether a block of `width` × `height` at (x, y) lies inside an image of
// `imageWidth` × `imageHeight`, computed without overflow.
bool blockFitsImage(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t imageWidth, uint32_t imageHeight);

// Block copies between a frame of `imageWidth` × `imageHeight` pixels (row 0
// the top row) and a block at (x, y), y counting rows from the frame's
// bottom edge: block row i is frame row imageHeight - y - 1 - i. Nothing is
// copied, and the answer is false, when the block leaves the frame or a
// buffer is too small.
bool CopyFrameToBlock(noxa::ByteView frame, PixelBlock block, uint32_t x, uint32_t y, uint32_t imageWidth,
                      uint32_t imageHeight);
// Copies `rows` rows of `rowBytes` bytes, row i from `from + i * fromPitch`
// to `to + i * toPitch` (a negative pitch turns the rows upside down), with
// stores that go around the processor's caches where it has them: for
// pixels written out of a buffer that stays in the caches and not read back
// at once.
void StoreRowsAroundCaches(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t rowBytes,
                           uint32_t rows);
bool CopyBlockToFrame(PixelBlock block, std::span<uint8_t> frame, uint32_t x, uint32_t y, uint32_t imageWidth,
                      uint32_t imageHeight);

// The decoders. Each walks its payload once and writes only inside the
// block; pixels it leaves alone keep the content the block buffer held. A
// payload shorter than its format needs decodes what it holds: a literal
// whose bytes pass the payload's end ends the walk.

// 15-bit words (bits 14-10 red, 9-5 green, 4-0 blue), one a pixel, for the
// first min(width × height, words ÷ 2) pixels; 0x8080 keeps the pixel.
void DecodeRaw15(noxa::ByteView words, PixelBlock block);
// Lays a delta stream of 15-bit words into `staging` (16-bit words), which
// is first filled with 0x8080: skip headers move on, every other word is
// the next pixel. `DecodeRaw15` of the staging then applies it.
void ExpandDelta15(noxa::ByteView payload, std::span<uint8_t> staging, uint64_t pixelCount);
// The same walk, straight into the block.
void DecodeDelta15(noxa::ByteView payload, PixelBlock block);
// Three planes (blue, green, red) of width × height ÷ 2 bytes; byte i holds
// pixel 2i in its low and pixel 2i + 1 in its high 4 bits.
void DecodePlanar12(noxa::ByteView payload, PixelBlock block);
// Delta runs of 12-bit pixel pairs, 3 bytes a pair.
void DecodeDelta12(noxa::ByteView payload, PixelBlock block);
// One 3-3-2 byte a pixel (bits 7-5 red, 4-2 green, 1-0 blue).
void DecodeRaw332(noxa::ByteView payload, PixelBlock block);
// Delta runs of 3-3-2 bytes; a literal run that would pass the block's end
// is passed over.
void DecodeDelta332(noxa::ByteView payload, PixelBlock block);
// 4-bit grey, two pixels a byte (low bits first).
void DecodeGray4(noxa::ByteView payload, PixelBlock block);
// 16-bit words: skip headers, or three 5-bit grey pixels (bits 4-0, 9-5,
// 14-10) used only when all three fit.
void DecodeDeltaGray5(noxa::ByteView payload, PixelBlock block);
// 24-bit run words: literal pixels (blue, green, red), copies of the row
// below, repeats of the previous pixel; in deltas also skips. A run that
// would pass the block's end, a copy of the row below in the bottom row and
// a repeat at the first pixel have nothing to copy inside the block: they
// are not performed and the position stays. In a self-contained block a
// skip word consumes one byte only.
void DecodeRLE24(noxa::ByteView payload, PixelBlock block);
void DecodeDeltaRLE24(noxa::ByteView payload, PixelBlock block);

}  // namespace viewer
