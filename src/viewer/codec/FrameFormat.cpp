/*
 * Packs and unpacks the five little-endian header fields of a frame, and computes its header
 * checksum.
 */
#include "viewer/codec/FrameFormat.h"

#include <array>
#include <cstring>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"

namespace viewer::frame {

void writeFields(const Header& header, uint8_t* frame) {
    noxa::storeLE32(frame, header.packetType);
    noxa::storeLE32(frame + 4, header.length);
    noxa::storeLE32(frame + 8, header.uncompressedLength);
    noxa::storeLE32(frame + 12, header.sequenceNumber);
    noxa::storeLE32(frame + 16, header.flags);
}

Header readFields(const uint8_t* frame) {
    return Header{noxa::loadLE32(frame), noxa::loadLE32(frame + 4), noxa::loadLE32(frame + 8),
                  noxa::loadLE32(frame + 12), noxa::loadLE32(frame + 16)};
}

uint32_t headerChecksum(const uint8_t* frame) {
    // Works on a 40-byte copy so that the checksum field can be zeroed without touching the frame;
    // the same function therefore serves both to make the field and to check it.
    std::array<uint8_t, kPlainHeaderSize> copy;
    std::memcpy(copy.data(), frame, copy.size());
    noxa::storeLE32(copy.data() + kChecksumOffset, 0);
    return noxa::VuCRC32::CRC32(copy);
}

}  // namespace viewer::frame
