/*
 * Builds and parses the remote-audio wire formats: the 12-byte message header, the wave-format
 * record, the audio-data record, and the XML endpoint list and capture request. Binary fields are
 * little-endian. They are written byte by byte by appendLE16 and appendLE32 and read back with
 * loadLE16 and loadLE32, so each reader takes fields at the offsets its encoder writes them. The
 * binary readers return subspans of the given buffer, so their results stay valid only while that
 * buffer lives.
 */
#include "viewer/remoteaudio/RemoteAudioMessages.h"

#include "noxautils/ByteOrder.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/Utf8.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/XmlElementTags.h"

namespace viewer {

namespace P = RemoteAudioPackets;

namespace {

void appendLE16(noxa::Bytes& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void appendLE32(noxa::Bytes& out, uint32_t value) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

// Only &, < and > are replaced and quotes pass unchanged, so the result suits element text, not
// attribute values.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<RemoteAudioMessage> readRemoteAudioMessage(noxa::ByteView packet) {
    if (packet.size() < P::kHeaderBytes) return std::nullopt;
    // Header layout: type at offset 0, payload kind at 4 (not read here), payload length at 8.
    const uint32_t length = noxa::loadLE32(packet.data() + 8);
    // Subtracting after the size check cannot wrap, unlike adding the header size to length.
    // Example: a 20-byte packet allows a length of up to 8, and 9 is refused.
    if (length > packet.size() - P::kHeaderBytes) return std::nullopt;
    return RemoteAudioMessage{noxa::loadLE32(packet.data()), packet.subspan(P::kHeaderBytes, length)};
}

noxa::Bytes encodeRemoteAudioMessage(uint32_t type, noxa::ByteView payload, uint32_t kind) {
    noxa::Bytes out;
    out.reserve(P::kHeaderBytes + payload.size());
    appendLE32(out, type);
    appendLE32(out, kind);
    appendLE32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<RemoteAudioFormat> readRemoteAudioFormat(noxa::ByteView payload) {
    if (payload.size() < P::kFormatMinimumBytes) return std::nullopt;
    // These offsets follow encodeRemoteAudioFormat: tag at 0, channels at 2, rate at 4, bytes per
    // second at 8, block align at 12, bits at 14; later bytes are ignored.
    return RemoteAudioFormat{.channels = noxa::loadLE16(payload.data() + 2),
                             .sampleRate = noxa::loadLE32(payload.data() + 4),
                             .bitsPerSample = noxa::loadLE16(payload.data() + 14)};
}

noxa::Bytes encodeRemoteAudioFormat(const RemoteAudioFormat& format) {
    // Example: 2 channels of 32 bits give a block align of 8, and at 48000 Hz the bytes-per-second
    // field becomes 384000.
    const uint16_t blockAlign = uint16_t(format.channels * format.bitsPerSample / 8);
    noxa::Bytes out;
    appendLE16(out, 0xFFFE);
    appendLE16(out, format.channels);
    appendLE32(out, format.sampleRate);
    appendLE32(out, format.sampleRate * blockAlign);
    appendLE16(out, blockAlign);
    appendLE16(out, format.bitsPerSample);
    appendLE16(out, 22);
    appendLE16(out, format.bitsPerSample);
    appendLE32(out, format.channels == 1 ? 4 : 3);
    // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, or _PCM for integer samples.
    const uint8_t kind = format.bitsPerSample > 16 ? 3 : 1;
    const uint8_t guid[16] = {kind, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    out.insert(out.end(), std::begin(guid), std::end(guid));
    return out;
}

std::optional<RemoteAudioData> readRemoteAudioData(noxa::ByteView payload) {
    if (payload.size() < P::kAudioRecordHeaderBytes) return std::nullopt;
    const uint32_t length = noxa::loadLE32(payload.data());
    // Record head: Opus length at 0, frame count at 4, decoded length at 8, the has-audio byte at
    // 12 and three padding bytes; the Opus bytes follow from offset 16.
    RemoteAudioData data{.hasAudio = payload[12] != 0,
                         .opus = {},
                         .frames = noxa::loadLE32(payload.data() + 4),
                         .decodedLength = noxa::loadLE32(payload.data() + 8)};
    // The head fields are read before this check, but nothing is returned unless the stated Opus
    // length fits in the rest of the record.
    if (length > payload.size() - P::kAudioRecordHeaderBytes) return std::nullopt;
    data.opus = payload.subspan(P::kAudioRecordHeaderBytes, length);
    return data;
}

noxa::Bytes encodeRemoteAudioData(noxa::ByteView opus, uint32_t frames, uint32_t decodedLength, bool hasAudio) {
    noxa::Bytes out;
    appendLE32(out, uint32_t(opus.size()));
    appendLE32(out, frames);
    appendLE32(out, decodedLength);
    out.insert(out.end(), {uint8_t(hasAudio ? 1 : 0), 0, 0, 0});
    out.insert(out.end(), opus.begin(), opus.end());
    return out;
}

std::optional<std::vector<NoxaRemoteAudioDevice>> readRemoteAudioEndpoints(std::string_view xml) {
    const auto root = noxa::safe_elementFromXMLString(xml, "NoxaRemoteAudio::parseEndpoints");
    if (!root) return std::nullopt;
    std::vector<NoxaRemoteAudioDevice> devices;
    for (const platform::XmlElement& endpoint : root->elementsForName("endpoint")) {
        NoxaRemoteAudioDevice device;
        const auto name = noxa::base64Decode(noxa::textForTag(endpoint, "name", ""), noxa::Base64Padding::Dash);
        if (name) {
            std::string text(name->begin(), name->end());
            if (noxa::utf8::decode(text)) device.name = std::move(text);
        }
        device.deviceId = noxa::textForTag(endpoint, "id", "");
        // A child that is missing or not an integer gives 0; for default, any nonzero integer
        // means true.
        device.mode = noxa::scanInteger<int64_t>(noxa::textForTag(endpoint, "mode", "")).value_or(0);
        device.isDefault = noxa::scanInteger<int64_t>(noxa::textForTag(endpoint, "default", "")).value_or(0) != 0;
        // Every endpoint element yields one device in list order, even when all its children are
        // missing.
        devices.push_back(std::move(device));
    }
    return devices;
}

std::string encodeRemoteAudioEndpoints(const std::vector<NoxaRemoteAudioDevice>& devices) {
    std::string xml = "<endpoints>";
    for (const auto& device : devices) {
        // The name is base64 and needs no escaping; the identifier is escaped so that &, < and >
        // cannot break the markup.
        xml += "<endpoint><name>" + noxa::base64Encode(noxa::bytesOf(device.name), noxa::Base64Padding::Equals) +
               "</name><id>" + escaped(device.deviceId) + "</id><mode>" + std::to_string(device.mode) +
               "</mode><default>" + (device.isDefault ? "1" : "0") + "</default></endpoint>";
    }
    return xml + "</endpoints>";
}

std::string remoteAudioCaptureText(const std::optional<std::string>& endpointID) {
    std::string text = "<start><mode>0</mode>";
    // The identifier as the list carried it: its XML form again.
    if (endpointID) text += "<id>" + escaped(*endpointID) + "</id>";
    return text + "</start>";
}

}  // namespace viewer
