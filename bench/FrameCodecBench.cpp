// Encode + decode throughput of the session frame codec on 64 KiB payloads,
// beside a floor measured in the same run on the same payloads: the same
// work done with zlib's compress2 (level 9) and OpenSSL's AES-256-CTR,
// HMAC-SHA256 and MD5. Each benchmark reports both rates and their ratio
// (codec / floor); the time column is the codec's, the CPU column covers
// both.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <spdlog/spdlog.h>

#include "platform/MainQueue.h"
#include "viewer/codec/VuPacketDecoder.h"
#include "viewer/codec/VuPacketEncoder.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;
using Clock = std::chrono::steady_clock;

constexpr size_t kPayloadSize = 64 * 1024;
constexpr uint32_t kPacketType = 1;

// An xorshift generator with a fixed seed gives the same bytes every run; each byte is bits 24–31
// of the state.
Bytes incompressiblePayload() {
    Bytes out(kPayloadSize);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = uint8_t(x >> 24);
    }
    return out;
}

// Text made of a small vocabulary in pseudo-random order: compresses to
// roughly a third, as listings and logs do.
Bytes compressiblePayload() {
    static const char* const kWords[] = {"session ", "frame ",  "viewer ", "agent ",  "packet ", "0x1F ",
                                         "folder/", "file.txt ", "\n",     "42 ",     "status ", "ready "};
    Bytes out;
    uint32_t x = 12345;
    while (out.size() < kPayloadSize) {
        // A linear congruential step; bits 16 and up, taken modulo the 12 words, pick the next
        // word.
        x = x * 1103515245 + 12345;
        const char* word = kWords[(x >> 16) % std::size(kWords)];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    // Cuts the last word short so the payload is exactly 64 KiB.
    out.resize(kPayloadSize);
    return out;
}

// Keeps only the latest frame; run() moves that frame into the decoder straight after each encode.
class DiscardSink : public viewer::FrameSink {
public:
    void writeFrame(uint32_t, std::array<uint8_t, 4>, Bytes frame) override { last = std::move(frame); }
    Bytes last;
};

// The codec: one encoder and one decoder sharing keys, so that the decoder
// takes the encoder's frames.
class CodecRoundTrip {
public:
    CodecRoundTrip(uint32_t cipher, bool signStream, bool signedHeaders)
        : encoder_(viewer::VuPacketEncoder::initWithSocket(sink_, 0, mainQueue_)),
          decoder_(viewer::VuPacketDecoder::init(mainQueue_)) {
        // A 256-byte key of (i × 13 + 1) mod 256, the same for both sides, so the decoder can read
        // the encoder's frames.
        Bytes key(256);
        for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 13 + 1);
        encoder_->SetEncryptionKey(key, cipher, signStream);
        decoder_->SetEncryptionKey(key, cipher, signStream);
        // Both sides derive their header key from the same master, salt and 1,000 rounds.
        if (signedHeaders) {
            const Bytes salt(16, 7);
            const Bytes master = {'p', 'w'};
            encoder_->SetHMACKeyFromMasterKey(master, salt, 1000);
            decoder_->SetHMACKeyFromMasterKey(master, salt, 1000, false);
        }
    }

    // Encode, feed the frame to the decoder, then decode one packet from the plain bytes it
    // returns; this succeeds only when the packet's data is as long as the payload.
    bool run(ByteView payload) {
        if (!encoder_->addBufferDirect(kPacketType, payload)) return false;
        auto plain = decoder_->AddStream(std::move(sink_.last));
        if (!plain) return false;
        ByteView input = *plain;
        auto packet = decoder_->decodePacket(input);
        benchmark::DoNotOptimize(packet);
        return packet && packet->data.size() == payload.size();
    }

private:
    platform::HeadlessMainQueue mainQueue_;
    DiscardSink sink_;
    std::shared_ptr<viewer::VuPacketEncoder> encoder_;
    std::shared_ptr<viewer::VuPacketDecoder> decoder_;
};

// The floor: the same steps with OpenSSL's and zlib's own primitives.
class FloorRoundTrip {
public:
    explicit FloorRoundTrip(bool signedHeaders) : signedHeaders_(signedHeaders) {
        key_.fill(3);
        iv_.fill(5);
        macKey_.fill(9);
        // Each context is set up once and keeps its counter across calls; every run encrypts and
        // then decrypts the same length, so the two counters stay in step.
        encrypt_ = EVP_CIPHER_CTX_new();
        decrypt_ = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(encrypt_, EVP_aes_256_ctr(), nullptr, key_.data(), iv_.data());
        EVP_DecryptInit_ex(decrypt_, EVP_aes_256_ctr(), nullptr, key_.data(), iv_.data());
        // compressBound is the most that compress2 can produce for 64 KiB, so the output buffer
        // never runs short.
        compressed_.resize(compressBound(kPayloadSize));
        inflated_.resize(kPayloadSize);
    }
    ~FloorRoundTrip() {
        EVP_CIPHER_CTX_free(encrypt_);
        EVP_CIPHER_CTX_free(decrypt_);
    }

