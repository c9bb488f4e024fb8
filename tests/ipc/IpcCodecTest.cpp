// The packet cipher, the packet layout and the hello texts, against values
// computed independently of the library (OpenSSL's own AES, MD5, SHA-256).

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <numeric>

#include "IpcTestSupport.h"
#include "ipc/IpcCipher.h"
#include "noxautils/ByteOrder.h"

namespace {

using ipcfixture::MemoryIpc;

// Consecutive byte values from first, wrapping past 255: Iota(32, 0x40) gives 0x40 to 0x5F.
std::vector<uint8_t> Iota(size_t size, uint8_t first = 0) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Key-stream block `index` of `material`, by the definition: AES-256-ECB
// under SHA-256 of bytes 8..31 of the counter block MD5(bytes 0..7) with the
// index XORed little-endian into its first eight bytes.
std::array<uint8_t, 16> ReferenceStreamBlock(const std::vector<uint8_t>& material, uint64_t index) {
    // MD5 yields exactly 16 bytes, filling the counter block. For index 2, 0x02 is XORed into byte
    // 0 and the other bytes are unchanged.
    std::array<uint8_t, 16> counter{};
    EVP_Digest(material.data(), 8, counter.data(), nullptr, EVP_md5(), nullptr);
    // Little-endian: byte i takes bits 8i to 8i+7 of the index.
    for (int i = 0; i < 8; ++i) counter[size_t(i)] ^= uint8_t(index >> (8 * i));
    std::array<uint8_t, 32> key{};
    EVP_Digest(material.data() + 8, 24, key.data(), nullptr, EVP_sha256(), nullptr);
    std::array<uint8_t, 16> block{};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    // With padding off, one 16-byte input block gives exactly one output block from EncryptUpdate.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, block.data(), &length, counter.data(), 16);
    EVP_CIPHER_CTX_free(context);
    return block;
}

TEST(IpcCipher, KeyStreamFollowsTheMaterialAndStartsEveryPacketOnAFreshBlock) {
    const auto material = Iota(32, 0x40);
    std::string error;
    // Create reports failure through error and a result that tests false, as the length test
    // shows.
    auto cipher = ipc::TAESCTREncrypt::Create(material, error);
    ASSERT_TRUE(cipher);

    std::array<uint8_t, 16> md5{};
    EVP_Digest(material.data(), 8, md5.data(), nullptr, EVP_md5(), nullptr);
    // The initial counter is the bare MD5, which is block 0's counter, since XOR with index 0
    // changes nothing.
    EXPECT_EQ(cipher->InitialCounter(), md5);

    // A 20-byte packet takes blocks 0 and 1 (four bytes of block 1 are
    // dropped); the next packet starts at block 2.
    std::vector<uint8_t> first(20, 0), second(16, 0);
    cipher->Cipher(first.data(), first.data(), first.size());
    // 20 bytes need ceil(20/16) = 2 blocks, so the index moves to 2 even though only 4 bytes of
    // block 1 were used.
    EXPECT_EQ(cipher->BlockIndex(), 2u);
    cipher->Cipher(second.data(), second.data(), second.size());
    const auto block0 = ReferenceStreamBlock(material, 0);
    const auto block1 = ReferenceStreamBlock(material, 1);
    const auto block2 = ReferenceStreamBlock(material, 2);
    // With all-zero input, the output is the key stream itself, so it can be compared directly
    // with the reference blocks.
    EXPECT_TRUE(std::equal(block0.begin(), block0.end(), first.begin()));
    EXPECT_TRUE(std::equal(block1.begin(), block1.begin() + 4, first.begin() + 16));
    EXPECT_TRUE(std::equal(block2.begin(), block2.end(), second.begin()));

    // The receiving direction undoes it packet by packet.
    auto decipher = ipc::TAESCTRDecrypt::Create(material, error);
    // The decrypter keeps its own block index. Fed packets of the same sizes in the same order, it
    // lands on blocks 0–1 and then 2, as the encrypter did.
    decipher->InvCipher(first.data(), first.data(), first.size());
    decipher->InvCipher(second.data(), second.data(), second.size());
    EXPECT_EQ(first, std::vector<uint8_t>(20, 0));
    EXPECT_EQ(second, std::vector<uint8_t>(16, 0));
}

TEST(IpcCipher, RefusesMaterialOfOtherLengths) {
    // Every length listed is refused for encryption, each with the same message.
    for (size_t size : {0, 8, 31, 33, 64}) {
        std::string error;
        EXPECT_FALSE(ipc::TAESCTREncrypt::Create(Iota(size), error)) << size;
        EXPECT_EQ(error, "Unsupported key length...");
    }
    std::string error;
    // The decrypter accepts 16- and 24-byte material.
    EXPECT_TRUE(ipc::TAESCTRDecrypt::Create(Iota(16), error));
    EXPECT_TRUE(ipc::TAESCTRDecrypt::Create(Iota(24), error));
}

TEST(IpcPacket, HeaderCountsOnlyPacketsWithATypeAndCarriesFlagsThrough) {
    ipc::OutgoingCodec out;
    const auto data = Iota(5, 1);
    // The header is four little-endian 32-bit words (packet number, type, length, flags) before
    // the data: 16 + 5 = 21 bytes.
    const auto first = ipc::CIpc::EncodePacket(out, 0x1001, 0xA5A5A5A5, data);
    // Type 0 gives bare data with no header and does not advance the packet number, so the next
    // typed packet is number 1.
    const auto bare = ipc::CIpc::EncodePacket(out, 0, 0, data);
    const auto second = ipc::CIpc::EncodePacket(out, 7, 2, {});
    ASSERT_EQ(first.size(), 21u);
    EXPECT_EQ(noxa::loadLE32(first.data()), 0u);
    EXPECT_EQ(noxa::loadLE32(first.data() + 4), 0x1001u);
    EXPECT_EQ(noxa::loadLE32(first.data() + 8), 5u);
    EXPECT_EQ(noxa::loadLE32(first.data() + 12), 0xA5A5A5A5u);
    EXPECT_EQ(bare, data);
    EXPECT_EQ(noxa::loadLE32(second.data()), 1u);

    ipc::IncomingCodec in;
    std::vector<uint8_t> packet = first, decoded;
    uint32_t type = 0, flags = 0;
    ASSERT_TRUE(ipc::CIpc::DecodePacket(in, packet, decoded, &type, &flags));
    EXPECT_EQ(type, 0x1001u);
    EXPECT_EQ(flags, 0xA5A5A5A5u);
    EXPECT_EQ(decoded, data);

    // 15 bytes are fewer than the 16-byte header and fail. An empty buffer decodes successfully as
    // a type-0 packet.
    packet.assign(15, 0);
    EXPECT_FALSE(ipc::CIpc::DecodePacket(in, packet, decoded, &type, &flags));
    packet.clear();
    EXPECT_TRUE(ipc::CIpc::DecodePacket(in, packet, decoded, &type, &flags));
    EXPECT_EQ(type, 0u);
}

TEST(IpcFrame, SecureFramesRoundTripAndUnsecuredOnesTravelPlain) {
    for (const bool secure : {true, false}) {
        MemoryIpc client(secure), server(secure);
        ASSERT_TRUE(client.Start(false));
        ASSERT_TRUE(server.Start(true));
        const auto data = noxa::bytesCopyOf("hello, helper");
        ASSERT_TRUE(client.WritePacket(4096, 3, data));
        ASSERT_TRUE(client.WritePacket(4097, 0, Iota(300)));
        const auto frames = client.TakeWritten();
        const size_t signature = secure ? ipc::kSignatureSize : 0;
        // Each frame is a 4-byte length, then the packet: 16 + 13 = 29 and 16 + 300 = 316, plus
        // one signature per frame when secure.
        ASSERT_EQ(frames.size(), 2 * 4 + 29 + 316 + 2 * signature);
        // The length word counts only the 29-byte packet, not the signature, in both modes.
        EXPECT_EQ(noxa::loadLE32(frames.data()), 29u);
        // In plain only without security.
        const bool plain = std::equal(data.begin(), data.end(), frames.begin() + 4 + 16);
        EXPECT_EQ(plain, !secure);

        // Both frames arrive in one buffer, and the two reads take them out one at a time, in
        // order.
        server.Feed(frames);
        std::vector<uint8_t> got;
        uint32_t type = 0, flags = 0;
        ASSERT_TRUE(server.ReadPacket(got, type, flags)) << secure;
        EXPECT_EQ(got, data);
        EXPECT_EQ(type, 4096u);
        EXPECT_EQ(flags, 3u);
        ASSERT_TRUE(server.ReadPacket(got, type, flags));
        EXPECT_EQ(got, Iota(300));
    }
}

TEST(IpcHello, TextsHaveTheirFixedLengthsAndAgreeOnKeys) {
    MemoryIpc server(true), client(true);
    ASSERT_TRUE(server.Start(true));
    ASSERT_TRUE(client.Start(false));
    const std::string serverHello = server.FormServerHello();
    const std::string clientHello = client.FormClientHello();
    // Hello texts have fixed lengths: 544 characters for the server, 149 for the client.
    EXPECT_EQ(serverHello.size(), 544u);
    EXPECT_EQ(clientHello.size(), 149u);
    EXPECT_EQ(serverHello.substr(0, 11), "<hello><pk>");
    EXPECT_EQ(clientHello.substr(0, 12), "<hello/><pk>");
    // 97 and 64 bytes end in two padding characters, written "-".
    EXPECT_EQ(serverHello.substr(141, 7), "--</pk>");
    EXPECT_EQ(clientHello.substr(142), "--</pk>");

    // Once each side has parsed the other's hello, one side's local key and auth equal the other
    // side's remote ones, while the two directions use different keys.
    ASSERT_TRUE(client.ParseServerHello(serverHello));
    ASSERT_TRUE(server.ParseClientHello(ipc::kHelloType, noxa::bytesOf(clientHello)));
    using Slot = ipc::KeyAgreement;
    const auto same = [](noxa::ByteView a, noxa::ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); };
    EXPECT_TRUE(same(server.Keys().Key(Slot::kLocalKey), client.Keys().Key(Slot::kRemoteKey)));
    EXPECT_TRUE(same(server.Keys().Key(Slot::kLocalAuth), client.Keys().Key(Slot::kRemoteAuth)));
    EXPECT_TRUE(same(server.Keys().Key(Slot::kRemoteKey), client.Keys().Key(Slot::kLocalKey)));
    EXPECT_TRUE(same(server.Keys().Key(Slot::kRemoteAuth), client.Keys().Key(Slot::kLocalAuth)));
    EXPECT_FALSE(same(server.Keys().Key(Slot::kLocalKey), server.Keys().Key(Slot::kRemoteKey)));

