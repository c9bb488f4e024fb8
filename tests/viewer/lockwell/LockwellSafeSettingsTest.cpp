/*
 * Tests the settings record that keeps a technician's password-manager sign-in. Each secret is
 * sealed in two layers, with keys derived by PBKDF2 from a pass-key group, random salts and the
 * identity text. The record is saved as JSON in an in-memory secret store, under a key derived
 * from the technician's name. Save, load and delete report through the main queue, so the fixture
 * installs a headless queue in SetUp and each helper drains it before reading the outcome. The
 * tests run from the known-answer layering and salt cutting up to round trips, foreign identities,
 * blank values and damaged entries.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "noxautils/security/NoxaAESCTRBase.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/security/TextDigests.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/lockwell/LockwellSafeSettings.h"

namespace viewer {
namespace {

using nlohmann::json;

// User name, display name and computer name; identityText joins them and the technician with
// colons, technician last, as the first test shows.
const LockwellIdentity kIdentity{"tech", "Tech Person", "workstation"};

// Raw UTF-8 bytes of the text, with no conversion, as the key derivation below takes its password
// and salt.
noxa::Bytes bytes(const std::string& text) { return noxa::Bytes(text.begin(), text.end()); }

// Encodes with '=' padding, the form the sealed text uses for its random parts.
std::string b64(const std::string& text) { return noxa::base64Encode(bytes(text), noxa::Base64Padding::Equals); }

class LockwellSafeSettingsTest : public testing::Test {
protected:
    // Must run before any settings call, because every save, load and delete callback is posted to
    // this queue.
    void SetUp() override { platform::MainQueue::install(main); }
    void TearDown() override {
        // Draining first lets callbacks queued by the test's last step run while the queue is
        // still installed.
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // Each call builds a fresh object over the same shared store, so a load through settings(tech)
    // reads what another instance saved.
    LockwellSafeSettings settings(const std::string& tech, const LockwellIdentity& identity = kIdentity) {
        return LockwellSafeSettings(tech, store, identity);
    }

    // Saves and waits for the store.
    void save(const LockwellSafeSettings& settings) {
        // Stays false both when the callback never runs and when it reports failure, so the
        // assertion catches either case.
        bool saved = false;
        settings.saveLockWellSettings([&saved](bool ok) { saved = ok; });
        main->drain();
        ASSERT_TRUE(saved);
    }

    std::pair<bool, LockwellSafeSettings> load(const LockwellSafeSettings& settings) {
        // The optional tells "callback never ran" apart from "ran with loaded false".
        std::optional<std::pair<bool, LockwellSafeSettings>> result;
        settings.loadLockWellSettings([&result](bool loaded, LockwellSafeSettings read) {
            result.emplace(loaded, std::move(read));
        });
        main->drain();
        EXPECT_TRUE(result.has_value());
        // When the callback never ran, the EXPECT above has already failed; returning false with
        // the caller's settings lets the test go on.
        return result ? std::move(*result) : std::pair{false, settings};
    }

    json storedRecord(const LockwellSafeSettings& settings) {
        // A missing key yields a null JSON value, on which contains() is false for every entry
        // name.
        const auto text = store->value(settings.getLockwellUserDefsKeyName());
        return text ? json::parse(*text) : json();
    }

    // Every field is set, and the access token's plain text "access" is later checked to appear in
    // no sealed entry.
    LockwellSafeSettings filled(const std::string& tech) {
        LockwellSafeSettings s = settings(tech);
        s.isSSO = true;
        s.email = "tech@example.com";
        s.datacenter = "de";
        s.apiPassPhrase = "enc-pass";
        s.apiPhrase = "enc-pass";
        s.apiSecret = "app-token";
        s.apiToken = "legacy";
        s.accessToken = "access";
        s.refreshToken = "refresh";
        return s;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<platform::MemorySecretStore> store = std::make_shared<platform::MemorySecretStore>();
};

// The stored text rebuilt layer by layer from the primitives, with fixed
// random texts and counts.
TEST_F(LockwellSafeSettingsTest, EnciphersInTwoLayersAsTheKnownAnswerBuildsIt) {
    // Group 5 supplies the two pass keys; asserting them ties the known answer below to exactly
    // these keys.
    const LockwellPassKeys keys = LockwellPassKeys::group(5);
    ASSERT_EQ(keys.crypto, "Tq8!Sp2@Ro6#Qn9$Pm3%Ol7&Nk1*Mj5+");
    ASSERT_EQ(keys.secureString, "By5%Ax9&Zw2*Yv6+Xu3=Wt7^Vs1?Ur4_");
    // r1 and r2 salt the inner layer, r3 and r4 the outer; 3600 is the inner iteration count n1
    // and 4999 the outer count n2.
    LockwellSafeSettings::Randoms randoms{"R1aaaaaaaaaaaaaa", "R2bbbbbbbbbbbbbb", "R3cccccccccccccc",
                                          "R4dddddddddddddd", 3600, 4999};
    const std::string identity = settings("alice").identityText();
    ASSERT_EQ(identity, "tech:Tech Person:workstation:alice");

    const auto sealed = LockwellSafeSettings::encrypt(keys, identity, "access-token", randoms);
    ASSERT_TRUE(sealed.has_value());
    // The sealed text reads base64(r3):base64(r4):n2: followed by the outer cipher text in base64.
    const std::string prefix = b64(randoms.r3) + ":" + b64(randoms.r4) + ":4999:";
    ASSERT_EQ(sealed->substr(0, prefix.size()), prefix);

    // Outer layer: AES-256 counter mode under K2, counter block from the
    // crypto pass key, HMAC-SHA256 of the cipher text appended.
    std::array<uint8_t, 32> k2{};
    // K2 takes the crypto pass key as password and r3 + identity + r4 as salt, with n2 = 4999
    // iterations; 0 means the derivation succeeded.
    ASSERT_EQ(noxa::PBKDF2_HMAC_SHA256(bytes(keys.crypto), bytes(randoms.r3 + identity + randoms.r4), 4999, k2), 0);
    std::array<uint8_t, 16> counter{};
    // The counter block is the first 16 bytes of the crypto pass key, so it is the same for every
    // record sealed under this group.
    std::copy_n(keys.crypto.begin(), 16, counter.begin());
    const auto outer = noxa::base64Decode(sealed->substr(prefix.size()), noxa::Base64Padding::Equals);
    ASSERT_TRUE(outer.has_value());
    auto decipher = noxa::TAESCTRDecrypt::initWithData(counter, k2, 256, true);
    const auto inner = decipher->decryptData(*outer);
    ASSERT_TRUE(inner.has_value());
    const std::string innerText(inner->begin(), inner->end());
    // Re-enciphering the inner text under the same counter and key reproduces the stored bytes
    // exactly, so the outer layer adds no randomness beyond r3, r4 and n2.
    auto encipher = noxa::TAESCTREncrypt::initWithData(counter, k2, 256, true);
    EXPECT_EQ(encipher->encryptData(*inner), *outer);

    // Inner layer: the random parts, N1 and a cipher-1 secure string keyed
    // with K1.
    const std::string innerPrefix = b64(randoms.r1) + ":" + b64(randoms.r2) + ":3600:";
    // The inner text repeats the same shape with r1, r2 and n1 = 3600, followed by the secure
    // string in base64.
    ASSERT_EQ(innerText.substr(0, innerPrefix.size()), innerPrefix);
    std::array<uint8_t, 32> k1{};
    // K1 uses the secure-string pass key with salt r1 + identity + r2 and n1 iterations.
    ASSERT_EQ(
        noxa::PBKDF2_HMAC_SHA256(bytes(keys.secureString), bytes(randoms.r1 + identity + randoms.r2), 3600, k1), 0);
    noxa::VuSecureString secure(k1, noxa::VuSecureString::kCipherAES);
    ASSERT_TRUE(secure.LoadFromBase64(innerText.substr(innerPrefix.size())));
    EXPECT_EQ(secure.GetText(), "access-token");

    EXPECT_EQ(LockwellSafeSettings::decrypt(keys, identity, *sealed), "access-token");
    // Any change to the identity text changes both salts, so decrypt yields nullopt rather than
    // wrong text; another group's keys fail the same way.
    EXPECT_EQ(LockwellSafeSettings::decrypt(keys, identity + "x", *sealed), std::nullopt);
    EXPECT_EQ(LockwellSafeSettings::decrypt(LockwellPassKeys::group(4), identity, *sealed), std::nullopt);
}

// saltPart counts UTF-16 units but keeps that many leading UTF-8 bytes, so a multi-byte character
// can be cut in the middle.
TEST_F(LockwellSafeSettingsTest, SaltPartsKeepAsManyBytesAsTheTextHasUtf16Units) {
    // "José": four UTF-16 units, five UTF-8 bytes; the last byte is cut.
    EXPECT_EQ(LockwellSafeSettings::saltPart("Jos\xC3\xA9"), (noxa::Bytes{'J', 'o', 's', 0xC3}));
    // ASCII text has one unit per byte and stays whole.
    EXPECT_EQ(LockwellSafeSettings::saltPart("abc"), bytes("abc"));
    // A character outside the basic plane takes two units and keeps two of
    // its four bytes.
    EXPECT_EQ(LockwellSafeSettings::saltPart("\xF0\x9F\x98\x80"), (noxa::Bytes{0xF0, 0x9F}));

    // The identity's cut salt is what the keys are derived from.
    const LockwellIdentity jose{"jose", "Jos\xC3\xA9", "pc"};
    // With an empty technician, the identity text ends at the computer name with no trailing
    // colon.
    const std::string identity = settings("", jose).identityText();
    EXPECT_EQ(identity, "jose:Jos\xC3\xA9:pc");
    // Both layers use 3524 iterations, so either count is easy to reproduce below.
    LockwellSafeSettings::Randoms randoms{"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb", "cccccccccccccccc",
                                          "dddddddddddddddd", 3524, 3524};
    const auto keys = LockwellPassKeys::group(1);
    const auto sealed = LockwellSafeSettings::encrypt(keys, identity, "v", randoms);
    ASSERT_TRUE(sealed);
    std::array<uint8_t, 32> k2{};
    // The salt is rebuilt by hand: r3, then the cut identity, then r4; r3 and r4 are ASCII and
    // keep every byte.
    noxa::Bytes salt = bytes(randoms.r3);
    const noxa::Bytes cut = bytes("jose:Jos\xC3\xA9:pc");
    salt.insert(salt.end(), cut.begin(), cut.end() - 1);  // 13 units of 14 bytes
    const noxa::Bytes r4 = bytes(randoms.r4);
    salt.insert(salt.end(), r4.begin(), r4.end());
    ASSERT_EQ(noxa::PBKDF2_HMAC_SHA256(bytes(keys.crypto), salt, 3524, k2), 0);
    std::array<uint8_t, 16> counter{};
    std::copy_n(keys.crypto.begin(), 16, counter.begin());
    // Base64 has no colons, so the outer cipher text is whatever follows the last colon.
    const auto outer = noxa::base64Decode(sealed->substr(sealed->rfind(':') + 1), noxa::Base64Padding::Equals);
    // A value back here shows that the key derived from the cut salt is the one the record was
    // sealed with.
    EXPECT_TRUE(noxa::TAESCTRDecrypt::initWithData(counter, k2, 256, true)->decryptData(*outer).has_value());
    EXPECT_EQ(LockwellSafeSettings::decrypt(keys, identity, *sealed), "v");
}

TEST_F(LockwellSafeSettingsTest, RecordRoundTripsUnderTheTechniciansKey) {
    const LockwellSafeSettings written = filled("alice");
    // The store key is "LockWell_" plus the SHA-256 hex digest of the technician name.
    EXPECT_EQ(written.getLockwellUserDefsKeyName(), "LockWell_" + noxa::SHA256HexDigest("alice"));
    // A whitespace-only technician counts as none and gives the bare key name.
    EXPECT_EQ(settings(" ").getLockwellUserDefsKeyName(), "LockWell");
    save(written);

    const json record = storedRecord(written);
    // Email, data centre and the sign-on flag are stored in the clear, the flag as a JSON boolean.
    EXPECT_EQ(record["email"], "tech@example.com");
    EXPECT_EQ(record["datacenter"], "de");
    EXPECT_EQ(record["issso"], true);
    // The API key was never set, so no entry is written for it.
    EXPECT_FALSE(record.contains("apikey"));
    for (const char* entry : {"apipassphrase", "apiphrase", "apisecret", "apitoken", "accesstoken", "refreshtoken"}) {
        ASSERT_TRUE(record.contains(entry)) << entry;
        // Each secret is sealed, so the plain token text must appear in no stored entry.
        EXPECT_EQ(record[entry].get<std::string>().find("access"), std::string::npos) << entry;
    }

    // A fresh object for the same technician reads the record back through both layers.
    auto [loaded, read] = load(settings("alice"));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(read.isSSO);
    EXPECT_EQ(read.email, "tech@example.com");
    EXPECT_EQ(read.datacenter, "de");
    EXPECT_EQ(read.apiPassPhrase, "enc-pass");
    EXPECT_EQ(read.apiPhrase, "enc-pass");
    EXPECT_EQ(read.apiSecret, "app-token");
    EXPECT_EQ(read.apiToken, "legacy");
    EXPECT_EQ(read.accessToken, "access");
    EXPECT_EQ(read.refreshToken, "refresh");

    // Deleting removes the record.
    settings("alice").deleteLockWellSettings();
    main->drain();
    EXPECT_FALSE(store->value(written.getLockwellUserDefsKeyName()).has_value());
    // With the record gone, the load reports false.
    EXPECT_FALSE(load(settings("alice")).first);
}

TEST_F(LockwellSafeSettingsTest, AnotherTechnicianOrIdentityReadsNothing) {
    save(filled("alice"));
    // Bob's record is another key: none there.
    EXPECT_FALSE(load(settings("bob")).first);

    // Alice's record copied under Bob's key: Bob's identity cannot open it,
    // so the SSO record loads with every secret empty and nothing to renew.
    store->setValue(settings("bob").getLockwellUserDefsKeyName(),
                    *store->value(settings("alice").getLockwellUserDefsKeyName()));
    auto [bobLoaded, bob] = load(settings("bob"));
    // A sign-on record still loads; undecryptable phrase fields read as empty strings and token
    // fields as nullopt.
    EXPECT_TRUE(bobLoaded);
    EXPECT_EQ(bob.apiPhrase, "");
    EXPECT_EQ(bob.accessToken, std::nullopt);
    EXPECT_EQ(bob.refreshToken, std::nullopt);

    // The same technician under another operating-system account.
    auto [otherLoaded, other] = load(settings("alice", {"someone", "Someone Else", "workstation"}));
    EXPECT_TRUE(otherLoaded);
    EXPECT_EQ(other.apiToken, "");
    EXPECT_EQ(other.accessToken, std::nullopt);
}

TEST_F(LockwellSafeSettingsTest, KeyedRecordNeedsEveryKeyEntry) {
    // Not single sign-on and no API key: the load stops there.
    LockwellSafeSettings written = filled("alice");
    // Without sign-on, the load needs the API key entry, which filled() never sets.
    written.isSSO = false;
    save(written);
    auto [loaded, read] = load(settings("alice"));
    EXPECT_FALSE(loaded);
    // The load stops before the sealed entries, so even those present in the record stay empty.
    EXPECT_EQ(read.apiPassPhrase, "");
    EXPECT_EQ(read.apiToken, "");

    // With every key entry and a legacy token it loads.
    written.apiKey = "key";
    save(written);
    EXPECT_TRUE(load(settings("alice")).first);
}

TEST_F(LockwellSafeSettingsTest, BlankValuesAreNotWrittenAndSavesNeverRepeat) {
    LockwellSafeSettings written = filled("alice");
    // Whitespace-only text counts as blank and is left out of the record.
    written.apiToken = " \t ";
    save(written);
    EXPECT_FALSE(storedRecord(written).contains("apitoken"));
    // An absent entry reads back as an empty string.
    EXPECT_EQ(load(settings("alice")).second.apiToken, "");

    const json first = storedRecord(written);
    save(written);
    const json second = storedRecord(written);
    // Each save draws fresh randoms, so the same token is sealed to a different text every time.
    EXPECT_NE(first["accesstoken"], second["accesstoken"]);

    // Iteration counts stay within their range, in both layers.
    for (int i = 0; i < 40; ++i) {
        const auto randoms = LockwellSafeSettings::Randoms::draw();
        for (uint32_t count : {randoms.n1, randoms.n2}) {
            EXPECT_GE(count, LockwellSafeSettings::kMinimumIterations);
            EXPECT_LE(count, LockwellSafeSettings::kMaximumIterations);
        }
        EXPECT_EQ(randoms.r1.size(), 16u);
    }
}

TEST_F(LockwellSafeSettingsTest, DamagedEntriesReadAsEmpty) {
    save(filled("alice"));
    json record = storedRecord(settings("alice"));
    // The tenth character from the end lies in the outer cipher text; swapping A and B there
    // changes its bytes, so the entry no longer opens.
    std::string damaged = record["accesstoken"];
    char& inside = damaged[damaged.size() - 10];
    inside = inside == 'A' ? 'B' : 'A';
    record["accesstoken"] = damaged;
    // Three colon-separated parts lack the fourth, the cipher text itself.
    record["refreshtoken"] = "only:three:parts";
    record["apitoken"] = "";
    store->setValue(settings("alice").getLockwellUserDefsKeyName(), record.dump());
    auto [loaded, read] = load(settings("alice"));
    // Damaged or empty entries do not fail the load; each reads as empty or nullopt, and intact
    // entries such as apiSecret still open.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(read.accessToken, std::nullopt);
    EXPECT_EQ(read.refreshToken, std::nullopt);
    EXPECT_EQ(read.apiToken, "");
    EXPECT_EQ(read.apiSecret, "app-token");

    // Text that is not JSON makes the whole load report false.
    store->setValue(settings("alice").getLockwellUserDefsKeyName(), "{not json");
    EXPECT_FALSE(load(settings("alice")).first);
}

}  // namespace
}  // namespace viewer
