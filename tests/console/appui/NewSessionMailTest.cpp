// The new support session's "Send by e-mail" hands its mail link to the
// desktop: where no mail program takes it, an alert over the requests tab
// says so, once for the click.

#include <gtest/gtest.h>

#include "ShownAlerts.h"
#include "console/appui/NoxaRequestsTab.h"
#include "platform/MainQueue.h"
#include "platform/URLOpener.h"
#include "support/QtApplication.h"

namespace console {
namespace {

TEST(NewSessionMail, AMessageNoMailProgramTakesIsTold) {
    farlink::test::qtApplication();
    const auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    platform::RecordingURLOpener desktop;
    desktop.refuseAll();
    {
        NoxaRequestsTab tab;
        tab.view()->show();
        const std::string mail = "mailto:ann@example.com?Subject=Your%20support%20session&body=PIN%20482913";
        tab.openAddress(mail);
        main->drain();
        const auto shown = shownAlerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].contains("The e-mail cannot be written")) << shown[0].join('|').toStdString();
        EXPECT_TRUE(shown[0].contains("No e-mail program on this computer took the message."));
        EXPECT_FALSE(shown[0].join('|').contains("482913")) << "the message's text stays off the screen";
        EXPECT_EQ(desktop.refused(), std::vector<std::string>{mail});
        closeAlerts();
    }
    main->drain();
    platform::MainQueue::install(nullptr);
}

}  // namespace
}  // namespace console
