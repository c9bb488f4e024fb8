#include "console/appui/ConsoleWebPages.h"
#include "console/appui/NoxaDevicesTab.h"
#include "console/appui/NoxaRequestsTab.h"
#include "console/appui/NoxaSettingsViewController.h"
#include "console/common/ConfigIniManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <set>
#include <utility>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "console/app/NoxaConsoleAppController.h"
#include "console/app/TabPlan.h"
#include "console/appui/NoxaApplicationsViewController.h"
#include "console/appui/NoxaWebTabController.h"
#include "console/widgets/NoxaAlertRules.h"
#include "console/widgets/NoxaWebWindow.h"

namespace console {

namespace {

// A new window asked for by the history page (a link with a new-window
// target or a script): its first navigation is decided and refused, so no
// window is ever made.
class NewWindowCatcher : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        NoxaHistoryTabController::openNewWindowRequest(url.toString(QUrl::FullyEncoded).toStdString());
        deleteLater();
        return false;
    }
};

class HistoryPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(this); }
};

// A chat page's window: kept until it closes, when the devices tab hears
// of it once. The window belongs to the application, so that one still open
// at the end goes with it.
class ChatWindowDelegate final : public NoxaWebWindowDelegate, public std::enable_shared_from_this<ChatWindowDelegate> {
public:
    explicit ChatWindowDelegate(std::function<void()> willClose) : willClose_(std::move(willClose)) {}
    QPointer<NoxaWebWindow> window;

    void webWindowFailToNavigate(noxa::WebWindow&) override {}
    void webWindowSuccessToNavigate(noxa::WebWindow&, const std::string&) override {}
    void webWindowWillClose(noxa::WebWindow&) override {
        if (const auto willClose = std::exchange(willClose_, nullptr)) willClose();
        // The window is let go once its close has run.
        if (window) window->deleteLater();
        openChats().erase(shared_from_this());
    }
    static std::set<std::shared_ptr<ChatWindowDelegate>>& openChats() {
        static std::set<std::shared_ptr<ChatWindowDelegate>> chats;
        return chats;
    }

private:
    std::function<void()> willClose_;
};

}  // namespace

void presentChatWindow(const std::string& url, const std::string& title, QWidget* over,
                       std::function<void()> willClose) {
    auto chat = std::make_shared<ChatWindowDelegate>(std::move(willClose));
    chat->window = new NoxaWebWindow;
    chat->window->setParent(QCoreApplication::instance());
    chat->window->setDelegate(chat);
    ChatWindowDelegate::openChats().insert(chat);
    // The chat keeps the title it is given: a page without one of its own
    // would show its address, token and all.
    chat->window->setFollowsPageTitle(false);
    chat->window->setBaseUrl(url);
    QWidget* shown = chat->window->window();
    shown->setWindowTitle(QString::fromStdString(title));
    if (over) {
        // Over the console's window, as its alerts sit, and kept in front
        // of it.
        const QRect frame = over->frameGeometry();
        const auto origin = windowOriginAgainst({double(frame.x()), double(frame.y()), double(frame.width()),
                                                 double(frame.height())},
                                                {double(shown->width()), double(shown->height())});
        if (origin) shown->move(QPointF(origin->x, origin->y).toPoint());
        shown->winId();
        if (shown->windowHandle() && over->windowHandle()) {
            shown->windowHandle()->setTransientParent(over->windowHandle());
        }
    }
    shown->show();
}

std::unique_ptr<QWidget> webEnginePageView(const std::string& address, bool historyPage) {
    auto holder = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* webView = new QWebEngineView(holder.get());
    if (historyPage) webView->setPage(new HistoryPage(webView));
    layout->addWidget(webView);
    webView->load(QUrl(QString::fromStdString(address)));
    return holder;
}

void presentAppSwitcher(NoxaMainWindowController& owner, QWidget* button) {
    auto switcher = NoxaApplicationsViewController::create(owner.appController().sessionData(), owner.window());
    const QPoint point = button->mapToGlobal(QPoint(button->width(), button->height()));
    switcher->presentAtPoint(point, QSize(0, owner.window()->frameGeometry().height()), owner.window());
}

namespace {

void readyForWebPages(QWidget& content) {
    // The web engine's views draw through a Qt Quick widget. One such widget
    // in the window before it is first shown makes the toolkit create the
    // window for that kind of drawing at once; kept hidden, it draws nothing.
    auto* marker = new QQuickWidget(&content);
    marker->setObjectName(QStringLiteral("webPagesReadiness"));
    marker->hide();
}

}  // namespace

NoxaMainWindowController::TabFactories webEngineTabs() {
    return {[](int64_t tag) -> std::unique_ptr<NoxaMainViewTabController> {
                if (tag == kDevicesTab) return std::make_unique<NoxaDevicesTab>(presentChatWindow);
                if (tag == kRequestsTab) return std::make_unique<NoxaRequestsTab>();
                if (tag == kSettingsTab) return std::make_unique<NoxaSettingsViewController>(ConfigIniManager::shared());
                return nullptr;
            },
            [](int64_t tag) { return makeWebTab(tag, webEnginePageView); }, presentAppSwitcher, readyForWebPages};
}

}  // namespace console
