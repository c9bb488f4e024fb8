// The session stream from the agent, read the way the connection reads it:
// a 4-byte length, then that many bytes of enciphered frame, deciphered and
// taken apart into packets by the frame decoder.
//
// Input: a byte choosing the keys installed on the decoder (none, signed
// headers, RC4, AES counter mode with and without a signed stream), a byte
// seeding the sizes of the chunks (1 to 32 bytes) in which the stream
// arrives, then the stream. With the top bit of the first byte set and no
// stream cipher, each frame's checksum, digest and signature are made right
// before it is decoded, so that the fuzzer gets past them to the lengths,
// flags and compressed payloads behind.

#include <array>
#include <optional>

#include "FuzzTarget.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/Digest.h"
#include "viewer/codec/FrameFormat.h"
#include "viewer/codec/StreamCipher.h"
#include "viewer/codec/VuPacketDecoder.h"
#include "viewer/codec/VuPacketEncoder.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;

// The keys both ends of the seeds and the decoder share.
Bytes keyMaterial() {
    Bytes key(256);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 31 + 7);
    return key;
}
const Bytes kMasterKey = noxa::bytesCopyOf("server-password");
const Bytes kSalt = noxa::bytesCopyOf("frame-salt-16-by");
constexpr uint32_t kRounds = 1;

struct Keys {
    const char* name;
    uint32_t cipher = 0;  // 0: none
    bool signStream = false;
    bool signHeaders = false;
    bool requireSigned = false;
};

constexpr std::array<Keys, 9> kKeys = {{
    {"plain"},
    {"signed-headers", 0, false, true, false},
    {"signed-headers-required", 0, false, true, true},
    {"rc4", viewer::kCipherRC4},
    {"aes128", viewer::kCipherAes128Ctr},
    {"aes192", viewer::kCipherAes192Ctr},
    {"aes256", viewer::kCipherAes256Ctr},
    {"aes256-signed-stream", viewer::kCipherAes256Ctr, true},
    {"aes256-everything-signed", viewer::kCipherAes256Ctr, true, true, true},
}};
constexpr uint8_t kFixUp = 0x80;

// Makes a plain frame's checksum and its digest or signature match its
// bytes, for every packet in it.
void fixUp(Bytes& frame, std::optional<noxa::HmacSha256>& signer) {
    namespace f = viewer::frame;
    size_t at = 0;
    while (frame.size() - at >= f::kPlainHeaderSize) {
        uint8_t* header = frame.data() + at;
        const f::Header fields = f::readFields(header);
        const size_t available = frame.size() - at;
        if (fields.size() > available) return;
        const size_t length = std::min<size_t>(fields.length, available - fields.size());
        const ByteView payload(header + fields.size(), length);
        if (!fields.isSigned()) {
            if (const auto md5 = noxa::md5(payload)) std::copy(md5->begin(), md5->end(), header + f::kDigestOffset);
        }
        noxa::storeLE32(header + f::kChecksumOffset, f::headerChecksum(header));
        if (fields.isSigned() && signer) {
            std::array<uint8_t, f::kSignedHeaderSize> signedHeader{};
            std::copy_n(header, f::kSignatureOffset, signedHeader.begin());
            std::array<uint8_t, f::kSignatureSize> signature;
            if (signer->compute({signedHeader, payload}, signature)) {
                std::copy(signature.begin(), signature.end(), header + f::kSignatureOffset);
            }
        }
        at += fields.size() + length;
    }
}

// Chunk sizes of 1 to 32 bytes from a small generator.
class Chunks {
public:
    explicit Chunks(uint8_t seed) : state_(0x9E3779B9u ^ (uint32_t(seed) * 0x01000193u) ^ 1u) {}
    size_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return 1 + state_ % 32;
    }

private:
    uint32_t state_;
};

