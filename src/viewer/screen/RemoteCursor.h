#pragma once

#include <cstdint>
#include <optional>

#include "noxautils/Bytes.h"

namespace viewer {

// A remote cursor packet (112 to 114): the cursor's position on the remote
// screen and, when the packet carries one, its image.
//
//   offset  0  i32  x
//   offset  4  i32  y
//   offset  8  i32  shape (not used)
//   offset 12  u32  length L of the bitmap file that follows; 0: position only
//   offset 16  i32  hotspot x
//   offset 20  i32  hotspot y
//   offset 24  u32  transparent colour (low 24 bits)
//   offset 28       4 bytes not read
//   offset 32       L bytes: 14-byte file header, 40-byte information header
//                   (width i32 at packet offset 50, height i32 at 54), then
//                   the pixels at packet offset 86, 4 bytes a pixel
struct RemoteCursor {
    static constexpr size_t kHeaderSize = 32;
    static constexpr size_t kBitmapHeadersSize = 54;
    static constexpr size_t kWidthOffset = 50;
    static constexpr size_t kHeightOffset = 54;
    static constexpr size_t kPixelsOffset = kHeaderSize + kBitmapHeadersSize;

    struct Image {
        int32_t width = 0;
        int32_t height = 0;
        int32_t hotspotX = 0;
        int32_t hotspotY = 0;
        // width × height pixels as the bitmap holds them, the fourth byte of
        // each 0 where the pixel is the transparent colour, else 255.
        noxa::Bytes pixels;
    };

    int32_t x = 0;
    int32_t y = 0;
    // Only when the packet is exactly the header and the bitmap file.
    std::optional<Image> image;
};

// Nothing for a packet shorter than its header, or one whose bitmap has no
// pixels (a width or height not above 0) or claims more (width × height × 4)
// than follow its headers.
std::optional<RemoteCursor> parseRemoteCursor(noxa::ByteView packet);

}  // namespace viewer
