// The web window against a page of the loopback HTTPS server, offscreen:
// a clicked link to "#close" closes it, other clicked links go to the
// browser, a server redirect is reported, and only web addresses load.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QOpenGLContext>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/https/TestCertificateAuthority.h"
#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/webui/NoxaWebWindowLegacy.h"
#include "viewer/webui/NoxaWindowManager.h"

// The web engine's own objects trip the sanitizers in ways none of our
// code takes part in: a delete of a mismatched size inside the engine, and
// allocations it keeps for the life of the process. Once the engine has
// run, the main thread's font cache is no longer released at exit either.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libudev.so\n"
           "leak:libQt6Gui.so\nleak:libharfbuzz.so\n";
}

namespace {

// The engine's renderer runs without its sandbox (tests may run as root),
// on the software path of the offscreen platform, and trusts the test
// server's certificate authority only through this switch.
// The engine's shared GL context goes at the application's end, and the
// thread storage that the context reads must still be there: made before
// the application, it goes after it.
const bool kEngineSettings = [] {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --ignore-certificate-errors", 0);
    (void)QOpenGLContext::currentContext();
    return true;
}();

using viewer::NoxaWebWindowLegacy;

struct RecordingDelegate final : viewer::NoxaWebWindowLegacyDelegate {
    void webWindowFailToNavigate(NoxaWebWindowLegacy&) override { events.push_back("fail"); }
    void webWindowSuccessToNavigate(NoxaWebWindowLegacy&, const std::string& url) override {
        events.push_back("success " + url);
    }
    void webWindowWillClose(NoxaWebWindowLegacy&) override { events.push_back("close"); }
    void webWindowWillRedirectTo(NoxaWebWindowLegacy&, const std::string& url) override {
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
        (void)kEngineSettings;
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
    std::unique_ptr<NoxaWebWindowLegacy> window = std::make_unique<NoxaWebWindowLegacy>();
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
    EXPECT_FALSE(window->window()->isVisible());
    // The page stayed: the clicked link was never asked for in the window,
    // and only the web address went to the browser.
    for (const auto& request : server.requests()) EXPECT_NE(request.target, "/help");
    EXPECT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(window->webView()->url().adjusted(QUrl::RemoveFragment).toString().toStdString(), page("/survey"));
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

TEST_F(WebWindowTest, TheManagerHoldsAWindowUntilItCloses) {
    auto& manager = viewer::NoxaWindowManager::defaultManager();
    auto shared = std::shared_ptr<NoxaWebWindowLegacy>(window.release());
    const std::weak_ptr<NoxaWebWindowLegacy> held = shared;
    QWidget other;
    other.show();
    manager.presentWindowController(std::move(shared));
    ASSERT_EQ(manager.controllersArray().size(), 1u);
    EXPECT_TRUE(held.lock()->window()->isVisible());
    other.close();
    main->drain();
    EXPECT_EQ(manager.controllersArray().size(), 1u);
    held.lock()->window()->close();
    main->drain();
    EXPECT_TRUE(manager.controllersArray().empty());
    EXPECT_TRUE(held.expired());
}

}  // namespace

#include "NoxaWebWindowTest.moc"
