/*
 * Rewrites, classifies and trims addresses as plain text, without a parsing library. split cuts an
 * address at the first "#" and then at the first "?" before it. queryItems cuts the query at each
 * "&", and join puts the parts and items back together. The public rewrites therefore change only
 * the query items and keep the head and fragment as they were. Scheme detection and the loggable
 * forms share schemeOf, and the switcher popover's size is worked out from the asked size and the
 * laid-out content height.
 */
#include "console/app/WebAddresses.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace console {

namespace {

// An address cut into the part before the query, the query (without "?")
// and the fragment (with "#").
struct AddressParts {
    std::string head;
    // Unset when there is no "?"; a bare "?" gives an empty query instead. queryItems treats both
    // cases alike, so join writes no "?" for either.
    std::optional<std::string> query;
    std::string fragment;
};

AddressParts split(std::string_view address) {
    AddressParts parts;
    // The fragment is taken first, so a "?" inside it, as in "a#b?c", stays part of the fragment.
    if (const size_t hash = address.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(address.substr(hash));
        address = address.substr(0, hash);
    }
    if (const size_t question = address.find('?'); question != std::string_view::npos) {
        parts.query = std::string(address.substr(question + 1));
        address = address.substr(0, question);
    }
    parts.head = std::string(address);
    return parts;
}

std::vector<std::string> queryItems(const std::optional<std::string>& query) {
    std::vector<std::string> items;
    // An empty query gives no items, but "a&&b" gives three, the middle one empty.
    if (!query || query->empty()) return items;
    size_t start = 0;
    for (;;) {
        const size_t end = query->find('&', start);
        items.push_back(query->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

// An item without "=" is taken whole as its name.
std::string itemName(const std::string& item) { return item.substr(0, item.find('=')); }

std::string join(const AddressParts& parts, const std::vector<std::string>& items) {
    std::string address = parts.head;
    if (!items.empty()) {
        address += '?';
        for (size_t index = 0; index < items.size(); ++index) {
            if (index > 0) address += '&';
            address += items[index];
        }
    }
    return address + parts.fragment;
}

// Language codes are letters, digits, "-" and "_"; anything else is
// percent-encoded so that it cannot end the item.
std::string encodedValue(std::string_view value) {
    // Unreserved characters stay as they are. Every other byte, including each byte of a
    // multi-byte character, becomes "%XX" in upper-case hex; a space becomes "%20".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Each new search starts after the text just inserted, so a replacement that contains `from`
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view schemeOf(std::string_view address) {
    const size_t colon = address.find(':');
    // With no colon, or a colon in first place, there is no scheme.
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = address.substr(0, colon);
    for (const char c : scheme) {
        // Any character other than letters, digits, "+", "-" and "." means no scheme. A text like
        // "host:8080/x" still yields "host".
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') return {};
    }
    return scheme;
}

}  // namespace

std::string prepareWebTabUrl(std::string_view pageAddress, std::string_view languageCode) {
    const AddressParts parts = split(pageAddress);
    std::vector<std::string> items;
    for (auto& item : queryItems(parts.query)) {
        // Every existing "lang" item is dropped wherever it sits, and the other items keep their
        // order. With "fr", "a?lang=de&x=1#f" becomes "a?x=1&lang=fr#f".
        if (itemName(item) != "lang") items.push_back(std::move(item));
    }
    items.push_back("lang=" + encodedValue(languageCode));
    return join(parts, items);
}

std::string switcherUrl(std::string_view appSwitchAddress, std::string_view languageCode) {
    std::string address(appSwitchAddress);
    // Both replacements run over the whole address, including its head and fragment.
    replaceAll(address, "&amp;", "&");
    replaceAll(address, "3099099", "5000000");
    // Only one trailing "&" is removed before the query is split.
    if (!address.empty() && address.back() == '&') address.pop_back();
    const AddressParts parts = split(address);
    std::vector<std::string> items = queryItems(parts.query);
    // Unlike prepareWebTabUrl, existing items are kept here, any "lang" included.
    items.push_back("lang=" + encodedValue(languageCode));
    return join(parts, items);
}

bool isWebAddress(std::string_view address) {
    const std::string scheme = lower(schemeOf(address));
    return (scheme == "http" || scheme == "https") && address.substr(scheme.size()).starts_with("://");
}

bool isVideoDownloadAddress(std::string_view address) {
    // Query and fragment are cut off first, so ".../api/download_video?id=1" still matches.
    std::string head = split(address).head;
    // The path starts after "scheme://authority".
    if (const size_t scheme = head.find("://"); scheme != std::string::npos) {
        const size_t path = head.find('/', scheme + 3);
        // An address with "://" but no "/" after the host has an empty path and never matches. An
        // address without "://" is tested as a whole.
        head = path == std::string::npos ? std::string() : head.substr(path);
    }
    return head.ends_with("api/download_video");
}

// With no "#", find returns npos and the whole address is kept.
std::string withoutFragment(std::string_view address) { return std::string(address.substr(0, address.find('#'))); }

std::string withoutQuery(std::string_view address) { return split(address).head; }

namespace {

// An address's parts that may be logged: "scheme://host[:port]" without
// user and password, and the path; query and fragment (which may carry
// keys) are left out. Addresses without "//" have neither host nor path.
std::string loggableAddress(std::string_view address, bool withPath) {
    const std::string_view scheme = schemeOf(address);
    if (scheme.empty()) return "(not an address)";
    // rest starts just after the scheme's colon.
    std::string_view rest = address.substr(scheme.size() + 1);
    // A form such as "mailto:x@y" logs only "mailto:".
    if (!rest.starts_with("//")) return std::string(scheme) + ":";
    rest.remove_prefix(2);
    // The authority ends at the first "/", "?" or "#", or at the end of the text.
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    // User and password before "@" are not logged.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string loggable = std::string(scheme) + "://" + std::string(authority);
    if (withPath) {
        const std::string_view path = rest.substr(authorityEnd);
        loggable += path.substr(0, path.find_first_of("?#"));
    }
    return loggable;
}

}  // namespace

std::string schemeAndHost(std::string_view address) { return loggableAddress(address, false); }

std::string schemeHostAndPath(std::string_view address) { return loggableAddress(address, true); }

SwitcherSize switcherPopoverSize(int askedWidth, int askedHeight, std::optional<int> contentHeight) {
    SwitcherSize size;
    // A width of 0 or less falls back to 320.
    size.width = askedWidth > 0 ? askedWidth : kSwitcherWidth;
    if (!contentHeight) {
        // While the page loads, the height is 96, or the asked height when that is above 0 and
        // smaller.
        size.height = askedHeight > 0 ? std::min(askedHeight, kSwitcherLoadingHeight) : kSwitcherLoadingHeight;
        return size;
    }
    // The content height is raised to at least 48 and then capped at a positive asked height, so
    // an asked height below 48 wins: content 30 and asked 40 give max(30,48)=48, then
    // min(48,40)=40.
    size.height = std::max(*contentHeight, kSwitcherMinimumHeight);
    if (askedHeight > 0) size.height = std::min(size.height, askedHeight);
    return size;
}

}  // namespace console
