/*
 * Turns one remote cursor packet into the cursor's position and, when the packet carries a whole
 * bitmap, its image. The position is read first and is always returned once the header is there.
 * The bitmap headers and pixels are read only when the packet is exactly the header plus the
 * stated bitmap length. The pixels are then copied out, and each pixel's fourth byte is recomputed
 * as an alpha from the transparent colour.
 */
#include "viewer/screen/RemoteCursor.h"

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

std::optional<RemoteCursor> parseRemoteCursor(noxa::ByteView packet) {
    if (packet.size() < RemoteCursor::kHeaderSize) {
        log::error("RemoteCursor - Packet of {} bytes is shorter than its header", packet.size());
        return std::nullopt;
    }
    const uint8_t* p = packet.data();
    RemoteCursor cursor;
    cursor.x = int32_t(noxa::loadLE32(p));
    cursor.y = int32_t(noxa::loadLE32(p + 4));
    const uint32_t length = noxa::loadLE32(p + 12);
    // A length of 0, or a packet size that does not match, is not an error: the cursor comes back
    // with its position and no image, for example a 32-byte packet.
    if (length == 0 || packet.size() != uint64_t(length) + RemoteCursor::kHeaderSize) return cursor;
    if (length < RemoteCursor::kBitmapHeadersSize) {
        log::error("RemoteCursor - Bitmap of {} bytes is shorter than its headers", length);
        return std::nullopt;
    }
    RemoteCursor::Image image;
    image.hotspotX = int32_t(noxa::loadLE32(p + 16));
    image.hotspotY = int32_t(noxa::loadLE32(p + 20));
    // Only 24 bits take part. Each pixel's first three bytes, read low byte first, form the colour
    // compared against this value.
    const uint32_t transparent = noxa::loadLE32(p + 24) & 0xFFFFFF;
    image.width = int32_t(noxa::loadLE32(p + RemoteCursor::kWidthOffset));
    image.height = int32_t(noxa::loadLE32(p + RemoteCursor::kHeightOffset));
    const uint64_t available = length - RemoteCursor::kBitmapHeadersSize;
    // The product is taken in 64 bits, so huge sizes cannot wrap. For example, 16 × 16 needs 1024
    // bytes after the 54 header bytes, so the length must be at least 1078.
    if (image.width <= 0 || image.height <= 0 || uint64_t(image.width) * uint64_t(image.height) * 4 > available) {
        log::error("RemoteCursor - Cursor of {}x{} is empty or does not fit the {} bytes of pixels", image.width, image.height,
                   available);
        return std::nullopt;
    }
    const size_t size = size_t(image.width) * size_t(image.height) * 4;
    image.pixels.assign(p + RemoteCursor::kPixelsOffset, p + RemoteCursor::kPixelsOffset + size);
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t colour =
            image.pixels[i] | uint32_t(image.pixels[i + 1]) << 8 | uint32_t(image.pixels[i + 2]) << 16;
        // The fourth byte the bitmap held is overwritten either way.
        image.pixels[i + 3] = colour == transparent ? 0 : 255;
    }
    cursor.image = std::move(image);
    return cursor;
}

}  // namespace viewer
