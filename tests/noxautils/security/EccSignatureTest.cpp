/*
 * Tests ECDSA signing and checking through EccSignatureGenerator, EccSignatureValidator and
 * EccSignature. Key pairs are made on the spot with OpenSSL and written as PEM. The generator
 * takes the private key as base64 of that PEM and returns the DER signature as lower-case hex; the
 * validator takes the public PEM bytes, the message and that hex. The tests cover a round trip on
 * two curves, rejection of altered signatures, messages and keys, unreadable keys, missing inputs
 * and garbage hex, comparing the exact log lines of each failure. Several end by checking that the
 * OpenSSL error queue was left empty.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "noxautils/security/EccSignature.h"
#include "noxautils/security/OpenSsl.h"
#include "noxautils/strings/Base64.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

using noxa::EccSignature;
using noxa::EccSignatureGenerator;
using noxa::EccSignatureValidator;
using noxa::bytesOf;

namespace {

// A fresh key pair as PEM texts, the way the back end hands them out.
struct PemKeys {
    std::string privateKey;
    std::string publicKey;

    // Makes a key pair on the named curve; with a passphrase the private PEM is encrypted with
    // AES-256-CBC, a key the generator must refuse.
    explicit PemKeys(const char* curve, const char* passphrase = nullptr) {
        noxa::openssl::PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve));
        const noxa::openssl::Bio priv(BIO_new(BIO_s_mem()));
        const noxa::openssl::Bio pub(BIO_new(BIO_s_mem()));
        const EVP_CIPHER* cipher = passphrase ? EVP_aes_256_cbc() : nullptr;
        // With a null callback, PEM uses the last argument as the password text; a null passphrase
        // goes with a null cipher, so the key is written unencrypted.
        PEM_write_bio_PrivateKey(priv.get(), key.get(), cipher, nullptr, 0, nullptr, const_cast<char*>(passphrase));
        PEM_write_bio_PUBKEY(pub.get(), key.get());
        privateKey = read(priv.get());
        publicKey = read(pub.get());
    }

    // Base64 of the private PEM text, the form the generator takes.
    std::string privateBase64() const { return noxa::base64Encode(bytesOf(privateKey), noxa::Base64Padding::Dash); }

    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the BIO
    // is freed.
    static std::string read(BIO* bio) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        return std::string(data, size_t(size));
    }
};

const std::string kChallenge = "gateway challenge 5f1c";

const std::string kVerificationFailed = "EccSignatureValidator::validateHexSignatureWithKeyData - Verification failed.";

}  // namespace

TEST(EccSignature, GeneratedHexSignatureVerifiesWithTheMatchingKey) {
    for (const char* curve : {"P-256", "P-521"}) {
        SCOPED_TRACE(curve);
        const PemKeys keys(curve);
        const std::string hex = EccSignatureGenerator::generateHexSignatureWithBase64PrivateKey(keys.privateBase64(),
                                                                                                kChallenge);
        ASSERT_FALSE(hex.empty());
        // Hex of whole bytes has even length; the test allows at most 512 characters, that is 256
        // bytes of DER.
        EXPECT_EQ(hex.size() % 2, 0u);
        EXPECT_LE(hex.size(), 512u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(hex.substr(0, 2), "30");  // a DER sequence
        EXPECT_TRUE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf(keys.publicKey), kChallenge, hex));
    }
}

TEST(EccSignature, AFlippedBitAnotherContentOrAnotherKeyFailsVerification) {
    const PemKeys keys("P-521");
    const PemKeys other("P-521");
    const std::string hex =
        EccSignatureGenerator::generateHexSignatureWithBase64PrivateKey(keys.privateBase64(), kChallenge);
    ASSERT_FALSE(hex.empty());

    const noxa::Bytes der = test::fromHex(hex);
    // Each byte gets one bit flipped, the bit position moving with i % 8, and every altered
    // signature must fail and log the validator's line.
    for (size_t i = 0; i < der.size(); ++i) {
        noxa::Bytes flipped = der;
        flipped[i] ^= uint8_t(1 << (i % 8));
        LogCapture log;
        EXPECT_FALSE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf(keys.publicKey), kChallenge,
                                                                           test::toHex(flipped)))
            << i;
        EXPECT_TRUE(log.contains(kVerificationFailed));
    }
    LogCapture log;
    // A changed message and another key both get past parsing and fail at the final check, so each
    // adds two lines, in call order.
    EXPECT_FALSE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf(keys.publicKey), kChallenge + ".", hex));
    EXPECT_FALSE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf(other.publicKey), kChallenge, hex));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"EccSignature::verify - Can't do final verification.",
                                                     kVerificationFailed,
                                                     "EccSignature::verify - Can't do final verification.",
                                                     kVerificationFailed}));
    // ERR_peek_error of 0 means no OpenSSL errors were left queued for later calls.
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(EccSignature, OddHexIsRefusedBeforeAnyKeyIsRead) {
    LogCapture log;
    // "abc" has odd length, so checking stops before the key text "no key" is read, with one log
    // line.
    EXPECT_FALSE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf("no key"), kChallenge, "abc"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "EccSignatureValidator::validateHexSignatureWithKeyData - Invalid hex signature length."});
}

TEST(EccSignature, KeysThatCannotBeReadAreReportedAsSuch) {
    const PemKeys keys("P-256");
    const PemKeys locked("P-256", "passphrase");
    {
        LogCapture log;
        // A private-key PEM is not a public key, so loading fails and the validator adds its own
        // line.
        EXPECT_FALSE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf(keys.privateKey), kChallenge, "30"));
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"EccSignature::loadPubKeyFromPEMData - Can't load public key.",
                                            "EccSignatureValidator::validateHexSignatureWithKeyData - Unable to load "
                                            "public key."}));
    }
    // Each is refused by the private-key loader with one line: base64 of a public key, an
    // encrypted private key, raw PEM text, a cut PEM, and a text one byte over kMaxPEMSize.
    const std::string notKeys[] = {
        noxa::base64Encode(bytesOf(keys.publicKey), noxa::Base64Padding::Dash),
        locked.privateBase64(),
        keys.privateKey,  // PEM text, not its base64
        noxa::base64Encode(bytesOf(keys.privateKey.substr(0, 100)), noxa::Base64Padding::Dash),
        noxa::base64Encode(noxa::Bytes(EccSignature::kMaxPEMSize + 1, 'A'), noxa::Base64Padding::Dash),
    };
    for (const std::string& key : notKeys) {
        LogCapture log;
        EXPECT_EQ(EccSignatureGenerator::generateHexSignatureWithBase64PrivateKey(key, kChallenge), "");
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"EccSignature::loadPrivKeyFromPEMBase64 - Can't load private key."});
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(EccSignature, SigningAndVerifyingWithoutKeysFail) {
    // A default EccSignature holds no key, so both calls fail at their first check.
    EccSignature signature;
    LogCapture log;
    EXPECT_FALSE(signature.sign(bytesOf(kChallenge), EVP_sha256()));
    EXPECT_FALSE(signature.verify(bytesOf(kChallenge), bytesOf("sig"), EVP_sha256()));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"EccSignature::sign - No key or input message",
                                                     "EccSignature::verify - No key, message or signature."}));
}

// Cut signatures and random hex of many lengths never verify, and fail with
// the validator's and the verifier's own lines only.
TEST(EccSignature, TruncatedAndGarbageSignaturesFailCleanly) {
    const PemKeys keys("P-521");
    const std::string hex =
        EccSignatureGenerator::generateHexSignatureWithBase64PrivateKey(keys.privateBase64(), kChallenge);
    const std::set<std::string> known = {
        "EccSignatureValidator::validateHexSignatureWithKeyData - Invalid hex signature length.",
        kVerificationFailed,
        "EccSignature::verify - No key, message or signature.",
        "EccSignature::verify - Can't do final verification.",
    };
    std::mt19937 random(5);
    std::vector<std::string> cases;
    // Every proper prefix of the good signature, from length 0 to one short of whole.
    for (size_t length = 0; length < hex.size(); ++length) cases.push_back(hex.substr(0, length));
    // Printable characters from 32 to 126, at lengths 0, 3, 6 up to 600, drawn from a fixed seed
    // so a failure repeats on every run.
    for (size_t length = 0; length <= 600; length += 3) {
        std::string garbage(length, ' ');
        for (auto& c : garbage) c = char(random() % 95 + 32);
        cases.push_back(garbage);
    }
    for (const std::string& signature : cases) {
        LogCapture log;
        EXPECT_FALSE(EccSignatureValidator::validateHexSignatureWithKeyData(bytesOf(keys.publicKey), kChallenge,
                                                                           signature));
        // Any log line outside the four known ones fails the case.
        for (const auto& line : log.lines()) EXPECT_TRUE(known.contains(line)) << line;
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}
