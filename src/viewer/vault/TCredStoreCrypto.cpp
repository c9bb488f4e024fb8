/*
 * Seals and opens AES-256-GCM with OpenSSL EVP. Each call makes its own context, freed by
 * CipherContext on every return, and runs a fixed order: cipher, IV length, key and IV, additional
 * data, data, final. Encrypt reads the tag after final and answers 0 on failure; decrypt sets the
 * expected tag before final and answers -1 on failure.
 */
#include "viewer/vault/TCredStoreCrypto.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/evp.h>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The EVP calls take int lengths; a size above INT_MAX would be cut short by the casts below.
bool fitsInt(size_t size) { return size <= static_cast<size_t>(INT_MAX); }

}  // namespace

int TCredStoreCrypto::EncryptAESGCM(noxa::ByteView plain, noxa::ByteView aad, std::span<const uint8_t, kKeySize> key,
                                    noxa::ByteView iv, std::span<uint8_t> cipher, std::span<uint8_t, kTagSize> tag) {
    // GCM writes exactly as many cipher bytes as plain bytes, so a shorter output buffer is
    // refused up front.
    if (!fitsInt(plain.size()) || !fitsInt(aad.size()) || !fitsInt(iv.size()) || cipher.size() < plain.size()) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to encrypt... sizes out of range");
        return 0;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - unable to create new context...");
        return 0;
    }
    // The cipher is chosen first with no key or IV, because the IV length must be set after the
    // cipher is known but before the IV is given.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to initialize encryption...");
        return 0;
    }
    // Any IV length the caller passes is applied; the key and IV follow in the next init call.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to set IV length...");
        return 0;
    }
    if (EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data()) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to initialize encryption...");
        return 0;
    }
    int written = 0;
    // A null output pointer makes this update take the bytes as additional data only; the count
    // written is not used.
    if (EVP_EncryptUpdate(context.get(), nullptr, &written, aad.data(), static_cast<int>(aad.size())) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to add aad data...");
        return 0;
    }
    int length = 0;
    // GCM is a stream mode, so length equals plain.size() here.
    if (EVP_EncryptUpdate(context.get(), cipher.data(), &length, plain.data(), static_cast<int>(plain.size())) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to encrypt... Update failed...");
        return 0;
    }
    int finalLength = 0;
    // Final writes after the update bytes; for GCM it normally adds none, leaving finalLength 0.
    if (EVP_EncryptFinal_ex(context.get(), cipher.data() + length, &finalLength) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to encrypt... Finish failed...");
        return 0;
    }
    // The tag is only available after final has run.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
        noxa::log::error("TCredStoreCrypto::EncryptAESGCM - Unable to encrypt... Finish failed...");
        return 0;
    }
    // Five plain bytes answer 5 + 0 = 5; an empty plain text answers 0, the same value as a
    // failure.
    return length + finalLength;
}

int TCredStoreCrypto::DecryptAESGCM(noxa::ByteView cipher, noxa::ByteView aad, std::span<const uint8_t, kTagSize> tag,
                                    std::span<const uint8_t, kKeySize> key, noxa::ByteView iv,
                                    std::span<uint8_t> plain) {
    // The plain buffer must hold at least the cipher length, since GCM decrypts byte for byte.
    if (!fitsInt(cipher.size()) || !fitsInt(aad.size()) || !fitsInt(iv.size()) || plain.size() < cipher.size()) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to decrypt... sizes out of range");
        return -1;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to create new context...");
        return -1;
    }
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to initialize decryption...");
        return -1;
    }
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to set IV length...");
        return -1;
    }
    if (EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data()) != 1) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to initialize decryption...");
        return -1;
    }
    int written = 0;
    // As in encrypt, the null output pointer marks the additional data.
    if (EVP_DecryptUpdate(context.get(), nullptr, &written, aad.data(), static_cast<int>(aad.size())) != 1) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to update aad data...");
        return -1;
    }
    int length = 0;
    if (EVP_DecryptUpdate(context.get(), plain.data(), &length, cipher.data(), static_cast<int>(cipher.size())) != 1) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to update data...");
        return -1;
    }
    // EVP_CIPHER_CTX_ctrl takes a writable pointer even to set the tag.
    uint8_t expected[kTagSize];
    std::copy(tag.begin(), tag.end(), expected);
    // The expected tag must be set before final, which is where it is checked.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), expected) != 1) {
        noxa::log::error("TCredStoreCrypto::DecryptAESGCM - Unable to set expected tag value...");
        return -1;
    }
    int finalLength = 0;
    // A tag mismatch fails here without a log line; update has already written bytes into plain,
    // so callers must ignore plain whenever -1 comes back.
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + length, &finalLength) <= 0) return -1;
    return length + finalLength;
}

}  // namespace viewer
