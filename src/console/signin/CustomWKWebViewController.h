#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// What a sign-in web form's owner is told by the form's links.
enum class WebFormCommand : int {
    Continue = 1,       // continue into the console
    Back = 2,           // log out to the sign-in
    CloseInOwner = 3,   // close; the form runs in the owner's window
    CloseOwnWindow = 4  // close; the form runs in a window of its own
};

// What one clicked link does: whether the web view follows it, what opens
// in the browser and which command goes to the owner.
struct WebLinkDecision {
    bool cancel = false;
    std::optional<std::string> openInBrowser;
    std::optional<WebFormCommand> command;

    bool operator==(const WebLinkDecision&) const = default;
};

// The link rules of the back end's sign-in web forms: the fragment of a
// clicked link steers the console ("continue", "back", "close", "open",
// "openinWindow", "openandcontinue", "openanddismiss"); a link without one
// of these opens in the browser and is followed too. Only http and https
// links take part: any other scheme is refused, neither followed nor
// handed to the browser.
WebLinkDecision decideWebFormLink(std::string_view url, bool isNewWindow);

// The web view a form runs in, as the form's controller drives it.
class CustomWebFormView {
public:
    virtual ~CustomWebFormView() = default;
    virtual void loadUrl(const std::string& url) = 0;
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
};

// Runs one sign-in web form in a web view supplied by the owner: loads the
// page, decides each navigation by the link rules, opens addresses in the
// browser and hands the commands to the owner, who alone closes the page.
//
// Threads: main thread only.
class CustomWKWebViewController {
public:
    using LoadCompleted = std::function<void()>;
    using CommandHandler = std::function<void(WebFormCommand)>;

    CustomWKWebViewController(std::string urlString, CustomWebFormView* webView, bool isNewWindow);

    void setHandleLoadCompleted(LoadCompleted handler) { handleLoadCompleted_ = std::move(handler); }
    void setHandleCommandFromURL(CommandHandler handler) { handleCommandFromURL_ = std::move(handler); }

    // Loads the page; false (logged) without an address, a web view, or
    // when the address is not a web address.
    bool load();

    // A navigation the page asks for: true lets it proceed.
    bool decideNavigation(bool linkClicked, const std::string& url);
    // The end of a load: the page's HTTP status (0 when unknown), or a
    // failure.
    void didFinish(int httpStatus);
    void didFail();

    // True when the web view must not follow the link.
    bool ProcessUrlClick(const std::string& url);
    // The fragment of an address split once at "#", else empty.
    static std::string GetAnchorValue(std::string_view url);
    // The address before its one "#", else empty.
    static std::string ExcludeAnchorValue(std::string_view url);
    static void OpenInBrowserWindow(const std::string& url);

    bool isNewWindow() const { return isNewWindow_; }
    const std::string& urlString() const { return urlString_; }
    const std::optional<std::string>& httpRequest() const { return httpRequest_; }

private:
    bool isNewWindow_;
    std::string urlString_;
    CustomWebFormView* webView_;
    LoadCompleted handleLoadCompleted_;
    CommandHandler handleCommandFromURL_;
    std::optional<std::string> httpRequest_;
};

}  // namespace console
