// The sign-in service's answer to a password pre-login: the return code,
// the offered accounts, the two-factor flag, its cancellation page and the
// error descriptor.
//
// Input: the answer text.

#include "FuzzTarget.h"
#include "console/signin/Login.h"
#include "console/signin/NoxaPreLogin.h"
#include "fixtures/techws/FakePreLoginService.h"

// The answer is read with a fixed user name so that each offered account can be checked for
// carrying it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(noxa::ByteView(data, size));
    const auto results = console::readPreLoginAnswer(text, "tech@example.com");
    const bool refused = results.code == console::kLoginRefused;
    // An error descriptor is present exactly when the code is a refusal.
    fuzz::check(results.errorData.has_value() == refused, "an error descriptor without a refusal, or none");
    // The two-factor flag and its cancellation page may appear only alongside a refusal.
    fuzz::check(refused || (!results.is2FARequired && !results.twoFARevokeURL), "two-factor data without a refusal");
    // Account options may appear only with a success.
    fuzz::check(results.code == console::kLoginSucceeded || results.loginAccountOptions.empty(),
                "account options without success");
    fuzz::check(results.loginAccountOptions.size() <= console::kMaxLoginAccountOptions, "too many options");
    for (const auto& option : results.loginAccountOptions) {
        // Every option carries the user name passed to the reader and no device token, whatever
        // the answer holds.
        fuzz::check(option.username == "tech@example.com" && !option.deviceToken, "an option not stamped");
        fuzz::check(option.loginToken.size() <= console::kMaxSsoFieldLength, "an option field beyond its cap");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    // The seeds cover two accounts, none, a refusal with and without two-factor data, a truncated
    // answer with an open options tag, and an empty text.
    return {
        seed("two-accounts", fixtures::preLoginAnswer({{"Developer", "LT-1", "eu", "Europe"},
                                                       {"Support", "LT-2", "us", "United States"}})),
        seed("no-accounts", fixtures::preLoginAnswer({})),
        seed("two-factor", fixtures::preLoginRefusal("Enter the code", "true", "https://example.com/2fa")),
        seed("refused", fixtures::preLoginRefusal("Wrong password")),
        seed("unreadable", "<retcode>0x00000001</retcode><loginAccountOptions>"),
        seed("empty", ""),
    };
}