    // Packets now travel under the agreed keys, in both directions.
    ASSERT_TRUE(server.WritePacket(4100, 1, noxa::bytesOf("down")));
    client.Feed(server.TakeWritten());
    std::vector<uint8_t> got;
    uint32_t type = 0, flags = 0;
    ASSERT_TRUE(client.ReadPacket(got, type, flags));
    EXPECT_EQ(std::string(got.begin(), got.end()), "down");
    ASSERT_TRUE(client.WritePacket(4101, 1, noxa::bytesOf("up")));
    server.Feed(client.TakeWritten());
    ASSERT_TRUE(server.ReadPacket(got, type, flags));
    EXPECT_EQ(std::string(got.begin(), got.end()), "up");
}

TEST(IpcHello, Base64ReadsDashOrEqualsPaddingAndFindsTags) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // '-' and '=' are both read as padding: two pad characters mean one byte, one means two, and
    // none means three.
    const Case cases[] = {
        {"QQ--", {'A'}}, {"QQ==", {'A'}}, {"QUI-", {'A', 'B'}}, {"QUI=", {'A', 'B'}}, {"QUJD", {'A', 'B', 'C'}},
    };
    for (const auto& c : cases) EXPECT_EQ(ipc::CIpc::DecodeBase64(c.text), c.bytes) << c.text;
    // Encoding writes '-' as padding, here twice for the single byte 'A'.
    EXPECT_EQ(ipc::CIpc::EncodeBase64(std::vector<uint8_t>{'A'}), "QQ--");

    // Captures log output so the missing-tag messages can be checked.
    ipctest::LogCapture log;
    std::vector<uint8_t> bytes;
    // Only the text between <r1> and </r1> is decoded; the <a> element before it is passed over.
    EXPECT_TRUE(ipc::CIpc::FindAndDecode("<a>QUI-</a><r1>QQ--</r1>", "r1", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{'A'});
    EXPECT_FALSE(ipc::CIpc::FindAndDecode("<a>QQ--</a>", "r2", bytes));
    EXPECT_TRUE(log.Contains("Starting tag '<r2>' not found in XML."));
    // A closing tag before the opening one does not count.
    EXPECT_FALSE(ipc::CIpc::FindAndDecode("</pk><pk>QQ--", "pk", bytes));
    // The closing tag is searched for after the opening one, so the earlier </pk> is not found.
    EXPECT_TRUE(log.Contains("Ending tag '</pk>' not found in XML."));
}

}  // namespace