class NullSink : public viewer::FrameSink {
public:
    void writeFrame(uint32_t, std::array<uint8_t, 4> prefix, Bytes frame) override {
        stream.insert(stream.end(), prefix.begin(), prefix.end());
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    Bytes stream;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const Keys& keys = kKeys[(choice & ~kFixUp) % kKeys.size()];
    Chunks chunks(input.byte());
    const ByteView stream = input.rest();

    auto decoder = viewer::VuPacketDecoder::init(fuzz::mainQueue());
    if (keys.cipher != 0) decoder->SetEncryptionKey(keyMaterial(), keys.cipher, keys.signStream);
    if (keys.signHeaders) decoder->SetHMACKeyFromMasterKey(kMasterKey, kSalt, kRounds, keys.requireSigned);
    std::optional<noxa::HmacSha256> signer;
    const bool fix = (choice & kFixUp) != 0 && keys.cipher == 0;
    if (fix && keys.signHeaders) {
        signer = viewer::makeFrameSigner(kMasterKey, kSalt, kRounds);
    } else if (fix) {
        signer.emplace(ByteView());  // the decoder's key until one is set
    }

    // The reader: a length prefix, then the frame it announces.
    Bytes pending;
    std::optional<uint32_t> frameLength;
    size_t at = 0;
    while (at < stream.size()) {
        const size_t n = std::min(chunks.next(), stream.size() - at);
        pending.insert(pending.end(), stream.begin() + at, stream.begin() + at + n);
        at += n;
        for (;;) {
            if (!frameLength) {
                if (pending.size() < viewer::frame::kLengthPrefixSize) break;
                frameLength = viewer::VuPacketDecoder::frameLength(
                    std::span<const uint8_t, 4>(pending.data(), viewer::frame::kLengthPrefixSize));
                // The connection closes on a length it refuses.
                if (!frameLength || *frameLength < viewer::frame::kPlainHeaderSize) {
                    at = stream.size();
                    break;
                }
                pending.erase(pending.begin(), pending.begin() + viewer::frame::kLengthPrefixSize);
            }
            if (pending.size() < *frameLength) break;
            Bytes frame(pending.begin(), pending.begin() + *frameLength);
            pending.erase(pending.begin(), pending.begin() + *frameLength);
            frameLength.reset();
            if (fix) fixUp(frame, signer);
            const auto deciphered = decoder->AddStream(std::move(frame));
            if (!deciphered) continue;
            ByteView rest(*deciphered);
            while (const auto packet = decoder->decodePacket(rest)) {
                fuzz::check(rest.size() < deciphered->size(), "a packet was decoded from no bytes");
            }
        }
    }
    decoder.reset();
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    std::vector<std::pair<uint32_t, Bytes>> packets = {
        {0x80000001u, noxa::bytesCopyOf("<HELLO/>")},
        {1u, Bytes(300, 0x41)},  // compressed on the way
        {8u, Bytes{}},
    };
    Bytes noise(120);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 151 + 3);
    packets.emplace_back(0x81000000u, noise);

    std::vector<fuzz::Seed> result;
    for (size_t k = 0; k < kKeys.size(); ++k) {
        const Keys& keys = kKeys[k];
        NullSink sink;
        uint8_t counter = 0;
        auto encoder = viewer::VuPacketEncoder::initWithSocket(sink, 0, fuzz::mainQueue(), [&counter](std::span<uint8_t> out) {
            for (auto& b : out) b = counter++;
            return true;
        });
        if (keys.cipher != 0) encoder->SetEncryptionKey(keyMaterial(), keys.cipher, keys.signStream);
        if (keys.signHeaders) encoder->SetHMACKeyFromMasterKey(kMasterKey, kSalt, kRounds);
        for (const auto& [type, payload] : packets) encoder->addBufferDirect(type, payload);
        encoder->stop();
        for (const uint8_t flags : {uint8_t(0), kFixUp}) {
            if (flags == kFixUp && keys.cipher != 0) continue;
            fuzz::Records input;
            input.byte(uint8_t(k | flags)).byte(uint8_t(k * 37)).bytes(sink.stream);
            result.push_back({std::string(keys.name) + (flags ? "-fixed-up" : ""), input.take()});
        }
    }
    return result;
}
