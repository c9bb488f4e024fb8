/*
 * Converts a rule to and from its JSON dictionary form. Reading is lenient: each entry is read by
 * its type with fallbacks, so a missing or odd entry gives 0, false or no text rather than failing
 * the rule. Writing always emits the number and switch entries, and only those texts that are set.
 */
#include "viewer/portforwarding/NoxaTunelSettingItem.h"

#include <cmath>
#include <limits>

namespace viewer {

namespace {

// The integer value of an entry as the stored form gives it: numbers (whole
// or not, within range), and switches as 0 or 1; anything else is 0.
int64_t integerOf(const nlohmann::json& object, const char* key) {
    // Examples: 80 gives 80; 80.7 gives 80 (the cast truncates); true gives 1; "80" gives 0; an
    // unsigned value above the signed maximum gives 0; NaN gives 0.
    const auto found = object.find(key);
    if (found == object.end()) return 0;
    if (found->is_number_integer()) return found->get<int64_t>();
    if (found->is_number_unsigned()) {
        const uint64_t value = found->get<uint64_t>();
        return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? 0 : static_cast<int64_t>(value);
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // This stays below 2^63 (about 9.22e18), so the cast below never overflows.
        constexpr double kLimit = 9.2e18;  // just inside the 64-bit range
        return std::isfinite(value) && std::fabs(value) < kLimit ? static_cast<int64_t>(value) : 0;
    }
    if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
    return 0;
}

bool booleanOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return false;
    if (found->is_boolean()) return found->get<bool>();
    // A number counts as true when its integer value is nonzero, so 0.5 reads as false.
    return integerOf(object, key) != 0;
}

std::optional<std::string> textOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    // A non-string entry, such as a number, gives no text rather than its printed form.
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void putText(nlohmann::json& object, const char* key, const std::optional<std::string>& text) {
    // An unset text leaves the key out, so reading back gives no text again; an empty string is
    // still written.
    if (text) object[key] = *text;
}

}  // namespace

std::shared_ptr<NoxaTunelSettingItem> NoxaTunelSettingItem::initWithObject(const nlohmann::json& object) {
    // A non-dictionary element, such as a bare number in the stored list, gives null, and the
    // caller skips it.
    if (!object.is_object()) return nullptr;
    auto rule = std::make_shared<NoxaTunelSettingItem>();
    rule->localPort = integerOf(object, "localPort");
    rule->localLowPort = integerOf(object, "localLowPort");
    rule->localHighPort = integerOf(object, "localHighPort");
    rule->remoteHost = textOf(object, "remoteHost");
    rule->remotePort = integerOf(object, "remotePort");
    rule->remember = booleanOf(object, "remember");
    rule->enable = booleanOf(object, "enable");
    rule->runApplication = textOf(object, "runApplication");
    rule->runApplicationParams = textOf(object, "runApplicationParams");
    rule->userDescription = textOf(object, "userDescription");
    return rule;
}

nlohmann::json NoxaTunelSettingItem::serialize() const {
    nlohmann::json object = {
        {"localPort", localPort.load()},
        {"localLowPort", localLowPort},
        {"localHighPort", localHighPort},
        {"remotePort", remotePort},
        {"remember", remember},
        {"enable", enable},
    };
    putText(object, "remoteHost", remoteHost);
    putText(object, "runApplication", runApplication);
    putText(object, "runApplicationParams", runApplicationParams);
    putText(object, "userDescription", userDescription);
    return object;
}

}  // namespace viewer
