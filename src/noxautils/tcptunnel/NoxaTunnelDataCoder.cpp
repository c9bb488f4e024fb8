/*
 * Packs a magic id and a payload into one frame and unpacks it again. A frame is a fixed header
 * followed by the id and then the payload. The header holds a four-byte mark and two little-endian
 * 32-bit lengths, for the id and for the payload. Decoding checks the mark and the lengths against
 * the frame before it copies anything out.
 */
#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"

#include <algorithm>
#include <array>

#include "noxautils/ByteOrder.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

namespace {

constexpr std::array<uint8_t, 4> kFrameMark = {0x56, 0x75, 0x00, 0x01};
constexpr size_t kIdLengthOffset = 8;
constexpr size_t kPayloadLengthOffset = 12;

}  // namespace

Bytes NoxaTunnelDataCoder::encodeBuf(ByteView payload, std::string_view magicId) {
    // Bytes(kHeaderSize) zero-fills the header, so header bytes not written below stay zero.
    Bytes frame(kHeaderSize);
    std::copy(kFrameMark.begin(), kFrameMark.end(), frame.begin());
    storeLE32(frame.data() + kIdLengthOffset, static_cast<uint32_t>(magicId.size()));
    storeLE32(frame.data() + kPayloadLengthOffset, static_cast<uint32_t>(payload.size()));
    // Example: a 20-byte id and a 5-byte payload give lengths 20 and 5, and a frame of kHeaderSize
    // + 25 bytes.
    frame.reserve(kHeaderSize + magicId.size() + payload.size());
    frame.insert(frame.end(), magicId.begin(), magicId.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::optional<NoxaTunnelDecodedData> NoxaTunnelDataCoder::decodeBuf(ByteView frame) {
    if (frame.size() < kHeaderSize) return std::nullopt;
    if (!std::equal(kFrameMark.begin(), kFrameMark.end(), frame.begin())) return std::nullopt;
    const uint32_t idLength = loadLE32(frame.data() + kIdLengthOffset);
    const uint32_t payloadLength = loadLE32(frame.data() + kPayloadLengthOffset);
    // Over-long ids are rejected before any bounds arithmetic.
    if (idLength > kMaxMagicIdLength) return std::nullopt;
    // Both lengths are below 2^32, so their sum cannot overflow 64 bits.
    const uint64_t end = kHeaderSize + static_cast<uint64_t>(idLength) + payloadLength;
    // Bytes past the end of the id and payload are ignored rather than rejected.
    if (end > frame.size()) return std::nullopt;
    const ByteView id = frame.subspan(kHeaderSize, idLength);
    // The id must be well-formed UTF-8; otherwise the whole frame is refused.
    if (!utf8::decode({reinterpret_cast<const char*>(id.data()), id.size()})) return std::nullopt;
    const ByteView payload = frame.subspan(kHeaderSize + idLength, payloadLength);
    // Both parts are copied, so the result does not depend on the frame's buffer.
    return NoxaTunnelDecodedData{Bytes(payload.begin(), payload.end()), std::string(id.begin(), id.end())};
}

}  // namespace noxa
