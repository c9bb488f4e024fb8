// The technician web service's answers about queues and new sessions: the
// classic queue list ("0x000000B0") and the new support session or calling
// card ("0x00000030").
//
// Input: the answer's bytes, decoded from Windows-1252 as the call does.

#include <cctype>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "console/requests/NewSessionModel.h"
#include "console/requests/SessionQueue.h"
#include "noxautils/strings/TextEncoding.h"

namespace {

// An http or https address. Schemes are case-insensitive: the desktop's
// opener takes "HTTPS://" as "https://", so either case may be kept.
bool isWebAddress(std::string_view url) {
    const size_t end = url.find("://");
    if (end == std::string_view::npos) return false;
    // The scheme is copied into an owned string so it can be lowercased in place, because the view
    // points into the caller's text.
    std::string scheme(url.substr(0, end));
    // Each char goes through unsigned char first, because handing std::tolower a negative value (a
    // byte above 0x7F where char is signed) is undefined behaviour.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // If the bytes do not decode, an empty string is used, so both readers still run, on an empty
    // answer, instead of the input being skipped.
    const std::string text =
        noxa::decodeText(noxa::ByteView(data, size), noxa::TextEncoding::WindowsCP1252).value_or(std::string());

    console::SessionQueueValidation queues;
    queues.readAnswer(text);
    // Only the exact success code lets the list be filled; it must then hold between two and four
    // entries.
    if (queues.Code == "0x00000001") {
        fuzz::check(queues.SessionQueueData.size() >= 2 && queues.SessionQueueData.size() <= 4,
                    "a queue list holds its two groups and at most the two fixed queues");
    } else {
        // Any other code, including an absent or malformed one, must leave the list empty.
        fuzz::check(queues.SessionQueueData.empty(), "only a successful answer fills the list");
    }

    // Every input is read twice, once as a new session and once as a calling card, from the same
    // text.
    for (const bool card : {false, true}) {
        // Both runs are given the same fixed join address.
        const auto outcome = console::NewSessionModel::readAnswer(text, card, "https://join.example.com");
        // The code is optional, and it is checked only when present.
        if (outcome.code) fuzz::check(!outcome.code->empty(), "the panel never shows an empty code");
        // Pointers let both URL strings be checked in one loop without copying them. An empty
        // string means no address was kept.
        for (const auto* url : {&outcome.yesURL, &outcome.noURL}) {
            fuzz::check(url->empty() || isWebAddress(*url), "only web addresses are kept for opening");
        }
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // The seed text's bytes are stored unconverted. That equals its Windows-1252 form only because
    // every seed here is plain ASCII.
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    // The first three seeds share this prefix with the success code, so they take the success
    // branch of the queue check. The error seed below has its own code and pairs an https
    // yes-address with a "javascript:x" no-address, which isWebAddress refuses.
    const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";
    return {
        seed("classic-queues", head + "<tech_name>Ana</tech_name><global>1</global><private>true</private><departments>"
                                      "<department><name>First line</name><id>1</id></department></departments><techs>"
                                      "<tech><name>Sam</name><id>2</id></tech></techs></response>"),
        seed("session", head + "<pinnr>482001</pinnr><link>https://127.0.0.1/join/482001</link><template>1</template>"
                               "<to>a@example.com</to><subject>Help</subject><body>Hi%0Athere</body></response>"),
        seed("calling-card", head + "<pinnr>1</pinnr><callingcardcode>CC-1</callingcardcode><pinpageurl>"
                                    "https://127.0.0.1/cc</pinpageurl></response>"),
        seed("error-choice", "<response><retcode>0x8FFFFFFE</retcode><errormsg>No</errormsg><errortype>2</errortype>"
                             "<erroryesurl>https://example.com/y</erroryesurl><errornourl>javascript:x</errornourl>"
                             "</response>"),
    };
}
