#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// One technician account the back end offers after the web sign-in: the
// person may sign in to several product accounts and regions.
struct NoxaLoginAccountOption {
    std::string username;
    std::optional<std::string> deviceToken;
    std::string label;
    std::string loginToken;
    std::string region;
    std::string regionFriendlyName;

    bool operator==(const NoxaLoginAccountOption&) const = default;
};

// What the sign-on status answer holds, read from its JSON text.
struct SsoAnswer {
    bool parsed = false;
    std::string retcode;
    // "customerror"."errormsg".
    std::optional<std::string> errorMessage;
    std::optional<std::string> token;
    std::optional<std::string> url;
    std::optional<std::string> status;
    // The integer value of "check_interval_seconds" (a number, or a text
    // holding one); none when absent or not a number.
    std::optional<long long> checkIntervalSeconds;
    // Present when the answer holds "loginAccountOptions".
    std::optional<std::vector<NoxaLoginAccountOption>> loginAccountOptions;
};

// The most account options taken from one answer, and the longest text of
// each field; an answer beyond them is cut to them (logged).
inline constexpr size_t kMaxLoginAccountOptions = 256;
inline constexpr size_t kMaxSsoFieldLength = 8192;

// Reads one answer of the sign-on service. Never throws; an answer that is
// not a JSON object reads as not parsed. Fields of the wrong type read as
// absent.
SsoAnswer readSsoAnswer(std::string_view body);

}  // namespace console
