/*
 * Checks YelmCredStoreCrypto's layered format against a copy built directly on OpenSSL. With
 * CountingRandom giving both sides the same bytes, evpLayers derives five keys in a chain with
 * PBKDF2-SHA256 and seals five times with AES-256-GCM, innermost first, each layer written as
 * salt.rounds.iv.cipher.tag with base64 fields; the product's output must match it character for
 * character. evpPeel opens one layer at a time to check field widths, and the damage cases change
 * one field of the outermost layer and expect opening to fail with a logged error. Further tests
 * cover round trips, texts that are not layers and inputs outside ASCII.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "noxautils/strings/Base64.h"
#include "support/LogCapture.h"
#include "viewer/vault/YelmCredStoreCrypto.h"

using viewer::YelmCredStoreCrypto;

namespace {

// Deterministic "random" bytes: each draw is numbered, each byte a function
// of the draw and its place.
struct CountingRandom {
    // Counts draws; the first draw is number 1.
    int draws = 0;
    bool operator()(std::span<uint8_t> buffer) {
        ++draws;
        // The cast wraps modulo 256; draw 1 gives byte 0 = 37 + 0 + 5 = 42, byte 1 = 53.
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(draws * 37 + i * 11 + 5);
        // Always reports success, so neither side takes a failure path.
        return true;
    }
};

// OpenSSL's own base64, independent of the product's.
std::string evpBase64(const std::vector<uint8_t>& bytes) {
    // Four characters per started group of three bytes, plus one for the zero EVP_EncodeBlock
    // writes; 64 salt bytes give 4 * 22 + 1 = 89, then resized to the 88 it returns.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

std::vector<uint8_t> evpPBKDF2(const std::vector<uint8_t>& password, const std::vector<uint8_t>& salt, int rounds) {
    // 32 bytes, the AES-256 key size.
    std::vector<uint8_t> key(32);
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                salt.data(), static_cast<int>(salt.size()), rounds, EVP_sha256(), 32, key.data()),
              1);
    return key;
}

struct Sealed {
    std::vector<uint8_t> cipher;
    std::vector<uint8_t> tag;
};

Sealed evpSeal(const std::string& plain, const std::string& aad, const std::vector<uint8_t>& key,
               const std::vector<uint8_t>& iv) {
    // GCM output is as long as its input, so the 16 spare bytes are only slack; the resize at the
    // end trims to what update and final wrote.
    Sealed out{std::vector<uint8_t>(plain.size() + 16), std::vector<uint8_t>(16)};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int final = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr), 1);
    EXPECT_EQ(EVP_EncryptInit_ex(context, nullptr, nullptr, key.data(), iv.data()), 1);
    // The AAD goes in with a null output pointer, before any plain text.
    EXPECT_EQ(EVP_EncryptUpdate(context, nullptr, &length, reinterpret_cast<const uint8_t*>(aad.data()),
                                static_cast<int>(aad.size())),
              1);
    EXPECT_EQ(EVP_EncryptUpdate(context, out.cipher.data(), &length, reinterpret_cast<const uint8_t*>(plain.data()),
                                static_cast<int>(plain.size())),
              1);
    EXPECT_EQ(EVP_EncryptFinal_ex(context, out.cipher.data() + length, &final), 1);
    // The 16-byte tag can only be read once final has run.
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, out.tag.data()), 1);
    EVP_CIPHER_CTX_free(context);
    out.cipher.resize(static_cast<size_t>(length + final));
    return out;
}

// The layered text built directly on OpenSSL: the key chain from the
// password through each layer's salt, innermost layer sealed first, each
// layer's AAD its own first three fields and their dots. Draws salts
// outermost first, then IVs innermost first, as the product does.
std::string evpLayers(const std::string& plain, const std::string& password, std::array<int, 5> rounds,
                      CountingRandom& random) {
    std::array<std::vector<uint8_t>, 5> salts;
    std::array<std::vector<uint8_t>, 5> keys;
    // The chain starts from the password bytes; each later key uses the previous key as its
    // password, so the outermost layer, k = 0, uses the password itself.
    std::vector<uint8_t> previous(password.begin(), password.end());
    for (size_t k = 0; k < 5; ++k) {
        salts[k].resize(64);
        random(salts[k]);
        keys[k] = evpPBKDF2(previous, salts[k], rounds[k]);
        previous = keys[k];
    }
    std::string text = plain;
    // Counts k down from 4 to 0; testing before the decrement lets the unsigned index stop after
    // 0.
    for (size_t k = 5; k-- > 0;) {
        std::vector<uint8_t> iv(12);
        random(iv);
        // The prefix is both the layer's first three fields and its AAD, trailing dot included.
        const std::string prefix = evpBase64(salts[k]) + "." + std::to_string(rounds[k]) + "." + evpBase64(iv) + ".";
        const Sealed sealed = evpSeal(text, prefix, keys[k], iv);
        // The whole sealed layer becomes the plain text of the next, outer one.
        text = prefix + evpBase64(sealed.cipher) + "." + evpBase64(sealed.tag);
    }
    return text;
}

// All rounds 4096 with a fresh counter, matching the product when it is given an equal fresh
// counter.
std::string evpLayers(const std::string& plain, const std::string& password) {
    CountingRandom random;
    return evpLayers(plain, password, {4096, 4096, 4096, 4096, 4096}, random);
}

// Opens with a default crypto and turns the bytes into text; nullopt when decrypt refuses.
std::optional<std::string> opened(const std::string& text, const std::string& password) {
    const auto plain = YelmCredStoreCrypto().decrypt(text, password);
    if (!plain) return std::nullopt;
    return std::string(viewer::textOf(*plain));
}

// The fields of the outermost layer.
std::vector<std::string> fieldsOf(const std::string& layer) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits at every dot; a text without dots gives one field, and a trailing dot gives an empty
    // last field.
    for (size_t dot = layer.find('.'); dot != std::string::npos; dot = layer.find('.', start)) {
        fields.push_back(layer.substr(start, dot - start));
        start = dot + 1;
    }
    fields.push_back(layer.substr(start));
    return fields;
}

// Inverse of fieldsOf, used to rebuild a damaged layer.
std::string joined(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "." : "") + fields[i];
    return text;
}

// Opens the outermost layer directly on OpenSSL, for looking inside.
struct Peeled {
    std::string inner;
    std::vector<uint8_t> key;
};
// Returns the inner text and the layer's derived key, which is the password of the next layer.
std::optional<Peeled> evpPeel(const std::string& layer, const std::vector<uint8_t>& password) {
    const auto fields = fieldsOf(layer);
    if (fields.size() != 5) return std::nullopt;
    const auto decode = [](const std::string& text) {
        // Undecodable fields become empty bytes instead of ending the helper.
        return noxa::base64Decode(text, noxa::Base64Padding::Equals).value_or(noxa::Bytes());
    };
    const auto salt = decode(fields[0]);
    const auto iv = decode(fields[2]);
    const auto cipher = decode(fields[3]);
    auto tag = decode(fields[4]);
    const auto key = evpPBKDF2(password, salt, std::stoi(fields[1]));
    // The AAD is rebuilt from the fields as written, not from their decoded bytes.
    const std::string aad = fields[0] + "." + fields[1] + "." + fields[2] + ".";
    std::string plain(cipher.size(), '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int final = 0;
    EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr);
    EVP_DecryptInit_ex(context, nullptr, nullptr, key.data(), iv.data());
    EVP_DecryptUpdate(context, nullptr, &length, reinterpret_cast<const uint8_t*>(aad.data()),
                      static_cast<int>(aad.size()));
    EVP_DecryptUpdate(context, reinterpret_cast<uint8_t*>(plain.data()), &length, cipher.data(),
                      static_cast<int>(cipher.size()));
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    const int ok = EVP_DecryptFinal_ex(context, reinterpret_cast<uint8_t*>(plain.data()) + length, &final);
    EVP_CIPHER_CTX_free(context);
    // Only the final call checks the tag, so a mismatch of key, AAD or tag shows up here.
    if (ok <= 0) return std::nullopt;
    return Peeled{plain, key};
}

const std::string kLayerPassword = "correct horse battery";

}  // namespace

TEST(YelmCredStoreCrypto, SealsExactlyAsTheDirectKeyChainDoes) {
    CountingRandom productRandom;
    // Both sides draw from identical counters, so equal output proves the same order of draws, key
    // chain, AAD and encoding.
    const YelmCredStoreCrypto crypto([&](std::span<uint8_t> buffer) { return productRandom(buffer); });
    const auto sealed = crypto.encrypt("s3cr3t-Value!", kLayerPassword);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(*sealed, evpLayers("s3cr3t-Value!", kLayerPassword));
    EXPECT_EQ(opened(*sealed, kLayerPassword), "s3cr3t-Value!");
}

TEST(YelmCredStoreCrypto, RoundTripsWithFreshSaltsAndFailsUnderAnotherPassword) {
    LogCapture log;
    // A default crypto draws fresh random bytes, so two seals of the same text differ yet both
    // open.
    const YelmCredStoreCrypto crypto;
    const auto first = crypto.encrypt("<note>aGVsbG8=</note>", kLayerPassword);
    const auto second = crypto.encrypt("<note>aGVsbG8=</note>", kLayerPassword);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(opened(*first, kLayerPassword), "<note>aGVsbG8=</note>");
    EXPECT_EQ(opened(*second, kLayerPassword), "<note>aGVsbG8=</note>");
    // One changed letter in the password fails to open, and the failure is logged without the
    // password or the base64 of the value.
    EXPECT_EQ(opened(*first, "correct horse batterY"), std::nullopt);
    EXPECT_TRUE(log.contains("DecryptAESGCM error"));
    EXPECT_FALSE(log.contains(kLayerPassword));
    EXPECT_FALSE(log.contains("aGVsbG8"));
}

// Peels five times, each with the key the previous layer yielded, checking fixed widths: 88
// characters for 64 salt bytes, 16 for a 12-byte IV and 24 for a 16-byte tag.
TEST(YelmCredStoreCrypto, EachLayerHasItsDocumentedLength) {
    const auto sealed = YelmCredStoreCrypto().encrypt("0123456789", kLayerPassword);
    ASSERT_TRUE(sealed);
    std::vector<size_t> lengths = {sealed->size()};
    std::string text = *sealed;
    std::vector<uint8_t> password(kLayerPassword.begin(), kLayerPassword.end());
    for (int layer = 0; layer < 5; ++layer) {
        const auto peeled = evpPeel(text, password);
        ASSERT_TRUE(peeled) << "layer " << layer;
        const auto fields = fieldsOf(text);
        EXPECT_EQ(fields[0].size(), 88u);
        EXPECT_EQ(fields[1], "4096");
        EXPECT_EQ(fields[2].size(), 16u);
        EXPECT_EQ(fields[4].size(), 24u);
        text = peeled->inner;
        password = peeled->key;
        lengths.push_back(text.size());
    }
    // Each layer is 88 + 4 + 16 + 24 plus four dots, 136 characters, plus the base64 of its inner
    // text: 10 bytes give 16, so 152; 152 gives 204, so 340; then 456 + 136 = 592, 792 + 136 =
    // 928, and 1240 + 136 = 1376.
    EXPECT_EQ(lengths, (std::vector<size_t>{1376, 928, 592, 340, 152, 10}));
    EXPECT_EQ(text, "0123456789");
}

TEST(YelmCredStoreCrypto, TextsThatAreNotLayersComeBackUnchanged) {
    // None of these has exactly five fields: one, three, one and six.
    for (const std::string text : {"abc", "a.b.c", "", "a.b.c.d.e.f"}) {
        EXPECT_EQ(opened(text, kLayerPassword), text) << text;
    }
}

TEST(YelmCredStoreCrypto, OpensLayersWithTheRoundsTheyName) {
    CountingRandom random;
    // Rounds are read from each layer, so unequal counts, down to 1, open.
    const std::string text = evpLayers("secret", kLayerPassword, {1000, 4096, 1, 4096, 2000}, random);
    EXPECT_EQ(opened(text, kLayerPassword), "secret");
}

TEST(YelmCredStoreCrypto, RefusesWhatCannotBeSealedOrOpenedAsASecret) {
    const YelmCredStoreCrypto crypto;
    // Empty plain text and plain text outside ASCII are both refused when sealing.
    EXPECT_EQ(crypto.encrypt("", kLayerPassword), std::nullopt) << "empty plain text";
    EXPECT_EQ(crypto.encrypt("caf\xC3\xA9", kLayerPassword), std::nullopt) << "plain text outside ASCII";
    // A password outside ASCII is not the empty password in disguise.
    EXPECT_EQ(crypto.encrypt("secret", "pass\xC3\xA9word"), std::nullopt);
    const std::string underEmpty = evpLayers("secret", "");
    EXPECT_EQ(opened(underEmpty, ""), "secret");
    EXPECT_EQ(opened(underEmpty, "\xC3\xA9"), std::nullopt);
    // Opened bytes must be ASCII without zero bytes.
    EXPECT_EQ(opened(evpLayers(std::string("a\0b", 3), kLayerPassword), kLayerPassword), std::nullopt);
    EXPECT_EQ(opened(evpLayers("caf\xC3\xA9", kLayerPassword), kLayerPassword), std::nullopt);
}

namespace {

// The name becomes the instantiated test's name.
struct DamageCase {
    const char* name;
    // Changes the outermost layer's fields.
    void (*damage)(std::vector<std::string>& fields);
};

// Decodes, flips the lowest bit of one byte and re-encodes, so the field stays valid base64 and
// only the cryptographic check can notice.
void flipByte(std::string& field, size_t index) {
    auto bytes = noxa::base64Decode(field, noxa::Base64Padding::Equals).value();
    bytes.at(index) ^= 0x01;
    field = noxa::base64Encode(bytes, noxa::Base64Padding::Equals);
}

class LayerDamage : public testing::TestWithParam<DamageCase> {};

}  // namespace

TEST_P(LayerDamage, FailsToOpen) {
    // Sealed once for all cases; each case damages its own copy of the fields.
    static const std::string sealed = evpLayers("secret", kLayerPassword);
    auto fields = fieldsOf(sealed);
    ASSERT_EQ(fields.size(), 5u);
    GetParam().damage(fields);
    LogCapture log;
    EXPECT_EQ(opened(joined(fields), kLayerPassword), std::nullopt);
    EXPECT_TRUE(log.contains("DecryptAESGCM error"));
}

// The byte flips hit salt byte 40 of 64, the last IV byte and the last tag byte. "4097" changes
// the key and the AAD, while "04096" keeps the count but changes the AAD text. Zero, negative, one
// past the largest int and 1000001 are all refused. Space, line break and '-' are not accepted in
// base64, and 20 characters decode to only 15 tag bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerDamage,
    testing::Values(
        DamageCase{"SaltByte", [](auto& f) { flipByte(f[0], 40); }},
        DamageCase{"IVByte", [](auto& f) { flipByte(f[2], 11); }},
        DamageCase{"CipherByte", [](auto& f) { flipByte(f[3], 0); }},
        DamageCase{"TagByte", [](auto& f) { flipByte(f[4], 15); }},
        // The AAD covers the text of the first three fields as written.
        DamageCase{"SaltCharacter", [](auto& f) { f[0][0] = f[0][0] == 'A' ? 'B' : 'A'; }},
        DamageCase{"RoundsCharacter", [](auto& f) { f[1] = "4097"; }},
        DamageCase{"RoundsLeadingZero", [](auto& f) { f[1] = "04096"; }},
        DamageCase{"IVCharacter", [](auto& f) { f[2][3] = f[2][3] == 'A' ? 'B' : 'A'; }},
        DamageCase{"RoundsZero", [](auto& f) { f[1] = "0"; }},
        DamageCase{"RoundsNegative", [](auto& f) { f[1] = "-1"; }},
        DamageCase{"Rounds2Pow31", [](auto& f) { f[1] = "2147483648"; }},
        DamageCase{"RoundsAboveCap", [](auto& f) { f[1] = "1000001"; }},
        DamageCase{"RoundsWithSpace", [](auto& f) { f[1] = " 4096"; }},
        DamageCase{"SpaceInSalt", [](auto& f) { f[0].insert(4, " "); }},
        DamageCase{"LineBreakInCipher", [](auto& f) { f[3].insert(4, "\n"); }},
        DamageCase{"DashPadding", [](auto& f) { f[4].back() = '-'; }},
        DamageCase{"EmptyCipher", [](auto& f) { f[3].clear(); }},
        DamageCase{"ShortTag", [](auto& f) { f[4] = "AAAAAAAAAAAAAAAAAAAA"; }}),
    [](const auto& info) { return std::string(info.param.name); });
