// Where the web window lets a navigation go: in place, to the browser,
// closing the window, or nowhere.

#include <gtest/gtest.h>

#include "noxautils/ui/WebNavigationPolicy.h"

namespace {

using noxa::ui::WebNavigationPolicy;
using Action = WebNavigationPolicy::Action;

TEST(WebNavigationPolicy, LoadsWebPagesInPlaceAndSendsClickedLinksOut) {
    struct Case {
        bool clicked;
        const char* url;
        Action action;
    };
    const Case cases[] = {
        {false, "https://survey.example.net/s?id=1", Action::Allow},
        {false, "http://survey.example.net/", Action::Allow},
        {false, "https://survey.example.net/s#close", Action::Close},
        {true, "https://survey.example.net/thanks", Action::OpenOutside},
        {true, "https://survey.example.net/s?id=1#close", Action::Close},
        {true, "https://survey.example.net/s#closed", Action::OpenOutside},
        {true, "https://survey.example.net/s#Close", Action::OpenOutside},
        {true, "https://survey.example.net/s#x#close", Action::OpenOutside},
        // The fragment closes whatever the page is.
        {true, "about:blank#close", Action::Close},
        // Nothing but http and https loads or leaves the window.
        {false, "file:///etc/passwd", Action::Refuse},
        {false, "data:text/html,<p>x</p>", Action::Refuse},
        {false, "about:blank", Action::Refuse},
        {false, "file:///tmp/page.html#closed", Action::Refuse},
        {false, "", Action::Refuse},
        {true, "file:///home/user/.ssh/id_rsa", Action::Refuse},
        {true, "mailto:help@example.net", Action::Refuse},
        {true, "javascript:alert(1)", Action::Refuse},
        {true, "ssh://host.example.net", Action::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebNavigationPolicy::decide(c.clicked, c.url), c.action) << c.clicked << " " << c.url;
    }
}

}  // namespace
