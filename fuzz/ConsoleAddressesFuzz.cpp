// The page addresses the back end hands the console (web tabs, switcher,
// single sign-on logout, support chat), the forms in which they are logged,
// and the internal paths that notifications carry.
//
// Input: the text.

#include "FuzzTarget.h"
#include "console/app/TabPlan.h"
#include "console/app/WebAddresses.h"

namespace {

// The query items named "lang" of an address (fragment left out).
size_t langItems(const std::string& address) {
    // The fragment is cut off first, so '?', '&' or "lang" after '#' is never counted. For
    // example, "a?lang=x&b=1#lang" keeps "a?lang=x&b=1" and counts 1.
    const std::string head = address.substr(0, address.find('#'));
    const size_t question = head.find('?');
    if (question == std::string::npos) return 0;
    size_t count = 0;
    size_t start = question + 1;
    for (;;) {
        // Splits the query on '&'. Because the loop runs once more after the last '&', empty items
        // are visited too.
        const size_t end = head.find('&', start);
        const std::string item = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The item's name is the text before '='. An item with no '=' counts when the whole item
        // is "lang".
        if (item.substr(0, item.find('=')) == "lang") ++count;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::textOf(noxa::ByteView(data, size)));

    // A web tab's page must end up with exactly one lang item, whether the text held none or
    // several, as in the history seed with lang=fr.
    fuzz::check(langItems(console::prepareWebTabUrl(text, "en")) == 1, "a web tab's page carries one lang item");
    const std::string switcher = console::switcherUrl(text, "en");
    // The switcher keeps at least the console's own lang item, and may keep others the text
    // brought with it.
    fuzz::check(langItems(switcher) >= 1, "the switcher's page carries the console's lang item");

    const std::string host = console::schemeAndHost(text);
    // The logged host must not carry any query, fragment or user part. The credentials seed puts
    // user:pw in front of the host.
    fuzz::check(host.find_first_of("?#@") == std::string::npos, "the logged host holds no query or credentials");
    fuzz::check(console::withoutQuery(text).find_first_of("?#") == std::string::npos, "no query is logged");
    if (console::isWebAddress(text)) {
        fuzz::check(text.size() >= 7, "a web address has a scheme and slashes");
    }
    (void)console::isVideoDownloadAddress(text);

    if (const auto path = console::parseAppPath(text)) {
        // An empty name chooses the one-argument form, as in the create-path seed; otherwise the
        // name and value are written back, as in request-path.
        const std::string rebuilt = path->name.empty() ? console::appPath(path->target)
                                                       : console::appPath(path->target, path->name, path->value);
        fuzz::check(rebuilt == text, "an internal path reads back as written");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    return {
        seed("history", "https://127.0.0.1/history?period=3099099&amp;tech=1&lang=fr#top"),
        seed("switcher", "https://127.0.0.1:8443/apps?tech=1&amp;"),
        seed("credentials", "https://user:pw@host.example/path?key=1"),
        seed("request-path", console::appPath("RequestList", "request_id", "42")),
        seed("create-path", console::appPath("CreateRequest")),
        seed("script", "javascript:alert(1)"),
    };
}
