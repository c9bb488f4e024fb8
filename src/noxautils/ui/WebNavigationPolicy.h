#pragma once

#include <string>
#include <string_view>

namespace noxa::ui {

// What the embedded web window does with a navigation its page asks for.
// An address with the fragment "close" closes the window (a jump within
// the page gets there without asking, so the window also checks each
// address it arrives at). Otherwise the page may load and follow redirects
// in place, and a link the user clicks opens in the browser. Only http and https
// addresses load in the window or go to the browser: a page cannot reach
// local files or other programs' schemes through it.
class WebNavigationPolicy {
public:
    // The fragment of a link that closes the window.
    static constexpr std::string_view kCloseFragment = "close";

    enum class Action {
        // Load it in the window.
        Allow,
        // Load nothing; close the window.
        Close,
        // Load nothing; open the address in the browser.
        OpenOutside,
        // Load nothing anywhere.
        Refuse,
    };

    static Action decide(bool clickedLink, std::string_view url);
    // The text after the first "#", or empty.
    static std::string_view fragment(std::string_view url);
};

}  // namespace noxa::ui
