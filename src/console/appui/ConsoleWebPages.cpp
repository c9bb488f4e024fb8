#include "console/appui/ConsoleWebPages.h"
#include "console/appui/NoxaDevicesTab.h"
#include "console/appui/NoxaRequestsTab.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "console/app/NoxaConsoleAppController.h"
#include "console/app/TabPlan.h"
#include "console/appui/NoxaApplicationsViewController.h"
#include "console/appui/NoxaWebTabController.h"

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

}  // namespace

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
    auto switcher = NoxaApplicationsViewController::create(owner.appController().sessionData());
    const QPoint point = button->mapToGlobal(QPoint(button->width(), button->height()));
    switcher->presentAtPoint(point, QSize(0, owner.window()->frameGeometry().height()));
}

NoxaMainWindowController::TabFactories webEngineTabs() {
    return {[](int64_t tag) -> std::unique_ptr<NoxaMainViewTabController> {
                if (tag == kDevicesTab) return std::make_unique<NoxaDevicesTab>();
                if (tag == kRequestsTab) return std::make_unique<NoxaRequestsTab>();
                return nullptr;
            },
            [](int64_t tag) { return makeWebTab(tag, webEnginePageView); }, presentAppSwitcher};
}

}  // namespace console
