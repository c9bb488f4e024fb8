/*
 * Pure rules of the password-manager sign-in window: the region of each data-centre choice, when
 * sign-in and code submission may start, the code length and wording of each second-factor method,
 * and what Return does. Methods are lower-cased before lookup everywhere except canSubmitCode.
 */
#include "viewer/lockwell/LockwellLoginRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"

namespace viewer::LockwellLoginRules {

namespace {

// Indexed by the window's data-centre choice, so the order must match its list; the default index
// 2 gives "us".
constexpr std::array<const char*, kDatacenterCount> kRegions = {"ca", "uk", "us", "de", "au"};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

}  // namespace

std::string regionForDatacenterIndex(int64_t index) {
    // Any index out of range falls back to the region of the default choice.
    if (index < 0 || index >= kDatacenterCount) {
        noxa::log::info("Unrecognized value: {}, using default...", index);
        return "us";
    }
    return kRegions[static_cast<size_t>(index)];
}

bool canSignIn(std::string_view username, std::string_view password, std::string_view passphrase) {
    return noxa::hasContent(username) && noxa::hasContent(password) && noxa::hasContent(passphrase) &&
           noxa::isValidEmail(username);
}

int32_t codeMaxLength(std::string_view method) {
    const std::string lower = lowerCase(method);
    if (isOneOf(lower, {"google", "duo"})) return 6;
    if (isOneOf(lower, {"email", "phone", "sms"})) return 8;
    return 20;
}

bool offersPush(std::string_view method) { return lowerCase(method) == "duo"; }

bool canSubmitCode(std::string_view method, std::string_view code) {
    // An empty code fails before the digit check; a method outside both lists takes any number of
    // digits.
    if (code.empty() || !noxa::Util::isNumeric(code)) return false;
    if (isOneOf(method, {"google", "duo"})) return code.size() == 6;
    if (isOneOf(method, {"email", "phone", "sms"})) return code.size() == 8;
    return true;
}

std::string twoFactorMethodName(std::string_view method) {
    // The service's method words are identifiers; the instruction names the
    // app or channel the code comes from.
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"google", "Google Authenticator"}, {"duo", "Duo"}, {"email", "email"}, {"phone", "phone"}, {"sms", "SMS"}};
    const std::string lower = lowerCase(method);
    // Lookup is by the lower-cased word, so "Google" also shows as "Google Authenticator"; an
    // unknown method keeps its own spelling.
    for (const auto& [word, name] : kNames) {
        if (lower == word) return std::string(name);
    }
    return std::string(method);
}

std::string twoFactorInstruction(std::string text, const std::optional<std::string>& method) {
    // A missing method gives an empty name, so the placeholder is removed rather than left
    // showing.
    noxa::replaceAll(text, "#2FA_METHOD#", twoFactorMethodName(method.value_or("")));
    return text;
}

ReturnAction returnAction(bool loginPanelHidden) {
    return loginPanelHidden ? ReturnAction::SubmitCode : ReturnAction::SignIn;
}

}  // namespace viewer::LockwellLoginRules
