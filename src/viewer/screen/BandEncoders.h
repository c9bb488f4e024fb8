#pragma once

#include <cstdint>
#include <span>

#include "noxautils/Bytes.h"

namespace viewer {

// The encoders of the technician's shared screen: each turns one band of
// 15-bit words (bits 14-10 red, 9-5 green, 4-0 blue, bit 15 zero; rows from
// the band's bottom up) into the payload of an image block, in the formats
// the decoders in PixelCodecs.h read. Words and run headers are
// little-endian; run headers use the decoders' skip bit and count mask.
//
// "previous" is the band as last captured, "current" the new capture; both
// hold the band's N pixels (a longer buffer is read only up to N, the
// current band's size). No encoder reads or writes beyond the band: where a
// format packs pixels in pairs or threes, the missing places are zero.
//
// Threads: stateless.

// The 3-3-2 and 12-bit values of a 15-bit word: each channel cut to its top
// bits.
constexpr uint8_t value332(uint16_t w) { return uint8_t(((w >> 7) & 0xE0) | ((w >> 5) & 0x1C) | ((w >> 3) & 0x03)); }
constexpr uint16_t value12(uint16_t w) { return uint16_t(((w >> 3) & 0xF00) | ((w >> 2) & 0xF0) | ((w >> 1) & 0x0F)); }

// The longest run of one skip or literal header.
inline constexpr uint32_t kMaxRunPixels = 0x7FFF;

// Complete (self-contained) bands.
// Format 1: the words as they are.
noxa::Bytes EncodeRaw15(std::span<const uint16_t> current);
// Format 2: three planes (blue, green, red) of N / 2 bytes, pixel 2i in the
// low and 2i + 1 in the high nibble of byte i. The agent reads planes of
// that size: the last pixel of an odd band has no place and keeps what the
// agent shows there.
noxa::Bytes EncodePlanar12(std::span<const uint16_t> current);
// Format 3: one 3-3-2 byte a pixel.
noxa::Bytes EncodeRaw332(std::span<const uint16_t> current);
// Format 4: N bytes: a plane of N / 2 bytes of the blue channel's top four
// bits (two pixels a byte), a plane of N / 8 bytes of its lowest bit (eight
// pixels a byte), zeros after them.
noxa::Bytes EncodePlanarGray5(std::span<const uint16_t> current);

// Delta bands: the payload goes to `out` (replaced), the answer says
// whether the band changed.
// Format 1: skip headers and literal words; counts every band as changed
// (an unchanged one has an empty payload).
bool EncodeDelta15(std::span<const uint16_t> previous, std::span<const uint16_t> current, noxa::Bytes& out);
// Format 2: skip headers and literal runs of 12-bit pixel pairs in 3 bytes.
bool EncodeDelta12(std::span<const uint16_t> previous, std::span<const uint16_t> current, noxa::Bytes& out);
// Format 3: skip headers and literal runs of 3-3-2 bytes.
bool EncodeDelta332(std::span<const uint16_t> previous, std::span<const uint16_t> current, noxa::Bytes& out);
// Format 4: skip headers and words of three 5-bit blue values, compared on
// the blue channel only.
bool EncodeDeltaGray5(std::span<const uint16_t> previous, std::span<const uint16_t> current, noxa::Bytes& out);

// One band in `format` (1 to 4; any other format gives an empty payload
// that counts as changed). `previous` is read only for a delta band.
struct EncodedBand {
    noxa::Bytes payload;
    bool changed = false;
};
EncodedBand encodeBand(uint8_t format, bool selfContained, std::span<const uint16_t> previous,
                       std::span<const uint16_t> current);

}  // namespace viewer
