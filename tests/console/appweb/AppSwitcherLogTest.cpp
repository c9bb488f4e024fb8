// The application switcher: its popover shows the back end's page of
// applications, sized to its entries. Its log lines: a link chosen in the
// switcher may carry a token in its query (or a user and password before
// its host); the browser gets the link whole, the log only its scheme,
// host and path.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QQuickWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "console/appui/NoxaApplicationsViewController.h"
#include "console/signin/UserData.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaPopoverController.h"
#include "fixtures/https/HttpsTestServer.h"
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

// A link that no browser takes is told in an alert over the window the
// switcher opened from, once, without its address (which may carry a
// token).
TEST(AppSwitcherLinks, ALinkNoBrowserTakesIsTold) {
    farlink::test::qtApplication();
    platform::RecordingURLOpener desktop;
    desktop.refuseAll();
    QWidget console;
    console.resize(800, 500);
    console.show();
    auto switcher = console::NoxaApplicationsViewController::create(nullptr, &console);
    switcher->navigationFinished(true);
    const std::string link = "https://apps.example.com/open/billing?token=SECRET-7";
    EXPECT_FALSE(switcher->decideNavigation(QUrl(QString::fromStdString(link))));
    EXPECT_EQ(desktop.refused(), std::vector<std::string>{link});
    std::vector<console::NoxaAlert*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* alert = dynamic_cast<console::NoxaAlert*>(widget); alert && alert->isVisible()) shown.push_back(alert);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->parentWidget(), &console);
    QStringList texts;
    for (auto* label : shown[0]->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("The page cannot be opened")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("No web browser on this computer took its address."));
    EXPECT_FALSE(texts.join('|').contains("SECRET-7"));
    QDir().mkpath(QStringLiteral(FARLINK_ARTEFACTS_DIR));
    EXPECT_TRUE(shown[0]->grab().save(QStringLiteral(FARLINK_ARTEFACTS_DIR "/app-switcher-link-not-opened.png")));
    shown[0]->buttonAction(0);
    QApplication::processEvents();
}

// Runs the event loop until `done` holds, for at most ten seconds.
bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(AppSwitcherPopover, ShowsTheListedApplicationsSizedToThem) {
    farlink::test::qtApplication();
    fixtures::TestCertificateAuthority authority({"127.0.0.1"});
    fixtures::HttpsTestServer server(authority);
    server.setDefaultAnswer({200,
                             {{"Content-Type", "text/html; charset=utf-8"}},
                             "<!doctype html><html><body style=\"margin:8px;font:14px sans-serif\">"
                             "<h3>Applications</h3><ul>"
                             "<li><a href=\"/history\">Session history</a></li>"
                             "<li><a href=\"/inbox\">Ticket inbox</a></li>"
                             "<li><a href=\"/techs\">Online technicians</a></li></ul></body></html>"});
    auto userData = std::make_shared<console::UserData>();
    userData->AppSwitchURL = "https://127.0.0.1:" + std::to_string(server.port()) + "/apps?tech=1&amp;";
    auto switcher = console::NoxaApplicationsViewController::create(userData);
    // As the title bar asks: the switcher's own width, at most the main
    // window's height.
    const QPoint anchor(700, 40);
    switcher->presentAtPoint(anchor, QSize(0, 500));
    const auto popover = switcher->popover();
    ASSERT_TRUE(popover && popover->window());
    QWidget* window = popover->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(console::kSwitcherWidth, console::kSwitcherLoadingHeight))
        << "a box of the switcher's width while the page loads";
    EXPECT_EQ(window->x() + window->width(), anchor.x());

    ASSERT_TRUE(spinUntil([&] { return switcher->webView() && switcher->webView()->isVisible() &&
                                       window->height() != console::kSwitcherLoadingHeight; }))
        << "the page never showed";
    std::optional<QString> shown;
    switcher->webView()->page()->toPlainText([&](const QString& text) { shown = text; });
    ASSERT_TRUE(spinUntil([&] { return shown.has_value(); }));
    for (const char* entry : {"Session history", "Ticket inbox", "Online technicians"}) {
        EXPECT_TRUE(shown->contains(QString::fromLatin1(entry))) << entry << " in " << shown->toStdString();
    }
    // Every entry is in view, with no scrolling.
    std::optional<bool> fits;
    switcher->webView()->page()->runJavaScript(
        QStringLiteral("document.documentElement.scrollHeight <= window.innerHeight"),
        [&](const QVariant& result) { fits = result.toBool(); });
    ASSERT_TRUE(spinUntil([&] { return fits.has_value(); }));
    EXPECT_TRUE(*fits) << "the popover is " << window->height() << " high";
    // As tall as its entries: more than the loading box, far less than
    // the height it may take; the right edge stays under the button.
    EXPECT_EQ(window->width(), console::kSwitcherWidth);
    EXPECT_GT(window->height(), console::kSwitcherLoadingHeight);
    EXPECT_LT(window->height(), 400);
    EXPECT_EQ(window->x() + window->width(), anchor.x());
    // The page draws through a Qt Quick surface of its own, which a grab
    // of the window leaves out; the picture is that surface's, once it has
    // drawn something.
    QImage picture = window->grab().toImage();
    if (auto* surface = switcher->webView()->findChild<QQuickWidget*>()) {
        const auto drawn = [](const QImage& image) {
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4) {
                    if (image.pixelColor(x, y).lightnessF() < 0.5) return true;
                }
            }
            return false;
        };
        spinUntil([&] { return drawn(picture = surface->grabFramebuffer()); });
    }
    QDir().mkpath(QStringLiteral(FARLINK_ARTEFACTS_DIR));
    EXPECT_TRUE(picture.save(QStringLiteral(FARLINK_ARTEFACTS_DIR "/app-switcher.png")));
    popover->close();
    QApplication::processEvents();
}

}  // namespace
