// The login's key computations against fixed vectors, computed once apart
// from this code (Python's hashlib and hmac, and a plain RC4) from the
// handshake's formulas.

#include <gtest/gtest.h>

#include "noxautils/security/Digest.h"
#include "noxautils/security/NoxaECDHE.h"
#include "viewer/login/SessionKeys.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;
using noxa::bytesOf;
using viewer::SessionKeys;

constexpr std::string_view kChallenge = "K7dQ2mZr9xWb4TfA";
constexpr std::string_view kUser = "FarlinkViewer";
constexpr std::string_view kPassword = "s3rver-Passw0rd";
constexpr std::string_view kSessionId = "S-1042";
// PBKDF2-HMAC-SHA256 of the password with the salt "saltsalt" and 1000 +
// 20000 rounds.
constexpr std::string_view kDerivedPassword = "423A0DE096329E44261459F6AB1D184B2E2F448F98E1F0A7B341AF55FCD910F4";

// A 256-byte seed (and a longer one): the letters and digits, repeated.
std::string seed(size_t size) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    while (text.size() < size) text += alphabet;
    return text.substr(0, size);
}

std::string upperHex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// A 256-byte key as its first 16 bytes and the SHA-256 of all of it.
struct KeyPrint {
    std::string head;
    std::string digest;
};
KeyPrint printOf(ByteView key) { return {upperHex(key.first(16)), noxa::sha256UpperHex(key)}; }

TEST(SessionKeys, ParsesOnlyWellFormedSalts) {
    Bytes salt;
    uint32_t iterations = 0;
    ASSERT_TRUE(SessionKeys::ParseSaltString("c2FsdHNhbHQ-:1000", salt, iterations));
    EXPECT_EQ(std::string(salt.begin(), salt.end()), "saltsalt");
    EXPECT_EQ(iterations, 1000u);
    ASSERT_TRUE(SessionKeys::ParseSaltString("c2FsdHNhbHQ=:7", salt, iterations));
    EXPECT_EQ(iterations, 7u);
    // The largest count whose rounds stay within the bound still parses.
    ASSERT_TRUE(SessionKeys::ParseSaltString("c2FsdHNhbHQ-:3980000", salt, iterations));
    EXPECT_EQ(iterations + SessionKeys::kSaltExtraRounds, SessionKeys::kMaxPeerRounds);
    using Reading = SessionKeys::SaltReading;
    for (const char* bad : {"", "  ", "c2FsdHNhbHQ-:0", "c2FsdHNhbHQ-", "c2FsdHNhbHQ-:10:10", ":1000",
                            "c2FsdHNhbHQ-:x", "!!!:5"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SessionKeys::ReadSaltString(bad, salt, iterations), Reading::Malformed);
    }
    // Counts over the bound are told apart, so that the login can end on
    // them; the largest 64-bit count must not wrap round into the bound.
    for (const char* over : {"c2FsdHNhbHQ-:3980001", "c2FsdHNhbHQ-:4000000000", "c2FsdHNhbHQ-:18446744073709551615",
                             "c2FsdHNhbHQ-:99999999999999999999999"}) {
        SCOPED_TRACE(over);
        EXPECT_EQ(SessionKeys::ReadSaltString(over, salt, iterations), Reading::TooManyRounds);
        EXPECT_FALSE(SessionKeys::ParseSaltString(over, salt, iterations));
    }
}

struct ChallengeCase {
    const char* name;
    uint32_t version;
    std::string_view salt;
    std::string answer;
    uint32_t answerMode;
    std::optional<std::string_view> derived;
};

void PrintTo(const ChallengeCase& c, std::ostream* os) { *os << c.name; }

class ChallengeAnswerTest : public testing::TestWithParam<ChallengeCase> {};

TEST_P(ChallengeAnswerTest, MatchesTheReferenceAnswer) {
    const auto& c = GetParam();
    const auto answer =
        SessionKeys::GenChallengeAnswer(bytesOf(kChallenge), bytesOf(kUser), bytesOf(kPassword), c.version, c.salt);
    EXPECT_EQ(answer.answer, c.answer);
    EXPECT_EQ(answer.answerMode, c.answerMode);
    ASSERT_EQ(answer.derivedPasswd.has_value(), c.derived.has_value());
    if (c.derived) {
        EXPECT_EQ(upperHex(*answer.derivedPasswd), *c.derived);
    }
}

