#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"

namespace viewer {

// One endpoint of the agent's list: a sound device of the remote computer.
// `deviceId` is kept exactly as it came (the agent's opaque text), `name`
// decoded for display.
struct NoxaRemoteAudioDevice {
    bool isDefault = false;
    std::string deviceId;
    std::string name;
    int64_t mode = 0;
    bool operator==(const NoxaRemoteAudioDevice&) const = default;
};

// The remote-audio packets and the messages inside packet 512: a 12-byte
// header (message type, payload kind, payload length; little-endian) and
// the payload.
namespace RemoteAudioPackets {
inline constexpr uint32_t kModuleMessage = 512;
inline constexpr uint32_t kModuleStart = 513;
inline constexpr uint32_t kModuleStop = 514;
inline constexpr uint32_t kFormatRefused = 517;
inline constexpr uint32_t kFormatRefusedNoPlayer = 22;

inline constexpr std::string_view kStartText = "<VIEWER_MODULE_STARTED/>";
inline constexpr std::string_view kStopText = "<VIEWER_MODULE_TERMINATED/>";

inline constexpr uint32_t kFormat = 2;
inline constexpr uint32_t kCaptureEndpoint = 3;
inline constexpr uint32_t kAudioData = 5;
inline constexpr uint32_t kStartSending = 6;
inline constexpr uint32_t kEndpointList = 18;
inline constexpr uint32_t kListRequest = 19;

inline constexpr std::string_view kStartSendingText = "<PCK_REMOTE_AUDIO_START_AUDIO_SEND/>";
inline constexpr std::string_view kListRequestText = "<PCK_REMOTE_AUDIO_LIST_OF_ENDPOINTS_REQ/>";

inline constexpr uint32_t kPayloadBinary = 1;
inline constexpr uint32_t kPayloadText = 2;
inline constexpr size_t kHeaderBytes = 12;
inline constexpr size_t kFormatMinimumBytes = 18;
inline constexpr size_t kAudioRecordHeaderBytes = 16;
}  // namespace RemoteAudioPackets

struct RemoteAudioMessage {
    uint32_t type = 0;
    noxa::ByteView payload;
};

// The message of a 512 packet; nothing when the header is cut or names
// more payload than the packet holds.
std::optional<RemoteAudioMessage> readRemoteAudioMessage(noxa::ByteView packet);
noxa::Bytes encodeRemoteAudioMessage(uint32_t type, noxa::ByteView payload,
                                     uint32_t kind = RemoteAudioPackets::kPayloadText);

// The three values the viewer reads of the wave-format record (message 2).
struct RemoteAudioFormat {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
};
// Nothing when shorter than the 18 bytes of the record's base.
std::optional<RemoteAudioFormat> readRemoteAudioFormat(noxa::ByteView payload);
// The 40-byte record the agent sends (the extensible form, float sub-format
// above 16 bits).
noxa::Bytes encodeRemoteAudioFormat(const RemoteAudioFormat& format);

// An audio-data record (message 5).
struct RemoteAudioData {
    bool hasAudio = false;
    noxa::ByteView opus;
    uint32_t frames = 0;
    uint32_t decodedLength = 0;
};
// Nothing when shorter than its 16-byte head, or when its Opus length runs
// past the record.
std::optional<RemoteAudioData> readRemoteAudioData(noxa::ByteView payload);
noxa::Bytes encodeRemoteAudioData(noxa::ByteView opus, uint32_t frames, uint32_t decodedLength, bool hasAudio = true);

// The endpoint list (messages 18 and 19): names are base64 of UTF-8, empty
// when either is broken; a missing child reads as empty or 0. Nothing when
// the text is no XML document.
std::optional<std::vector<NoxaRemoteAudioDevice>> readRemoteAudioEndpoints(std::string_view xml);
// The list as the agent writes it; `name` is base64-encoded here.
std::string encodeRemoteAudioEndpoints(const std::vector<NoxaRemoteAudioDevice>& devices);

// Message 3's text: mode 0, and the endpoint's identifier when one is
// chosen.
std::string remoteAudioCaptureText(const std::optional<std::string>& endpointID);

}  // namespace viewer
