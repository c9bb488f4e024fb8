#include "viewer/screen/BandEncoders.h"

#include <algorithm>

#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/PixelCodecs.h"

namespace viewer {

namespace {

using noxa::Bytes;

void put16(Bytes& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// The pixel count of a delta: the current band's, never more than the
// reference holds.
size_t deltaCount(std::span<const uint16_t> previous, std::span<const uint16_t> current) {
    return std::min(previous.size(), current.size());
}

// A pending count of equal pixels as skip headers: full ones first, then
// the rest.
void writeSkip(Bytes& out, uint64_t& skip) {
    while (skip > kMaxRunPixels) {
        put16(out, kDeltaSkipBit | kMaxRunPixels);
        skip -= kMaxRunPixels;
    }
    if (skip > 0) put16(out, kDeltaSkipBit | uint32_t(skip));
    skip = 0;
}

// The run walk shared by the 12-bit and 3-3-2 deltas: pixels whose `value`
// is unchanged become skip headers, changed ones literal runs of at most
// `kMaxRunPixels`, each a header and then `writeRun` of its pixels.
template <typename Value, typename WriteRun>
bool deltaRuns(std::span<const uint16_t> previous, std::span<const uint16_t> current, Bytes& out, Value value,
               WriteRun writeRun) {
    out.clear();
    const size_t n = deltaCount(previous, current);
    bool changed = false;
    uint64_t skip = 0;
    size_t runStart = 0;
    bool runOpen = false;
    const auto closeRun = [&](size_t end) {
        put16(out, uint32_t(end - runStart));
        writeRun(out, current.subspan(runStart, end - runStart));
        runOpen = false;
    };
    for (size_t i = 0; i < n; ++i) {
        if (value(current[i]) == value(previous[i])) {
            if (runOpen) closeRun(i);
            if (skip == kMaxRunPixels) {
                put16(out, kDeltaSkipBit | kMaxRunPixels);
                skip = 0;
            }
            ++skip;
            continue;
        }
        changed = true;
        if (skip > 0) writeSkip(out, skip);
        if (!runOpen) {
            runStart = i;
            runOpen = true;
        }
        if (i + 1 - runStart == kMaxRunPixels) closeRun(i + 1);
    }
    if (runOpen) closeRun(n);
    if (skip > 0) writeSkip(out, skip);
    return changed;
}

void writeRun332(Bytes& out, std::span<const uint16_t> pixels) {
    for (const uint16_t w : pixels) out.push_back(value332(w));
}

// Pixel pairs in 3 bytes: green and blue of the first, both reds, green and
// blue of the second; an odd last pixel takes the first two bytes.
void writeRun12(Bytes& out, std::span<const uint16_t> pixels) {
    for (size_t i = 0; i < pixels.size(); i += 2) {
        const uint16_t first = value12(pixels[i]);
        out.push_back(uint8_t(first & 0xFF));
        if (i + 1 < pixels.size()) {
            const uint16_t second = value12(pixels[i + 1]);
            out.push_back(uint8_t((first >> 8) | ((second >> 8) << 4)));
            out.push_back(uint8_t(second & 0xFF));
        } else {
            out.push_back(uint8_t(first >> 8));
        }
    }
}

}  // namespace

Bytes EncodeRaw15(std::span<const uint16_t> current) {
    Bytes out;
    out.reserve(current.size() * 2);
    for (const uint16_t w : current) put16(out, w);
    return out;
}

Bytes EncodePlanar12(std::span<const uint16_t> current) {
    const size_t plane = current.size() / 2;
    Bytes out(plane * 3, 0);
    for (size_t i = 0; i < 2 * plane; ++i) {
        const uint16_t w = current[i];
        const unsigned shift = (i % 2) * 4;
        out[i / 2] |= uint8_t(((w >> 1) & 0xF) << shift);
        out[plane + i / 2] |= uint8_t(((w >> 6) & 0xF) << shift);
        out[2 * plane + i / 2] |= uint8_t(((w >> 11) & 0xF) << shift);
    }
    return out;
}

Bytes EncodeRaw332(std::span<const uint16_t> current) {
    Bytes out;
    out.reserve(current.size());
    for (const uint16_t w : current) out.push_back(value332(w));
    return out;
}

Bytes EncodePlanarGray5(std::span<const uint16_t> current) {
    const size_t n = current.size();
    Bytes out(n, 0);
    if (n < 2) return out;
    const size_t nibbles = n / 2;
    for (size_t i = 0; i < nibbles; ++i) {
        out[i] = uint8_t(((current[2 * i] >> 1) & 0xF) | (((current[2 * i + 1] >> 1) & 0xF) << 4));
    }
    const size_t bits = n / 8;
    for (size_t j = 0; j < bits; ++j) {
        uint8_t byte = 0;
        for (unsigned k = 0; k < 8; ++k) byte |= uint8_t((current[8 * j + k] & 1) << k);
        out[nibbles + j] = byte;
    }
    return out;
}

bool EncodeDelta15(std::span<const uint16_t> previous, std::span<const uint16_t> current, Bytes& out) {
    out.clear();
    const size_t n = deltaCount(previous, current);
    uint64_t skip = 0;
    for (size_t i = 0; i < n; ++i) {
        if (current[i] == previous[i]) {
            ++skip;
            continue;
        }
        writeSkip(out, skip);
        put16(out, current[i] & kDeltaCountMask);
    }
    // Equal pixels at the end need no header: the block keeps them.
    return true;
}

bool EncodeDelta12(std::span<const uint16_t> previous, std::span<const uint16_t> current, Bytes& out) {
    return deltaRuns(previous, current, out, value12, writeRun12);
}

bool EncodeDelta332(std::span<const uint16_t> previous, std::span<const uint16_t> current, Bytes& out) {
    return deltaRuns(previous, current, out, value332, writeRun332);
}

bool EncodeDeltaGray5(std::span<const uint16_t> previous, std::span<const uint16_t> current, Bytes& out) {
    out.clear();
    const size_t n = deltaCount(previous, current);
    const auto blue = [&](size_t i) -> uint32_t { return i < n ? current[i] & 0x1F : 0; };
    bool changed = false;
    uint64_t skip = 0;
    size_t i = 0;
    while (i < n) {
        if ((current[i] & 0x1F) == (previous[i] & 0x1F)) {
            ++skip;
            ++i;
            continue;
        }
        changed = true;
        writeSkip(out, skip);
        // Three pixels a word, whether the next two changed or not; past the
        // band's end the places are zero.
        put16(out, blue(i) | (blue(i + 1) << 5) | (blue(i + 2) << 10));
        i += 3;
    }
    return changed;
}

EncodedBand encodeBand(uint8_t format, bool selfContained, std::span<const uint16_t> previous,
                       std::span<const uint16_t> current) {
    EncodedBand band;
    if (selfContained) {
        band.changed = true;
        switch (format) {
        case image::kFormatRaw15:
            band.payload = EncodeRaw15(current);
            break;
        case image::kFormatRaw12:
            band.payload = EncodePlanar12(current);
            break;
        case image::kFormatRaw332:
            band.payload = EncodeRaw332(current);
            break;
        case image::kFormatGray:
            band.payload = EncodePlanarGray5(current);
            break;
        default:
            break;
        }
        return band;
    }
    switch (format) {
    case image::kFormatRaw15:
        band.changed = EncodeDelta15(previous, current, band.payload);
        break;
    case image::kFormatRaw12:
        band.changed = EncodeDelta12(previous, current, band.payload);
        break;
    case image::kFormatRaw332:
        band.changed = EncodeDelta332(previous, current, band.payload);
        break;
    case image::kFormatGray:
        band.changed = EncodeDeltaGray5(previous, current, band.payload);
        break;
    default:
        // Formats the capture does not produce go out empty under their own
        // number: the agent draws nothing for them.
        band.changed = true;
        break;
    }
    return band;
}

}  // namespace viewer
