/*
 * Parses a monitor preview reply. It reads the little-endian header and checks the name and
 * picture regions against the reply's size and the caps. It then decodes the JPEG through the
 * class's kept TurboJPEG decompressor into a work buffer and copies the rows out with the top row
 * first. Failures before the name is taken give an empty result. After that, a bad picture region
 * or size also gives an empty result, while a JPEG of the wrong size or one that fails to decode
 * keeps the name and size with success false.
 */
#include "viewer/screen/MonitorPreviewDecode.h"

#include <cstring>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Whether [offset, offset + length) lies inside a payload of `size` bytes.
bool inside(uint32_t offset, uint32_t length, size_t size) {
    // The sum is taken in 64 bits so that a large offset plus a length cannot wrap round and pass.
    // For example, offset 0xFFFFFFF0 with length 0x20 gives 0x100000010, which is above any reply
    // size.
    return uint64_t(offset) + length <= size;
}

}  // namespace

DecodedPreview MonitorPreviewDecode::DecodeMonitorPreview(noxa::ByteView payload) {
    DecodedPreview result;
    if (payload.size() < kHeaderSize) {
        log::warning("MonitorPreviewDecode - reply of {} bytes is shorter than its header", payload.size());
        return result;
    }
    const uint8_t* p = payload.data();
    const uint16_t version = noxa::loadLE16(p);
    if (version != kVersion) {
        log::warning("MonitorPreviewDecode - unknown reply version {}", version);
        return result;
    }
    const uint8_t flags = p[2];
    const uint32_t width = noxa::loadLE32(p + 4);
    const uint32_t height = noxa::loadLE32(p + 8);
    const uint32_t nameOffset = noxa::loadLE32(p + 12);
    const uint32_t nameLength = noxa::loadLE32(p + 16);
    const uint32_t imageOffset = noxa::loadLE32(p + 20);
    const uint32_t imageLength = noxa::loadLE32(p + 24);
    if (nameLength > kMaxNameLength) {
        log::warning("MonitorPreviewDecode - name of {} bytes is longer than {}", nameLength, kMaxNameLength);
        return result;
    }
    if (!inside(nameOffset, nameLength, payload.size())) {
        log::warning("MonitorPreviewDecode - name at {} ({} bytes) lies outside the {}-byte reply", nameOffset,
                     nameLength, payload.size());
        return result;
    }
    // The name is taken only after both checks, so the copy reads at most kMaxNameLength bytes and
    // stays inside the payload.
    result.name.assign(reinterpret_cast<const char*>(p) + nameOffset, nameLength);
    result.width = width;
    result.height = height;
    // Without the flag the image fields are never read, and success stays false.
    if (!(flags & kHasImageFlag)) return result;

    if (!inside(imageOffset, imageLength, payload.size())) {
        log::warning("MonitorPreviewDecode - picture at {} ({} bytes) lies outside the {}-byte reply", imageOffset,
                     imageLength, payload.size());
        return {};
    }
    if (width == 0 || height == 0 || width > kMaxPreviewWidth || height > kMaxPreviewHeight) {
        log::warning("MonitorPreviewDecode - preview size {} x {} is outside 1..{} x 1..{}", width, height,
                     kMaxPreviewWidth, kMaxPreviewHeight);
        return {};
    }
    // A JPEG of another size would be scaled or leave part of the buffer
    // unwritten, so it counts as one that does not decode.
    const noxa::ByteView jpeg = payload.subspan(imageOffset, imageLength);
    if (!tjHndl.hasSize(jpeg, width, height)) {
        log::error("MonitorPreviewDecode - the picture is not the announced {} x {}", width, height);
        return result;
    }
    // TurboJPEG writes the picture bottom-up, so the work buffer's first row
    // is the picture's last; the rows are turned while copying them out.
    const size_t row = size_t(width) * 4;
    noxa::Bytes work(row * height);
    if (!DecodeFullTurboJPEG_RGB32(jpeg, PixelBlock{work, width, height},
                                   &tjHndl)) {
        log::error("Error decoding jpeg -> preview of {} x {}", width, height);
        return result;
    }
    result.pixels.resize(work.size());
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(result.pixels.data() + size_t(y) * row, work.data() + size_t(height - 1 - y) * row, row);
    }
    result.success = true;
    return result;
}

}  // namespace viewer
