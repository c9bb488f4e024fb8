#pragma once

#include <optional>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/logger/RedactedAnswer.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

using noxa::redactedAnswer;

// What the lookup answer gives besides the session record, for the session
// bootstrap to use: the viewer's key texts (each only when not blank) and
// each server entry's enciphered password "smp", in the order of the
// record's server entries (absent when the entry has none).
struct LookupAnswerExtras {
    OptionalText serverIDSignature;
    OptionalText viewerPublicKeyPEMBase64;
    OptionalText viewerPublicKeySignature;
    OptionalText viewerPrivateKeyPEMBase64;
    std::vector<OptionalText> serverSmp;
};

// Applies the back end's "getserverbyid.php" answer (Windows-1252 XML) to
// the session record, publishing a new lookup record made from the last
// one: the customer request and the survey settings are replaced, the
// server list is rebuilt, and the permissions (starting from the session's
// current ones), the request key and ID and the other fields change only
// where the answer says so (the "always" permissions are rewritten every
// time); inactivity values the answer gives update the inactivity record. Each entry's `ServerPasswd` is its
// "serverpasswd" text. Whether the answer is valid is the caller's test.
// Missing, blank or malformed elements leave fields absent or defaulted;
// false, changing nothing, when the answer is not an XML document.
bool applyLookupAnswer(noxa::ByteView answer, ServerSessionData& session, LookupAnswerExtras& extras);

// The readings of back-end texts: blank when absent or nothing but blanks
// (line ends count as content); the leading integer (0 when none,
// saturated); true when, after blanks, a sign and zeros, the text starts
// with "Y", "y", "T", "t" or a digit 1 to 9; the leading real number (0
// when none or not finite).
bool isBlank(const OptionalText& text);
int32_t integerValue(const OptionalText& text);
bool booleanValue(const OptionalText& text);
double realValue(const OptionalText& text);

}  // namespace viewer
