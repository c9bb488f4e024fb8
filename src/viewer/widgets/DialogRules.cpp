/*
 * Decides what alert dialogs show and do before they are shown. It covers whether informative text
 * appears, which buttons a session error record calls for, which address each answer opens, and
 * what to tell the user when a page did not open. Answers arrive as the alert return codes and map
 * to the first or second stored address.
 */
#include "viewer/widgets/DialogRules.h"

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"

namespace viewer {

bool alertShowsInformativeText(const std::optional<std::string>& informativeText) {
    return informativeText.has_value() && !informativeText->empty();
}

SessionErrorDialogPlan::SessionErrorDialogPlan(const SessionErrorTexts& error) {
    if (noxa::hasContent(error.ErrorMsg)) message_ = error.ErrorMsg;
    // The OK address wins: a record with both an OK and a Yes address gets a single "ok" button,
    // and its Yes and No addresses are not kept.
    if (noxa::hasContent(error.ErrorOkURL)) {
        buttonKeys_ = {"ok"};
        firstAddress_ = error.ErrorOkURL;
    } else if (noxa::hasContent(error.ErrorYesURL) || noxa::hasContent(error.ErrorNoURL)) {
        buttonKeys_ = {"yes", "no"};
        firstAddress_ = error.ErrorYesURL;
        secondAddress_ = error.ErrorNoURL;
    } else {
        // With no addresses, the single OK button opens nothing, since both addresses stay empty.
        buttonKeys_ = {"ok"};
    }
}

std::optional<std::string> SessionErrorDialogPlan::addressForResponse(int64_t response) const {
    const std::string* address = nullptr;
    // Any other response code leaves the address null, so nothing is opened.
    if (response == kAlertFirstButtonReturn) address = &firstAddress_;
    if (response == kAlertSecondButtonReturn) address = &secondAddress_;
    if (address == nullptr || !noxa::hasContent(*address)) return std::nullopt;
    if (!noxa::Util::URL_is_valid(*address)) {
        // The address itself may carry a token: it is not written out.
        noxa::log::info("VuDialog::ShowDialog - Not opening an address that is not http or https");
        return std::nullopt;
    }
    return *address;
}

std::optional<UnopenedPageNotice> UnopenedPageNotice::after(const std::optional<std::string>& address, bool opened,
                                                            const Lookup& lookup) {
    if (opened) return std::nullopt;
    // Without a lookup, the English defaults are used as they stand.
    const auto text = [&lookup](const std::string& key, const std::string& fallback) {
        return lookup ? lookup(key, fallback) : fallback;
    };
    UnopenedPageNotice notice;
    notice.message = text("page_not_opened", "The page cannot be opened");
    notice.button = text("ok", "OK");
    if (!address) {
        notice.informativeText = text("page_not_opened_no_address", "This session has no address for the page.");
    } else {
        // The address goes on its own line after the text, so it can be copied.
        notice.informativeText =
            text("page_not_opened_no_browser", "No web browser took the address. Open it in a browser yourself:") +
            "\n" + *address;
    }
    // The log names only the case, not the address.
    noxa::log::warning("The page was not opened: {}", address ? "no web browser took it" : "no address");
    return notice;
}

// Example: a window of 400 and a button of 100 give 150.
double centredOriginX(double windowWidth, double buttonWidth) { return windowWidth * 0.5 - buttonWidth * 0.5; }

}  // namespace viewer
