// The error texts that the agent and the back end describe themselves with:
// the record read from them and the buttons the session dialog offers. No
// address that is not a web address may ever reach a button.
//
// Input: the error text.

#include "FuzzTarget.h"
#include "noxautils/strings/Util.h"
#include "viewer/sessionmenu/CustomError.h"

namespace {

bool openable(const std::string& url) { return url.empty() || noxa::Util::URL_is_valid(url); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(fuzz::Input(data, size).rest());
    const auto error = viewer::CustomError::fromErrorText(text);
    fuzz::check(error.has_value() != text.empty(), "a record for an empty text, or none for a text");
    if (!error) return 0;
    fuzz::check(error->ErrorMsg.size() <= text.size(), "a message longer than its text");
    const auto buttons = viewer::CustomErrorButtons::forError(*error);
    fuzz::check(openable(buttons.okURL) && openable(buttons.yesURL) && openable(buttons.noURL),
                "an address to open that is not a web address");
    if (buttons.kind == viewer::CustomErrorButtons::Kind::ok) {
        fuzz::check(buttons.yesURL.empty() && buttons.noURL.empty(), "yes or no addresses on a single button");
    } else {
        fuzz::check(buttons.okURL.empty(), "an acknowledge address on yes and no buttons");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, std::string_view text) {
        const auto bytes = noxa::bytesOf(text);
        return fuzz::Seed{name, noxa::Bytes(bytes.begin(), bytes.end())};
    };
    return {
        seed("message-only", "<errormsg>Access denied</errormsg>"),
        seed("acknowledge", "<errortype>3</errortype><errormsg>Expired</errormsg>"
                            "<errorokurl>https://ok.example/renew</errorokurl>"),
        seed("yes-no", "<errormsg>Upgrade?</errormsg><erroryesurl>https://yes.example</erroryesurl>"
                       "<errornourl>http://no.example</errornourl>"),
        seed("not-web", "<errormsg>x</errormsg><errorokurl>file:///etc/passwd</errorokurl>"),
    };
}
