#pragma once

#include <any>
#include <memory>
#include <string>

#include <QObject>
#include <QWebEnginePage>

class QWebEngineView;
class QWidget;

namespace noxa {

class WebWindow;

// Hears how the web window's page loads and when the window closes.
class WebWindowDelegate {
public:
    virtual ~WebWindowDelegate() = default;
    virtual void webWindowFailToNavigate(WebWindow& window) = 0;
    // A page finished loading; `url` is where it ended up.
    virtual void webWindowSuccessToNavigate(WebWindow& window, const std::string& url) = 0;
    virtual void webWindowWillClose(WebWindow& window) = 0;
    // The server sends the page on to `url`.
    virtual void webWindowWillRedirectTo(WebWindow& /*window*/, const std::string& /*url*/) {}
};

// The web page of the window: every navigation it asks for goes through
// the window's policy (ui::WebNavigationPolicy).
class WebWindowPage final : public QWebEnginePage {
public:
    WebWindowPage(WebWindow& owner, QObject* parent);
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    WebWindow& owner_;
};

// A window that shows one web page, shared by both programs. Links the
// user clicks open in the browser (web addresses only), a link to the
// fragment "close" closes the window, and the page's progress goes to the
// delegate. The window takes the page's title, unless the caller keeps its
// own; a page without a title never puts its address there. The window is made when first asked for, and the page loads
// then, or at once when the address is set later. Log lines name the
// program's own class (`logName`) and carry addresses without their query
// and fragment, which may hold tokens.
//
// Threads: main thread only.
class WebWindow : public QObject {
public:
    static constexpr int kDefaultWidth = 480;
    static constexpr int kDefaultHeight = 400;

    explicit WebWindow(std::string logName);
    ~WebWindow() override;

    QWidget* window();

    const std::string& baseUrl() const { return baseUrl_; }
    void setBaseUrl(const std::string& url);
    void navigateTo(const std::string& url);

    const std::any& userData() const { return userData_; }
    void setUserData(std::any data) { userData_ = std::move(data); }
    std::weak_ptr<WebWindowDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WebWindowDelegate> delegate) { delegate_ = std::move(delegate); }
    QWebEngineView* webView() const { return webView_; }
    // Whether the window takes the page's title (the default), or keeps the
    // one its caller gave it.
    void setFollowsPageTitle(bool follows) { followsPageTitle_ = follows; }

    // Where a navigation the page asks for goes; false keeps it out of the
    // window.
    bool decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    void windowDidLoad();
    void windowWillClose();
    void didCommit();
    void didFinish(bool ok);
    void takePageTitle();

    std::string logName_;
    std::string baseUrl_;
    std::any userData_;
    std::weak_ptr<WebWindowDelegate> delegate_;
    std::unique_ptr<QWidget> window_;
    QWebEngineView* webView_ = nullptr;
    bool followsPageTitle_ = true;
};

}  // namespace noxa
