#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/remoteaudio/RingBuffer.h"

struct OpusDecoder;

namespace viewer {

// Decodes the agent's Opus packets, one per 10 ms, into a ring of nodes
// that the playback side reads one per pull; carries the pre-buffering
// flag with which the remote-audio module bridges underruns.
//
// Threads: `AddEncodedBytes` on the module's packet queue, the reads and
// the pre-buffering calls on the audio thread; the ring's nodes are locked
// one at a time, positions and the flag are atomics. Shared by both sides,
// so it lives until the last one lets it go.
class OpusDecoderWrapper {
public:
    static constexpr int32_t kDefaultNodeCount = 400;
    // The scratch buffer each packet is decoded into: room for 10 ms of
    // 48 kHz stereo float samples with plenty to spare.
    static constexpr size_t kDecodeBufferBytes = 17280;

    // `nodeCount` 0 takes the default. The ring is made only when Opus
    // takes the rate and channel count, so that a format no decoder can
    // play allocates nothing.
    OpusDecoderWrapper(uint16_t channels, int32_t sampleRate, uint16_t bitsPerSample, int32_t nodeCount);
    ~OpusDecoderWrapper();
    OpusDecoderWrapper(const OpusDecoderWrapper&) = delete;
    OpusDecoderWrapper& operator=(const OpusDecoderWrapper&) = delete;

    // Decodes one packet into the writer's node; false (logged) when it was
    // refused. The node keeps the smaller of `decodedLength` and what the
    // decoder produced.
    bool AddEncodedBytes(const uint8_t* packet, int32_t length, int32_t decodedLength);
    // Copies the reader's node into `destination` (zeroed first over
    // `length` bytes) when it holds audio, and moves on; a node without
    // audio leaves the reader where it is, so audio after an underrun keeps
    // its order. False when nothing was copied.
    bool ReadDecodedDataFromStream(int32_t length, uint8_t* destination);

    bool IsPreBuffering() const { return preBuffering_.load(); }
    void SetPreBuffering(bool preBuffering) { preBuffering_ = preBuffering; }
    // True when at least half the nodes hold unread audio.
    bool HasEnoughBufferedData() const;
    // True from a packet refused for a full ring until one is taken again;
    // only the first refusal of such a stretch is logged.
    bool IsDroppingForFullRing() const { return droppingFull_.load(); }

    const RingBuffer* ring() const { return ring_.get(); }
    int32_t state() const { return state_; }
    int32_t frameSize() const { return frameSize_; }

private:
    std::unique_ptr<RingBuffer> ring_;
    std::atomic<RingBufferNode*> readNode_{nullptr};
    std::vector<uint8_t> decodeBuffer_;
    int32_t nodeCount_ = 0;
    int32_t bytesPerFrame_ = 0;
    int32_t bitsPerSample_ = 0;
    int32_t channels_ = 0;
    OpusDecoder* decoder_ = nullptr;
    int32_t frameSize_ = 0;
    int32_t state_ = 0;
    std::atomic<bool> preBuffering_{false};
    std::atomic<bool> droppingFull_{false};
};

}  // namespace viewer
