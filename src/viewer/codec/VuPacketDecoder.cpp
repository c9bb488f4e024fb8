/*
 * Turns the received session stream back into packets. `AddStream` undoes the session cipher on
 * one frame, then `decodePacket` checks the plain header at the front of the buffer: sequence
 * number, header checksum, size limits, and either the HMAC signature or the MD5 digest. It then
 * inflates compressed payloads and moves the view past the frame. `SetEncryptionKey` and
 * `SetHMACKeyFromMasterKey` replace cipher and signer under the same mutex as decoding. A
 * main-queue timer ticks the byte meter, and one zlib stream and output buffer are reused for all
 * frames.
 */
#include "viewer/codec/VuPacketDecoder.h"

#include <array>

#include <openssl/crypto.h>
#include <zlib.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "viewer/codec/FrameFormat.h"

namespace viewer {

using noxa::ByteView;
using noxa::Bytes;
namespace log = noxa::log;

// The decoder is owned by a shared_ptr before the timer is made, since `weak_from_this` is empty
// otherwise; the timer holds only a weak pointer, so it never keeps the decoder alive.
std::shared_ptr<VuPacketDecoder> VuPacketDecoder::init(platform::MainQueue& mainQueue) {
    std::shared_ptr<VuPacketDecoder> decoder(new VuPacketDecoder());
    decoder->bandwidthController = mainQueue.every(ByteMeter::kInterval, [weak = decoder->weak_from_this()] {
        if (auto self = weak.lock()) self->meter_.tick();
    });
    return decoder;
}

VuPacketDecoder::~VuPacketDecoder() { stop(); }

void VuPacketDecoder::stop() { bandwidthController.cancel(); }

std::optional<uint32_t> VuPacketDecoder::frameLength(std::span<const uint8_t, 4> prefix) {
    // The length prefix is big-endian and is refused above the frame limit before anything is
    // sized to it.
    const uint32_t length = noxa::loadBE32(prefix.data());
    if (length > frame::kSizeLimit) {
        log::error("VuPacketDecoder::frameLength - Frame of {} bytes refused, the limit is {}", length,
                   frame::kSizeLimit);
        return std::nullopt;
    }
    return length;
}

std::optional<Bytes> VuPacketDecoder::AddStream(Bytes data) {
    if (data.size() > frame::kSizeLimit) {
        log::error("VuPacketDecoder::AddStream - Frame of {} bytes refused, the limit is {}", data.size(),
                   frame::kSizeLimit);
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (cipher_.rc4) {
        // RC4 is its own inverse, so running it over the ciphertext in place gives the plaintext.
        cipher_.rc4->encryptDataBuf(data, data);
    } else if (cipher_.aes) {
        // An empty result from the AES stream drops the whole frame.
        auto plain = cipher_.aes->decryptData(std::move(data));
        if (!plain) log::error("VuPacketDecoder::AddStream - Stream signature check failed, frame dropped");
        return plain;
    }
    // With no cipher set, frames pass through unchanged.
    return data;
}

int VuPacketDecoder::GetSizeOfHeader(ByteView data) {
    if (data.size() < frame::kPlainHeaderSize) return 0;
    // Returns the size of the header the fields announce, signed or plain; 0 means too few bytes
    // to tell.
    return static_cast<int>(frame::readFields(data.data()).size());
}

std::optional<VuPacket> VuPacketDecoder::decodePacket(ByteView& input) {
    if (input.size() < frame::kPlainHeaderSize) return std::nullopt;
    std::lock_guard lock(mutex_);

    const frame::Header header = frame::readFields(input.data());
    // A frame out of sequence is refused without a log; on every refusal `input` stays unchanged.
    if (header.sequenceNumber != PacketSequenceNumber) return std::nullopt;

    // The header checksum is checked before any length field is trusted.
    const uint32_t received = noxa::loadLE32(input.data() + frame::kChecksumOffset);
    const uint32_t computed = frame::headerChecksum(input.data());
    if (received != computed) {
        log::error("[ProcessInputStream] - Packet CRC mismatch - 0x{:x} != 0x{:x}", received, computed);
        return std::nullopt;
    }
    if (header.length > frame::kSizeLimit || header.uncompressedLength > frame::kSizeLimit) {
        log::error("[ProcessInputStream] - Packet too large - length {} uncompressed {} limit {}", header.length,
                   header.uncompressedLength, frame::kSizeLimit);
        return std::nullopt;
    }
    const size_t headerSize = header.size();
    // Sizes are added in size_t, so a length near the limit cannot wrap.
    const size_t frameSize = headerSize + size_t{header.length};
    if (input.size() < frameSize) {
        log::error("[ProcessInputStream] - Stream is not long enough...0");
        log::error("[ProcessInputStream] - StreamSize: {} ExpectedSize: {}", input.size(), frameSize);
        return std::nullopt;
    }

    // Counted once the header passed, even if the authentication below then refuses the frame.
    meter_.add(header.length);
    bytesReceived_.add(header.packetType, header.length);
    if (FRequirePacketAuth && !header.isSigned()) return std::nullopt;

    const ByteView payload = input.subspan(headerSize, header.length);
    bool intact = false;
    if (header.isSigned()) {
        // The signature covers the header with its own field zeroed.
        std::array<uint8_t, frame::kSignedHeaderSize> signedHeader{};
        std::copy_n(input.begin(), frame::kSignatureOffset, signedHeader.begin());
        std::array<uint8_t, frame::kSignatureSize> expected;
        // CRYPTO_memcmp compares in a time that does not depend on where the bytes differ.
        intact = signer_.compute({signedHeader, payload}, expected) &&
                 CRYPTO_memcmp(expected.data(), input.data() + frame::kSignatureOffset, expected.size()) == 0;
    } else {
        // Unsigned frames carry an MD5 digest of the payload only.
        const auto md5 = noxa::md5(payload);
        intact = md5 && CRYPTO_memcmp(md5->data(), input.data() + frame::kDigestOffset, md5->size()) == 0;
    }
    if (!intact) {
        log::error("[ProcessInputStream] - Packet hash check failed...");
        return std::nullopt;
    }

    VuPacket packet{header.packetType, {}};
    if (header.isCompressed()) {
        auto inflated = inflate(payload, header.uncompressedLength);
        if (!inflated) return std::nullopt;
        packet.data = std::move(*inflated);
    } else {
        packet.data.assign(payload.begin(), payload.end());
    }
    // The sequence number advances and the view moves past the frame only after every check has
    // passed.
    ++PacketSequenceNumber;
    input = input.subspan(frameSize);
    return packet;
}

std::optional<Bytes> VuPacketDecoder::inflate(ByteView compressed, uint32_t uncompressedLength) {
    // zlib is given room beyond the announced length, so that a payload that
    // inflates to more is told apart from a short output buffer.
    const size_t room = static_cast<size_t>(static_cast<double>(uncompressedLength) * 1.1 + 32);
    // The buffer only grows and is reused by later frames.
    if (UnCompressedPtr.size() < room) UnCompressedPtr.resize(room);
    const int result = inflateWhole(compressed, room);
    if (result != Z_OK) {
        switch (result) {
            case Z_BUF_ERROR:
                log::error("[ProcessInputStream] - Z_BUF_ERROR Buffer error...");
                break;
            case Z_MEM_ERROR:
                log::error("[ProcessInputStream] - Z_MEM_ERROR Memory error...");
                break;
            case Z_DATA_ERROR:
                log::error("[ProcessInputStream] - Z_DATA_ERROR invalid or incomplete compressed data...");
                break;
            default:
                log::error("[ProcessInputStream] - Unknown error... - 0x{:x}", result);
                break;
        }
        log::error("[ProcessInputStream] - Invalid compressed data...");
        return std::nullopt;
    }
    const size_t length = inflater_->total_out;
    // The payload must inflate to exactly the announced length; shorter or longer is refused.
    if (length != uncompressedLength) {
        log::error("[ProcessInputStream] - Invalid compressed data...");
        return std::nullopt;
    }
    // Copied out because the buffer is overwritten by the next frame.
    return Bytes(UnCompressedPtr.begin(), UnCompressedPtr.begin() + length);
}

// Inflates one zlib stream from `compressed` into the first `room` bytes of
// UnCompressedPtr, answering as uncompress does: Z_OK at the stream's end,
// Z_BUF_ERROR when the room ran out first, Z_DATA_ERROR when the input did.
// Both sizes are capped by the frame size limit, far below zlib's counters.
int VuPacketDecoder::inflateWhole(ByteView compressed, size_t room) {
    // The stream is set up on first use; later frames call `inflateReset`, which keeps zlib's
    // allocations.
    if (!inflater_) {
        std::unique_ptr<z_stream, InflateEnd> stream(new z_stream{});
        // A failed set-up has freed what it took; ending it again is harmless.
        if (const int made = inflateInit(stream.get()); made != Z_OK) return made;
        inflater_ = std::move(stream);
    } else if (const int reset = inflateReset(inflater_.get()); reset != Z_OK) {
        return reset;
    }

    z_stream& stream = *inflater_;
    // zlib takes a non-const input pointer but does not write through it.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = UnCompressedPtr.data();
    stream.avail_out = static_cast<uInt>(room);
    // With everything at hand one call goes as far as the input allows.
    const int result = ::inflate(&stream, Z_FINISH);
    switch (result) {
        case Z_STREAM_END:
            return Z_OK;
        case Z_NEED_DICT:
            // A stream asking for a preset dictionary is treated as bad data.
            return Z_DATA_ERROR;
        case Z_BUF_ERROR:
            return stream.avail_out != 0 ? Z_DATA_ERROR : Z_BUF_ERROR;
        default:
            return result;
    }
}

// Frees zlib's internal state before the struct itself.
void VuPacketDecoder::InflateEnd::operator()(z_stream* stream) const {
    inflateEnd(stream);
    delete stream;
}

bool VuPacketDecoder::SetEncryptionKey(ByteView keyMaterial, uint32_t cipher, bool signStream) {
    // The cipher is built before the lock is taken; a failure leaves the previous cipher in place.
    auto made = StreamCipher<noxa::TAESCTRDecrypt>::make(keyMaterial, cipher, signStream);
    if (!made) return false;
    std::lock_guard lock(mutex_);
    // Both members are replaced, so a cipher set earlier of the other kind is dropped.
    cipher_ = std::move(*made);
    return true;
}

bool VuPacketDecoder::SetHMACKeyFromMasterKey(ByteView masterKey, ByteView salt, uint32_t iterations,
                                              bool requirePacketAuth) {
    auto signer = makeFrameSigner(masterKey, salt, iterations);
    if (!signer) {
        log::error("VuPacketDecoder::SetHMACKeyFromMasterKey - Key derivation refused, signing unchanged");
        return false;
    }
    std::lock_guard lock(mutex_);
    signer_ = std::move(*signer);
    // The authentication requirement changes only together with a successfully derived signer.
    FRequirePacketAuth = requirePacketAuth;
    return true;
}

}  // namespace viewer
