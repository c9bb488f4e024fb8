#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// One decoded data frame: the bytes for one tunnel connection.
struct NoxaTunnelDecodedData {
    Bytes data;
    std::string magicId;
};

// The frame of the tunnel data packet: "Vu", 0x00, 0x01, four reserved
// bytes, the magic id's length N and the payload's length M (both 32-bit
// little-endian), then the id and the payload.
class NoxaTunnelDataCoder {
public:
    static constexpr size_t kHeaderSize = 16;
    // The longest magic id a received frame may carry.
    static constexpr uint32_t kMaxMagicIdLength = 1023;

    static Bytes encodeBuf(ByteView payload, std::string_view magicId);
    // Nothing when the frame is too short, does not start with the frame
    // mark, its id is too long or not UTF-8, or its lengths run past its end.
    // Bytes after the payload are ignored.
    static std::optional<NoxaTunnelDecodedData> decodeBuf(ByteView frame);
};

}  // namespace noxa
