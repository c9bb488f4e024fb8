/*
 * Reads a tagged error text into a `CustomError` and chooses its dialog buttons and the addresses
 * they may open. Every address passes `webAddressOrNothing`, which keeps an empty text or one
 * `noxa::Util::URL_is_valid` accepts, and logs and blanks any other.
 */
#include "viewer/sessionmenu/CustomError.h"

#include <charconv>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Util.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace viewer {

namespace {

std::string webAddressOrNothing(const std::string& url) {
    if (url.empty() || noxa::Util::URL_is_valid(url)) return url;
    noxa::log::info("CustomErrorButtons - Not a web address, not opened: {}", url);
    return {};
}

}  // namespace

std::optional<CustomError> CustomError::fromErrorText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto tag = [&](std::string_view name) {
        std::string value;
        noxa::VuSimpleXML::FindVariableString(text, name, value, "", false);
        return value;
    };
    CustomError error;
    // A decimal number; anything else, or one out of range, stays 0.
    const std::string type = tag("errortype");
    uint32_t kind = 0;
    // "12" gives 12; "12a" leaves text unread and "-1" fails to parse, so both stay 0.
    const auto [end, status] = std::from_chars(type.data(), type.data() + type.size(), kind);
    if (status == std::errc() && end == type.data() + type.size()) error.ErrorType = kind;
    error.ErrorMsg = tag("errormsg");
    error.ErrorYesURL = tag("erroryesurl");
    error.ErrorNoURL = tag("errornourl");
    error.ErrorOkURL = tag("errorokurl");
    return error;
}

CustomErrorButtons CustomErrorButtons::forError(const CustomError& error) {
    CustomErrorButtons buttons;
    // A non-empty acknowledge address wins even when `webAddressOrNothing` blanks it: the dialog
    // then has one button that opens nothing, and the yes and no addresses are ignored.
    if (!error.ErrorOkURL.empty()) {
        buttons.okURL = webAddressOrNothing(error.ErrorOkURL);
    } else if (!error.ErrorYesURL.empty() || !error.ErrorNoURL.empty()) {
        buttons.kind = Kind::yesNo;
        buttons.yesURL = webAddressOrNothing(error.ErrorYesURL);
        buttons.noURL = webAddressOrNothing(error.ErrorNoURL);
    }
    return buttons;
}

}  // namespace viewer
