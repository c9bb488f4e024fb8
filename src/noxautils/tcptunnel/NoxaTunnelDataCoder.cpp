#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"

#include <algorithm>
#include <array>

#include "noxautils/strings/Utf8.h"

namespace noxa {

namespace {

constexpr std::array<uint8_t, 4> kFrameMark = {0x56, 0x75, 0x00, 0x01};
constexpr size_t kIdLengthOffset = 8;
constexpr size_t kPayloadLengthOffset = 12;

void appendLittleEndian32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t readLittleEndian32(ByteView bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

}  // namespace

Bytes NoxaTunnelDataCoder::encodeBuf(ByteView payload, std::string_view magicId) {
    Bytes frame;
    frame.reserve(kHeaderSize + magicId.size() + payload.size());
    frame.insert(frame.end(), kFrameMark.begin(), kFrameMark.end());
    appendLittleEndian32(frame, 0);
    appendLittleEndian32(frame, static_cast<uint32_t>(magicId.size()));
    appendLittleEndian32(frame, static_cast<uint32_t>(payload.size()));
    frame.insert(frame.end(), magicId.begin(), magicId.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::optional<NoxaTunnelDecodedData> NoxaTunnelDataCoder::decodeBuf(ByteView frame) {
    if (frame.size() < kHeaderSize) return std::nullopt;
    if (!std::equal(kFrameMark.begin(), kFrameMark.end(), frame.begin())) return std::nullopt;
    const uint32_t idLength = readLittleEndian32(frame, kIdLengthOffset);
    const uint32_t payloadLength = readLittleEndian32(frame, kPayloadLengthOffset);
    if (idLength > kMaxMagicIdLength) return std::nullopt;
    // Both lengths are below 2^32, so their sum cannot overflow 64 bits.
    const uint64_t end = kHeaderSize + static_cast<uint64_t>(idLength) + payloadLength;
    if (end > frame.size()) return std::nullopt;
    const ByteView id = frame.subspan(kHeaderSize, idLength);
    if (!utf8::decode({reinterpret_cast<const char*>(id.data()), id.size()})) return std::nullopt;
    const ByteView payload = frame.subspan(kHeaderSize + idLength, payloadLength);
    return NoxaTunnelDecodedData{Bytes(payload.begin(), payload.end()), std::string(id.begin(), id.end())};
}

}  // namespace noxa
