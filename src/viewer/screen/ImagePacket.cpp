/*
 * Reads and writes the fixed header of an image packet: each field sits at a fixed offset, 32-bit
 * values little-endian and flags as single bytes. The header carries a CRC32 of the payload and a
 * CRC32 of its own leading bytes. readHeader decodes the fields, headerChecksum computes the
 * header's CRC, and makePacket writes the header, both checksums and the payload in that order.
 */
#include "viewer/screen/ImagePacket.h"

#include <algorithm>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"

namespace viewer::image {

using noxa::loadLE32;
using noxa::storeLE32;

// Copies the fields as stored and checks neither checksum; `packet` must hold a whole header.
Header readHeader(const uint8_t* packet) {
    Header h;
    h.sequenceNumber = loadLE32(packet + kSequenceOffset);
    h.screenWidth = loadLE32(packet + kScreenWidthOffset);
    h.screenHeight = loadLE32(packet + kScreenHeightOffset);
    h.imageWidth = loadLE32(packet + kImageWidthOffset);
    h.imageHeight = loadLE32(packet + kImageHeightOffset);
    h.blockX = loadLE32(packet + kBlockXOffset);
    h.blockY = loadLE32(packet + kBlockYOffset);
    h.blockWidth = loadLE32(packet + kBlockWidthOffset);
    h.blockHeight = loadLE32(packet + kBlockHeightOffset);
    h.payloadLength = loadLE32(packet + kPayloadLengthOffset);
    h.payloadChecksum = loadLE32(packet + kPayloadChecksumOffset);
    h.format = packet[kFormatOffset];
    h.selfContained = packet[kSelfContainedOffset];
    h.extraFlags.MouseShape = int32_t(loadLE32(packet + kExtraFlagsOffset));
    h.extraFlags.RemoteClipBoardChanged = packet[kExtraFlagsOffset + 4];
    return h;
}

uint32_t headerChecksum(const uint8_t* packet) {
    // Covers only the bytes before the header-checksum field, so that field and anything after it
    // never affect the result.
    return noxa::VuCRC32::CRC32(noxa::ByteView(packet, kHeaderChecksumOffset));
}

noxa::Bytes makePacket(const Header& header, noxa::ByteView payload) {
    noxa::Bytes packet(kHeaderSize + payload.size(), 0);
    uint8_t* p = packet.data();
    storeLE32(p + kSequenceOffset, header.sequenceNumber);
    storeLE32(p + kScreenWidthOffset, header.screenWidth);
    storeLE32(p + kScreenHeightOffset, header.screenHeight);
    storeLE32(p + kImageWidthOffset, header.imageWidth);
    storeLE32(p + kImageHeightOffset, header.imageHeight);
    storeLE32(p + kBlockXOffset, header.blockX);
    storeLE32(p + kBlockYOffset, header.blockY);
    storeLE32(p + kBlockWidthOffset, header.blockWidth);
    storeLE32(p + kBlockHeightOffset, header.blockHeight);
    // Length and payload checksum come from `payload` itself; the header's own payloadLength and
    // payloadChecksum are ignored.
    storeLE32(p + kPayloadLengthOffset, uint32_t(payload.size()));
    storeLE32(p + kPayloadChecksumOffset, noxa::VuCRC32::CRC32(payload));
    p[kFormatOffset] = header.format;
    p[kSelfContainedOffset] = header.selfContained;
    storeLE32(p + kExtraFlagsOffset, uint32_t(header.extraFlags.MouseShape));
    p[kExtraFlagsOffset + 4] = header.extraFlags.RemoteClipBoardChanged;
    // Written after every other header field, since the CRC covers them all.
    storeLE32(p + kHeaderChecksumOffset, headerChecksum(p));
    std::copy(payload.begin(), payload.end(), p + kHeaderSize);
    return packet;
}

}  // namespace viewer::image
