/*
 * Runs a sign-in web form. load checks the address and the view before loading. decideNavigation
 * lets page-driven navigations through only to web addresses and routes clicked links to
 * ProcessUrlClick. That path splits the address at its fragment and lets decideWebFormLink turn
 * the fragment into a cancel flag, a browser address and an owner command; the browser opens
 * before the command is handed on. httpRequest_ records the loaded address, so didFinish ignores
 * finishes when no load was started.
 */
#include "console/signin/CustomWKWebViewController.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "console/signin/SignInBrowser.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Splits at every '#' and always yields at least one part: 'a' gives one part, 'a#b' two, 'a#b#c'
// three, and 'a#' gives 'a' and an empty fragment.
std::vector<std::string_view> splitAtHash(std::string_view url) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t hash = url.find('#', start);
        parts.push_back(url.substr(start, hash == std::string_view::npos ? url.npos : hash - start));
        if (hash == std::string_view::npos) return parts;
        start = hash + 1;
    }
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

// Only exactly one '#' yields a fragment; more than one is logged as malformed, while none returns
// empty without a log.
std::string CustomWKWebViewController::GetAnchorValue(std::string_view url) {
    const auto parts = splitAtHash(url);
    if (parts.size() != 2) {
        if (parts.size() > 2) noxa::log::info("Malformed URL...");
        return {};
    }
    return std::string(parts[1]);
}

// Unlike GetAnchorValue, any count other than one '#' is logged.
std::string CustomWKWebViewController::ExcludeAnchorValue(std::string_view url) {
    const auto parts = splitAtHash(url);
    if (parts.size() != 2) {
        noxa::log::info("Error, invalid url...");
        return {};
    }
    return std::string(parts[0]);
}

WebLinkDecision decideWebFormLink(std::string_view url, bool isNewWindow) {
    WebLinkDecision decision;
    // Non-web addresses are cancelled with no browser address and no command.
    if (!isBrowsableAddress(url)) {
        decision.cancel = true;
        return decision;
    }
    const std::string anchor = CustomWKWebViewController::GetAnchorValue(url);
    // Computed lazily, only in the branches that open the bare address.
    const auto withoutAnchor = [&] { return CustomWKWebViewController::ExcludeAnchorValue(url); };
    if (anchor == "openandcontinue") {
        decision = {true, withoutAnchor(), WebFormCommand::Continue};
    } else if (anchor == "close") {
        // The close command depends on whether the form has a window of its own.
        decision = {true, std::nullopt, isNewWindow ? WebFormCommand::CloseOwnWindow : WebFormCommand::CloseInOwner};
    } else if (anchor == "back") {
        decision = {true, std::nullopt, WebFormCommand::Back};
    } else if (anchor == "continue") {
        decision = {false, std::nullopt, WebFormCommand::Continue};
    } else if (anchor == "openinWindow" || anchor == "open") {
        decision = {true, withoutAnchor(), std::nullopt};
    } else if (anchor == "openanddismiss") {
        decision = {true, withoutAnchor(), WebFormCommand::CloseOwnWindow};
    } else {
        // Any other fragment, or none, lets the view follow the link and also opens the full
        // address, fragment included, in the browser.
        decision = {false, std::string(url), std::nullopt};
    }
    return decision;
}

CustomWKWebViewController::CustomWKWebViewController(std::string urlString, CustomWebFormView* webView,
                                                     bool isNewWindow)
    : isNewWindow_(isNewWindow), urlString_(std::move(urlString)), webView_(webView) {}

bool CustomWKWebViewController::load() {
    // An empty or whitespace-only address counts as blank, since all_of over no characters is
    // true.
    if (isBlank(urlString_)) {
        noxa::log::error("Error, empty URL...");
        return false;
    }
    if (webView_ == nullptr) {
        noxa::log::error("Error, invalid webview...");
        return false;
    }
    if (!isBrowsableAddress(urlString_)) {
        noxa::log::error("Error creating url request...");
        return false;
    }
    // Recorded before loading, so didFinish can tell a started load from a stray finish.
    httpRequest_ = urlString_;
    webView_->loadUrl(urlString_);
    // A view hidden earlier is shown again with the new page.
    if (webView_->isHidden()) webView_->setHidden(false);
    return true;
}

bool CustomWKWebViewController::decideNavigation(bool linkClicked, const std::string& url) {
    // A clicked link proceeds only when ProcessUrlClick does not cancel it.
    if (linkClicked && !url.empty()) return !ProcessUrlClick(url);
    // Other navigations, including a clicked link with an empty address, proceed only to web
    // addresses.
    if (!isBrowsableAddress(url)) {
        noxa::log::error("Refusing a page navigation that is not to a web address");
        return false;
    }
    noxa::log::error("Error, value not found...");
    return true;
}

bool CustomWKWebViewController::ProcessUrlClick(const std::string& url) {
    if (url.empty()) {
        noxa::log::error("Error, invalid URL...");
        return false;
    }
    if (!isBrowsableAddress(url)) {
        noxa::log::error("Refusing a link that is not a web address");
        return true;
    }
    const std::string anchor = GetAnchorValue(url);
    if (!anchor.empty()) noxa::log::info("Anchor value - {}", anchor);
    const WebLinkDecision decision = decideWebFormLink(url, isNewWindow_);
    // Equality means the fragment matched no rule, so the whole address goes to the browser.
    if (decision.openInBrowser && *decision.openInBrowser == url) {
        noxa::log::info("No anchor found...opening on browser...");
    }
    // The browser opens before the command reaches the owner.
    if (decision.openInBrowser) OpenInBrowserWindow(*decision.openInBrowser);
    if (decision.command && handleCommandFromURL_) handleCommandFromURL_(*decision.command);
    noxa::log::info("Cancel - {}", decision.cancel ? 1 : 0);
    return decision.cancel;
}

void CustomWKWebViewController::OpenInBrowserWindow(const std::string& url) {
    if (url.empty()) {
        noxa::log::info("Invalid url...");
        return;
    }
    openInBrowser(url);
}

void CustomWKWebViewController::didFinish(int httpStatus) {
    if (!httpRequest_) {
        noxa::log::error("Invalid http request...");
        return;
    }
    // Status 0 is logged and treated as finished; any status other than 0 or 200 is logged and
    // passed to didFail.
    if (httpStatus == 0) {
        noxa::log::info("statusCode == 0");
    } else if (httpStatus == 200) {
        noxa::log::info("Loaded frame successfully...");
    } else {
        noxa::log::error("Failed to load with http code error - {}", httpStatus);
        didFail();
    }
    if (handleLoadCompleted_) handleLoadCompleted_();
}

void CustomWKWebViewController::didFail() {
    if (handleLoadCompleted_) handleLoadCompleted_();
}

}  // namespace console
