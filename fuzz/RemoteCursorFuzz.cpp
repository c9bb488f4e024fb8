// The remote cursor packets (112 to 114) from the agent: position, hotspot
// and a bitmap file with its pixels.
//
// Input: one packet.

#include "FuzzTarget.h"
#include "fixtures/screen/ScreenBlockEncoder.h"
#include "noxautils/ByteOrder.h"
#include "viewer/screen/RemoteCursor.h"
#include "viewer/screen/RemoteDesktopModel.h"

namespace {

using noxa::Bytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto cursor = viewer::parseRemoteCursor(noxa::ByteView(data, size));
    if (cursor && cursor->image) {
        // The view turns the rows top down at the cursor's own width.
        const auto& image = *cursor->image;
        const auto rows = viewer::RemoteDesktopModel::cursorRowsTopDown(image.pixels, image.width, image.height);
        volatile uint32_t sum = 0;
        if (rows) {
            for (const uint8_t byte : *rows) sum = sum + byte;
        }
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    Bytes positionOnly(32, 0);
    noxa::storeLE32(positionOnly.data(), 5);
    return {
        {"position-only", positionOnly},
        {"cursor-2x2", test::screen::cursorPacket(100, 200, 2, 2)},
        {"cursor-32x32", test::screen::cursorPacket(100, 200, 32, 32, 0xFFFF00FF)},
        {"cursor-48x2", test::screen::cursorPacket(-40, 200, 48, 2, 0x00FF00FF)},
    };
}
