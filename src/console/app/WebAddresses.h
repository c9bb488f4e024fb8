#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// The address of a web tab's page: every "lang" query item removed and one
// "lang" item with `languageCode` appended; the fragment stays last.
std::string prepareWebTabUrl(std::string_view pageAddress, std::string_view languageCode);

// The application switcher's page: "&amp;" read as "&", every "3099099"
// shown as "5000000", one trailing "&" dropped and a "lang" item with
// `languageCode` appended (an existing one stays).
std::string switcherUrl(std::string_view appSwitchAddress, std::string_view languageCode);

// Only http and https addresses leave the console for the browser.
bool isWebAddress(std::string_view address);

// A recording download: the address's path ends with "api/download_video".
bool isVideoDownloadAddress(std::string_view address);

// The address without its fragment, and without query and fragment.
std::string withoutFragment(std::string_view address);
std::string withoutQuery(std::string_view address);

// "scheme://host" of an address for logs: links may carry keys.
std::string schemeAndHost(std::string_view address);
// "scheme://host/path" of an address for logs: no user, password, query
// or fragment.
std::string schemeHostAndPath(std::string_view address);

// The application switcher popover's size in pixels. Its width is the
// asked one when above 0, else the switcher's own. Its height follows the
// page: while it loads a small box; once the page's entries are laid out,
// as tall as they are (`contentHeight`), at least one row and at most the
// asked height when that is above 0.
struct SwitcherSize {
    int width = 0;
    int height = 0;
    bool operator==(const SwitcherSize&) const = default;
};
inline constexpr int kSwitcherWidth = 320;
inline constexpr int kSwitcherLoadingHeight = 96;
inline constexpr int kSwitcherMinimumHeight = 48;
SwitcherSize switcherPopoverSize(int askedWidth, int askedHeight, std::optional<int> contentHeight);

// The application switcher's navigations: the switcher page and its own
// redirects load inside it until it has finished loading once; every
// navigation after that goes to the browser instead.
class AppSwitcherNavigation {
public:
    enum class Decision { allow, openInBrowser };

    void pageStarted() { switcherPageLoaded_ = false; }
    void pageFinished() { switcherPageLoaded_ = true; }
    bool switcherPageLoaded() const { return switcherPageLoaded_; }
    Decision decide() const { return switcherPageLoaded_ ? Decision::openInBrowser : Decision::allow; }

private:
    bool switcherPageLoaded_ = false;
};

}  // namespace console
