/*
 * Pure helpers over launch links: finding the link among the arguments, decoding its payload into
 * pieces, and giving a form fit for the log.
 */
#include "viewer/app/launch/LaunchLink.h"

#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"

namespace viewer {

namespace {

// A scheme name: a letter, then letters, digits, "+", "-" or ".".
bool isSchemePrefix(std::string_view prefix) {
    constexpr std::string_view kSeparator = "://";
    if (!prefix.ends_with(kSeparator)) return false;
    const std::string_view name = prefix.substr(0, prefix.size() - kSeparator.size());
    if (name.empty()) return false;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(name.front())) return false;
    for (const char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::string LaunchLink::argumentAfterFlag(const std::vector<std::string>& arguments, std::string_view flag) {
    // The bound at + 1 < size keeps a flag in the last place, which has no value after it, from
    // matching; e.g. {"-x"} with flag "-x" gives "".
    for (size_t at = 0; at + 1 < arguments.size(); ++at) {
        if (arguments[at] == flag) return arguments[at + 1];
    }
    return {};
}

std::optional<std::vector<std::string>> LaunchLink::argumentsOfLink(std::string_view link, size_t prefixLength) {
    // Without this check, a prefix longer than the link would make substr throw std::out_of_range;
    // a link exactly as long as its prefix decodes an empty text.
    if (link.size() < prefixLength) return std::nullopt;
    const auto text = noxa::base64DecodedStringUsingEncoding(link.substr(prefixLength),
                                                             noxa::TextEncoding::WindowsCP1252);
    if (!text) return std::nullopt;
    return noxa::componentsSeparatedBy(*text, ' ');
}

std::string LaunchLink::redacted(std::string_view link, size_t prefixLength) {
    std::string text;
    // The prefix is shown only when it is a scheme, so a prefixLength that runs into the payload
    // never lets payload characters into the log.
    if (link.size() >= prefixLength && isSchemePrefix(link.substr(0, prefixLength))) {
        text = std::string(link.substr(0, prefixLength));
    }
    return text + "<" + std::to_string(link.size()) + " characters>";
}

}  // namespace viewer
