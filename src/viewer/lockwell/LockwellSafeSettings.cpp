/*
 * Keeps one technician's password-manager sign-in in the platform secret store as a JSON record,
 * named by a hash of the technician's user name. The e-mail, the data centre and the single
 * sign-on flag are stored in clear. Each key and token is sealed twice: first by a VuSecureString
 * under a key derived from its group's secure-string pass key, then by AES-CTR under a second key
 * derived from the group's crypto pass key. Both derivations are salted with fresh random texts
 * and the identity of the local account and computer. makeRecord and readRecord must give each
 * field the same group, since another group's pass keys derive other keys.
 */
#include "viewer/lockwell/LockwellSafeSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <vector>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/NoxaAESCTRBase.h"
#include "noxautils/security/NoxaRandomUtils.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/security/RandomText.h"
#include "noxautils/security/SecretBytes.h"
#include "noxautils/security/TextDigests.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"

namespace viewer {

namespace {

using nlohmann::json;

constexpr size_t kKeySize = 32;
constexpr uint32_t kKeyBits = 256;

// Splits on every colon and keeps empty fields: "a::b" gives three parts, and a text with no colon
// gives one part (an empty one for an empty text). Callers require exactly four.
std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        parts.emplace_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) return parts;
        start = colon + 1;
    }
}

// Only a whole decimal from 1 up to the uint32 maximum passes: "12a", "-3", "+3", "0" and
// overflowing values give nothing, so no derivation runs with zero iterations.
std::optional<uint32_t> parseCount(std::string_view text) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// A random part of a stored value: its base64 read as Windows-1252 text.
std::optional<std::string> randomPart(std::string_view base64) {
    // Invalid or empty base64 is refused, so an emptied random field fails the whole read.
    const auto bytes = noxa::base64Decode(base64, noxa::Base64Padding::Equals);
    if (!bytes || bytes->empty()) return std::nullopt;
    return noxa::decodeText(*bytes, noxa::TextEncoding::WindowsCP1252);
}

std::string encodeRandom(const std::string& text) {
    return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Equals);
}

bool deriveKey(const std::string& random1, const std::string& identity, const std::string& random2,
               const std::string& passKey, uint32_t iterations, std::span<uint8_t> key) {
    // Each part is cut by saltPart first; the salt becomes random1, identity, random2 in that
    // order, although generateAndDeriveKey takes the identity third.
    const noxa::Bytes salt1 = LockwellSafeSettings::saltPart(random1);
    const noxa::Bytes saltId = LockwellSafeSettings::saltPart(identity);
    const noxa::Bytes salt2 = LockwellSafeSettings::saltPart(random2);
    return LockwellSafeSettings::generateAndDeriveKey(salt1, salt2, saltId, noxa::bytesOf(passKey), iterations, key);
}

std::array<uint8_t, 16> counterBlock(const std::string& cryptoPassKey) {
    std::array<uint8_t, 16> block{};
    // The first 16 bytes of the crypto pass key, zero-padded: a 5-character key fills 5 bytes and
    // leaves 11 zeros. The block depends only on the group's pass key, not on the randoms.
    for (size_t i = 0; i < block.size() && i < cryptoPassKey.size(); ++i) block[i] = uint8_t(cryptoPassKey[i]);
    return block;
}

}  // namespace

LockwellIdentity LockwellIdentity::current() {
    LockwellIdentity identity;
    // Without a password entry both names stay empty; the full name is the GECOS field up to its
    // first comma, or the whole field when it has none.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) {
        if (entry->pw_name) identity.shortName = entry->pw_name;
        if (entry->pw_gecos) {
            const std::string gecos = entry->pw_gecos;
            identity.fullName = gecos.substr(0, gecos.find(','));
        }
    }
    std::array<char, 256> host{};
    // The array starts zeroed and one byte is held back, so the name stays NUL-terminated even
    // when cut; if the call fails, the computer name stays empty.
    if (::gethostname(host.data(), host.size() - 1) == 0) identity.computerName = host.data();
    return identity;
}

LockwellPassKeys LockwellPassKeys::group(int group) {
    const auto& configuration = noxa::Configuration::shared();
    const std::string suffix = std::to_string(group);
    return {configuration.get("lockwell.secure_string_pass_key_" + suffix),
            configuration.get("lockwell.crypto_pass_key_" + suffix)};
}

