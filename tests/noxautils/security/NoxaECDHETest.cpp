/*
 * Exercises NoxaECDHE, which makes a key pair on a curve named by its libcrypto number, exports
 * its public point as dash-padded base64, takes the peer's point as text and derives the shared
 * secret. Calls go in the order createKey, setPeerPublicKey, genSharedSecret, and when an earlier
 * step fails or is skipped the later ones fail. Peer points are accepted in hybrid, uncompressed
 * or compressed SEC1 form with either padding. Malformed points and points from another curve are
 * refused, and no OpenSSL errors are left queued.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include "noxautils/security/NoxaECDHE.h"
#include "noxautils/strings/Base64.h"

using noxa::Base64Padding;
using noxa::Bytes;
using noxa::NoxaECDHE;

namespace {

// Decodes a side's public text back to the raw point bytes.
Bytes pointOf(const NoxaECDHE& side) { return *noxa::base64Decode(side.publicKey(), Base64Padding::Dash); }

std::string textOf(const Bytes& point, Base64Padding padding = Base64Padding::Dash) {
    return noxa::base64Encode(point, padding);
}

struct Pair {
    // Both sides use secp521r1 and get fresh keys in the constructor.
    NoxaECDHE local{NoxaECDHE::kSecp521r1};
    NoxaECDHE remote{NoxaECDHE::kSecp521r1};
    Pair() {
        EXPECT_TRUE(local.createKey());
        EXPECT_TRUE(remote.createKey());
    }
};

}  // namespace

TEST(NoxaECDHE, TwoSidesAgreeOnA66ByteSecretOverHybridPublicTexts) {
    Pair pair;
    const std::string localText = pair.local.publicKey();
    const std::string remoteText = pair.remote.publicKey();
    for (const std::string& text : {localText, remoteText}) {
        // A 133-byte point is 44 groups of three bytes plus one byte, so base64 gives 45 groups of
        // four, 180 characters, ending in two pad characters.
        EXPECT_EQ(text.size(), 180u);
        EXPECT_EQ(text.substr(178), "--");
        const Bytes point = *noxa::base64Decode(text, Base64Padding::Dash);
        // The 133 bytes are one prefix byte and two 66-byte coordinates.
        ASSERT_EQ(point.size(), 133u);
        // Hybrid: 0x06 or 0x07 by the parity of y, y's last byte.
        EXPECT_EQ(point[0], 0x06 | (point.back() & 1));
    }
    ASSERT_TRUE(pair.local.setPeerPublicKey(remoteText));
    ASSERT_TRUE(pair.remote.setPeerPublicKey(localText));
    ASSERT_TRUE(pair.local.genSharedSecret());
    ASSERT_TRUE(pair.remote.genSharedSecret());
    // The secret has the 66-byte coordinate length of P-521 and is the same on both sides.
    EXPECT_EQ(pair.local.secret_len(), 66u);
    EXPECT_TRUE(std::ranges::equal(pair.local.secret(), pair.remote.secret()));
}

TEST(NoxaECDHE, TakesThePeerPointInEverySec1FormAndPaddingForm) {
    Pair pair;
    const Bytes hybrid = pointOf(pair.remote);
    Bytes uncompressed = hybrid;
    uncompressed[0] = 0x04;
    // Compressed form keeps the prefix and x, 1 + 66 = 67 bytes, with prefix 0x02 or 0x03 taken
    // from the parity bit of the hybrid prefix.
    Bytes compressed(hybrid.begin(), hybrid.begin() + 67);
    compressed[0] = 0x02 | (hybrid[0] & 1);

    ASSERT_TRUE(pair.remote.setPeerPublicKey(pair.local.publicKey()));
    ASSERT_TRUE(pair.remote.genSharedSecret());
    // The remote side's secret is the target that each form of peer text must reproduce on the
    // local side.
    const Bytes expected(pair.remote.secret().begin(), pair.remote.secret().end());
    for (const std::string& text : {textOf(hybrid), textOf(hybrid, Base64Padding::Equals), textOf(uncompressed),
                                    textOf(compressed)}) {
        ASSERT_TRUE(pair.local.setPeerPublicKey(text)) << text;
        ASSERT_TRUE(pair.local.genSharedSecret());
        EXPECT_TRUE(std::ranges::equal(pair.local.secret(), expected));
    }
}

TEST(NoxaECDHE, RefusesPointsOfOtherCurvesAndDamagedPoints) {
    Pair pair;
    NoxaECDHE p256(NID_X9_62_prime256v1);
    ASSERT_TRUE(p256.createKey());
    const Bytes good = pointOf(pair.remote);

    Bytes offCurve = good;
    // One bit changed in x takes the point off the curve, a flipped prefix bit claims the wrong y
    // parity, and dropping a byte breaks the length.
    offCurve[40] ^= 0x01;
    Bytes wrongParity = good;
    wrongParity[0] ^= 0x01;
    Bytes cut = good;
    cut.pop_back();
    // The list also refuses a P-256 point, a lone zero byte, 133 zero bytes, empty text, text
    // outside the base64 alphabet, and 4000 characters of valid base64.
    const std::string cases[] = {
        p256.publicKey(),  textOf(offCurve), textOf(wrongParity), textOf(cut), textOf(Bytes{0x00}),
        textOf(Bytes(133, 0)), "", "not base64!", std::string(4000, 'A'),
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(pair.local.setPeerPublicKey(text)) << text;
        // After a refusal no peer point is held, so no secret can be derived and its length stays
        // zero.
        EXPECT_FALSE(pair.local.genSharedSecret());
        EXPECT_EQ(pair.local.secret_len(), 0u);
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(NoxaECDHE, StepsOutOfOrderOrOnAnUnknownCurveFail) {
    NoxaECDHE fresh(NoxaECDHE::kSecp521r1);
    // Before createKey there is no public text and no secret.
    EXPECT_EQ(fresh.publicKey(), "");
    EXPECT_FALSE(fresh.genSharedSecret());

    // libcrypto knows no curve numbered 99999, so key creation fails and the peer step is refused
    // too.
    NoxaECDHE unknown(99999);
    EXPECT_FALSE(unknown.createKey());
    EXPECT_EQ(unknown.publicKey(), "");
    EXPECT_FALSE(unknown.setPeerPublicKey(fresh.publicKey()));

    // Any curve libcrypto names works the same way.
    NoxaECDHE a(NID_secp384r1);
    NoxaECDHE b(NID_secp384r1);
    ASSERT_TRUE(a.createKey() && b.createKey());
    ASSERT_TRUE(a.setPeerPublicKey(b.publicKey()) && a.genSharedSecret());
    // P-384 yields a 48-byte secret.
    EXPECT_EQ(a.secret_len(), 48u);
}

TEST(NoxaECDHE, GarbagePeerTextsOfEveryLengthAreRefused) {
    NoxaECDHE side(NoxaECDHE::kSecp521r1);
    ASSERT_TRUE(side.createKey());
    // A fixed seed makes the garbage the same on every run.
    std::mt19937 random(11);
    for (size_t length = 0; length <= 160; ++length) {
        Bytes garbage(length);
        for (auto& byte : garbage) byte = uint8_t(random());
        EXPECT_FALSE(side.setPeerPublicKey(textOf(garbage))) << length;
    }
    const Bytes good = pointOf(side);
    // Every proper prefix of a valid point, including the empty one, must be refused.
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(side.setPeerPublicKey(textOf(Bytes(good.begin(), good.begin() + length)))) << length;
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}
