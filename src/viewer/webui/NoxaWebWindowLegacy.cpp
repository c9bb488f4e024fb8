/*
 * Hosts a web page in a top-level window made on first request and routes every navigation through
 * WebNavigationPolicy. NoxaWebPage hands each navigation request to decideNavigation, which allows
 * it, closes the window, opens the address in the desktop's handler, or refuses it. windowDidLoad
 * builds the view and page, connects the commit and finish signals, and loads baseUrl_. The event
 * filter turns the window's close into a delegate report; the delegate is held weakly, so every
 * report is skipped once it is gone.
 */
#include "viewer/webui/NoxaWebWindowLegacy.h"

#include <QDesktopServices>
#include <QEvent>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "viewer/app/sessionwindow/WebNavigationPolicy.h"

namespace viewer {

namespace {

// The fully encoded form is what the policy, the log and the delegate all see.
std::string text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

}  // namespace

NoxaWebPage::NoxaWebPage(NoxaWebWindowLegacy& owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

// Returning false cancels the navigation in the page.
bool NoxaWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return owner_.decideNavigation(url, type, isMainFrame);
}

NoxaWebWindowLegacy::NoxaWebWindowLegacy() = default;

NoxaWebWindowLegacy::~NoxaWebWindowLegacy() {
    // The window hides while the page is whole: hiding moves the keyboard
    // focus, and the page's inner widgets must not receive that half gone.
    if (window_) {
        window_->removeEventFilter(this);
        window_->hide();
    }
    // Deleting the view first also removes it from the window's children, so the window's own
    // destruction does not delete it again.
    delete webView_;
}

QWidget* NoxaWebWindowLegacy::window() {
    if (!window_) createWindow();
    return window_.get();
}

void NoxaWebWindowLegacy::createWindow() {
    noxa::log::info("NoxaWebWindowLegacy::createWindow - Creating Web window");
    // No parent and Qt::Window make it a top-level window, owned only by window_.
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    window_->resize(kDefaultWidth, kDefaultHeight);
    window_->move(0, 0);
    // The filter is what lets eventFilter see the Close event and tell the delegate.
    window_->installEventFilter(this);
    windowDidLoad();
}

void NoxaWebWindowLegacy::windowDidLoad() {
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    webView_ = new QWebEngineView(window_.get());
    // The page is a child of the view and goes with it.
    auto* page = new NoxaWebPage(*this, webView_);
    webView_->setPage(page);
    layout->addWidget(webView_);
    connect(page, &QWebEnginePage::urlChanged, this, [this] { didCommit(); });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { didFinish(ok); });
    // A base address still empty here loads nothing until setBaseUrl gives one.
    navigateTo(baseUrl_);
}

void NoxaWebWindowLegacy::setBaseUrl(const std::string& url) {
    baseUrl_ = url;
    if (webView_) navigateTo(url);
}

void NoxaWebWindowLegacy::navigateTo(const std::string& url) {
    // Before the window exists setBaseUrl only stores the address, and windowDidLoad loads it
    // later.
    if (url.empty() || !webView_) return;
    noxa::log::info("NoxaWebWindowLegacy::navigateTo - Navigating to URL: {}", url);
    webView_->load(QUrl(QString::fromStdString(url)));
}

bool NoxaWebWindowLegacy::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    const std::string address = text(url);
    // Only a link click counts as the user's own navigation for the policy.
    switch (WebNavigationPolicy::decide(type == QWebEnginePage::NavigationTypeLinkClicked, address)) {
        case WebNavigationPolicy::Action::Allow:
            // The delegate hears only of main-frame redirects; redirects inside frames are allowed
            // silently.
            if (type == QWebEnginePage::NavigationTypeRedirect && isMainFrame) {
                if (const auto delegate = delegate_.lock()) delegate->webWindowWillRedirectTo(*this, address);
            }
            return true;
        case WebNavigationPolicy::Action::Close:
            // Closing goes through the event filter, so the delegate also gets webWindowWillClose.
            if (window_) window_->close();
            return false;
        case WebNavigationPolicy::Action::OpenOutside:
            // The page stays where it was while the address opens outside.
            QDesktopServices::openUrl(url);
            return false;
        case WebNavigationPolicy::Action::Refuse:
            noxa::log::info("NoxaWebWindowLegacy::decideNavigation - Refused URL: {}", address);
            return false;
    }
    // Reached only if the policy returns a value none of the cases covers.
    return false;
}

bool NoxaWebWindowLegacy::eventFilter(QObject* watched, QEvent* event) {
    // The event is never consumed, so the close goes on after the report.
    if (watched == window_.get() && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void NoxaWebWindowLegacy::windowWillClose() {
    if (const auto delegate = delegate_.lock()) delegate->webWindowWillClose(*this);
}

void NoxaWebWindowLegacy::didCommit() {
    // A link to "#close" within the page moves there without a navigation
    // request: the arrival closes the window.
    if (WebNavigationPolicy::decide(true, text(webView_->url())) == WebNavigationPolicy::Action::Close) {
        window_->close();
        return;
    }
    const QString title = webView_->title();
    noxa::log::info("NoxaWebWindowLegacy::didCommit - Navigating did commit. Title: {}", title.toStdString());
    // didFinish sets the title again once loading ends.
    window_->setWindowTitle(title);
}

void NoxaWebWindowLegacy::didFinish(bool ok) {
    if (!ok) {
        // A failed load reports the failure and leaves the title as it was.
        if (const auto delegate = delegate_.lock()) delegate->webWindowFailToNavigate(*this);
        return;
    }
    noxa::log::info("NoxaWebWindowLegacy::didFinish - Navigating did Finish Navigation");
    if (const auto delegate = delegate_.lock()) delegate->webWindowSuccessToNavigate(*this, text(webView_->url()));
    window_->setWindowTitle(webView_->title());
}

}  // namespace viewer