    bool run(ByteView payload) {
        // Encode: compress when it pays, header digest or signature, cipher,
        // stream signature.
        uLongf length = compressed_.size();
        // length goes in as the buffer's capacity and comes back as the compressed size.
        compress2(compressed_.data(), &length, payload.data(), payload.size(), 9);
        // Compressed bytes are sent only when they are smaller; for the incompressible payload the
        // output is larger, so the raw payload goes out.
        const bool useCompressed = length < payload.size();
        const ByteView sent = useCompressed ? ByteView(compressed_).first(length) : payload;
        // With signed headers the frame has 72 header bytes and the HMAC at offset 40; without
        // them it has 40 bytes and the MD5 of the body at offset 20.
        const size_t header = signedHeaders_ ? 72 : 40;
        frame_.assign(header, 0);
        frame_.insert(frame_.end(), sent.begin(), sent.end());
        std::array<uint8_t, 32> digest;
        if (signedHeaders_) {
            // The HMAC is taken while its own 32 bytes are still zero; decoding zeroes them again
            // before it recomputes the HMAC.
            hmac(frame_, digest.data());
            std::memcpy(frame_.data() + 40, digest.data(), 32);
        } else {
            EVP_Digest(sent.data(), sent.size(), frame_.data() + 20, nullptr, EVP_md5(), nullptr);
        }
        int out = 0;
        // The whole frame, header included, is enciphered in place.
        EVP_EncryptUpdate(encrypt_, frame_.data(), &out, frame_.data(), int(frame_.size()));
        // The stream signature covers the ciphertext and is appended as 32 more bytes.
        hmac(frame_, digest.data());
        frame_.insert(frame_.end(), digest.begin(), digest.end());

        // Decode: stream signature, cipher, header check, inflate.
        const size_t cipherLength = frame_.size() - 32;
        // The signature is checked before anything is deciphered, with a comparison whose time
        // does not depend on where the bytes differ.
        hmac(ByteView(frame_).first(cipherLength), digest.data());
        if (CRYPTO_memcmp(digest.data(), frame_.data() + cipherLength, 32) != 0) return false;
        frame_.resize(cipherLength);
        EVP_DecryptUpdate(decrypt_, frame_.data(), &out, frame_.data(), int(frame_.size()));
        // The body starts after the header, whichever of the two sizes it has.
        const ByteView received = ByteView(frame_).subspan(header);
        if (signedHeaders_) {
            std::array<uint8_t, 32> signature;
            std::memcpy(signature.data(), frame_.data() + 40, 32);
            std::memset(frame_.data() + 40, 0, 32);
            hmac(frame_, digest.data());
            if (CRYPTO_memcmp(digest.data(), signature.data(), 32) != 0) return false;
        } else {
            std::array<uint8_t, 16> md5;
            EVP_Digest(received.data(), received.size(), md5.data(), nullptr, EVP_md5(), nullptr);
            if (CRYPTO_memcmp(md5.data(), frame_.data() + 20, 16) != 0) return false;
        }
        if (useCompressed) {
            uLongf inflatedLength = inflated_.size();
            // Inflates into exactly 64 KiB; output longer than that makes uncompress fail, and the
            // round trip returns false.
            if (uncompress(inflated_.data(), &inflatedLength, received.data(), received.size()) != Z_OK) return false;
            benchmark::DoNotOptimize(inflated_.data());
            return inflatedLength == payload.size();
        }
        Bytes copy(received.begin(), received.end());  // the codec hands out a packet of its own
        benchmark::DoNotOptimize(copy.data());
        return true;
    }

private:
    // HMAC-SHA256 under the fixed 32-byte key, writing 32 bytes to out.
    void hmac(ByteView data, uint8_t* out) {
        unsigned int length = 0;
        HMAC(EVP_sha256(), macKey_.data(), int(macKey_.size()), data.data(), data.size(), out, &length);
    }

    bool signedHeaders_;
    std::array<uint8_t, 32> key_;
    std::array<uint8_t, 16> iv_;
    std::array<uint8_t, 32> macKey_;
    EVP_CIPHER_CTX* encrypt_;
    EVP_CIPHER_CTX* decrypt_;
    Bytes compressed_;
    Bytes inflated_;
    Bytes frame_;
};

// On failure the benchmark is marked skipped, but the elapsed time is still returned and counted.
template <class RoundTrip>
double timed(RoundTrip& roundTrip, ByteView payload, benchmark::State& state) {
    const auto start = Clock::now();
    if (!roundTrip.run(payload)) state.SkipWithError("round trip failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_FrameCodec(benchmark::State& state, uint32_t cipher, bool signStream, bool signedHeaders, bool compressible) {
    const Bytes payload = compressible ? compressiblePayload() : incompressiblePayload();
    CodecRoundTrip codec(cipher, signStream, signedHeaders);
    FloorRoundTrip floor(signedHeaders);
    double codecSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        // Both round trips run in every iteration, but only the codec's time is given to the
        // library, so the time column is the codec's.
        const double codecTime = timed(codec, payload, state);
        floorSeconds += timed(floor, payload, state);
        codecSeconds += codecTime;
        state.SetIterationTime(codecTime);
    }
    // Iterations × 65,536 bytes; for example, 1,000 iterations give 65,536,000 bytes.
    const double bytes = double(state.iterations()) * double(payload.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["codec_MBps"] = bytes / codecSeconds / 1e6;
    state.counters["floor_MBps"] = bytes / floorSeconds / 1e6;
    // Floor time over codec time: a codec taking 40 µs against a floor taking 30 µs gives 0.75.
    state.counters["ratio"] = floorSeconds / codecSeconds;
}

}  // namespace

// Four cases: AES-256-CTR with a signed stream and signed headers, and RC4 with neither, each on
// both payloads; the floor uses AES-256-CTR in all four and differs between the pairs only in its
// header check.
BENCHMARK_CAPTURE(BM_FrameCodec, Aes256CtrSigned_Incompressible, viewer::kCipherAes256Ctr, true, true, false)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameCodec, Aes256CtrSigned_Compressible, viewer::kCipherAes256Ctr, true, true, true)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameCodec, Rc4_Incompressible, viewer::kCipherRC4, false, false, false)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameCodec, Rc4_Compressible, viewer::kCipherRC4, false, false, true)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);  // the codec's start-up lines would break up the table
    benchmark::Initialize(&argc, argv);
    // Any argument the library does not recognise ends the program with status 1, before anything
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
