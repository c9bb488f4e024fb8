// The back end's texts that the devices tab turns into addresses: an
// installation's mail subject and body (the body arrives percent-escaped)
// made into a new-mail link, and a chat page with its token made into the
// close call's address.
//
// Input: two texts separated by the first zero byte (subject and body, and
// page and token).

#include "FuzzTarget.h"
#include "console/devices/DeviceActionRules.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string first(input.substr(0, split));
    const std::string second(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    fuzz::check(console::percentDecoded(second).size() <= second.size(), "decoding never grows a text");
    const std::string link = console::installMailLink(first, second);
    fuzz::check(link.starts_with("mailto:?subject="), "the link has no recipient");
    fuzz::check(link.find_first_of(" \r\n\t") == std::string::npos, "the link holds no blank or line break");
    fuzz::check(std::count(link.begin(), link.end(), '&') == 1 && std::count(link.begin(), link.end(), '=') == 2,
                "the link has exactly a subject and a body");

    if (const auto close = console::chatCloseURL(first, second)) {
        fuzz::check(console::chatPageAllowed(first), "only a web page has a close call");
        fuzz::check(close->starts_with("https://") || close->starts_with("http://"), "the close call is a web address");
        const size_t query = close->find("/chat/closeChat?token=");
        fuzz::check(query != std::string::npos, "the close call names its page");
        const std::string token = close->substr(query + 22);
        fuzz::check(token.find_first_of("&#?= /") == std::string::npos, "the token is one escaped value");
        fuzz::check(close->substr(0, query).find_first_of("@?# ") == std::string::npos,
                    "the host part holds no credentials, query or fragment");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& first, const std::string& second) {
        std::string text = first;
        text += '\0';
        text += second;
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    return {
        seed("mail", "Your support installer", "Install%20from%0Ahttps://example.com/install/482913"),
        seed("hostile-mail", "a&to=x@evil.example", "body&attach=/etc/passwd%"),
        seed("chat", "https://chat.example.com:8443/chat/page?device=UID-1", "devpeer-chat-token"),
        seed("chat-credentials", "HTTP://user:pw@chat.example.com/c#f", "t k&n=1"),
        seed("not-a-page", "file:///etc/passwd", "t"),
    };
}
