// The application switcher: its popover shows the back end's page of
// applications, sized to its entries, on a surface of its own inside the
// main window. Its log lines: a link chosen in the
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
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "console/appui/NoxaApplicationsViewController.h"
#include "console/signin/UserData.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaPopoverController.h"
#include "console/widgets/NoxaPopoverView.h"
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

TEST(AppSwitcherPopover, ShowsTheListedApplicationsOnItsOwnSurfaceInsideTheMainWindow) {
    farlink::test::qtApplication();
    fixtures::TestCertificateAuthority authority({"127.0.0.1"});
    fixtures::HttpsTestServer server(authority);
    // A switcher page without a background of its own.
    server.setDefaultAnswer({200,
                             {{"Content-Type", "text/html; charset=utf-8"}},
                             "<!doctype html><html><body style=\"margin:8px;font:14px sans-serif;color:#e6e8eb\">"
                             "<h3>Applications</h3><ul>"
                             "<li><a href=\"/history\">Session history</a></li>"
                             "<li><a href=\"/inbox\">Ticket inbox</a></li>"
                             "<li><a href=\"/techs\">Online technicians</a></li></ul></body></html>"});
    auto userData = std::make_shared<console::UserData>();
    userData->AppSwitchURL = "https://127.0.0.1:" + std::to_string(server.port()) + "/apps?tech=1&amp;";
    // The main window in the console's look, with request rows where the
    // switcher opens.
    QWidget mainWindow;
    mainWindow.setPalette(console::consoleDarkPalette());
    mainWindow.setAutoFillBackground(true);
    mainWindow.resize(700, 500);
    auto* rows = new QLabel(QStringLiteral("Dana Developer / DEVPEER-PC\nSam Rivera / SAM-LAPTOP"), &mainWindow);
    rows->setGeometry(300, 50, 390, 60);
    mainWindow.show();
    auto switcher = console::NoxaApplicationsViewController::create(userData);
    // As the title bar asks: the switcher's own width, at most the main
    // window's height, under the button at the window's right edge.
    const QPoint under(660, 40);
    switcher->presentAtPoint(mainWindow.mapToGlobal(under), QSize(0, 500), &mainWindow);
    const auto popover = switcher->popover();
    ASSERT_TRUE(popover && popover->window());
    QWidget* shown = popover->window();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isWindow()) << "the page's popover lies inside the main window";
    EXPECT_EQ(shown->window(), &mainWindow);
    EXPECT_EQ(shown->size(), QSize(console::kSwitcherWidth, console::kSwitcherLoadingHeight))
        << "a box of the switcher's width while the page loads";
    EXPECT_EQ(shown->geometry().right() + 1, under.x());

    ASSERT_TRUE(spinUntil([&] { return switcher->webView() && switcher->webView()->isVisible() &&
                                       shown->height() != console::kSwitcherLoadingHeight; }))
        << "the page never showed: view " << (switcher->webView() ? switcher->webView()->isVisible() : -1) << " height "
        << shown->height();
    std::optional<QString> text;
    switcher->webView()->page()->toPlainText([&](const QString& page) { text = page; });
    ASSERT_TRUE(spinUntil([&] { return text.has_value(); }));
    for (const char* entry : {"Session history", "Ticket inbox", "Online technicians"}) {
        EXPECT_TRUE(text->contains(QString::fromLatin1(entry))) << entry << " in " << text->toStdString();
    }
    // Every entry is in view, with no scrolling.
    std::optional<bool> fits;
    switcher->webView()->page()->runJavaScript(
        QStringLiteral("document.documentElement.scrollHeight <= window.innerHeight"),
        [&](const QVariant& result) { fits = result.toBool(); });
    ASSERT_TRUE(spinUntil([&] { return fits.has_value(); }));
    EXPECT_TRUE(*fits) << "the popover is " << shown->height() << " high";
    // As tall as its entries: more than the loading box, far less than
    // the height it may take; the right edge stays under the button.
    EXPECT_EQ(shown->width(), console::kSwitcherWidth);
    EXPECT_GT(shown->height(), console::kSwitcherLoadingHeight);
    EXPECT_LT(shown->height(), 400);
    EXPECT_EQ(shown->geometry().right() + 1, under.x());

    // Its own surface: the kit's popover border around the page, and the
    // page on the popover's background, apart from the window's.
    auto* surface = dynamic_cast<console::NoxaPopoverView*>(switcher->webView()->parentWidget());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->borderColor(), console::namedColor("popup_button_items_border", console::Appearance::dark));
    EXPECT_EQ(surface->backgroundColor(), console::namedColor("background_main", console::Appearance::dark));
    EXPECT_EQ(switcher->webView()->page()->backgroundColor(), surface->backgroundColor());
    QImage picture = mainWindow.grab().toImage();
    const QPoint edge = shown->geometry().topLeft() + QPoint(0, shown->height() / 2);
    EXPECT_EQ(picture.pixelColor(edge).name(), surface->borderColor().name());
    EXPECT_NE(picture.pixelColor(edge - QPoint(1, 0)).name(), surface->borderColor().name());

    // The page draws through a Qt Quick surface of its own, which a grab
    // of the window leaves out; the picture lays that surface's drawing
    // over the window's, once it has drawn something.
    if (auto* page = switcher->webView()->findChild<QQuickWidget*>()) {
        const auto drawn = [](const QImage& image) {
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4) {
                    if (image.pixelColor(x, y).lightnessF() > 0.5) return true;
                }
            }
            return false;
        };
        QImage pageImage;
        spinUntil([&] { return drawn(pageImage = page->grabFramebuffer()); });
        QPainter painter(&picture);
        painter.drawImage(page->mapTo(&mainWindow, QPoint(0, 0)), pageImage);
    }
    QDir().mkpath(QStringLiteral(FARLINK_ARTEFACTS_DIR));
    EXPECT_TRUE(picture.save(QStringLiteral(FARLINK_ARTEFACTS_DIR "/app-switcher.png")));

    // A click elsewhere in the window closes it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 300), mainWindow.mapToGlobal(QPointF(20, 300)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&mainWindow, &press);
    EXPECT_FALSE(popover->isShown());
    QApplication::processEvents();
}

}  // namespace
