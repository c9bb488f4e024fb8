#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/login/SessionInformation.h"

namespace viewer {

// What a login that the agent accepted hands to the session start-up: the
// figures it reports and the prompt answers that worked.
//
// The answers are secrets: they are wiped when the result goes, so the
// result moves and is never copied.
struct LoginResult {
    LoginResult() = default;
    ~LoginResult();
    LoginResult(LoginResult&&) = default;
    LoginResult& operator=(LoginResult&&) = default;
    LoginResult(const LoginResult&) = delete;
    LoginResult& operator=(const LoginResult&) = delete;

    // The stream cipher of both directions.
    uint32_t sessionCipher = 0;
    // Milliseconds of the last confirmed prompt, and from the agent's first
    // "WAITING" answer to its "OK" (0 when it did not wait).
    int32_t promptTime = 0;
    int32_t waitingforuserTime = 0;
    // The prompt answers (entered or reused) for a reconnection's login;
    // the two-factor code is never kept.
    std::optional<std::string> masterPass;
    std::optional<std::string> user;
    std::optional<std::string> pass;
    // What the agent said it can do.
    AgentCapabilities capabilities;
};

}  // namespace viewer
