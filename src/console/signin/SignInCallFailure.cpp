/*
 * Turns a sign-in call that got no readable answer into the technician's message: the server's
 * status when the error is not a transport one, otherwise an unreachable text with a translated or
 * described reason.
 */
#include "console/signin/SignInCallFailure.h"

#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInBrowser.h"
#include "platform/net/HttpClient.h"

namespace console {

namespace {

// The language key of the reason for each transport failure a person can
// act on; none for the rest, whose own description is shown.
const char* unreachableReasonKey(int64_t code) {
    using platform::HttpError;
    // Any code not listed, known or not, gives null and so falls back to the error's description.
    switch (static_cast<HttpError>(code)) {
        case HttpError::ServerCertificateUntrusted: return "login_error_reason_certificate";
        case HttpError::SecureConnectionFailed: return "login_error_reason_secure_connection";
        case HttpError::TimedOut: return "login_error_reason_timed_out";
        case HttpError::CannotFindHost: return "login_error_reason_host_not_found";
        case HttpError::CannotConnectToHost: return "login_error_reason_cannot_connect";
        case HttpError::NetworkConnectionLost: return "login_error_reason_connection_lost";
        case HttpError::BadServerResponse: return "login_error_reason_bad_answer";
        default: return nullptr;
    }
}

}  // namespace

std::string signInCallFailureMessage(const ComServerError& error) {
    // Outside the transport domain the code is the HTTP status: 503 gives the status text with
    // "#STATUS#" replaced by "503".
    if (error.domain != ComServerError::kTransportErrorDomain) {
        return substitute(NoxaLanguage::get("login_error_server_status"), "#STATUS#", std::to_string(error.code));
    }
    const char* key = unreachableReasonKey(error.code);
    std::string reason = key ? NoxaLanguage::get(key) : error.description;
    // An empty description falls back to the numeric code, so the reason is never blank.
    if (reason.empty()) reason = std::to_string(error.code);
    return substitute(NoxaLanguage::get("login_error_server_unreachable"), "#REASON#", reason);
}

}  // namespace console
