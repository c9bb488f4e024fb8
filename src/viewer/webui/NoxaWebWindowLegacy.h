#pragma once

#include <any>
#include <memory>
#include <string>

#include <QObject>
#include <QWebEnginePage>

#include "viewer/webui/NoxaWindowManager.h"

class QWebEngineView;
class QWidget;

namespace viewer {

class NoxaWebWindowLegacy;

// Hears how the web window's page loads and when the window closes.
class NoxaWebWindowLegacyDelegate {
public:
    virtual ~NoxaWebWindowLegacyDelegate() = default;
    virtual void webWindowFailToNavigate(NoxaWebWindowLegacy& window) = 0;
    // A page finished loading; `url` is where it ended up.
    virtual void webWindowSuccessToNavigate(NoxaWebWindowLegacy& window, const std::string& url) = 0;
    virtual void webWindowWillClose(NoxaWebWindowLegacy& window) = 0;
    // The server sends the page on to `url`.
    virtual void webWindowWillRedirectTo(NoxaWebWindowLegacy& /*window*/, const std::string& /*url*/) {}
};

// The web page of the window: every navigation it asks for goes through
// the window's policy (WebNavigationPolicy).
class NoxaWebPage final : public QWebEnginePage {
public:
    NoxaWebPage(NoxaWebWindowLegacy& owner, QObject* parent);
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    NoxaWebWindowLegacy& owner_;
};

// A window that shows one web page. Links the user clicks open in the
// browser, a link to the fragment "close" closes the window, and the
// page's progress goes to the delegate. The window is made when first
// asked for, and the page loads then, or at once when the address is set
// later.
//
// Threads: main thread only.
class NoxaWebWindowLegacy final : public QObject, public NoxaWindowController {
public:
    static constexpr int kDefaultWidth = 480;
    static constexpr int kDefaultHeight = 400;

    NoxaWebWindowLegacy();
    ~NoxaWebWindowLegacy() override;

    QWidget* window() override;

    const std::string& baseUrl() const { return baseUrl_; }
    void setBaseUrl(const std::string& url);
    void navigateTo(const std::string& url);

    const std::any& userData() const { return userData_; }
    void setUserData(std::any data) { userData_ = std::move(data); }
    std::weak_ptr<NoxaWebWindowLegacyDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<NoxaWebWindowLegacyDelegate> delegate) { delegate_ = std::move(delegate); }
    QWebEngineView* webView() const { return webView_; }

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

    std::string baseUrl_;
    std::any userData_;
    std::weak_ptr<NoxaWebWindowLegacyDelegate> delegate_;
    std::unique_ptr<QWidget> window_;
    QWebEngineView* webView_ = nullptr;
};

}  // namespace viewer
