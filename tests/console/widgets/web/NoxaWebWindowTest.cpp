// The console's web window, offscreen: a clicked link to "#close" closes
// it and tells the delegate once.

#include <gtest/gtest.h>

#include <QWebEngineView>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/widgets/NoxaWebWindow.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/https/TestCertificateAuthority.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"

namespace {

// Records each delegate callback by name, in order, so the test can count how often each one
// fired.
struct ClosingDelegate final : console::NoxaWebWindowDelegate {
    void webWindowFailToNavigate(noxa::WebWindow&) override { events.push_back("fail"); }
    void webWindowSuccessToNavigate(noxa::WebWindow&, const std::string&) override { events.push_back("loaded"); }
    void webWindowWillClose(noxa::WebWindow&) override { events.push_back("close"); }
    std::vector<std::string> events;
};

TEST(NoxaWebWindowTest, ACloseLinkClosesTheWindowOnce) {
    farlink::test::qtApplication();
    // The headless queue runs posted work only when drained, so every wait drains it. It is
    // installed before the window exists and removed at the end.
    const auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    {
        const auto delegate = std::make_shared<ClosingDelegate>();
        console::NoxaWebWindow web;
        web.setDelegate(delegate);
        fixtures::TestCertificateAuthority authority{{"127.0.0.1"}};
        fixtures::HttpsTestServer server{authority};
        // Every request gets the same page, whose only link points to "#close".
        server.setDefaultAnswer(fixtures::answer("<html><body><a id='close' href='#close'>done</a></body></html>"));
        web.setBaseUrl("https://127.0.0.1:" + std::to_string(server.port()) + "/chat");
        QWidget* const window = web.window();
        EXPECT_EQ(window->size(), QSize(console::NoxaWebWindow::kDefaultWidth, console::NoxaWebWindow::kDefaultHeight));
        window->show();
        const auto pumping = [&](const std::function<bool()>& done) {
            return farlink::test::pumpUntil([&] {
                main->drain();
                return done();
            });
        };
        const auto seen = [&](const char* event) {
            return std::count(delegate->events.begin(), delegate->events.end(), event);
        };
        ASSERT_TRUE(pumping([&] { return seen("loaded") > 0; }));
        // Clicking the link from script avoids mouse input on an offscreen view.
        web.webView()->page()->runJavaScript("document.getElementById('close').click()");
        ASSERT_TRUE(pumping([&] { return seen("close") > 0; }));
        EXPECT_FALSE(window->isVisible());
        // A last drain lets any late callback arrive before the count is checked, so a second
        // close would be counted.
        main->drain();
        EXPECT_EQ(seen("close"), 1);
    }
    main->drain();
    platform::MainQueue::install(nullptr);
}

}  // namespace
