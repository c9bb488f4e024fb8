/*
 * Seals ASCII text in five nested AES-GCM layers and opens it again. encrypt draws every salt and
 * derives the whole key chain first, then wraps the text from the innermost layer outward, each
 * finished layer text becoming the next layer's plain text. decrypt walks the other way: it parses
 * the outermost layer, derives its key from the password and each later key from the one before,
 * and checks every opened layer before going deeper. Random bytes come only through random_, so
 * salts and IVs can be fixed from outside.
 */
#include "viewer/vault/YelmCredStoreCrypto.h"

#include <algorithm>
#include <array>
#include <vector>

#include <openssl/rand.h>

#include "noxautils/log/Log.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/strings/Base64.h"
#include "viewer/vault/TCredStoreCrypto.h"

namespace viewer {

namespace {

using noxa::Base64Padding;
using noxa::SecretBytes;

constexpr size_t kFields = 5;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decimal digits only, 1 to the cap: the count decides how long opening
// takes, and it comes from the stored text.
std::optional<uint32_t> readRounds(std::string_view field) {
    // More than ten digits is refused before parsing, which also keeps the uint64_t sum from
    // overflowing, since ten digits stay below 10^10. Leading zeros are accepted, so "04096" reads
    // as 4096.
    if (field.empty() || field.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Zero rounds and anything above kMaxRounds, 1,000,000, are refused.
    if (value == 0 || value > YelmCredStoreCrypto::kMaxRounds) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The five fields of a layer, or nothing when the text does not split into
// exactly five.
std::optional<std::array<std::string_view, kFields>> splitLayer(std::string_view text) {
    std::array<std::string_view, kFields> fields;
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        // Checked before storing, so a sixth field returns nothing: "a.b.c.d.e" fills five fields
        // and breaks, "a.b.c.d.e.f" stops here, and "a.b.c.d" fails the count test below.
        if (count == kFields) return std::nullopt;
        fields[count++] = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != kFields) return std::nullopt;
    return fields;
}

std::optional<SecretBytes> decryptFailed() {
    noxa::log::error("YelmCredStoreCrypto::decrypt - DecryptAESGCM error");
    return std::nullopt;
}

}  // namespace

YelmCredStoreCrypto::YelmCredStoreCrypto()
    : random_([](std::span<uint8_t> buffer) {
          // RAND_bytes takes an int length, so a buffer longer than INT32_MAX is refused rather
          // than truncated.
          return buffer.size() <= static_cast<size_t>(INT32_MAX) &&
                 RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) == 1;
      }) {}

std::optional<std::string> YelmCredStoreCrypto::encrypt(std::string_view plainText, std::string_view key) const {
    noxa::log::info("YelmCredStoreCrypto::encrypt - encrypt...");
    if (!isAscii(key)) {
        noxa::log::error("YelmCredStoreCrypto::encrypt - the password holds a character outside ASCII");
        return std::nullopt;
    }
    // A plain text outside ASCII has no bytes to seal, which the sealing
    // refuses like the empty text.
    const std::string_view plain = isAscii(plainText) ? plainText : std::string_view();

    // Salts outermost first, then each layer's IV innermost first.
    std::array<std::array<uint8_t, kSaltSize>, kLayers> salts;
    std::array<SecretBytes, kLayers> keys;
    SecretBytes password(noxa::bytesOf(key));
    // keys[0] comes from the password and salts[0], and each later key from the key before it;
    // decrypt must rebuild the same chain outermost first.
    for (size_t k = 0; k < kLayers; ++k) {
        keys[k] = SecretBytes(TCredStoreCrypto::kKeySize);
        if (!random_(salts[k]) ||
            noxa::PBKDF2_HMAC_SHA256(k == 0 ? password.view() : keys[k - 1].view(), salts[k], kRounds,
                                     keys[k].span()) != 0) {
            noxa::log::error("YelmCredStoreCrypto::encrypt - EncryptAESGCM error");
            return std::nullopt;
        }
    }

    SecretBytes current(noxa::bytesOf(plain));
    std::string layer;
    // Counts down from the innermost layer (k = 4) to the outermost (k = 0), so the returned text
    // is sealed under keys[0].
    for (size_t k = kLayers; k-- > 0;) {
        std::array<uint8_t, kIVSize> iv;
        if (!random_(iv)) {
            noxa::log::error("YelmCredStoreCrypto::encrypt - EncryptAESGCM error");
            return std::nullopt;
        }
        // The prefix, ending with the third ".", is both the start of the layer text and its
        // additional authenticated data, so decrypt can recover it from the stored text as
        // written.
        const std::string prefix = noxa::base64Encode(salts[k], Base64Padding::Equals) + "." +
                                   std::to_string(kRounds) + "." + noxa::base64Encode(iv, Base64Padding::Equals) + ".";
        // GCM output is as long as its input; the doubled buffer is only headroom, and it is
        // trimmed to the written count below.
        std::vector<uint8_t> cipher(current.size() * 2);
        std::array<uint8_t, TCredStoreCrypto::kTagSize> tag;
        const int written = TCredStoreCrypto::EncryptAESGCM(
            current.view(), noxa::bytesOf(prefix), std::span<const uint8_t, TCredStoreCrypto::kKeySize>(keys[k].data(), TCredStoreCrypto::kKeySize),
            iv, cipher, tag);
        if (written <= 0) {
            noxa::log::error("YelmCredStoreCrypto::encrypt - EncryptAESGCM error");
            return std::nullopt;
        }
        cipher.resize(static_cast<size_t>(written));
        const std::string cipherField = noxa::base64Encode(cipher, Base64Padding::Equals);
        if (cipherField.empty()) {
            noxa::log::error("YelmCredStoreCrypto::encrypt - cipher is incorrect");
            return std::nullopt;
        }
        const std::string tagField = noxa::base64Encode(tag, Base64Padding::Equals);
        if (tagField.empty()) {
            noxa::log::error("YelmCredStoreCrypto::encrypt - tag is incorrect");
            return std::nullopt;
        }
        layer = prefix + cipherField + "." + tagField;
        // The whole layer text becomes the plain text of the next, outer layer.
        current.assign(noxa::bytesOf(layer));
    }
    return layer;
}

std::optional<SecretBytes> YelmCredStoreCrypto::decrypt(std::string_view cipherText, std::string_view key) const {
    noxa::log::info("YelmCredStoreCrypto::decrypt - decrypt...");
    if (!isAscii(key)) {
        noxa::log::error("YelmCredStoreCrypto::decrypt - the password holds a character outside ASCII");
        return std::nullopt;
    }
    SecretBytes password(noxa::bytesOf(key));
    SecretBytes current(noxa::bytesOf(cipherText));
    // Every layer is shorter than the whole text.
    SecretBytes opened(cipherText.size());
    for (size_t round = 0; round < kLayers; ++round) {
        const std::string_view text = textOf(current);
        const auto fields = splitLayer(text);
        if (!fields) continue;
        const auto salt = noxa::base64Decode((*fields)[0], Base64Padding::Equals);
        const auto rounds = readRounds((*fields)[1]);
        const auto iv = noxa::base64Decode((*fields)[2], Base64Padding::Equals);
        const auto cipher = noxa::base64Decode((*fields)[3], Base64Padding::Equals);
        const auto tag = noxa::base64Decode((*fields)[4], Base64Padding::Equals);
        // Each field must decode, the rounds must pass readRounds, and the tag must be exactly
        // kTagSize bytes; any miss ends the opening.
        if (!salt || !rounds || !iv || !cipher || !tag || salt->empty() || iv->empty() || cipher->empty() ||
            tag->size() != TCredStoreCrypto::kTagSize) {
            return decryptFailed();
        }
        SecretBytes layerKey(TCredStoreCrypto::kKeySize);
        if (noxa::PBKDF2_HMAC_SHA256(password.view(), *salt, *rounds, layerKey.span()) != 0) return decryptFailed();
        // The three field lengths plus three dots rebuild the prefix; with the usual sizes that is
        // 88 + 4 + 16 + 3 = 111 characters.
        const size_t aadLength = (*fields)[0].size() + (*fields)[1].size() + (*fields)[2].size() + 3;
        const int length = TCredStoreCrypto::DecryptAESGCM(
            *cipher, noxa::bytesOf(text.substr(0, aadLength)),
            std::span<const uint8_t, TCredStoreCrypto::kTagSize>(tag->data(), TCredStoreCrypto::kTagSize),
            std::span<const uint8_t, TCredStoreCrypto::kKeySize>(layerKey.data(), TCredStoreCrypto::kKeySize), *iv,
            opened.span());
        if (length <= 0) return decryptFailed();
        const noxa::ByteView plain = opened.view().first(static_cast<size_t>(length));
        // Every layer's plain text is either the next layer's text or the secret, both ASCII, so
        // any zero byte or byte of 0x80 or above stops the opening.
        if (std::any_of(plain.begin(), plain.end(), [](uint8_t b) { return b == 0 || b >= 0x80; })) {
            noxa::log::error("YelmCredStoreCrypto::decrypt - encriptedKey length is incorrect");
            return std::nullopt;
        }
        current.assign(plain);
        // The next layer's key is derived from this layer's key, matching the chain built by
        // encrypt.
        password = std::move(layerKey);
    }
    // After the last round current holds the opened text.
    return current;
}

}  // namespace viewer
