#pragma once

#include <cstdint>
#include <span>

namespace viewer {

// The bilinear scaler of 15-bit images (one word a pixel: bits 14-10 red,
// 9-5 green, 4-0 blue, rows contiguous), in 8.8 fixed point.
//
// Thread safety: stateless.
class VuImgScale {
public:
    struct Rect {
        uint32_t x = 0;
        uint32_t y = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    // Fills `rect` of `output` (`outputWidth` × `outputHeight`) from the
    // whole of `input` (`inputWidth` × `inputHeight`). Samples beyond the
    // input's last row or column repeat that row or column. Nothing happens
    // when a size is 0, `rect` leaves the output or a buffer is smaller than
    // its size says.
    static void biLinearFilterRGB15(std::span<const uint16_t> input, std::span<uint16_t> output, uint32_t inputWidth,
                                    uint32_t inputHeight, Rect rect, uint32_t outputWidth, uint32_t outputHeight);
};

}  // namespace viewer
