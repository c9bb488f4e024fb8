#pragma once

#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace noxa::openssl {

// The digest methods, fetched once for the process: an implicit fetch on
// every call costs more than hashing a short header. Null when the active
// provider refuses the digest.
const EVP_MD* md5Method();
const EVP_MD* sha256Method();

// The description of the oldest error on this thread's OpenSSL error queue,
// which it empties; "unknown error" when the queue is empty.
std::string takeError();

// Sole owners of libcrypto objects, freed with the library's own call.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* object) const {
        Free(object);
    }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using MdContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

}  // namespace noxa::openssl
