// The sign-in service's single sign-on answers: the address answer, the
// status answer with its wait and its account options. The reader must
// never throw, and what it keeps stays within its bounds.
//
// Input: the answer's body.

#include <nlohmann/json.hpp>

#include "FuzzTarget.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "console/signin/NoxaSsoLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole input is used as the body, with no decoding step, so any bytes, including invalid
    // UTF-8, reach the reader.
    const std::string_view text = fuzz::textOf(fuzz::Input(data, size).rest());
    const console::SsoAnswer answer = console::readSsoAnswer(text);
    // An answer that did not parse must carry neither options nor a token. Other fields are not
    // checked on this path.
    if (!answer.parsed) {
        fuzz::check(!answer.loginAccountOptions && !answer.token, "fields read from an answer that did not parse");
        return 0;
    }
    // Pointers to the four optional strings let one loop check them. Each must be absent or no
    // longer than kMaxSsoFieldLength.
    for (const auto* field : {&answer.token, &answer.url, &answer.status, &answer.errorMessage}) {
        fuzz::check(!*field || (*field)->size() <= console::kMaxSsoFieldLength, "a field beyond its bound");
    }
    if (answer.loginAccountOptions) {
        // The cap limits how many options are kept, whatever count the answer listed.
        fuzz::check(answer.loginAccountOptions->size() <= console::kMaxLoginAccountOptions, "too many options");
        for (const auto& option : *answer.loginAccountOptions) {
            fuzz::check(option.username.size() <= console::kMaxSsoFieldLength &&
                            option.loginToken.size() <= console::kMaxSsoFieldLength &&
                            option.region.size() <= console::kMaxSsoFieldLength,
                        "an option field beyond its bound");
            // No option may carry a device token read from the answer; the seeds' options send
            // none.
            fuzz::check(!option.deviceToken, "a device token read from an answer");
        }
    }
    // Whatever interval the answer carried (absent, zero, a string such as "12", or huge),
    // checkInterval must turn it into a wait of at least one second and at most kMaxCheckInterval.
    const auto wait = console::NoxaSsoLoginBase::checkInterval(answer.checkIntervalSeconds);
    fuzz::check(wait.count() >= 1 && wait <= console::NoxaSsoLoginBase::kMaxCheckInterval,
                "a check interval out of bounds");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // dump() writes compact JSON, so the seeds hold no whitespace between tokens.
    const auto seed = [](const char* name, const nlohmann::json& body) {
        const std::string text = body.dump();
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    // Each option is wrapped in its own "loginAccountOption" object, and the region is repeated as
    // its friendly name.
    const auto option = [](const char* email, const char* label, const char* token, const char* region) {
        return nlohmann::json{{"loginAccountOption",
                               {{"email", email}, {"label", label}, {"loginToken", token}, {"region", region},
                                {"regionFriendlyName", region}}}};
    };
    // The "waiting" seeds give the interval as a number and as a string. "refused" uses a
    // non-success code with the message nested under "customerror".
    return {
        seed("address", {{"retcode", "0x00000001"}, {"token", "tok-1"}, {"url", "https://signin.example.com/go"}}),
        seed("waiting", {{"retcode", "0x00000001"}, {"status", "waiting"}, {"check_interval_seconds", 2}}),
        seed("waiting-text", {{"retcode", "0x00000001"}, {"status", "waiting"}, {"check_interval_seconds", "12"}}),
        seed("accounts", {{"retcode", "0x00000001"},
                          {"loginAccountOptions",
                           {option("a@x.com", "Acme", "lt-a", "eu"), option("a@x.com", "Beta", "lt-b", "us")}}}),
        seed("refused", {{"retcode", "0x80000001"}, {"customerror", {{"errormsg", "Token expired"}}}}),
    };
}