// MD5 of "challenge:user:password"; HMAC-SHA256 of the challenge under
// "user:password" or "user:" and the derived password; each as upper-case
// hex, then base64 with "-" for "=".
INSTANTIATE_TEST_SUITE_P(
    Versions, ChallengeAnswerTest,
    testing::Values(
        ChallengeCase{"md5", 0, "", "MzU4Mjc0QjI4MjU3QzAzRDhCRTVGMEM2MkYxMzlGMDY-", 0, std::nullopt},
        ChallengeCase{"md5_ignores_the_salt", 0, "c2FsdHNhbHQ-:1000", "MzU4Mjc0QjI4MjU3QzAzRDhCRTVGMEM2MkYxMzlGMDY-",
                      0, std::nullopt},
        ChallengeCase{"hmac", 1, "",
                      "QTkyMTFFODEyNUQzMDRFMjA5Q0FENTk2QkQyMUE1MEFFNEVFNUY0OUE4QTk1MDA2QjI4QjA4NTFGQ0ZERDRGMg--", 0,
                      std::nullopt},
        ChallengeCase{"hmac_with_unparsable_salt", 1, "c2FsdHNhbHQ-:0",
                      "QTkyMTFFODEyNUQzMDRFMjA5Q0FENTk2QkQyMUE1MEFFNEVFNUY0OUE4QTk1MDA2QjI4QjA4NTFGQ0ZERDRGMg--", 0,
                      std::nullopt},
        ChallengeCase{"hmac_with_derived_password", 1, "c2FsdHNhbHQ-:1000",
                      "MTU1NTg2QUUxMzlERTM5NjZGQTQ4QUY5Q0I4RTJBQzZFRUNCNjg0N0Y3QTJDMDIyRUJGNEMyQUZFQjBEOTIyNA--", 2,
                      kDerivedPassword}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionKeys, KeyDigestsOfBothModes) {
    // Mode 0: the 32 hex characters of the MD5 of "C:U:P" themselves.
    const auto legacy =
        SessionKeys::GenKeyDigest_V2(bytesOf(kSessionId), bytesOf(kUser), bytesOf(kPassword), SessionKeys::kLegacyKeys);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(std::string(legacy->begin(), legacy->end()), "92ADF536111C5E2DC3B534AA566D9DEE");
    // The agent reads "C:U:P" up to its first zero byte: what follows one
    // in the password changes nothing in mode 0, and everything in mode 2.
    using namespace std::string_literals;
    const std::string cut = std::string(kPassword) + "\0tail"s;
    const auto legacyCut =
        SessionKeys::GenKeyDigest_V2(bytesOf(kSessionId), bytesOf(kUser), bytesOf(cut), SessionKeys::kLegacyKeys);
    ASSERT_TRUE(legacyCut);
    EXPECT_EQ(*legacyCut, *legacy);
    // Mode 2: PBKDF2 of "U:P" and a zero byte, salted with C, 1024 rounds.
    const auto derived =
        SessionKeys::GenKeyDigest_V2(bytesOf(kSessionId), bytesOf(kUser), bytesOf(kPassword), SessionKeys::kDerivedKeys);
    ASSERT_TRUE(derived);
    ASSERT_EQ(derived->size(), 256u);
    const auto print = printOf(*derived);
    EXPECT_EQ(print.head, "19BD61283AB7B757DC6A0919C3CDA1E3");
    EXPECT_EQ(print.digest, "76D5B00B11B1415DE957040206D522128E4BECF174AFF0B380323DF8BB49D84E");
    EXPECT_NE(SessionKeys::GenKeyDigest_V2(bytesOf(kSessionId), bytesOf(kUser), bytesOf(cut), SessionKeys::kDerivedKeys),
              derived);
}

struct StreamKeyCase {
    const char* name;
    std::string password;
    size_t seedSize;
    uint32_t answerMode;
    // Nothing when the seed is refused.
    std::optional<KeyPrint> key;
};

void PrintTo(const StreamKeyCase& c, std::ostream* os) { *os << c.name; }

class StreamKeyTest : public testing::TestWithParam<StreamKeyCase> {};

TEST_P(StreamKeyTest, MatchesTheReferenceKey) {
    const auto& c = GetParam();
    SessionKeys::StreamKey key{};
    const bool made =
        SessionKeys::GenSessionEncryptKey_V2(bytesOf(kUser), bytesOf(c.password), bytesOf(seed(c.seedSize)),
                                             c.answerMode, key);
    ASSERT_EQ(made, c.key.has_value());
    if (c.key) {
        const auto print = printOf(key);
        EXPECT_EQ(print.head, c.key->head);
        EXPECT_EQ(print.digest, c.key->digest);
    }
}

// Mode 0: RC4 keyed with "U:P" (its first 256 bytes) over the seed; mode 2:
// PBKDF2 of "U:P" (no zero byte) salted with the seed, 4096 rounds.
INSTANTIATE_TEST_SUITE_P(
    Modes, StreamKeyTest,
    testing::Values(
        StreamKeyCase{"rc4", std::string(kPassword), 256, 0,
                      KeyPrint{"C271AD2FFCE892A99ABB18246E471AEF",
                               "B5DADF0978E7E66054798AF4A76478E9B9DAE710948EC5B82E640A0584F2CE53"}},
        StreamKeyCase{"rc4_key_of_its_first_256_bytes", std::string(300, 'x'), 256, 0,
                      KeyPrint{"378B6A5E853F7A97263BBFB342D99F9D",
                               "AE89B5C59322FDFFA94A308DFE47892C7688261157CFF5346F5A1E743ABA4D37"}},
        StreamKeyCase{"rc4_seed_one_short", std::string(kPassword), 255, 0, std::nullopt},
        StreamKeyCase{"rc4_seed_one_long", std::string(kPassword), 257, 0, std::nullopt},
        StreamKeyCase{"pbkdf2", std::string(kPassword), 256, 2,
                      KeyPrint{"CE186A34481A1D50C5140896EFEDEECF",
                               "E9CC2F3B433A0A2A96B54A5D5809BEECC9BD4BCCA76463F35619C150327BB211"}},
        StreamKeyCase{"pbkdf2_longer_seed", std::string(kPassword), 300, 2,
                      KeyPrint{"A3DB0F89B7345BDDC3E861405988D2E2",
                               "AEC97FC445CF16D0F4C39A095B013223C5B106A82EA7BE1C6BB1DF77285CF30E"}},
        StreamKeyCase{"pbkdf2_seed_short", std::string(kPassword), 255, 2, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionKeys, CipherOfTheAgentsOffer) {
    const struct {
        bool aes;
        int32_t size;
        uint32_t cipher;
    } cases[] = {
        {false, 256, SessionKeys::kCipherRC4}, {true, 0, SessionKeys::kCipherAES128},
        {true, 128, SessionKeys::kCipherAES128}, {true, 192, SessionKeys::kCipherAES192},
        {true, 256, SessionKeys::kCipherAES256}, {true, 512, SessionKeys::kCipherAES128},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionKeys::sessionCipherFor(c.aes, c.size), c.cipher) << c.aes << " " << c.size;
    }
}

TEST(SessionKeys, SessionTokenIsTheUpperCaseMd5OfAnIdentifierWithContent) {
    EXPECT_EQ(SessionKeys::GenSessionToken("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(SessionKeys::GenSessionToken("  "), "");
    EXPECT_EQ(SessionKeys::GenSessionToken(""), "");
}

TEST(SessionKeys, ReKeyingRefusesARoundCountAboveTheBoundAndKeepsTheKey) {
    noxa::NoxaECDHE agent(noxa::NoxaECDHE::kSecp521r1);
    noxa::NoxaECDHE viewer(noxa::NoxaECDHE::kSecp521r1);
    ASSERT_TRUE(agent.createKey());
    ASSERT_TRUE(viewer.createKey());
    SessionKeys::StreamKey key{};
    key.fill(0x5a);
    const auto before = key;
    EXPECT_EQ(SessionKeys::deriveEncryptionKeyFromSharedSecret(viewer, agent.publicKey(),
                                                               SessionKeys::kMaxPeerRounds + 1, key),
              SessionKeys::Derivation::Refused);
    EXPECT_EQ(key, before);
    EXPECT_EQ(SessionKeys::deriveEncryptionKeyFromSharedSecret(viewer, "not a key", 1, key),
              SessionKeys::Derivation::Failed);
    EXPECT_EQ(key, before);
    EXPECT_EQ(SessionKeys::deriveEncryptionKeyFromSharedSecret(viewer, agent.publicKey(), 1, key),
              SessionKeys::Derivation::Derived);
    EXPECT_NE(key, before);
}

// A salt whose count is refused derives nothing: the caller ends the login
// instead of answering with the plain password.
TEST(ChallengeAnswerRefusal, ASaltAboveTheCeilingDerivesNothing) {
    const auto answer = SessionKeys::GenChallengeAnswer(bytesOf(kChallenge), bytesOf(kUser), bytesOf(kPassword), 1,
                                                        "c2FsdHNhbHQ-:4000000");
    EXPECT_TRUE(answer.tooManyRounds);
    EXPECT_FALSE(answer.derivedPasswd);
    EXPECT_TRUE(answer.answer.empty());
}

}  // namespace
