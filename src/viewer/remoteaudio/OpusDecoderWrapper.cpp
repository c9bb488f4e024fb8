/*
 * Decodes Opus packets into a ring of 10 ms nodes and hands the audio out one node per read. The
 * constructor sizes everything from the stream format: frameSize_ is the samples per channel in 10
 * ms, and each node holds bytesPerFrame_ times that. AddEncodedBytes decodes into a shared scratch
 * buffer, then copies the result into the ring's write node while holding that node's lock.
 * ReadDecodedDataFromStream locks the node at readNode_, copies it out and frees it. Writer and
 * reader agree that a node holds unread audio through its free and ready flags, which are changed
 * only under that node's lock.
 */
#include "viewer/remoteaudio/OpusDecoderWrapper.h"

#include <opus/opus.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "noxautils/log/Log.h"
#include "viewer/remoteaudio/WriteToLog.h"

namespace viewer {

namespace {

constexpr uint8_t kFailure = RemoteAudioLogLevel::kFailure;

bool refuse(const std::string& message) {
    WriteToLog(kFailure, "AddEncodedBytes", message);
    return false;
}

}  // namespace

OpusDecoderWrapper::OpusDecoderWrapper(uint16_t channels, int32_t sampleRate, uint16_t bitsPerSample,
                                       int32_t nodeCount)
    : nodeCount_(nodeCount == 0 ? kDefaultNodeCount : nodeCount),
      bitsPerSample_(bitsPerSample),
      channels_(channels),
      frameSize_(sampleRate / 100) {
    // Samples come out as 32-bit floats above 16 bits, else as 16-bit
    // integers, whatever width the format names.
    bytesPerFrame_ = int32_t(channels) * (bitsPerSample > 16 ? 4 : 2);
    decodeBuffer_.resize(kDecodeBufferBytes);

    int error = OPUS_OK;
    decoder_ = opus_decoder_create(sampleRate, channels, &error);
    WriteToLog(kFailure, "OpusDecoderWrapper",
               "Opus Decoder Settings - FS " + std::to_string(sampleRate) + " | Channels - " +
                   std::to_string(channels) + " | FrameSize: " + std::to_string(frameSize_));
    if (!decoder_ || error != OPUS_OK) {
        if (decoder_) opus_decoder_destroy(decoder_);
        decoder_ = nullptr;
        // A null decoder with an OK error code still records a nonzero state, OPUS_INTERNAL_ERROR,
        // so AddEncodedBytes refuses every packet; ring_ then stays null.
        state_ = error != OPUS_OK ? error : OPUS_INTERNAL_ERROR;
        WriteToLog(kFailure, "OpusDecoderWrapper",
                   "Failed to initializate decoder with error - " + std::to_string(state_));
        return;
    }
    // Example: at 48000 Hz stereo above 16 bits, bytesPerFrame_ 8 times frameSize_ 480 gives nodes
    // of 3840 bytes.
    ring_ = std::make_unique<RingBuffer>(nodeCount_, uint32_t(bytesPerFrame_ * frameSize_));
}

OpusDecoderWrapper::~OpusDecoderWrapper() {
    ring_.reset();
    if (decoder_) opus_decoder_destroy(decoder_);
}

bool OpusDecoderWrapper::AddEncodedBytes(const uint8_t* packet, int32_t length, int32_t decodedLength) {
    // state_ holds the Opus error from construction, and 0 is OPUS_OK.
    if (state_ != 0) return refuse("Opus decoder is in an invalid state...");
    if (!packet || length <= 0) return refuse("Invalid data...");
    if (!ring_) return refuse("Invalid stream state...");
    if (!decoder_) return refuse("Invalid decoder state...");
    if (decodeBuffer_.empty()) return refuse("Unable to allocate memory with error");
    try {
        // At most 10 ms per packet: a longer one does not fit and fails.
        int samples = 0;
        if (bitsPerSample_ > 16) {
            // The sample width picked by this test must match the constructor's bytesPerFrame_ and
            // the produced count below, which use the same "above 16 bits" test.
            samples = opus_decode_float(decoder_, packet, length, reinterpret_cast<float*>(decodeBuffer_.data()),
                                        frameSize_, 0);
        } else {
            samples = opus_decode(decoder_, packet, length, reinterpret_cast<opus_int16*>(decodeBuffer_.data()),
                                  frameSize_, 0);
        }
        // Opus returns either a negative error code or the count of samples per channel; zero
        // samples is refused as well.
        if (samples < 1) return refuse("Failed to decode with error - " + std::to_string(samples));
        if (ring_->IsFull()) {
            // One line per stretch of full ring: an output that takes
            // nothing would otherwise have it written 100 times a second.
            if (droppingFull_.exchange(true)) return false;
            return refuse("Buffer is full...");
        }
        RingBufferNode* node = ring_->GetWriteNode();
        if (!node) return refuse("Node is null...");
        // A node whose lock cannot be taken drops the packet without a log line.
        if (!node->Acquire()) return false;
        const int32_t produced = samples * channels_ * (bitsPerSample_ > 16 ? 4 : 2);
        // Example: stereo float gives produced = 480 × 2 × 4 = 3840, so a decodedLength of 4000
        // stores 3840, one of 1000 stores 1000, and a negative one stores 0.
        const int32_t size = std::max(0, std::min(decodedLength, produced));
        // Node storage only grows, so a later, smaller packet reuses the buffer, and size alone
        // marks how much of it is valid.
        if (node->capacity < size) {
            node->data.assign(size_t(size), 0);
            node->capacity = size;
        }
        node->size = size;
        std::memcpy(node->data.data(), decodeBuffer_.data(), size_t(size));
        // Both flags change under the node's lock, and the reader checks both under the same lock
        // before it copies.
        node->free = false;
        node->ready = true;
        node->Release();
        ring_->AdvanceWriteNode();
        // Cleared after a stored packet so that the next full stretch is logged once again.
        droppingFull_ = false;
        WriteToLog(RemoteAudioLogLevel::kDetail, "ProcessEncodedBytes", "Decoded " + std::to_string(size) + " bytes...");
        return true;
    } catch (const std::exception& error) {
        WriteToLog(kFailure, "ProcessEncodedBytes", std::string("Exception - ") + error.what());
        return false;
    }
}

bool OpusDecoderWrapper::ReadDecodedDataFromStream(int32_t length, uint8_t* destination) {
    if (length <= 0 || !destination || !ring_) return false;
    // The reader starts at the ring's first node on its first call and from then on follows each
    // node's next pointer.
    RingBufferNode* node = readNode_.load();
    if (!node) {
        node = ring_->GetFirstNode();
        readNode_ = node;
    }
    try {
        // Walking the circle twice costs more than the copy: only when the
        // line is written.
        if (noxa::log::isEnabled(noxa::log::kDebug)) {
            WriteToLog(RemoteAudioLogLevel::kDetail, "ReadDecodedDataFromStream",
                       "Total Nodes - " + std::to_string(ring_->nodeCount()) +
                           " | Free: " + std::to_string(ring_->GetFreeNodeCount()) +
                           " | Busy: " + std::to_string(ring_->GetBusyNodeCount()));
        }
        // The caller always gets length bytes: silence when nothing is copied, and zero padding
        // after a node shorter than length.
        std::memset(destination, 0, size_t(length));
        if (!node) return false;
        bool copied = false;
        if (node->Acquire()) {
            if (!node->free.load() && node->ready.load()) {
                std::memcpy(destination, node->data.data(), size_t(std::min(node->size, length)));
                node->free = true;
                node->ready = false;
                copied = true;
            }
            node->Release();
        }
        // The position moves only past a node that was copied, so an empty or locked node is tried
        // again at the next read.
        if (copied) readNode_ = node->next;
        return copied;
    } catch (const std::exception& error) {
        WriteToLog(kFailure, "ReadDecodedDataFromStream", std::string("Exception - ") + error.what());
        return false;
    }
}

bool OpusDecoderWrapper::HasEnoughBufferedData() const {
    // Integer halving: with 400 nodes, at least 200 must be busy.
    return ring_ && ring_->GetBusyNodeCount() >= ring_->nodeCount() / 2;
}

}  // namespace viewer
