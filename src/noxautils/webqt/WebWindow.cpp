/*
 * Shows one web page in a top-level Qt window that is built on the first call to window(). The
 * page hands every navigation request to decideNavigation, which asks WebNavigationPolicy whether
 * to load it, close the window, open the address in the desktop browser or refuse it. Address
 * changes and finished loads come back through didCommit and didFinish, which log, take the title
 * and tell the delegate. Closing the window reaches the delegate through the event filter. The
 * delegate is held weakly and locked on each call, so a delegate that is gone is skipped.
 */
#include "noxautils/webqt/WebWindow.h"

#include <QDesktopServices>
#include <QEvent>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "noxautils/ui/WebNavigationPolicy.h"

namespace noxa {

namespace {

std::string text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

// What a log line may show of an address: a query or a fragment can carry
// a sign-in token.
std::string loggable(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// A page without a title of its own reports its address as one.
bool isPageAddress(const QString& title, const QUrl& url) {
    for (const QUrl& form : {url, url.adjusted(QUrl::RemoveScheme)}) {
        for (QString text : {form.toString(), form.toString(QUrl::FullyEncoded)}) {
            if (text.startsWith(QStringLiteral("//"))) text.remove(0, 2);
            if (title == text) return true;
        }
    }
    return false;
}

using ui::WebNavigationPolicy;

}  // namespace

// The owner must outlive the page; the window's destructor deletes the view, which is the page's
// parent.
WebWindowPage::WebWindowPage(WebWindow& owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

bool WebWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return owner_.decideNavigation(url, type, isMainFrame);
}

WebWindow::WebWindow(std::string logName) : logName_(std::move(logName)) {}

WebWindow::~WebWindow() {
    // The window hides while the page is whole: hiding moves the keyboard
    // focus, and the page's inner widgets must not receive that half gone.
    if (window_) {
        // Taking the filter off first keeps the events of the window being torn down from reaching
        // eventFilter and the delegate.
        window_->removeEventFilter(this);
        window_->hide();
    }
    // Deleting the view here takes the page with it, before the unique_ptr frees the window once
    // this body ends.
    delete webView_;
}

QWidget* WebWindow::window() {
    if (!window_) createWindow();
    return window_.get();
}

void WebWindow::createWindow() {
    noxa::log::info("{}::createWindow - Creating Web window", logName_);
    // With no parent and Qt::Window the widget is a top-level window, and window_ alone owns it.
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    window_->resize(kDefaultWidth, kDefaultHeight);
    window_->move(0, 0);
    window_->installEventFilter(this);
    windowDidLoad();
}

void WebWindow::windowDidLoad() {
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    webView_ = new QWebEngineView(window_.get());
    // The page is parented to the view, so it is deleted along with it.
    auto* page = new WebWindowPage(*this, webView_);
    webView_->setPage(page);
    layout->addWidget(webView_);
    // With this object as the context, the connections end when the WebWindow is destroyed.
    connect(page, &QWebEnginePage::urlChanged, this, [this] { didCommit(); });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { didFinish(ok); });
    // An empty base address loads nothing until setBaseUrl supplies one.
    navigateTo(baseUrl_);
}

void WebWindow::setBaseUrl(const std::string& url) {
    baseUrl_ = url;
    // Before the window exists the address is only stored, and windowDidLoad loads it later.
    if (webView_) navigateTo(url);
}

void WebWindow::navigateTo(const std::string& url) {
    // Unlike setBaseUrl, an address passed before the window exists is not kept.
    if (url.empty() || !webView_) return;
    const QUrl address(QString::fromStdString(url));
    noxa::log::info("{}::navigateTo - Navigating to URL: {}", logName_, loggable(address));
    webView_->load(address);
}

bool WebWindow::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    const std::string address = text(url);
    // The policy treats only a clicked link as the user's own navigation.
    switch (WebNavigationPolicy::decide(type == QWebEnginePage::NavigationTypeLinkClicked, address)) {
        case WebNavigationPolicy::Action::Allow:
            // Redirects inside frames of the page are allowed without telling the delegate.
            if (type == QWebEnginePage::NavigationTypeRedirect && isMainFrame) {
                if (const auto delegate = delegate_.lock()) delegate->webWindowWillRedirectTo(*this, address);
            }
            return true;
        case WebNavigationPolicy::Action::Close:
            // Closing the window sends the Close event, which eventFilter turns into
            // webWindowWillClose.
            if (window_) window_->close();
            return false;
        case WebNavigationPolicy::Action::OpenOutside:
            QDesktopServices::openUrl(url);
            return false;
        case WebNavigationPolicy::Action::Refuse:
            noxa::log::info("{}::decideNavigation - Refused URL: {}", logName_, loggable(url));
            return false;
    }
    return false;
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to the base filter, so the close goes ahead.
    if (watched == window_.get() && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void WebWindow::windowWillClose() {
    if (const auto delegate = delegate_.lock()) delegate->webWindowWillClose(*this);
}

void WebWindow::didCommit() {
    // A link to "#close" within the page moves there without a navigation
    // request: the arrival closes the window.
    if (WebNavigationPolicy::decide(true, text(webView_->url())) == WebNavigationPolicy::Action::Close) {
        window_->close();
        return;
    }
    const QString title = webView_->title();
    const QUrl url = webView_->url();
    // A title that is only the address is logged without its query and fragment.
    const std::string logged = isPageAddress(title, url) ? loggable(url) : title.toStdString();
    noxa::log::info("{}::didCommit - Navigating did commit. Title: {}", logName_, logged);
    takePageTitle();
}

void WebWindow::takePageTitle() {
    if (!followsPageTitle_) return;
    const QString title = webView_->title();
    // The address is no title, and it may carry a token: the window keeps
    // the title it has.
    if (title.isEmpty() || isPageAddress(title, webView_->url())) return;
    window_->setWindowTitle(title);
}

void WebWindow::didFinish(bool ok) {
    if (!ok) {
        // A failed load reports no address and takes no title.
        if (const auto delegate = delegate_.lock()) delegate->webWindowFailToNavigate(*this);
        return;
    }
    noxa::log::info("{}::didFinish - Navigating did Finish Navigation", logName_);
    if (const auto delegate = delegate_.lock()) delegate->webWindowSuccessToNavigate(*this, text(webView_->url()));
    // The title is taken again here, so a title set during the load is also picked up.
    takePageTitle();
}

}  // namespace noxa
