#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "noxautils/Bytes.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/NoxaAESCTRBase.h"
#include "platform/MainQueue.h"
#include "viewer/codec/ByteMeter.h"
#include "viewer/codec/FeatureByteCounters.h"
#include "viewer/codec/StreamCipher.h"

struct z_stream_s;

namespace viewer {

// One packet of the session stream.
struct VuPacket {
    uint32_t type = 0;
    noxa::Bytes data;
};

// The agent-to-viewer half of the session frame codec. The connection hands
// each received frame to `AddStream` to decipher it, then takes packets off
// the deciphered bytes with `decodePacket` until it answers nothing.
//
// Every frame is checked before it is believed: its sequence number, its
// header checksum, its length against the bytes present and the size
// limits, its MD5 digest or HMAC signature, and its inflated length. A frame
// that fails is dropped; the expected sequence number does not advance, so
// a stream that lost a frame stays dead and the keep-alive ends it.
//
// Unsigned frames stay accepted after the signing key is installed unless
// it was installed with `requirePacketAuth`: the agent decides whether it
// signs.
//
// Thread safety: every member may be called from any thread; the decoding
// state (sequence number, cipher, signing key, work buffer, inflate stream)
// is guarded by one mutex.
class VuPacketDecoder : public std::enable_shared_from_this<VuPacketDecoder> {
public:
    // Starts the 0.1 s download meter on `mainQueue`, which must outlive
    // the decoder.
    static std::shared_ptr<VuPacketDecoder> init(platform::MainQueue& mainQueue);
    ~VuPacketDecoder();
    VuPacketDecoder(const VuPacketDecoder&) = delete;
    VuPacketDecoder& operator=(const VuPacketDecoder&) = delete;

    // The frame length announced by a stream's 4-byte big-endian prefix;
    // nothing, with a log line, above the frame size limit, before the
    // reader allocates anything for it.
    static std::optional<uint32_t> frameLength(std::span<const uint8_t, 4> prefix);

    // The deciphered frame; the same bytes without a cipher. Nothing, with a
    // log line, for a frame over the size limit or a signed AES-CTR stream
    // whose signature does not match.
    std::optional<noxa::Bytes> AddStream(noxa::Bytes frame);

    // 0 below 40 bytes, else the header size the flags announce (40 or 72).
    static int GetSizeOfHeader(noxa::ByteView data);

    // The packet of the frame at the front of `input`, which then moves past
    // the frame. Nothing, leaving `input` as it was, when the frame is
    // incomplete or fails a check.
    std::optional<VuPacket> decodePacket(noxa::ByteView& input);

    // As the encoder's.
    bool SetEncryptionKey(noxa::ByteView keyMaterial, uint32_t cipher, bool signStream);
    bool SetHMACKeyFromMasterKey(noxa::ByteView masterKey, noxa::ByteView salt, uint32_t iterations,
                                 bool requirePacketAuth);

    // Stops the meter.
    void stop();

    uint64_t downloadSpeed() const { return meter_.speed(); }
    FeatureBytes bytesReceived() const { return bytesReceived_.snapshot(); }

private:
    VuPacketDecoder() = default;

    // The inflated payload; nothing, with the log lines, when zlib fails or
    // the length differs from the header's. One inflate stream is kept and
    // reset per payload rather than set up and freed for every packet.
    std::optional<noxa::Bytes> inflate(noxa::ByteView compressed, uint32_t uncompressedLength);
    int inflateWhole(noxa::ByteView compressed, size_t room);

    ByteMeter meter_;
    platform::Timer bandwidthController;
    FeatureByteCounters bytesReceived_;

    std::mutex mutex_;
    uint32_t PacketSequenceNumber = 0;
    noxa::Bytes UnCompressedPtr;
    struct InflateEnd {
        void operator()(z_stream_s* stream) const;
    };
    // Set up on the first compressed payload.
    std::unique_ptr<z_stream_s, InflateEnd> inflater_;
    StreamCipher<noxa::TAESCTRDecrypt> cipher_;
    // Signed frames are checked with the empty key until a key is set.
    noxa::HmacSha256 signer_{noxa::ByteView()};
    bool FRequirePacketAuth = false;
};

}  // namespace viewer
