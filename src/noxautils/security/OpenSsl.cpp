/*
 * Keeps process-wide digest handles, fetched once, and turns the thread's OpenSSL error queue into
 * text.
 */
#include "noxautils/security/OpenSsl.h"

#include <openssl/err.h>

namespace noxa::openssl {

const EVP_MD* md5Method() {
    // A function-local static is initialised once, safely across threads, and never freed.
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return method;
}

const EVP_MD* sha256Method() {
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return method;
}

std::string takeError() {
    const unsigned long code = ERR_get_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace noxa::openssl
