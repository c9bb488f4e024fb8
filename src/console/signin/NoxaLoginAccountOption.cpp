/*
 * Turns the sign-on service's JSON answer into an SsoAnswer without throwing: parsing runs with
 * exceptions off, and each field is read only when it has the expected JSON type. Text fields are
 * cut to kMaxSsoFieldLength bytes and the account list to kMaxLoginAccountOptions entries, each
 * with a logged warning. The check interval is accepted as an integer, a float or a text that
 * starts with a number.
 */
#include "console/signin/NoxaLoginAccountOption.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "noxautils/log/Log.h"

namespace console {

namespace {

// An absent or non-string field reads as none. A longer text keeps only its first
// kMaxSsoFieldLength bytes.
std::optional<std::string> textField(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    std::string text = found->get<std::string>();
    if (text.size() > kMaxSsoFieldLength) {
        noxa::log::warning("Sign-on answer field {} of {} bytes cut to {}", name, text.size(), kMaxSsoFieldLength);
        text.resize(kMaxSsoFieldLength);
    }
    return text;
}

// The integer at the start of a text, as the back end may send the
// interval either way; none when the text does not start with a number.
std::optional<long long> integerOf(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // number != number is true only for NaN. Values beyond ±1e12 are refused, which keeps the
        // cast within long long. The cast truncates toward zero, so 2.9 gives 2.
        if (number != number || number > 1e12 || number < -1e12) return std::nullopt;
        return static_cast<long long>(number);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll skips leading white space and stops at the first non-digit: " 30s" gives 30, while
    // "abc" leaves end at start and gives none. Text that overflows is clamped to the long long
    // limits.
    const long long number = std::strtoll(start, &end, 10);
    if (end == start) return std::nullopt;
    return number;
}

}  // namespace

SsoAnswer readSsoAnswer(std::string_view body) {
    SsoAnswer answer;
    // The null callback and false turn exceptions off, so invalid JSON comes back as a discarded
    // value instead.
    const nlohmann::json json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return answer;
    // Set once the body is a JSON object, even if every field turns out to be missing.
    answer.parsed = true;
    // A missing or non-string retcode reads as the empty text.
    answer.retcode = textField(json, "retcode").value_or("");
    if (const auto error = json.find("customerror"); error != json.end() && error->is_object()) {
        answer.errorMessage = textField(*error, "errormsg");
    }
    answer.token = textField(json, "token");
    answer.url = textField(json, "url");
    answer.status = textField(json, "status");
    if (const auto interval = json.find("check_interval_seconds"); interval != json.end()) {
        answer.checkIntervalSeconds = integerOf(*interval);
    }
    if (const auto options = json.find("loginAccountOptions"); options != json.end() && options->is_array()) {
        std::vector<NoxaLoginAccountOption> list;
        for (const auto& element : *options) {
            // The cap is checked before each element is added, so at most kMaxLoginAccountOptions
            // entries are kept.
            if (list.size() == kMaxLoginAccountOptions) {
                noxa::log::warning("Sign-on answer offers more than {} accounts; the rest are left out",
                                   kMaxLoginAccountOptions);
                break;
            }
            // An element that is not an object, or that lacks an inner loginAccountOption object,
            // still adds an option with empty fields, so list positions follow the answer's
            // elements.
            NoxaLoginAccountOption option;
            if (element.is_object()) {
                if (const auto inner = element.find("loginAccountOption");
                    inner != element.end() && inner->is_object()) {
                    // The option's username is read from the "email" field; deviceToken is not
                    // read from the answer.
                    option.username = textField(*inner, "email").value_or("");
                    option.label = textField(*inner, "label").value_or("");
                    option.loginToken = textField(*inner, "loginToken").value_or("");
                    option.region = textField(*inner, "region").value_or("");
                    option.regionFriendlyName = textField(*inner, "regionFriendlyName").value_or("");
                }
            }
            list.push_back(std::move(option));
        }
        answer.loginAccountOptions = std::move(list);
    }
    return answer;
}

}  // namespace console
