/*
 * Puts Qt WebEngine behind the classic window's web views and opens device chats in the kit's web
 * window. Each engine view filters its own page: non-web schemes stop, main-frame web navigations
 * go to the view's navigationFilter, and new windows reuse the page. Chat windows stay in chats_
 * until their close has run, then remove themselves on a later event-loop turn. Device and request
 * panes pass straight through to the wrapped factory.
 */
#include "console/legacyui/ConsoleWebEnginePanes.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

#include "noxautils/log/Log.h"
#include "noxautils/webqt/WebWindow.h"

namespace console {

namespace {

// Asks the view's filter before each navigation; a new window loads in
// the same view.
class FilteredConsolePage final : public QWebEnginePage {
public:
    FilteredConsolePage(ConsoleWebView& owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        const QString scheme = url.scheme().toLower();
        // Non-web schemes are refused, except "about" in a subframe; a main-frame "about:" or
        // "mailto:" never loads.
        if (scheme != "http" && scheme != "https") return !isMainFrame && scheme == "about";
        // Subframes, and views with no filter, load any web address.
        if (!isMainFrame || !owner_.navigationFilter) return true;
        return owner_.navigationFilter(url.toString().toStdString());
    }
    // Popups and links aimed at a new window load in this same page.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    ConsoleWebView& owner_;
};

class EngineConsoleWebView final : public ConsoleWebView {
public:
    // The page is a child of the view, so Qt deletes it together with the view.
    EngineConsoleWebView() : view_(new QWebEngineView) { view_->setPage(new FilteredConsolePage(*this, view_)); }
    QWidget* widget() override { return view_; }
    void load(const std::string& url) override { view_->load(QUrl(QString::fromStdString(url))); }

private:
    QWebEngineView* view_;
};

}  // namespace

// One chat window: the kit's web window, and what runs when it closes.
class ConsoleWebEnginePanes::ChatWindow final : public noxa::WebWindowDelegate,
                                                public std::enable_shared_from_this<ChatWindow> {
public:
    ChatWindow(std::function<void()> closed, std::function<void(ChatWindow&)> forget)
        : window_("ConsoleController"), closed_(std::move(closed)), forget_(std::move(forget)) {}
    noxa::WebWindow& window() { return window_; }

    void webWindowFailToNavigate(noxa::WebWindow&) override {}
    void webWindowSuccessToNavigate(noxa::WebWindow&, const std::string&) override {}
    void webWindowWillClose(noxa::WebWindow&) override {
        // exchange empties closed_ before calling it, so it runs at most once even if the close is
        // reported again.
        if (closed_) std::exchange(closed_, {})();
        // Dropped once the close has run its course.
        std::weak_ptr<ChatWindow> weak = weak_from_this();
        // Removal waits one event-loop turn, since erasing now could destroy this object and its
        // window inside their own close call.
        QTimer::singleShot(0, [weak] {
            if (auto self = weak.lock()) self->forget_(*self);
        });
    }

private:
    noxa::WebWindow window_;
    std::function<void()> closed_;
    std::function<void(ChatWindow&)> forget_;
};

ConsoleWebEnginePanes::ConsoleWebEnginePanes(std::shared_ptr<ConsoleControllerPanes> panes)
    : panes_(panes ? std::move(panes) : std::make_shared<ConsoleControllerPanes>()) {}

ConsoleWebEnginePanes::~ConsoleWebEnginePanes() = default;

ConsoleDevicesPaneParts ConsoleWebEnginePanes::makeDevicesPane(const std::shared_ptr<UserData>& userData) {
    return panes_->makeDevicesPane(userData);
}

ConsoleRequestsPaneParts ConsoleWebEnginePanes::makeRequestsPanes(const std::shared_ptr<UserData>& userData) {
    return panes_->makeRequestsPanes(userData);
}

std::unique_ptr<ConsoleWebView> ConsoleWebEnginePanes::makeWebView() { return std::make_unique<EngineConsoleWebView>(); }

bool ConsoleWebEnginePanes::openChatWindow(const std::string& url, const std::string& title,
                                           std::function<void()> closed) {
    // forget_ erases the entry matching this chat's address.
    auto chat = std::make_shared<ChatWindow>(std::move(closed), [this](ChatWindow& done) {
        std::erase_if(chats_, [&](const auto& known) { return known.get() == &done; });
    });
    chat->window().setDelegate(chat);
    chat->window().setBaseUrl(url);
    chat->window().window()->setWindowTitle(QString::fromStdString(title));
    chat->window().window()->show();
    chats_.push_back(chat);
    return true;
}

}  // namespace console
