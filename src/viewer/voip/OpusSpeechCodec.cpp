/*
 * Provides the Opus halves of the speech codec as `SpeechEncoder` and `SpeechDecoder` objects,
 * each owning one libopus state and destroying it with itself. `SpeechCodec::opus` hands out two
 * factory functions rather than objects, so each call gets fresh states. The encoder is created
 * for 24 kHz mono speech and configured from `SpeechCodecSettings`. Any failure while setting up
 * either half is logged and yields null.
 */
#include <opus/opus.h>

#include <algorithm>

#include "noxautils/log/Log.h"
#include "viewer/voip/SpeechCodec.h"

namespace viewer {

namespace {

using S = SpeechCodecSettings;

class OpusSpeechEncoder final : public SpeechEncoder {
public:
    explicit OpusSpeechEncoder(OpusEncoder* state) : state_(state) {}
    ~OpusSpeechEncoder() override { opus_encoder_destroy(state_); }

    int32_t encode(std::span<const int16_t> samples, std::span<uint8_t> packet) override {
        // Any count other than exactly 960 samples is refused with `OPUS_BAD_ARG` before the codec
        // is called.
        if (samples.size() != size_t(S::kPacketSamples)) return OPUS_BAD_ARG;
        // The room passed to the codec is capped at `kMaxPacketBytes`; a 512-byte buffer, for
        // example, gives 500, which keeps packets within that limit.
        const auto room = static_cast<opus_int32>(std::min<size_t>(packet.size(), S::kMaxPacketBytes));
        return opus_encode(state_, samples.data(), S::kPacketSamples, packet.data(), room);
    }

private:
    OpusEncoder* const state_;
};

class OpusSpeechDecoder final : public SpeechDecoder {
public:
    explicit OpusSpeechDecoder(OpusDecoder* state) : state_(state) {}
    ~OpusSpeechDecoder() override { opus_decoder_destroy(state_); }

    // An Opus packet comes out whole in one call.
    Frame decode(std::span<const uint8_t> packet, std::span<int16_t> samples) override {
        // The frame size is taken from the output span. The final 0 asks libopus for a normal
        // decode, not forward-error-correction recovery.
        const int result = opus_decode(state_, packet.data(), static_cast<opus_int32>(packet.size()), samples.data(),
                                       static_cast<int>(samples.size()), 0);
        // A negative libopus error passes through unchanged in `samples`.
        return {.samples = result, .moreFrames = false};
    }

private:
    OpusDecoder* const state_;
};

std::unique_ptr<SpeechEncoder> makeOpusEncoder() {
    noxa::log::info("VoIPEngine::initSilkEncoder - Called...");
    int error = OPUS_OK;
    OpusEncoder* state = opus_encoder_create(S::kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!state || error != OPUS_OK) {
        noxa::log::error("VoIPEngine::initSilkEncoder - Unable to initalize encoder... ({})", opus_strerror(error));
        return nullptr;
    }
    // The state is wrapped before it is configured, so returning null on a failed setting destroys
    // it through the wrapper's destructor.
    auto encoder = std::make_unique<OpusSpeechEncoder>(state);
    // Every setting is applied before any result is checked; the loop below then reports the first
    // result that is not `OPUS_OK`.
    const int settings[] = {
        opus_encoder_ctl(state, OPUS_SET_BITRATE(S::kBitRate)),
        opus_encoder_ctl(state, OPUS_SET_COMPLEXITY(S::kComplexity)),
        opus_encoder_ctl(state, OPUS_SET_INBAND_FEC(S::kInBandFEC ? 1 : 0)),
        opus_encoder_ctl(state, OPUS_SET_DTX(S::kDTX ? 1 : 0)),
        opus_encoder_ctl(state, OPUS_SET_PACKET_LOSS_PERC(S::kPacketLossPercentage)),
        opus_encoder_ctl(state, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE)),
    };
    for (const int result : settings) {
        if (result != OPUS_OK) {
            noxa::log::error("VoIPEngine::initSilkEncoder - Unable to initalize encoder... ({})", opus_strerror(result));
            return nullptr;
        }
    }
    noxa::log::info("VoIPEngine::initSilkEncoder - Audio encoder initalized...");
    return encoder;
}

// The decoder needs no settings beyond the rate and the single channel, which match the encoder.
std::unique_ptr<SpeechDecoder> makeOpusDecoder() {
    noxa::log::info("VoIPEngine::initSilkDecoder - Called...");
    int error = OPUS_OK;
    OpusDecoder* state = opus_decoder_create(S::kSampleRate, 1, &error);
    if (!state || error != OPUS_OK) {
        noxa::log::error("VoIPEngine::initSilkDecoder - Unable to initialize decoder... ({})", opus_strerror(error));
        return nullptr;
    }
    noxa::log::info("VoIPEngine::initSilkDecoder - Audio decoder initialized...");
    return std::make_unique<OpusSpeechDecoder>(state);
}

}  // namespace

// These are plain function pointers, so copying a `SpeechCodec` copies no codec state.
SpeechCodec SpeechCodec::opus() { return {.makeEncoder = &makeOpusEncoder, .makeDecoder = &makeOpusDecoder}; }

}  // namespace viewer
