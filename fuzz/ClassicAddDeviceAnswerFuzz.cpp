// The back end's answer to the classic add-device form: its return code,
// PIN, link and mail texts, and the new-mail link made of the mail texts.
//
// Input: the whole answer text.

#include "FuzzTarget.h"
#include "console/devices/ClassicDeviceRules.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const auto read = console::readClassicAddDeviceAnswer(answer);
    // An answer that cannot be read has nothing further to check.
    if (!read) return 0;
    // Each value read must be a piece of the answer, so none of them can be longer than the whole
    // text.
    for (const std::string* text : {&read->pin, &read->link, &read->subject, &read->body, &read->errorMessage}) {
        fuzz::check(text->size() <= answer.size(), "a value is never longer than the answer");
    }
    if (!read->success) {
        // When the answer is not a success, neither a PIN nor a link may be carried over, even if
        // the text holds them.
        fuzz::check(read->pin.empty() && read->link.empty(), "a refusal shows no PIN or link");
        return 0;
    }
    const std::string link = console::classicMailLink(read->subject, read->body);
    fuzz::check(link.starts_with("mailto:?Subject="), "the link has no recipient");
    fuzz::check(link.find_first_of(" \r\n\t") == std::string::npos, "the link holds no blank or line break");
    // Exactly one '&' between Subject and Body and exactly two '=' signs. This means any '&' or
    // '=' inside the mail texts must arrive escaped, and the hostile-mail seed puts both of them
    // into each text.
    fuzz::check(std::count(link.begin(), link.end(), '&') == 1 && std::count(link.begin(), link.end(), '=') == 2,
                "the link has exactly a subject and a body");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    return {
        seed("success", "<response><retcode>0x00000001</retcode><pin_number>482913</pin_number>"
                        "<install_link>https://techws.example.com/i/482913</install_link>"
                        "<mailto_subject>Install</mailto_subject><mailto_body>Open it</mailto_body></response>"),
        seed("hostile-mail", "<response><retcode>0x00000001</retcode><mailto_subject>a&amp;to=x@evil</mailto_subject>"
                             "<mailto_body>b&attach=/etc/passwd</mailto_body></response>"),
        seed("refused", "<response><retcode>0x80000002</retcode><errormsg>No licences left</errormsg></response>"),
        seed("no-retcode", "<response><pin_number>1</pin_number></response>"),
        seed("cut", "<response><retcode>0x00000001</retcode><pin_number>48"),
    };
}
