// The application switcher's log lines: a link chosen in the switcher may
// carry a token in its query (or a user and password before its host);
// the browser gets the link whole, the log only its scheme, host and path.

#include <gtest/gtest.h>

#include <QUrl>

#include "console/appui/NoxaApplicationsViewController.h"
#include "platform/URLOpener.h"
#include "support/LogCapture.h"
#include "support/QtApplication.h"

namespace {

TEST(AppSwitcherLog, ChosenLinksAreLoggedWithoutQueryOrCredentials) {
    farlink::test::qtApplication();
    platform::RecordingURLOpener opener;
    auto switcher = console::NoxaApplicationsViewController::create(nullptr);
    // The switcher page has loaded: what is chosen now goes to the browser.
    switcher->navigationFinished(true);
    LogCapture log;
    EXPECT_FALSE(switcher->decideNavigation(QUrl("https://tech:pw-91@apps.example.com/open/billing?token=SECRET-7#top")));
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://tech:pw-91@apps.example.com/open/billing?token=SECRET-7"});
    EXPECT_TRUE(log.contains("Opening URL in default browser: https://apps.example.com/open/billing"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("SECRET-7"), std::string::npos) << line;
        EXPECT_EQ(line.find("pw-91"), std::string::npos) << line;
    }
}

}  // namespace