LockwellSafeSettings::LockwellSafeSettings(std::string techUsername, std::shared_ptr<platform::SecretStore> store,
                                           LockwellIdentity identity)
    : techUsername_(std::move(techUsername)), store_(std::move(store)), identity_(std::move(identity)) {}

std::string LockwellSafeSettings::getLockwellUserDefsKeyName() const {
    // Each technician gets a record of their own; a user name without content uses the plain name.
    if (!noxa::hasContent(techUsername_)) return "LockWell";
    return "LockWell_" + noxa::SHA256HexDigest(techUsername_);
}

std::string LockwellSafeSettings::identityText() const {
    // The identity enters every salt, so under another account, full name, host or technician the
    // same record derives other keys.
    std::string text = identity_.shortName + ":" + identity_.fullName + ":" + identity_.computerName;
    if (!techUsername_.empty()) text += ":" + techUsername_;
    return text;
}

noxa::Bytes LockwellSafeSettings::saltPart(std::string_view text) {
    // Counts the UTF-16 units the UTF-8 text would take and keeps that many leading bytes: ASCII
    // stays whole, while "héllo" (6 bytes, 5 units) keeps its first 5 bytes. The min keeps the cut
    // inside the text when a cut-off sequence counts more units than it has bytes.
    size_t units = 0;
    for (const char c : text) {
        const auto byte = uint8_t(c);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        units += byte >= 0xF0 ? 2 : 1;         // four-byte sequences take a surrogate pair
    }
    const size_t count = std::min(units, text.size());
    return noxa::Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
}

bool LockwellSafeSettings::generateAndDeriveKey(noxa::ByteView random1, noxa::ByteView random2,
                                                noxa::ByteView identity, noxa::ByteView passKey, uint32_t iterations,
                                                std::span<uint8_t> key) {
    noxa::Bytes salt;
    salt.reserve(random1.size() + identity.size() + random2.size());
    salt.insert(salt.end(), random1.begin(), random1.end());
    salt.insert(salt.end(), identity.begin(), identity.end());
    salt.insert(salt.end(), random2.begin(), random2.end());
    // PBKDF2-HMAC-SHA256 fills the whole key span; only a zero return counts as success.
    return noxa::PBKDF2_HMAC_SHA256(passKey, salt, iterations, key) == 0;
}

LockwellSafeSettings::Randoms LockwellSafeSettings::Randoms::draw() {
    Randoms randoms;
    randoms.r1 = noxa::randomStringOfLen(kRandomTextLength);
    randoms.r2 = noxa::randomStringOfLen(kRandomTextLength);
    randoms.r3 = noxa::randomStringOfLen(kRandomTextLength);
    randoms.r4 = noxa::randomStringOfLen(kRandomTextLength);
    // Each write draws two new iteration counts, each 2500 above the helper's draw; they are
    // stored beside their randoms, so a reader needs no fixed count.
    randoms.n1 = noxa::NoxaRandomUtils::randomRangeFromMin(1024, 2500) + 2500;
    randoms.n2 = noxa::NoxaRandomUtils::randomRangeFromMin(1024, 2500) + 2500;
    return randoms;
}

std::optional<std::string> LockwellSafeSettings::encrypt(const LockwellPassKeys& keys, const std::string& identity,
                                                         const std::string& value, const Randoms& randoms) {
    noxa::SecretBytes k1(kKeySize);
    noxa::SecretBytes k2(kKeySize);
    if (!deriveKey(randoms.r1, identity, randoms.r2, keys.secureString, randoms.n1, k1.span()) ||
        !deriveKey(randoms.r3, identity, randoms.r4, keys.crypto, randoms.n2, k2.span())) {
        noxa::log::info("Exception - key derivation failed");
        return std::nullopt;
    }
    noxa::VuSecureString secure(k1.view(), noxa::VuSecureString::kCipherAES);
    if (!secure.SaveToString(value, 0)) return std::nullopt;
    // The inner text holds r1, r2 and n1 beside the sealed value, so they travel under the AES-CTR
    // layer; the outer text holds r3, r4 and n2 in clear, laid out the same way.
    const std::string inner = encodeRandom(randoms.r1) + ":" + encodeRandom(randoms.r2) + ":" +
                              std::to_string(randoms.n1) + ":" + secure.GetSecureTextBase64();
    const auto block = counterBlock(keys.crypto);
    auto cipher = noxa::TAESCTREncrypt::initWithData(block, k2.view(), kKeyBits, true);
    if (!cipher) return std::nullopt;
    const auto sealed = cipher->encryptData(noxa::Bytes(inner.begin(), inner.end()));
    if (!sealed) return std::nullopt;
    return encodeRandom(randoms.r3) + ":" + encodeRandom(randoms.r4) + ":" + std::to_string(randoms.n2) + ":" +
           noxa::base64Encode(*sealed, noxa::Base64Padding::Equals);
}

