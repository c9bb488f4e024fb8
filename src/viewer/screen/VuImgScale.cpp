/*
 * Scales a 15-bit RGB image by bilinear interpolation in 8.8 fixed point, filling only a chosen
 * rectangle of the output. Each output pixel maps back to a source position and blends its four
 * neighbours with weights that sum to 65536. The three 5-bit channels are then packed back into
 * one word.
 */
#include "viewer/screen/VuImgScale.h"

#include <algorithm>

namespace viewer {

void VuImgScale::biLinearFilterRGB15(std::span<const uint16_t> input, std::span<uint16_t> output, uint32_t inputWidth,
                                     uint32_t inputHeight, Rect rect, uint32_t outputWidth, uint32_t outputHeight) {
    if (inputWidth == 0 || inputHeight == 0 || rect.width == 0 || rect.height == 0 || outputWidth == 0 ||
        outputHeight == 0) {
        return;
    }
    // The sums are done in 64 bits so that x + width cannot wrap around and slip past the check.
    if (uint64_t(rect.x) + rect.width > outputWidth || uint64_t(rect.y) + rect.height > outputHeight) return;
    if (input.size() < uint64_t(inputWidth) * inputHeight || output.size() < uint64_t(outputWidth) * outputHeight) {
        return;
    }
    // The step is source pixels per output pixel times 256. For example, 1000 → 400 gives 640,
    // which is 2.5 pixels.
    const uint64_t ystep = uint64_t(inputHeight) * 256 / outputHeight;
    const uint64_t xstep = uint64_t(inputWidth) * 256 / outputWidth;
    const uint64_t lastRow = inputHeight - 1;
    const uint64_t lastColumn = inputWidth - 1;
    for (uint32_t i = 0; i < rect.height; ++i) {
        const uint64_t y = uint64_t(rect.y) + i;
        const uint64_t sy = y * ystep;
        // The row is clamped so the last output rows read the last input row, and r1 is clamped
        // too, so the bottom edge blends a row with itself.
        const uint64_t r0 = std::min(sy >> 8, lastRow);
        const uint64_t r1 = std::min(r0 + 1, lastRow);
        // This is the fractional part. For example, y = 3 with ystep = 640 gives sy = 1920, r0 = 7
        // and fy = 128, half way to row 8.
        const uint32_t fy = uint32_t(sy & 255);
        const uint16_t* row0 = input.data() + r0 * inputWidth;
        const uint16_t* row1 = input.data() + r1 * inputWidth;
        uint16_t* out = output.data() + y * outputWidth;
        for (uint32_t j = 0; j < rect.width; ++j) {
            const uint64_t x = uint64_t(rect.x) + j;
            const uint64_t sx = x * xstep;
            const uint64_t c0 = std::min(sx >> 8, lastColumn);
            const uint64_t c1 = std::min(c0 + 1, lastColumn);
            const uint32_t fx = uint32_t(sx & 255);
            // The four weights sum to 256 × 256 = 65536, so shifting right by 16 gives a weighted
            // average in 0..31.
            const uint32_t wa = (256 - fx) * (256 - fy);
            const uint32_t wb = fx * (256 - fy);
            const uint32_t wc = (256 - fx) * fy;
            const uint32_t wd = fx * fy;
            const uint16_t a = row0[c0];
            const uint16_t b = row0[c1];
            const uint16_t c = row1[c0];
            const uint16_t d = row1[c1];
            uint16_t word = 0;
            // Shifts 10, 5 and 0 take red, green and blue; bit 15 of the result stays 0.
            for (int shift = 10; shift >= 0; shift -= 5) {
                const uint32_t channel = (((a >> shift) & 31) * wa + ((b >> shift) & 31) * wb +
                                          ((c >> shift) & 31) * wc + ((d >> shift) & 31) * wd) >>
                                         16;
                word = uint16_t(word | channel << shift);
            }
            // `out` points at the start of the row, so indexing by x includes the rect.x offset.
            out[x] = word;
        }
    }
}

}  // namespace viewer
