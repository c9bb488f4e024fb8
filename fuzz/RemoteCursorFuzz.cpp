// The remote cursor packets (112 to 114) from the agent: position, hotspot
// and a bitmap file with its pixels.
//
// Input: one packet.

#include "FuzzTarget.h"
#include "noxautils/ByteOrder.h"
#include "viewer/screen/RemoteCursor.h"

namespace {

using noxa::Bytes;

Bytes cursorPacket(int32_t width, int32_t height, uint32_t transparent) {
    using viewer::RemoteCursor;
    const uint32_t length = uint32_t(RemoteCursor::kBitmapHeadersSize) + uint32_t(width * height * 4);
    Bytes packet(RemoteCursor::kHeaderSize + length, 0);
    noxa::storeLE32(packet.data(), 100);
    noxa::storeLE32(packet.data() + 4, 200);
    noxa::storeLE32(packet.data() + 12, length);
    noxa::storeLE32(packet.data() + 24, transparent);
    noxa::storeLE32(packet.data() + RemoteCursor::kWidthOffset, uint32_t(width));
    noxa::storeLE32(packet.data() + RemoteCursor::kHeightOffset, uint32_t(height));
    for (size_t i = RemoteCursor::kPixelsOffset; i < packet.size(); ++i) packet[i] = uint8_t(i * 13);
    return packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto cursor = viewer::parseRemoteCursor(noxa::ByteView(data, size));
    if (cursor && cursor->image) {
        // Every pixel is read, as the view would.
        volatile uint32_t sum = 0;
        for (const uint8_t byte : cursor->image->pixels) sum = sum + byte;
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    Bytes positionOnly(32, 0);
    noxa::storeLE32(positionOnly.data(), 5);
    return {
        {"position-only", positionOnly},
        {"cursor-2x2", cursorPacket(2, 2, 0)},
        {"cursor-32x32", cursorPacket(32, 32, 0xFF00FF)},
    };
}