std::optional<std::string> LockwellSafeSettings::decrypt(const LockwellPassKeys& keys, const std::string& identity,
                                                         const std::string& enciphered) {
    const auto outer = splitFields(enciphered);
    if (outer.size() != 4) {
        noxa::log::info("Invalid encrypted data...");
        return std::nullopt;
    }
    const auto r3 = randomPart(outer[0]);
    const auto r4 = randomPart(outer[1]);
    const auto n2 = parseCount(outer[2]);
    auto data = noxa::base64Decode(outer[3], noxa::Base64Padding::Equals);
    if (!r3 || !r4 || !n2 || !data) {
        noxa::log::info("Invalid encrypted data...");
        return std::nullopt;
    }
    noxa::SecretBytes k2(kKeySize);
    // k2 comes from the stored r3, r4 and n2; the identity and pass key must match those used when
    // writing, or different key bytes result.
    if (!deriveKey(*r3, identity, *r4, keys.crypto, *n2, k2.span())) return std::nullopt;
    auto cipher = noxa::TAESCTRDecrypt::initWithData(counterBlock(keys.crypto), k2.view(), kKeyBits, true);
    if (!cipher) return std::nullopt;
    const auto plain = cipher->decryptData(std::move(*data));
    if (!plain) return std::nullopt;
    const auto inner = splitFields(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
    // AES-CTR turns any key into some bytes, so a wrong key is caught here, or by the randoms,
    // counts and VuSecureString load below; each case logs and gives nothing.
    if (inner.size() != 4) {
        noxa::log::info("Unexpected data...");
        return std::nullopt;
    }
    const auto r1 = randomPart(inner[0]);
    const auto r2 = randomPart(inner[1]);
    const auto n1 = parseCount(inner[2]);
    noxa::SecretBytes k1(kKeySize);
    if (!r1 || !r2 || !n1 || !deriveKey(*r1, identity, *r2, keys.secureString, *n1, k1.span())) {
        noxa::log::info("Unexpected data...");
        return std::nullopt;
    }
    noxa::VuSecureString secure(k1.view(), noxa::VuSecureString::kCipherAES);
    if (!secure.LoadFromBase64(inner[3])) {
        noxa::log::info("Failed to decrypt...");
        return std::nullopt;
    }
    return secure.GetText();
}

std::string LockwellSafeSettings::readSetting(const json& record, const char* name, int group) const {
    const auto found = record.find(name);
    std::optional<std::string> value;
    // An absent, non-string or empty entry is not decrypted; it reads as an empty string, as a
    // failed decryption does, and the log names only the field.
    if (found != record.end() && found->is_string() && !found->get_ref<const std::string&>().empty()) {
        value = decrypt(LockwellPassKeys::group(group), identityText(), found->get<std::string>());
    }
    if (!value) {
        noxa::log::info("Unable to read value with name: {}", name);
        return {};
    }
    return *value;
}

void LockwellSafeSettings::writeSetting(json& record, const char* name, const std::string& value, int group) const {
    // A value without content writes no entry, and neither does a failed encryption, so a reader
    // finds the field absent. New randoms on every write make two saves of one value differ.
    if (!noxa::hasContent(value)) return;
    if (auto sealed = encrypt(LockwellPassKeys::group(group), identityText(), value, Randoms::draw())) {
        record[name] = std::move(*sealed);
    }
}

json LockwellSafeSettings::makeRecord() const {
    json record = json::object();
    if (email) record["email"] = *email;
    if (datacenter) record["datacenter"] = *datacenter;
    // issso is always written; the access and refresh tokens share group 5 with the API token.
    record["issso"] = isSSO;
    writeSetting(record, "apikey", apiKey, 1);
    writeSetting(record, "apipassphrase", apiPassPhrase, 2);
    writeSetting(record, "apiphrase", apiPhrase, 3);
    writeSetting(record, "apisecret", apiSecret, 4);
    writeSetting(record, "apitoken", apiToken, 5);
    writeSetting(record, "accesstoken", accessToken.value_or(""), 5);
    writeSetting(record, "refreshtoken", refreshToken.value_or(""), 5);
    return record;
}

bool LockwellSafeSettings::readRecord(const json& record) {
    if (!record.is_object()) return false;
    const auto text = [&record](const char* name) -> std::optional<std::string> {
        const auto found = record.find(name);
        if (found == record.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    email = text("email");
    datacenter = text("datacenter");
    const auto sso = record.find("issso");
    // The flag is set by true or by a non-zero integer; any other type, or no entry, means false.
    isSSO = sso != record.end() && ((sso->is_boolean() && sso->get<bool>()) ||
                                    (sso->is_number_integer() && sso->get<int64_t>() != 0));
    const std::array<std::pair<const char*, std::string*>, 4> keyEntries = {
        {{"apikey", &apiKey}, {"apipassphrase", &apiPassPhrase}, {"apiphrase", &apiPhrase}, {"apisecret", &apiSecret}}};
    int group = 1;
    // Groups 1 to 4 follow makeRecord's order. Without single sign-on, the first key that reads
    // empty returns false and leaves the later fields as they were; with it, empty keys are kept.
    for (const auto& [name, field] : keyEntries) {
        *field = readSetting(record, name, group++);
        if (!isSSO && field->empty()) return false;
    }
    apiToken = readSetting(record, "apitoken", 5);
    // An entry that reads as nothing leaves its token absent: nothing to renew.
    const auto token = [this, &record](const char* name) -> std::optional<std::string> {
        std::string value = readSetting(record, name, 5);
        if (value.empty()) return std::nullopt;
        return value;
    };
    refreshToken = token("refreshtoken");
    accessToken = token("accesstoken");
    // A single sign-on record loads without an API token; any other record needs one with content.
    return isSSO || noxa::hasContent(apiToken);
}

void LockwellSafeSettings::loadLockWellSettings(
    std::function<void(bool loaded, LockwellSafeSettings settings)> done) const {
    // With no store, done gets false and an unchanged copy of these settings.
    if (!store_) {
        if (done) done(false, *this);
        return;
    }
    store_->read(getLockwellUserDefsKeyName(),
                 [copy = *this, done = std::move(done)](std::optional<std::string> value) mutable {
                     bool loaded = false;
                     if (value) {
                         // Parsed without exceptions: unreadable text marks the record as
                         // discarded and is logged without its content.
                         const json record = json::parse(*value, nullptr, false);
                         if (record.is_discarded()) {
                             noxa::log::info("Exception - the stored password-manager sign-in is not readable");
                         } else {
                             loaded = copy.readRecord(record);
                         }
                     }
                     if (done) done(loaded, std::move(copy));
                 });
}

void LockwellSafeSettings::saveLockWellSettings(std::function<void(bool saved)> done) const {
    // The replace handler turns invalid UTF-8 into replacement characters, so dump does not throw.
    const std::string text = makeRecord().dump(-1, ' ', false, json::error_handler_t::replace);
    if (!store_) {
        if (done) done(false);
        return;
    }
    store_->write(getLockwellUserDefsKeyName(), text, [done = std::move(done)](bool stored) {
        if (done) done(stored);
    });
}

void LockwellSafeSettings::deleteLockWellSettings(std::function<void(bool removed)> done) const {
    if (!store_) {
        if (done) done(false);
        return;
    }
    store_->remove(getLockwellUserDefsKeyName(), [done = std::move(done)](bool removed) {
        if (done) done(removed);
    });
}

}  // namespace viewer
