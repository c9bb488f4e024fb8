#pragma once

#include <cstdint>
#include <string>

#include "noxautils/Bytes.h"
#include "viewer/screen/JpegCodecs.h"

namespace viewer {

// A monitor preview reply from the agent (packets 305 and 306), little-endian:
//
//    0 u16 version (1)      12 u32 name offset      24 u32 image length
//    2 u8  flags            16 u32 name length      28 ... name and JPEG,
//    3 u8  (unused)         20 u32 image offset           where the offsets say
//    4 u32 width             8 u32 height
//
// Flags bit 0: a JPEG picture follows. The name is the monitor's device
// name. Both regions must lie inside the reply; the picture must be exactly
// the announced size, which is capped.
struct DecodedPreview {
    bool success = false;
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    // width × height pixels of 4 bytes (red, green, blue, alpha), top row
    // first; empty without a picture.
    noxa::Bytes pixels;
};

// Decodes preview replies, one TurboJPEG decompressor for its lifetime.
//
// Threads: one thread at a time.
class MonitorPreviewDecode {
public:
    static constexpr size_t kHeaderSize = 28;
    static constexpr uint16_t kVersion = 1;
    static constexpr uint8_t kHasImageFlag = 0x01;
    static constexpr uint32_t kMaxNameLength = 1023;
    // Far above the 270 × 140 the viewer asks for.
    static constexpr uint32_t kMaxPreviewWidth = 2048;
    static constexpr uint32_t kMaxPreviewHeight = 2048;

    // The reply's name and, when it carries one, its picture. A reply that
    // is short, of another version, with a region outside it or a size
    // beyond the caps gives an empty result (logged); one without a picture
    // or whose JPEG does not decode or is not the announced size gives the name
    // only (success false).
    DecodedPreview DecodeMonitorPreview(noxa::ByteView payload);

private:
    JpegDecompressor tjHndl;
};

}  // namespace viewer
