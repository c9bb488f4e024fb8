#pragma once

#include <cstddef>
#include <string>

#include "platform/Locked.h"
#include "viewer/backend/LookupAnswer.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

// How the back end's lookup answer reaches the session: the session record
// takes the servers and values, and this keeps the viewer's key texts for
// the gateway client. An answer that cannot be read leaves the record as
// it was.
//
// Threads: any; the key texts are read and written whole.
class LookupAnswerKeys {
public:
    // The length of the head of a server entry's "smp" that precedes the
    // enciphered text.
    static constexpr size_t kSmpHeadLength = 16;

    // The viewer's key texts of the lookup answer.
    struct KeyTexts {
        OptionalText serverIDSignature;
        OptionalText viewerPublicKeyPEMBase64;
        OptionalText viewerPublicKeySignature;
        OptionalText viewerPrivateKeyPEMBase64;
    };

    // Reads `answer` into `session`; with `decipherSmp` each server's
    // password comes from its "smp". False, with the record unchanged, when
    // the answer cannot be read.
    bool apply(const std::string& answer, ServerSessionData& session, bool decipherSmp);
    KeyTexts keys() const { return keys_.get(); }

    // The server password of a server entry from its "smp" text; "" when
    // there is none to be had.
    static std::string smpPassword(const OptionalText& smp, const OptionalText& uid);
    // The answer as it may be logged: secrets blanked, the length capped.
    static std::string redact(std::string answer);

private:
    platform::Locked<KeyTexts> keys_;
};

}  // namespace viewer
