/*
 * Wipes the characters of each stored prompt answer with OPENSSL_cleanse when a login result is
 * destroyed.
 */
#include "viewer/login/LoginResult.h"

#include <openssl/crypto.h>

namespace viewer {

LoginResult::~LoginResult() {
    for (auto* answer : {&masterPass, &user, &pass}) {
        if (*answer && !(*answer)->empty()) OPENSSL_cleanse((*answer)->data(), (*answer)->size());
    }
}

}  // namespace viewer
