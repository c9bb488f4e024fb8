/*
 * Tests the packet encoder, which turns a type and a payload into a length-prefixed frame on a
 * capture sink. The tests cover byte-exact plain headers, the optional signed header from a
 * derived key, the compression rule, sequence numbering, stream ciphers, per-feature byte counts
 * and throttling of the upload speed. Each encoder comes from the fixture's make(), which binds it
 * to one capture sink and to a headless main queue that a fake clock drives. addBufferDirect
 * writes at once. addBufferForPacket passes through a send loop that hands each frame over through
 * the main queue, so those tests must run or drain that queue before they read the sink. The last
 * test checks ByteMeter's averaging window on its own.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <zlib.h>

#include "noxautils/security/VuRC4.h"
#include "platform/MainQueue.h"
#include "support/Hex.h"
#include "viewer/codec/CodecTestSupport.h"
#include "viewer/codec/FrameFormat.h"
#include "viewer/codec/VuPacketDecoder.h"
#include "viewer/codec/VuPacketEncoder.h"

using namespace std::chrono_literals;
using noxa::Bytes;
using test::field;
using test::fromHex;
using viewer::VuPacketEncoder;

namespace {

// Byte offsets of the 32-bit header fields that test::field reads. The first test's hex shows them
// little-endian: type 0x80000001 is written as 01000080 at offset 0.
constexpr size_t kTypeOffset = 0;
constexpr size_t kLengthOffset = 4;
constexpr size_t kUncompressedOffset = 8;
constexpr size_t kSequenceOffset = 12;
constexpr size_t kFlagsOffset = 16;

// Each encoder from make() shares this one sink, so sink.frame(i) is the i-th frame written. clock
// is declared before mainQueue because the queue is built from it, and advancing the clock is what
// makes the queue's timers fall due.
class Encoder : public ::testing::Test {
protected:
    // Every test except the throttling one uses the limit of 0. An empty random source is replaced
    // by the library's random buffer generator, so only tests that need known bytes pass one in.
    std::shared_ptr<VuPacketEncoder> make(uint64_t limit = 0, VuPacketEncoder::RandomSource random = {}) {
        if (!random) random = noxa::NoxaRandomUtils::generateRandomBuffer;
        return VuPacketEncoder::initWithSocket(sink, limit, mainQueue, std::move(random));
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    platform::HeadlessMainQueue mainQueue{clock};
    test::CaptureSink sink;
};

// Fills the buffer with A0, A1, A2 and so on, and reports success, so the random part of a signed
// frame is known in advance.
bool fixedRandom(std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(0xA0 + i);
    return true;
}

}  // namespace

// The prefix 0x30 = 48 is the 40-byte plain header plus the 8-byte payload. Length and
// uncompressed size are both 8, and sequence and flags are 0 because 8 bytes is too short to
// compress.
TEST_F(Encoder, WritesThePlainHeaderByteForByte) {
    auto encoder = make();
    ASSERT_TRUE(encoder->addBufferDirect(0x80000001, noxa::bytesOf("<HELLO/>")));
    const auto written = sink.at(0);
    EXPECT_EQ(written.tag, 0x80000001u);
    EXPECT_EQ(test::toHex(written.prefix), "00000030");
    EXPECT_EQ(test::toHex(written.frame),
              "01000080080000000800000000000000000000003979cf84e97c13fb71dda092c9e22d0c876ecb96"
              "3c48454c4c4f2f3e");
}

// With no payload the frame is the 40-byte header alone. Type 85 shows as 0x55 in the first byte,
// the four fields after it are zero, and the digest field holds the digest of zero bytes.
TEST_F(Encoder, FramesAnEmptyPayloadWithTheDigestOfNothing) {
    auto encoder = make();
    ASSERT_TRUE(encoder->addBufferDirect(85, {}));
    EXPECT_EQ(test::toHex(sink.frame(0)),
              "5500000000000000000000000000000000000000d41d8cd98f00b204e9800998ecf8427edb39254f");
}

// The key is derived from a password, a 16-byte salt and 20001 iterations. With it installed the
// frame grows to 0x58 = 88 bytes, a 72-byte signed header plus the 16-byte payload. The fixed
// random bytes A0..AF follow the flags field.
TEST_F(Encoder, SignsWithThePbkdf2KeyOfTheMasterKey) {
    auto encoder = make(0, fixedRandom);
    ASSERT_TRUE(encoder->SetHMACKeyFromMasterKey(noxa::bytesOf("server-password"),
                                                 fromHex("0102030405060708090a0b0c0d0e0f10"), 20001));
    ASSERT_TRUE(encoder->addBufferDirect(2, noxa::bytesOf("control record!!")));
    const auto written = sink.at(0);
    EXPECT_EQ(test::toHex(written.prefix), "00000058");
    EXPECT_EQ(test::toHex(written.frame),
              "0200000010000000100000000000000000000080a0a1a2a3a4a5a6a7a8a9aaabacadaeafff8113af"
              "1344ef942888d4af76823f9fb24a716816ab8f52467027813156fd1568a26445636f6e74726f6c20"
              "7265636f72642121");

    EXPECT_FALSE(encoder->SetHMACKeyFromMasterKey(noxa::bytesOf("pw"), {}, 20001));  // refused, key kept
    ASSERT_TRUE(encoder->addBufferDirect(2, noxa::bytesOf("x")));
    // The second frame still has the 72-byte signed header, which shows that the refused call left
    // the first key in place.
    EXPECT_EQ(viewer::VuPacketDecoder::GetSizeOfHeader(sink.frame(1)), 72);
}

// These cases sit at the edges of the rule. 32 bytes is not above the threshold, so it goes plain.
// 33 repeated bytes deflate and shrink. 100 random bytes pass the threshold but do not shrink, so
// they also go plain.
TEST_F(Encoder, CompressesOnlyWhatIsLongerThan32BytesAndShrinks) {
    const struct {
        Bytes payload;
        uint32_t flags;
    } cases[] = {
        {Bytes(32, 'A'), 0},
        {Bytes(33, 'A'), viewer::frame::kFlagCompressed},
        {test::randomBytes(100, 7), 0},
    };
    auto encoder = make();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(encoder->addBufferDirect(4, c.payload));
        const Bytes frame = sink.frame(i);
        EXPECT_EQ(field(frame, kFlagsOffset), c.flags) << i;
        // The uncompressed-size field always carries the original length, whether or not the
        // payload was compressed.
        EXPECT_EQ(field(frame, kUncompressedOffset), c.payload.size()) << i;
        const uint32_t sent = field(frame, kLengthOffset);
        // The frame is exactly the plain header plus the length field, so nothing more is appended
        // when no keys are set.
        EXPECT_EQ(frame.size(), viewer::frame::kPlainHeaderSize + sent) << i;
        if (c.flags) {
            EXPECT_LT(sent, c.payload.size());
        } else {
            EXPECT_EQ(sent, c.payload.size());
        }
    }
}

// The agent inflates whatever zlib stream it is sent, but the encoder keeps
// one deflate stream across payloads: every payload must still come out as
// the one-shot compress2 made it, whatever came before it.
TEST_F(Encoder, CompressesEachPayloadExactlyAsCompress2) {
    // count marks the end of the forward pass. Because the payloads then repeat in reverse, each
    // one is encoded twice, each time after a different predecessor.
    auto payloads = test::compressionPayloads();
    const size_t count = payloads.size();
    payloads.insert(payloads.end(), payloads.rbegin(), payloads.rend());  // and back again
    auto encoder = make();
    for (size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& payload = payloads[i];
        ASSERT_TRUE(encoder->addBufferDirect(4, payload));

        Bytes expected = payload;
        uint32_t flags = 0;
        // The expected bytes follow the encoder's rule: compress only above
        // MinimumSizeForCompression, at CompressionLevel, and keep the result only when it is
        // strictly shorter than the payload.
        if (payload.size() > VuPacketEncoder::MinimumSizeForCompression) {
            Bytes deflated(compressBound(payload.size()));
            uLongf length = deflated.size();
            ASSERT_EQ(compress2(deflated.data(), &length, payload.data(), payload.size(),
                                VuPacketEncoder::CompressionLevel),
                      Z_OK);
            if (length < payload.size()) {
                expected.assign(deflated.begin(), deflated.begin() + length);
                flags = viewer::frame::kFlagCompressed;
            }
        }
        const Bytes frame = sink.frame(i);
        EXPECT_EQ(field(frame, kFlagsOffset), flags);
        EXPECT_EQ(field(frame, kUncompressedOffset), payload.size());
        EXPECT_TRUE(std::equal(frame.begin() + viewer::frame::kPlainHeaderSize, frame.end(), expected.begin(),
                               expected.end()));
    }
    // The table holds both kinds, so the comparison above saw both.
    EXPECT_EQ(field(sink.frame(2), kFlagsOffset), viewer::frame::kFlagCompressed);
    // Index count - 1 is the last payload of the forward pass, and it must go plain.
    EXPECT_EQ(field(sink.frame(count - 1), kFlagsOffset), 0u);
}

// Sequence numbers follow the send order from 0 for each encoder, whatever the packet type.
TEST_F(Encoder, NumbersFramesFromZero) {
    auto encoder = make();
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(encoder->addBufferDirect(1000 + i, noxa::bytesOf("x")));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(field(sink.frame(i), kSequenceOffset), i);
        EXPECT_EQ(field(sink.frame(i), kTypeOffset), 1000 + i);
    }
}

namespace {

// The first 16 keystream bytes of `cipher` over the session key material,
// derived here independently of the codec.
Bytes firstKeystreamBytes(uint32_t cipher, const Bytes& key) {
    // Enciphering 16 zero bytes returns the keystream itself, because x XOR 0 is x.
    if (cipher == viewer::kCipherRC4) return noxa::VuRC4::initWithKeyBuf(key)->encryptData(Bytes(16, 0));
    // For the AES counter modes, the initial counter block is the MD5 of key bytes 0..63 and the
    // AES key is the SHA-256 of bytes 64..255, so the key must hold at least 256 bytes. The first
    // CTR keystream block is that counter block enciphered once in ECB mode.
    std::array<uint8_t, 16> counterBlock;
    std::array<uint8_t, 32> aesKey;
    EVP_Digest(key.data(), 64, counterBlock.data(), nullptr, EVP_md5(), nullptr);
    EVP_Digest(key.data() + 64, 192, aesKey.data(), nullptr, EVP_sha256(), nullptr);
    // Only the four instantiated ciphers reach this line, and any that is not 128- or 192-bit
    // takes AES-256. OpenSSL reads only the cipher's key length from the 32-byte digest, for
    // example the first 16 bytes for AES-128.
    const EVP_CIPHER* aes = cipher == viewer::kCipherAes128Ctr   ? EVP_aes_128_ecb()
                            : cipher == viewer::kCipherAes192Ctr ? EVP_aes_192_ecb()
                                                                 : EVP_aes_256_ecb();
    std::array<uint8_t, 16> out{};
    int length = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, aes, nullptr, aesKey.data(), nullptr);
    // Padding is off and no final call is made, so exactly one 16-byte block comes out.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &length, counterBlock.data(), 16);
    EVP_CIPHER_CTX_free(ctx);
    return Bytes(out.begin(), out.end());
}

const Bytes kCipherPayload = noxa::bytesCopyOf("same payload for every cipher");

// The frame an encoder without a cipher makes of `payload`.
Bytes plainFrame(platform::MainQueue& mainQueue, const Bytes& payload) {
    test::CaptureSink plainSink;
    if (!VuPacketEncoder::initWithSocket(plainSink, 0, mainQueue)->addBufferDirect(9, payload)) return {};
    return plainSink.frame(0);
}

struct CipherCase {
    const char* name;
    uint32_t cipher;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const CipherCase& c, std::ostream* os) { *os << c.name; }

// Parameterised fixture that has the Encoder members plus one CipherCase per instantiation.
class EncoderCipher : public Encoder, public ::testing::WithParamInterface<CipherCase> {};

}  // namespace

// The first bytes of each enciphered frame are the plain frame XOR the
// cipher's first keystream bytes.
TEST_P(EncoderCipher, InstallsTheCipherFromTheSessionKey) {
    const Bytes key = test::keyMaterial(5);
    const Bytes plain = plainFrame(mainQueue, kCipherPayload);
    ASSERT_FALSE(plain.empty());
    const Bytes keystream = firstKeystreamBytes(GetParam().cipher, key);

    auto encoder = make();
    // Passing false as the last argument adds no stream signature, so the sealed frame must keep
    // the plain frame's size.
    ASSERT_TRUE(encoder->SetEncryptionKey(key, GetParam().cipher, false));
    ASSERT_TRUE(encoder->addBufferDirect(9, kCipherPayload));
    const Bytes sealed = sink.frame(0);
    ASSERT_EQ(sealed.size(), plain.size());
    // The first 16 bytes cover the start of the header, where the sealed frame differs from the
    // plain one only by the keystream.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(sealed[i] ^ plain[i], keystream[i]) << i;
}

// The name generator gives test names such as
// Rc4AndAesCtr/EncoderCipher.InstallsTheCipherFromTheSessionKey/Rc4.
INSTANTIATE_TEST_SUITE_P(Rc4AndAesCtr, EncoderCipher,
                         ::testing::Values(CipherCase{"Rc4", viewer::kCipherRC4},
                                           CipherCase{"Aes128Ctr", viewer::kCipherAes128Ctr},
                                           CipherCase{"Aes192Ctr", viewer::kCipherAes192Ctr},
                                           CipherCase{"Aes256Ctr", viewer::kCipherAes256Ctr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Encoder, UnknownCipherIsRefusedAndFramesStayPlain) {
    const Bytes key = test::keyMaterial(5);
    auto encoder = make();
    // Cipher numbers 0 and 5 are both refused. After that, frames match the plain encoder's byte
    // for byte.
    EXPECT_FALSE(encoder->SetEncryptionKey(key, 0, false));
    EXPECT_FALSE(encoder->SetEncryptionKey(key, 5, false));
    ASSERT_TRUE(encoder->addBufferDirect(9, kCipherPayload));
    EXPECT_EQ(sink.frame(0), plainFrame(mainQueue, kCipherPayload));
}

TEST_F(Encoder, LengthPrefixCountsTheStreamSignature) {
    auto encoder = make();
    // Passing true adds the stream signature: 40 header + 12 payload + 32 signature = 84 bytes,
    // and the big-endian prefix must count all 84.
    ASSERT_TRUE(encoder->SetEncryptionKey(test::keyMaterial(1), viewer::kCipherAes256Ctr, true));
    ASSERT_TRUE(encoder->addBufferDirect(4, noxa::bytesOf("twelve bytes")));
    const auto written = sink.at(0);
    EXPECT_EQ(written.frame.size(), 40u + 12u + 32u);
    EXPECT_EQ(noxa::loadBE32(written.prefix.data()), written.frame.size());
}

// Each routed type adds its 10 payload bytes to one FeatureBytes counter, which is read through a
// member pointer. lastSentImage is false before anything has been sent.
TEST_F(Encoder, CountsPayloadAsSentPerFeatureAndStampsImages) {
    auto encoder = make();
    EXPECT_FALSE(encoder->lastSentImage());
    const std::pair<uint32_t, uint64_t viewer::FeatureBytes::*> routed[] = {
        {96, &viewer::FeatureBytes::chat},           {105, &viewer::FeatureBytes::chat},
        {1, &viewer::FeatureBytes::remoteDesktop},   {2, &viewer::FeatureBytes::remoteDesktop},
        {3, &viewer::FeatureBytes::remoteDesktop},   {9, &viewer::FeatureBytes::remoteDesktop},
        {112, &viewer::FeatureBytes::remoteDesktop}, {114, &viewer::FeatureBytes::remoteDesktop},
        {272, &viewer::FeatureBytes::systemShell},   {276, &viewer::FeatureBytes::systemShell},
        {4, &viewer::FeatureBytes::ftp},             {7, &viewer::FeatureBytes::ftp},
        {16, &viewer::FeatureBytes::ftp},            {18, &viewer::FeatureBytes::ftp},
        {32, &viewer::FeatureBytes::ftp},            {34, &viewer::FeatureBytes::ftp},
        {321, &viewer::FeatureBytes::ftp},           {32769, &viewer::FeatureBytes::ftp},
        {32770, &viewer::FeatureBytes::ftp},         {145, &viewer::FeatureBytes::systemInfo},
        {150, &viewer::FeatureBytes::systemInfo},
    };
    for (const auto& [type, counter] : routed) {
        const uint64_t before = encoder->bytesSent().*counter;
        ASSERT_TRUE(encoder->addBufferDirect(type, Bytes(10, 1)));
        EXPECT_EQ(encoder->bytesSent().*counter, before + 10) << type;
    }
    const auto total = [](const viewer::FeatureBytes& b) {
        return b.chat + b.remoteDesktop + b.systemShell + b.ftp + b.systemInfo;
    };
    const uint64_t counted = total(encoder->bytesSent());
    // Types next to the families above, such as 95 and 106 beside chat's 96..105, and the
    // keep-alive type count toward no feature.
    for (uint32_t type : {8u, 95u, 106u, 111u, 115u, 0x81000000u}) ASSERT_TRUE(encoder->addBufferDirect(type, Bytes(10, 1)));
    EXPECT_EQ(total(encoder->bytesSent()), counted);

    // Counted as sent: a compressed image adds its compressed length.
    const uint64_t before = encoder->bytesSent().remoteDesktop;
    // 1000 repeated bytes compress, so the counter must grow by the length field, which is the
    // byte count on the wire and is below 1000.
    ASSERT_TRUE(encoder->addBufferDirect(1, Bytes(1000, 'A')));
    const Bytes frame = sink.frame(sink.count() - 1);
    EXPECT_EQ(encoder->bytesSent().remoteDesktop, before + field(frame, kLengthOffset));
    EXPECT_LT(field(frame, kLengthOffset), 1000u);
    EXPECT_TRUE(encoder->lastSentImage());
}

// Twenty queued packets of sizes 0..19 must arrive in queue order with sequences 0..19. Each is
// written on the thread that runs the main queue, which here is the test's own thread.
TEST_F(Encoder, SendsQueuedPacketsInOrderOnTheMainThread) {
    auto encoder = make();
    for (uint32_t i = 0; i < 20; ++i) encoder->addBufferForPacket(100 + i, Bytes(i, uint8_t(i)));
    ASSERT_TRUE(mainQueue.runUntil([&] { return sink.count() == 20; }, 5s));
    for (uint32_t i = 0; i < 20; ++i) {
        const auto written = sink.at(i);
        EXPECT_EQ(written.tag, 100 + i);
        EXPECT_EQ(field(written.frame, kSequenceOffset), i);
        EXPECT_EQ(written.thread, std::this_thread::get_id());
    }
}

// stop comes before the main queue runs, so the two hand-overs it would have run never write
// anything.
TEST_F(Encoder, StopLeavesQueuedPacketsUnsent) {
    auto encoder = make();
    encoder->addBufferForPacket(1, Bytes(4, 0));
    encoder->addBufferForPacket(2, Bytes(4, 0));
    encoder->stop();
    mainQueue.drain();
    EXPECT_EQ(sink.count(), 0u);
}

// 1 MiB/s: four frames of about 60 kB in one 0.1 s tick measure 2.4 MB/s.
// The 2-second average falls below the limit on the third tick after.
TEST_F(Encoder, HoldsPacketsWhileTheUploadSpeedIsAboveTheLimit) {
    auto encoder = make(1048576);
    // Random payloads do not compress, so each frame is 60000 bytes plus the 40-byte header on the
    // wire.
    for (uint32_t i = 0; i < 4; ++i) encoder->addBufferForPacket(1, test::randomBytes(60000, i));
    ASSERT_TRUE(mainQueue.runUntil([&] { return sink.count() == 4; }, 10s));

    clock->advance(100ms);
    mainQueue.drain();
    // One 0.1 s tick carried 4 × 60040 bytes: 240160 × 10 = 2401600 B/s.
    EXPECT_EQ(encoder->uploadSpeed(), 4u * (60000 + 40) * 10);
    encoder->addBufferForPacket(1, Bytes(10, 0));
    clock->advance(100ms);
    mainQueue.drain();
    // A second, empty tick averages two points to 1200800 B/s. That is still above 1048576, so the
    // new packet is held.
    EXPECT_EQ(encoder->uploadSpeed(), 4u * (60000 + 40) * 10 / 2);
    // The send loop decides on its own thread and hands a packet over
    // through the main queue: what it has handed over runs here.
    mainQueue.drain();
    EXPECT_EQ(sink.count(), 4u) << "sent while the speed was above the limit";

    // The third tick averages three points, 2401600 / 3 ≈ 800533 B/s. That is below the limit, so
    // the held packet goes out.
    clock->advance(100ms);
    ASSERT_TRUE(mainQueue.runUntil([&] { return sink.count() == 5; }, 5s));
    EXPECT_LE(encoder->uploadSpeed(), 1048576u);
}

// Each tick turns the bytes added since the previous tick into one rate point, bytes × 10 for a
// 0.1 s tick. speed is the mean of up to twenty points: 100 bytes give 1000, then 1000 and 0
// average to 500.
TEST(ByteMeter, AveragesTheRatesOfTheLastTwentyTicks) {
    viewer::ByteMeter meter;
    meter.add(100);
    meter.tick();
    EXPECT_EQ(meter.speed(), 1000u);
    meter.tick();
    EXPECT_EQ(meter.speed(), 500u);
    for (int i = 2; i < 20; ++i) meter.tick();
    EXPECT_EQ(meter.speed(), 50u);  // 1000 over 20 points
    meter.add(300);
    meter.tick();  // replaces the first point
    // The window now holds 3000 and nineteen zeros, so 3000 / 20 = 150.
    EXPECT_EQ(meter.speed(), 150u);
}
