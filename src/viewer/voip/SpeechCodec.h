#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace viewer {

// The speech codec of voice calls: 24 kHz mono, one packet per 960
// samples (40 ms) at 24,000 bit/s, complexity 2, in-band forward error
// correction on, discontinuous transmission off. A packet travels as one
// packet 289 without a header of its own.
struct SpeechCodecSettings {
    static constexpr int32_t kSampleRate = 24000;
    static constexpr int32_t kPacketSamples = 960;
    static constexpr int32_t kBitRate = 24000;
    static constexpr int32_t kComplexity = 2;
    static constexpr int32_t kPacketLossPercentage = 0;
    static constexpr bool kInBandFEC = true;
    static constexpr bool kDTX = false;
    // The most bytes the encoder may put into one packet.
    static constexpr int32_t kMaxPacketBytes = 500;
};

// Turns 960 samples into one speech packet.
class SpeechEncoder {
public:
    virtual ~SpeechEncoder() = default;
    // Encodes `samples` (960 of them) into `packet`; the packet's length,
    // or a negative codec error.
    virtual int32_t encode(std::span<const int16_t> samples, std::span<uint8_t> packet) = 0;
};

// Turns received speech packets back into samples.
class SpeechDecoder {
public:
    struct Frame {
        // Samples written, or a negative codec error.
        int32_t samples = 0;
        // Whether the packet holds a further frame for the next call.
        bool moreFrames = false;
    };
    virtual ~SpeechDecoder() = default;
    // Decodes the packet's next frame into `samples`.
    virtual Frame decode(std::span<const uint8_t> packet, std::span<int16_t> samples) = 0;
};

// The codec's two halves, made anew for every call; none when the codec
// could not be set up.
struct SpeechCodec {
    using MakeEncoder = std::unique_ptr<SpeechEncoder> (*)();
    using MakeDecoder = std::unique_ptr<SpeechDecoder> (*)();
    MakeEncoder makeEncoder;
    MakeDecoder makeDecoder;

    // Opus, set up as above.
    static SpeechCodec opus();
};

}  // namespace viewer
