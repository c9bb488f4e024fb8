#pragma once

#include <string>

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

}  // namespace noxa::openssl
