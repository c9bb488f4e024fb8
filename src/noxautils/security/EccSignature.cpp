/*
 * Reads PEM keys through read-only memory BIOs into the two key slots. It signs with
 * EVP_DigestSign and checks with EVP_DigestVerify. The generator and validator classes are
 * one-call forms that build a temporary EccSignature, load one key and use it once. Every failure
 * path clears this thread's OpenSSL error queue before logging, so libcrypto errors never outlive
 * the call.
 */
#include "noxautils/security/EccSignature.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/Hex.h"

namespace noxa {

namespace {

// Refuses every passphrase: libcrypto would otherwise ask on the terminal.
int noPassphrase(char*, int, int, void*) { return -1; }

// A PEM larger than kMaxPEMSize yields a null Bio, which the loaders treat as an unreadable key;
// the limit also keeps the size cast to int in range. The memory BIO reads the caller's bytes in
// place, so `pem` must outlive the Bio.
openssl::Bio memoryBio(ByteView pem) {
    if (pem.size() > EccSignature::kMaxPEMSize) return nullptr;
    return openssl::Bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

}  // namespace

bool EccSignature::loadPubKeyFromPEMData(ByteView pem) {
    const auto bio = memoryBio(pem);
    // The key is reset even on failure, so a failed load drops any key loaded before.
    evpVerifyKey.reset(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (!evpVerifyKey) {
        // Clears the parse errors so a later takeError on this thread does not report them.
        ERR_clear_error();
        log::error("EccSignature::loadPubKeyFromPEMData - Can't load public key.");
        return false;
    }
    return true;
}

bool EccSignature::loadPrivKeyFromPEMBase64(std::string_view base64) {
    auto pem = base64Decode(base64, Base64Padding::Dash);
    const auto bio = pem ? memoryBio(*pem) : nullptr;
    evpSignKey.reset(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
    // The decoded PEM holds private key material and is wiped whether or not parsing succeeded.
    if (pem) OPENSSL_cleanse(pem->data(), pem->size());
    if (!evpSignKey) {
        ERR_clear_error();
        log::error("EccSignature::loadPrivKeyFromPEMBase64 - Can't load private key.");
        return false;
    }
    return true;
}

std::optional<Bytes> EccSignature::sign(ByteView message, const EVP_MD* digest) {
    if (!evpSignKey) {
        log::error("EccSignature::sign - No key or input message");
        return std::nullopt;
    }
    const openssl::MdContext context(EVP_MD_CTX_new());
    if (!context) {
        log::error("EccSignature::sign - Can't create context");
        return std::nullopt;
    }
    // The else-if chain runs each step only after the previous one succeeded, and `failure` names
    // the first step that failed.
    const char* failure = nullptr;
    Bytes signature;
    size_t length = 0;
    if (EVP_DigestSignInit(context.get(), nullptr, digest, nullptr, evpSignKey.get()) != 1) {
        failure = "Can't init digest signing.";
    } else if (EVP_DigestSignUpdate(context.get(), message.data(), message.size()) != 1) {
        failure = "Can't update digest signing.";
    } else if (EVP_DigestSignFinal(context.get(), nullptr, &length) != 1) {
        failure = "Can't finalize signing.";
    } else {
        signature.resize(length);
        if (EVP_DigestSignFinal(context.get(), signature.data(), &length) != 1) failure = "Can't finalize signing.";
    }
    if (failure != nullptr) {
        ERR_clear_error();
        log::error("EccSignature::sign - {}", failure);
        return std::nullopt;
    }
    // A DER ECDSA signature can be shorter than the length reported first, so the buffer is cut to
    // the length actually written.
    signature.resize(length);
    return signature;
}

bool EccSignature::verify(ByteView message, ByteView signature, const EVP_MD* digest) {
    // An empty signature is refused before any context is made.
    if (!evpVerifyKey || signature.empty()) {
        log::error("EccSignature::verify - No key, message or signature.");
        return false;
    }
    const openssl::MdContext context(EVP_MD_CTX_new());
    const char* failure = nullptr;
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, evpVerifyKey.get()) != 1) {
        failure = "Can't init digest verification.";
    } else if (EVP_DigestVerifyUpdate(context.get(), message.data(), message.size()) != 1) {
        failure = "Can't update digest verification.";
    } else if (EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size()) != 1) {
        failure = "Can't do final verification.";
    }
    if (failure != nullptr) {
        ERR_clear_error();
        log::error("EccSignature::verify - {}", failure);
        return false;
    }
    return true;
}

std::string EccSignatureGenerator::generateHexSignatureWithBase64PrivateKey(std::string_view base64PrivateKey,
                                                                           std::string_view content) {
    EccSignature signer;
    // The key is parsed anew on each call; nothing is cached between signatures.
    if (!signer.loadPrivKeyFromPEMBase64(base64PrivateKey)) return {};
    const auto signature = signer.sign(bytesOf(content), openssl::sha256Method());
    return signature ? lowercaseHexString(*signature) : std::string();
}

bool EccSignatureValidator::validateHexSignatureWithKeyData(ByteView publicKeyPEM, std::string_view content,
                                                            std::string_view hexSignature) {
    // Odd lengths such as "abc" are rejected before the key is parsed.
    if (hexSignature.size() % 2 != 0) {
        log::error("EccSignatureValidator::validateHexSignatureWithKeyData - Invalid hex signature length.");
        return false;
    }
    EccSignature validator;
    if (!validator.loadPubKeyFromPEMData(publicKeyPEM)) {
        log::error("EccSignatureValidator::validateHexSignatureWithKeyData - Unable to load public key.");
        return false;
    }
    if (!validator.verify(bytesOf(content), dataWithHexString(hexSignature), openssl::sha256Method())) {
        log::error("EccSignatureValidator::validateHexSignatureWithKeyData - Verification failed.");
        return false;
    }
    return true;
}

}  // namespace noxa
