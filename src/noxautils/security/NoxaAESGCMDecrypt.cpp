/*
 * Decrypts AES-256-GCM in one pass through OpenSSL's EVP interface. The cipher is chosen first,
 * then the IV length is set, then the key and IV, then the expected tag. The whole cipher text is
 * then run through, and the final call checks the tag. The steps are chained, so the first one
 * that fails picks the log message and the later ones are skipped.
 */
#include "noxautils/security/NoxaAESGCMDecrypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "noxautils/log/Log.h"
#include "noxautils/security/OpenSsl.h"

namespace noxa {

std::optional<Bytes> NoxaAESGCMDecrypt::decryptData(ByteView cipherText, ByteView key, ByteView iv, ByteView tag) {
    const openssl::CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        log::error("NoxaAESGCMDecrypt::decryptData - Unable to create EVP cypher contex.");
        return std::nullopt;
    }
    // GCM gives exactly as many plain bytes as cipher bytes, so this buffer holds all of the
    // update's output.
    Bytes plain(cipherText.size());
    int length = 0;
    int finalLength = 0;
    const char* failure = nullptr;
    if (key.size() != kKeySize ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
        failure = "Unable to initialize decryption.";
    } else if (iv.empty() || iv.size() > kMaxInputSize ||
               EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1) {
        failure = "Unable to set IV length.";
    } else if (EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data()) != 1) {
        failure = "Unable to initialize decryption.";
    } else if (tag.size() < kMinTagSize || tag.size() > kMaxTagSize ||
               EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                                   const_cast<uint8_t*>(tag.data())) != 1) {
        failure = "Unable to set tag.";
    } else if (cipherText.size() > kMaxInputSize ||
               EVP_DecryptUpdate(context.get(), plain.data(), &length, cipherText.data(),
                                 static_cast<int>(cipherText.size())) != 1) {
        failure = "Unable update decryption.";
    } else if (EVP_DecryptFinal_ex(context.get(), plain.data() + length, &finalLength) != 1) {
        failure = "Decryption verification failed.";
    }
    if (failure != nullptr) {
        // The failed steps' reasons are cleared, and any plain text written before the tag check
        // is wiped.
        ERR_clear_error();
        OPENSSL_cleanse(plain.data(), plain.size());
        log::error("NoxaAESGCMDecrypt::decryptData - {}", failure);
        return std::nullopt;
    }
    // The buffer is trimmed to what update and final report writing.
    plain.resize(size_t(length) + size_t(finalLength));
    return plain;
}

}  // namespace noxa
