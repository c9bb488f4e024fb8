#pragma once

#include <cstdint>

namespace viewer {

// A rectangle of the remote image in pixels, row 0 the top row.
struct FrameRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const FrameRect&) const = default;
};

}  // namespace viewer
