// The web window against a page of the loopback HTTPS server, offscreen:
// a clicked link to "#close" closes it, other clicked links go to the
// browser, a server redirect is reported, and only web addresses load.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/https/TestCertificateAuthority.h"
#include "platform/MainQueue.h"
#include "noxautils/webqt/WebWindow.h"
#include "support/LogCapture.h"
#include "support/QtApplication.h"

namespace {

using noxa::WebWindow;

struct RecordingDelegate final : noxa::WebWindowDelegate {
    void webWindowFailToNavigate(WebWindow&) override { events.push_back("fail"); }
    void webWindowSuccessToNavigate(WebWindow&, const std::string& url) override {
        events.push_back("success " + url);
    }
    void webWindowWillClose(WebWindow&) override { events.push_back("close"); }
    void webWindowWillRedirectTo(WebWindow&, const std::string& url) override {
        events.push_back("redirect " + url);
    }
    bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    std::vector<std::string> events;
};

// Catches what would go to the browser.
class BrowserStandIn final : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

class WebWindowTest : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        platform::MainQueue::install(main);
        QDesktopServices::setUrlHandler("https", &browser, "open");
        QDesktopServices::setUrlHandler("http", &browser, "open");
        window->setDelegate(delegate);
    }
    void TearDown() override {
        window.reset();
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        main->drain();
        platform::MainQueue::install(nullptr);
    }
    std::string page(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(server.port()) + path; }
    bool pumping(const std::function<bool()>& done) {
        return farlink::test::pumpUntil([&] {
            main->drain();
            return done();
        });
    }
    void click(const std::string& id) {
        window->webView()->page()->runJavaScript(QString::fromStdString("document.getElementById('" + id + "').click()"));
    }

    fixtures::TestCertificateAuthority authority{{"127.0.0.1"}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    BrowserStandIn browser;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<WebWindow> window = std::make_unique<WebWindow>("WebWindowTest");
};

const char* const kPage =
    "<html><head><title>Survey</title></head><body>"
    "<a id='close' href='#close'>done</a> <a id='out' href='/help'>help</a>"
    "<a id='file' href='file:///etc/passwd'>file</a></body></html>";

TEST_F(WebWindowTest, ClickedLinksGoToTheBrowserOrCloseTheWindow) {
    server.setDefaultAnswer(fixtures::answer(kPage));
    // The address alone loads nothing until the window is built.
    window->setBaseUrl(page("/survey"));
    EXPECT_EQ(window->webView(), nullptr);
    window->window()->show();
    ASSERT_TRUE(pumping([&] { return delegate->has("success " + page("/survey")); }));
    EXPECT_EQ(window->window()->windowTitle(), "Survey");

    click("out");
    ASSERT_TRUE(pumping([&] { return !browser.opened.empty(); }));
    EXPECT_EQ(browser.opened, std::vector<std::string>{page("/help")});
    click("file");
    click("close");
    ASSERT_TRUE(pumping([&] { return delegate->has("close"); }));
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "close"), 1);
    EXPECT_FALSE(window->window()->isVisible());
    // The page stayed: the clicked link was never asked for in the window,
    // and only the web address went to the browser.
    for (const auto& request : server.requests()) EXPECT_NE(request.target, "/help");
    EXPECT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(window->webView()->url().adjusted(QUrl::RemoveFragment).toString().toStdString(), page("/survey"));
}

TEST_F(WebWindowTest, LogsAddressesWithoutTheirQueryOrFragment) {
    server.setDefaultAnswer(fixtures::answer(kPage));
    LogCapture capture;
    window->setBaseUrl(page("/chat?token=s3cret#frag"));
    window->window();
    ASSERT_TRUE(pumping([&] { return delegate->has("success " + page("/chat?token=s3cret#frag")); }));
    EXPECT_TRUE(capture.contains("WebWindowTest::navigateTo - Navigating to URL: " + page("/chat")));
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// A chat page's address carries its token: a page without a title of its
// own leaves the window the title its caller gave it, and a caller may keep
// its title whatever the page's.
TEST_F(WebWindowTest, ThePagesAddressIsNeverTheTitle) {
    server.setDefaultAnswer(fixtures::answer("<html><body><h2>Chat</h2></body></html>"));
    const std::string address = page("/chat/page?device=U1&token=s3cret");
    window->window()->setWindowTitle("Chat with Reception");
    window->setBaseUrl(address);
    window->window()->show();
    ASSERT_TRUE(pumping([&] { return delegate->has("success " + address); }));
    // What the engine calls such a page.
    EXPECT_TRUE(window->webView()->title().contains("/chat/page?device=U1")) << window->webView()->title().toStdString();
    EXPECT_EQ(window->window()->windowTitle().toStdString(), "Chat with Reception");

    server.setDefaultAnswer(fixtures::answer(kPage));
    window->setFollowsPageTitle(false);
    delegate->events.clear();
    window->navigateTo(page("/survey"));
    ASSERT_TRUE(pumping([&] { return delegate->has("success " + page("/survey")); }));
    EXPECT_EQ(window->webView()->title(), "Survey");
    EXPECT_EQ(window->window()->windowTitle().toStdString(), "Chat with Reception");
}

TEST_F(WebWindowTest, ReportsRedirectsAndFailures) {
    server.enqueue(fixtures::redirectTo(page("/thanks/submit")));
    server.setDefaultAnswer(fixtures::answer(kPage));
    window->window();
    window->setBaseUrl(page("/survey"));
    ASSERT_TRUE(pumping([&] { return delegate->has("success " + page("/thanks/submit")); }));
    EXPECT_TRUE(delegate->has("redirect " + page("/thanks/submit")));

    // A page that cannot be reached, and an address that is no web page.
    server.setDefaultAnswer(fixtures::droppedAnswer());
    delegate->events.clear();
    window->navigateTo(page("/gone"));
    ASSERT_TRUE(pumping([&] { return delegate->has("fail"); }));
    delegate->events.clear();
    // A refused address is a page that did not load.
    window->navigateTo("file:///etc/passwd");
    ASSERT_TRUE(pumping([&] { return delegate->has("fail"); }));
    EXPECT_NE(window->webView()->url().scheme(), "file");
}

}  // namespace

#include "WebWindowTest.moc"
