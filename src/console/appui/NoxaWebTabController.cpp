#include "console/appui/NoxaWebTabController.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "console/app/TabPlan.h"
#include "console/app/WebAddresses.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"
#include "platform/URLOpener.h"

namespace console {

namespace {

// The history page's new windows: asked for by a link with a new-window
// target or a script. The request reaches this page's first navigation,
// which is decided and then refused, so no window is ever made.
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

std::string NoxaWebTabController::prepareURL() const {
    return prepareWebTabUrl(baseUrl(), NoxaLanguage::getCurrentLanguage());
}

std::unique_ptr<QWidget> NoxaWebTabController::loadView() {
    auto holder = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* webView = new QWebEngineView(holder.get());
    webView->setPage(makePage(webView));
    layout->addWidget(webView);
    const std::string address = prepareURL();
    // Only web pages load in a tab.
    if (isWebAddress(address)) {
        webView->load(QUrl(QString::fromStdString(address)));
    } else {
        noxa::log::warning("Web tab: not a web address ({})", schemeAndHost(address));
    }
    return holder;
}

std::string NoxaHistoryTabController::baseUrl() const {
    const auto data = userData();
    return data ? data->SessionHistoryURL : std::string();
}

bool NoxaHistoryTabController::openNewWindowRequest(const std::string& address) {
    if (!isVideoDownloadAddress(address) || !isWebAddress(address)) return false;
    return platform::URLOpener::open(address);
}

QWebEnginePage* NoxaHistoryTabController::makePage(QObject* parent) { return new HistoryPage(parent); }

std::string NoxaInboxTabController::baseUrl() const {
    const auto data = userData();
    return data ? data->TicketInboxURL : std::string();
}

std::string NoxaTechListController::baseUrl() const {
    const auto data = userData();
    return data ? data->onlineTechnitiansURL : std::string();
}

std::unique_ptr<NoxaMainViewTabController> makeWebTab(int64_t tag) {
    switch (tag) {
        case kHistoryTab: return std::make_unique<NoxaHistoryTabController>();
        case kInboxTab: return std::make_unique<NoxaInboxTabController>();
        case kTechListTab: return std::make_unique<NoxaTechListController>();
        default: return nullptr;
    }
}

}  // namespace console
