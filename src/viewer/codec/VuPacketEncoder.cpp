/*
 * Frames outgoing packets: each payload is compressed when that makes it shorter, given a header
 * with its sequence number, digest or signature and checksum, enciphered, and written to the sink
 * behind a big-endian length. Queued packets go into a deque through addBufferForPacket. The send
 * loop on sendQueue waits until the deque holds a packet, no send is pending and the upload speed
 * is within the limit, then posts sendPacket to the main queue, which pops one packet and frames
 * it with addBufferDirect. frameMutex_ guards the framing state and listMutex_ guards the deque,
 * pendingSend and running; the shown code never holds both at once.
 */
#include "viewer/codec/VuPacketEncoder.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/OpenSsl.h"
#include "viewer/codec/FrameFormat.h"

namespace viewer {

using noxa::ByteView;
using noxa::Bytes;
namespace log = noxa::log;

namespace {

// Framing a packet of this type stamps lastSentImage_ with the wall time.
constexpr uint32_t kImagePacket = 1;

// compress2's own stream parameters, so that the bytes stay the same.
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

}  // namespace

std::shared_ptr<VuPacketEncoder> VuPacketEncoder::initWithSocket(FrameSink& socket, uint64_t bandwidthLimit,
                                                                 platform::MainQueue& mainQueue,
                                                                 RandomSource random) {
    log::info("Bandwidth limit: {}", bandwidthLimit);
    std::shared_ptr<VuPacketEncoder> encoder(new VuPacketEncoder(socket, bandwidthLimit, mainQueue, std::move(random)));
    // The timer captures a weak reference, so it neither keeps the encoder alive nor ticks one
    // that is gone.
    if (bandwidthLimit != 0) {
        encoder->maxBandwidthController =
            mainQueue.every(ByteMeter::kInterval, [weak = encoder->weak_from_this()] {
                if (auto self = weak.lock()) self->tickMeter();
            });
    }
    // The loop gets a plain pointer; it returns once stop clears running, and the destructor calls
    // stop first.
    encoder->sendQueue.async([self = encoder.get()] { self->runSendLoop(); });
    return encoder;
}

VuPacketEncoder::VuPacketEncoder(FrameSink& socket, uint64_t bandwidthLimit, platform::MainQueue& mainQueue,
                                 RandomSource random)
    : Socket(socket), mainQueue_(mainQueue), random_(std::move(random)), MAX_BANDWIDTH(bandwidthLimit) {}

VuPacketEncoder::~VuPacketEncoder() { stop(); }

void VuPacketEncoder::addBufferForPacket(uint32_t type, Bytes data) {
    {
        std::lock_guard lock(listMutex_);
        // No size check here; an oversized payload is refused only when addBufferDirect frames it.
        listOfPackets.emplace_back(type, std::move(data));
    }
    listChanged_.notify_all();
}

void VuPacketEncoder::stop() {
    maxBandwidthController.cancel();
    {
        std::lock_guard lock(listMutex_);
        // Set under the list lock, so the loop cannot test its predicate between this store and
        // the notify and then sleep forever.
        running = false;
    }
    listChanged_.notify_all();
}

std::optional<platform::WallTime> VuPacketEncoder::lastSentImage() const {
    const auto ticks = lastSentImage_.load(std::memory_order_relaxed);
    // 0 is the initial value, meaning no image packet has been framed yet.
    if (ticks == 0) return std::nullopt;
    return platform::WallTime(platform::WallTime::duration(ticks));
}

// The loop only decides when the next packet may go; the framing itself
// runs on the main queue, so the loop never waits for the main thread and a
// stop from the main thread cannot deadlock with it.
void VuPacketEncoder::runSendLoop() {
    std::unique_lock lock(listMutex_);
    for (;;) {
        listChanged_.wait(lock, [this] { return !running || canTakePacketLocked(); });
        if (!running) return;
        // pendingSend keeps at most one packet in flight: the predicate stays false until
        // sendPacket clears it, so packets are framed one at a time and in deque order.
        pendingSend = true;
        // A weak reference, so a task still on the main queue after the encoder is gone does
        // nothing.
        mainQueue_.async([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->sendPacket();
        });
    }
}

bool VuPacketEncoder::canTakePacketLocked() const {
    // Without a limit the meter never runs and the speed stays 0.
    return !listOfPackets.empty() && !pendingSend && uploadSpeed() <= MAX_BANDWIDTH;
}

void VuPacketEncoder::sendPacket() {
    std::optional<std::pair<uint32_t, Bytes>> next;
    {
        std::lock_guard lock(listMutex_);
        // After stop nothing is taken, but pendingSend is still cleared below.
        if (running && !listOfPackets.empty()) {
            next = std::move(listOfPackets.front());
            listOfPackets.pop_front();
        }
    }
    // A dropped packet has been logged; the loop goes on with the next one.
    if (next) addBufferDirect(next->first, next->second);
    {
        std::lock_guard lock(listMutex_);
        // Cleared and notified even when nothing was sent, so the loop checks again and either
        // takes the next packet or returns after a stop.
        pendingSend = false;
    }
    listChanged_.notify_all();
}

void VuPacketEncoder::tickMeter() {
    meter_.tick();
    // The speed may have fallen below the limit; the lock orders the wake-up
    // after any check the loop is in the middle of.
    { std::lock_guard lock(listMutex_); }
    listChanged_.notify_all();
}

bool VuPacketEncoder::addBufferDirect(uint32_t type, ByteView payload) {
    // Checked before taking the frame lock; the uint32_t casts below rely on this cap.
    if (payload.size() > frame::kMaxOutgoingPayload) {
        log::error("[addBuffer] - Packet of {} bytes does not fit a frame", payload.size());
        return false;
    }
    std::lock_guard lock(frameMutex_);

    frame::Header header;
    header.packetType = type;
    header.uncompressedLength = static_cast<uint32_t>(payload.size());
    header.sequenceNumber = SequenceNumber;
    bool compressed = false;
    // The view compress returns may point into CompressionBuffer, so it stays valid only while
    // frameMutex_ is held and until the next compress.
    const auto sent = compress(payload, compressed);
    if (!sent) {
        log::error("Compression Error: {} HashError: {} HeaderError: {}", 1, 1, 1);
        return false;
    }
    // The length field holds the bytes actually sent, while uncompressedLength gives the inflated
    // size: a 1000-byte payload deflated to 300 gives length 300 and uncompressedLength 1000.
    header.length = static_cast<uint32_t>(sent->size());
    if (compressed) header.flags |= frame::kFlagCompressed;
    // Once a signer is installed every frame is flagged signed; sealHeader tells the two header
    // kinds apart by their size.
    if (signer_) header.flags |= frame::kFlagSigned;

    // Room for the stream signature, so that enciphering never copies.
    Bytes frame;
    frame.reserve(header.size() + sent->size() + noxa::NoxaAESCTRBase::kSignatureSize);
    frame.resize(header.size());
    frame::writeFields(header, frame.data());
    frame.insert(frame.end(), sent->begin(), sent->end());
    if (!sealHeader(frame, header.size(), *sent)) return false;
    // The meter counts the sealed frame before encipherment, so a stream signature added by
    // AES-CTR is not counted.
    meter_.add(frame.size());
    if (!encipher(frame)) return false;

    std::array<uint8_t, frame::kLengthPrefixSize> length;
    noxa::storeBE32(length.data(), static_cast<uint32_t>(frame.size()));
    Socket.writeFrame(type, length, std::move(frame));
    // The number advances only after the frame has reached the sink, so a dropped packet takes no
    // number and the next frame reuses it.
    ++SequenceNumber;

    // Counted per packet type as the payload bytes sent, compressed or not, without header or
    // cipher overhead.
    bytesSent_.add(type, header.length);
    if (type == kImagePacket) {
        lastSentImage_.store(platform::Clock::shared()->wallNow().time_since_epoch().count(),
                             std::memory_order_relaxed);
    }
    return true;
}

std::optional<ByteView> VuPacketEncoder::compress(ByteView payload, bool& compressed) {
    compressed = false;
    // Payloads of up to MinimumSizeForCompression bytes go out raw: a 32-byte payload stays raw,
    // and a 33-byte one is tried.
    if (payload.size() <= MinimumSizeForCompression) return payload;

    // The output room is 10% plus 32 bytes over the input, so 1000 bytes get 1132. The buffer only
    // grows and is kept between packets.
    const size_t bound = static_cast<size_t>(static_cast<double>(payload.size()) * 1.1 + 32);
    if (CompressionBuffer.size() < bound) CompressionBuffer.resize(bound);
    const int result = deflateWhole(payload);
    switch (result) {
        case Z_OK:
            break;
        case Z_BUF_ERROR:
            log::error("[addBuffer] - Compress2 Z_BUF_ERROR...");
            return std::nullopt;
        case Z_MEM_ERROR:
            log::error("[addBuffer] - Compress2 Z_MEM_ERROR...");
            return std::nullopt;
        case Z_STREAM_ERROR:
            log::error("[addBuffer] - Compress2 Z_STREAM_ERROR... CompressionLevel = {}", CompressionLevel);
            return std::nullopt;
        default:
            log::error("[addBuffer] - Compress2 unknown error... 0x{:x}", result);
            return std::nullopt;
    }
    // total_out counts from the last reset, across every output piece.
    const size_t length = deflater_->total_out;
    // When deflate does not shrink the payload, the raw bytes are sent and the flag stays clear.
    if (length >= payload.size()) return payload;
    compressed = true;
    return ByteView(CompressionBuffer).first(length);
}

// Deflates `payload` into CompressionBuffer as one zlib stream, answering as
// compress2 does: Z_OK when it fitted, Z_BUF_ERROR when it did not.
int VuPacketEncoder::deflateWhole(ByteView payload) {
    // Only a stream whose set-up succeeded is kept; on failure the local unique_ptr releases it on
    // return.
    if (!deflater_) {
        std::unique_ptr<z_stream, DeflateEnd> stream(new z_stream{});
        const int made = deflateInit2(stream.get(), CompressionLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                                      Z_DEFAULT_STRATEGY);
        // A failed set-up has freed what it took; ending it again is harmless.
        if (made != Z_OK) return made;
        deflater_ = std::move(stream);
    } else if (const int reset = deflateReset(deflater_.get()); reset != Z_OK) {
        return reset;
    }

    // Frames cap payloads below 4 GiB, so the input fits zlib's counter; the
    // output room may not, and is handed over in pieces.
    constexpr size_t kMaxPiece = std::numeric_limits<uInt>::max();
    z_stream& stream = *deflater_;
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = static_cast<uInt>(payload.size());
    stream.next_out = CompressionBuffer.data();
    // Zero room makes the first pass of the loop hand over the first piece.
    stream.avail_out = 0;
    size_t left = CompressionBuffer.size();
    int result;
    do {
        if (stream.avail_out == 0) {
            stream.avail_out = static_cast<uInt>(std::min(left, kMaxPiece));
            left -= stream.avail_out;
        }
        // Under Z_FINISH, Z_OK means the current piece filled and more output follows. Once no
        // room is left, deflate cannot progress and answers Z_BUF_ERROR, which ends the loop.
        result = deflate(&stream, Z_FINISH);
    } while (result == Z_OK);
    return result == Z_STREAM_END ? Z_OK : result;
}

void VuPacketEncoder::DeflateEnd::operator()(z_stream* stream) const {
    // Frees zlib's internal state, then the z_stream itself, which was allocated with new.
    deflateEnd(stream);
    delete stream;
}

bool VuPacketEncoder::sealHeader(Bytes& frame, size_t headerSize, ByteView sent) {
    uint8_t* const digest = frame.data() + frame::kDigestOffset;
    // Signed headers hold random bytes where unsigned ones hold the MD5, so two identical payloads
    // still give different signed frames.
    if (headerSize == frame::kSignedHeaderSize) {
        if (!random_(std::span(digest, frame::kDigestSize))) {
            log::error("[addBuffer] - Exception while hashing buffer - no random bytes for the header");
            return false;
        }
        // The checksum is written before the HMAC runs, so the signature covers it.
        noxa::storeLE32(frame.data() + frame::kChecksumOffset, frame::headerChecksum(frame.data()));
        // The signature field is still zero, as the signature requires; the
        // HMAC writes its result only after reading the whole frame.
        const auto signature = std::span(frame).subspan(frame::kSignatureOffset).first<frame::kSignatureSize>();
        if (!signer_->compute({frame}, signature)) {
            log::error("[addBuffer] - Exception while hashing buffer - {}", noxa::openssl::takeError());
            return false;
        }
        return true;
    }
    // The digest is taken over the bytes as sent, which is the compressed form when compression
    // was used.
    const auto md5 = noxa::md5(sent);
    if (!md5) {
        log::error("[addBuffer] - Exception while hashing buffer - MD5 failed");
        return false;
    }
    std::copy(md5->begin(), md5->end(), digest);
    noxa::storeLE32(frame.data() + frame::kChecksumOffset, frame::headerChecksum(frame.data()));
    return true;
}

bool VuPacketEncoder::encipher(Bytes& frame) {
    // RC4 works in place and keeps the frame's length. AES-CTR returns a new buffer, which may
    // carry the stream signature. With neither installed, the frame goes out as it is.
    if (cipher_.rc4) {
        cipher_.rc4->encryptDataBuf(frame, frame);
    } else if (cipher_.aes) {
        auto sealed = cipher_.aes->encryptData(std::move(frame));
        if (!sealed) {
            log::error("addBuffer - Exception while encrypting stream - stream signature failed");
            return false;
        }
        frame = std::move(*sealed);
    }
    return true;
}

bool VuPacketEncoder::SetEncryptionKey(ByteView keyMaterial, uint32_t cipher, bool signStream) {
    // The cipher is built outside the lock and only swapped in under it, so a frame in progress
    // keeps using one cipher throughout.
    auto made = StreamCipher<noxa::TAESCTREncrypt>::make(keyMaterial, cipher, signStream);
    if (!made) return false;
    std::lock_guard lock(frameMutex_);
    cipher_ = std::move(*made);
    return true;
}

bool VuPacketEncoder::SetHMACKeyFromMasterKey(ByteView masterKey, ByteView salt, uint32_t iterations) {
    // The key derivation, with its iteration count, runs before the lock is taken, so it does not
    // hold up frame building.
    auto signer = makeFrameSigner(masterKey, salt, iterations);
    if (!signer) {
        log::error("VuPacketEncoder::SetHMACKeyFromMasterKey - Key derivation refused, signing unchanged");
        return false;
    }
    std::lock_guard lock(frameMutex_);
    signer_ = std::move(signer);
    return true;
}

}  // namespace viewer
