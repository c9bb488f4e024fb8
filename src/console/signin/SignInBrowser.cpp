/*
 * Sign-in's helpers around a browser: a check that an address is an absolute http or https address
 * with a host, a guarded open that refuses anything else, literal placeholder replacement, and
 * percent-encoding of one query value. The open always runs the check first, and the two text
 * helpers build addresses and messages without any format interpretation.
 */
#include "console/signin/SignInBrowser.h"

#include <cctype>

#include "noxautils/log/Log.h"
#include "platform/URLOpener.h"

namespace console {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t index = 0; index < prefix.size(); ++index) {
        if (std::tolower(static_cast<unsigned char>(text[index])) != prefix[index]) return false;
    }
    return true;
}

}  // namespace

bool isBrowsableAddress(std::string_view url) {
    size_t rest = 0;
    // `rest` is the scheme's length, 8 or 7, where the authority begins.
    if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    // Any byte at or below a space, or DEL, anywhere in the address rejects it.
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    const size_t hostEnd = url.find_first_of("/?#", rest);
    const std::string_view authority = url.substr(rest, hostEnd == std::string_view::npos ? url.npos : hostEnd - rest);
    const size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

bool openInBrowser(const std::string& url, platform::URLOpener::NotOpened notOpened) {
    if (!isBrowsableAddress(url)) {
        noxa::log::error("Refusing to open an address that is not a web address ({} characters)", url.size());
        return false;
    }
    return platform::URLOpener::open(url, std::move(notOpened));
}

std::string substitute(std::string format, std::string_view placeholder, std::string_view value) {
    if (placeholder.empty()) return format;
    size_t position = 0;
    // Moving past the inserted value stops a value holding the placeholder from being replaced
    // again and looping.
    while ((position = format.find(placeholder, position)) != std::string::npos) {
        format.replace(position, placeholder.size(), value);
        position += value.size();
    }
    return format;
}

std::string encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            // Each other byte becomes "%" and two upper-case hex digits: "&" (0x26) gives "%26", a
            // space "%20".
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace console
