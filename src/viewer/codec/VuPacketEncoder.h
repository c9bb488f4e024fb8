#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "noxautils/Bytes.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/NoxaAESCTRBase.h"
#include "noxautils/security/NoxaRandomUtils.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "viewer/codec/ByteMeter.h"
#include "viewer/codec/FeatureByteCounters.h"
#include "viewer/codec/StreamCipher.h"

struct z_stream_s;

namespace viewer {

// Where the encoder's frames go: the session's connected socket.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // One frame, called on the thread that built it, in sequence order and
    // never concurrently. The 4-byte big-endian length goes out first
    // (write tag 0), then the enciphered frame (write tag `packetType`),
    // queued back to back without a time-out so that frames never
    // interleave. Called while the encoder builds frames: it must not call
    // back into the encoder.
    virtual void writeFrame(uint32_t packetType, std::array<uint8_t, 4> lengthPrefix, noxa::Bytes frame) = 0;
};

// The viewer-to-agent half of the session frame codec: each packet (type
// and payload) is compressed when that pays, given a header with its
// sequence number, an MD5 digest or an HMAC signature and a checksum,
// enciphered with the installed cipher and handed to the sink behind its
// length.
//
// Packets queued with `addBufferForPacket` are framed one at a time, in
// queuing order, on the main queue; a send loop on the serial queue
// "sendQueue" hands them over, waiting while the measured upload speed is
// above the bandwidth limit. The login and the image cache frame directly
// with `addBufferDirect`.
//
// Thread safety: every member may be called from any thread. Frame building
// (sequence number, cipher state, signing key, deflate stream) is serialised
// by one mutex, so frames reach the sink whole and in order; the send list
// has a mutex of its own.
class VuPacketEncoder : public std::enable_shared_from_this<VuPacketEncoder> {
public:
    using RandomSource = std::function<bool(std::span<uint8_t>)>;

    static constexpr int CompressionLevel = 9;
    // Only payloads longer than this are compressed.
    static constexpr size_t MinimumSizeForCompression = 32;

    // Starts the send loop and, with a bandwidth limit (bytes per second, 0
    // for none), the 0.1 s upload meter on `mainQueue`. `socket` and
    // `mainQueue` must outlive the encoder. `random` supplies the random
    // bytes of signed headers.
    static std::shared_ptr<VuPacketEncoder> initWithSocket(
        FrameSink& socket, uint64_t bandwidthLimit, platform::MainQueue& mainQueue,
        RandomSource random = noxa::NoxaRandomUtils::generateRandomBuffer);
    ~VuPacketEncoder();
    VuPacketEncoder(const VuPacketEncoder&) = delete;
    VuPacketEncoder& operator=(const VuPacketEncoder&) = delete;

    // Queues a packet and returns at once.
    void addBufferForPacket(uint32_t type, noxa::Bytes data);
    // Builds, enciphers and hands over one frame on the calling thread;
    // false, with a log line, when the packet was dropped.
    bool addBufferDirect(uint32_t type, noxa::ByteView data);

    // Installs the outgoing cipher over the session key material: cipher 4
    // RC4, 1 to 3 AES-128/192/256-CTR (signing the stream when
    // `signStream`). False, changing nothing, for any other value.
    bool SetEncryptionKey(noxa::ByteView keyMaterial, uint32_t cipher, bool signStream);
    // From now on every frame is signed, with the PBKDF2-HMAC-SHA256 of the
    // master key. False, changing nothing, when the derivation is refused.
    bool SetHMACKeyFromMasterKey(noxa::ByteView masterKey, noxa::ByteView salt, uint32_t iterations);

    // Stops the meter and the send loop; queued packets are never sent.
    void stop();

    uint64_t uploadSpeed() const { return meter_.speed(); }
    uint64_t bandwidthLimit() const { return MAX_BANDWIDTH; }
    FeatureBytes bytesSent() const { return bytesSent_.snapshot(); }
    // When the last image packet (type 1) was framed.
    std::optional<platform::WallTime> lastSentImage() const;

private:
    VuPacketEncoder(FrameSink& socket, uint64_t bandwidthLimit, platform::MainQueue& mainQueue, RandomSource random);

    void runSendLoop();
    bool canTakePacketLocked() const;
    // Frames the first queued packet; runs on the main queue.
    void sendPacket();
    void tickMeter();

    // The payload as sent: the compressed form when it is shorter. Nothing
    // when zlib fails. The bytes are those of a one-shot compress2 at
    // `CompressionLevel`; the deflate state is kept and reset per payload
    // because setting up and freeing its 256 KiB for every packet costs
    // more than the compression of a typical packet.
    std::optional<noxa::ByteView> compress(noxa::ByteView payload, bool& compressed);
    int deflateWhole(noxa::ByteView payload);
    // Fills the digest or the random bytes and signature, and the checksum.
    bool sealHeader(noxa::Bytes& frame, size_t headerSize, noxa::ByteView sent);
    bool encipher(noxa::Bytes& frame);

    FrameSink& Socket;
    platform::MainQueue& mainQueue_;
    const RandomSource random_;
    const uint64_t MAX_BANDWIDTH;

    ByteMeter meter_;
    platform::Timer maxBandwidthController;
    FeatureByteCounters bytesSent_;
    std::atomic<platform::WallTime::rep> lastSentImage_{0};

    std::mutex frameMutex_;
    uint32_t SequenceNumber = 0;
    noxa::Bytes CompressionBuffer;
    struct DeflateEnd {
        void operator()(z_stream_s* stream) const;
    };
    // Set up on the first payload worth compressing.
    std::unique_ptr<z_stream_s, DeflateEnd> deflater_;
    StreamCipher<noxa::TAESCTREncrypt> cipher_;
    std::optional<noxa::HmacSha256> signer_;

    std::mutex listMutex_;
    std::condition_variable listChanged_;
    std::deque<std::pair<uint32_t, noxa::Bytes>> listOfPackets;
    bool pendingSend = false;
    bool running = true;

    // Last, so that it is stopped (and its loop joined) before the members
    // the loop uses are destroyed.
    platform::SerialQueue sendQueue{"sendQueue"};
};

}  // namespace viewer
