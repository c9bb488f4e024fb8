/*
 * Sorts a navigation the page asks for into close, refuse, open in the browser or allow.
 */
#include "noxautils/ui/WebNavigationPolicy.h"

#include "noxautils/strings/Util.h"

namespace noxa::ui {

WebNavigationPolicy::Action WebNavigationPolicy::decide(bool clickedLink, std::string_view url) {
    // The fragment is checked before validity, so an address ending in "#close" closes the window
    // even if URL_is_valid would refuse it. The fragment "close#x" does not match.
    if (fragment(url) == kCloseFragment) return Action::Close;
    if (!noxa::Util::URL_is_valid(url)) return Action::Refuse;
    return clickedLink ? Action::OpenOutside : Action::Allow;
}

std::string_view WebNavigationPolicy::fragment(std::string_view url) {
    const auto hash = url.find('#');
    return hash == std::string_view::npos ? std::string_view{} : url.substr(hash + 1);
}

}  // namespace noxa::ui
