#include "console/appui/NoxaApplicationsViewController.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "console/widgets/NoxaPopoverController.h"
#include "noxautils/log/Log.h"
#include "platform/URLOpener.h"

namespace console {

namespace {

class SwitcherPage : public QWebEnginePage {
public:
    SwitcherPage(std::weak_ptr<NoxaApplicationsViewController> owner, QObject* parent)
        : QWebEnginePage(parent), owner_(std::move(owner)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const auto owner = owner_.lock();
        return owner && owner->decideNavigation(url);
    }

private:
    std::weak_ptr<NoxaApplicationsViewController> owner_;
};

}  // namespace

std::shared_ptr<NoxaApplicationsViewController> NoxaApplicationsViewController::create(
    std::shared_ptr<UserData> userData) {
    return std::make_shared<NoxaApplicationsViewController>(std::move(userData));
}

NoxaApplicationsViewController::NoxaApplicationsViewController(std::shared_ptr<UserData> userData)
    : userData_(std::move(userData)) {}

NoxaApplicationsViewController::~NoxaApplicationsViewController() = default;

void NoxaApplicationsViewController::presentAtPoint(QPoint point, QSize size) {
    noxa::log::info("Presenting AppSwitch...");
    initialSize_ = size;
    webView_ = new QWebEngineView;
    webView_->setPage(new SwitcherPage(weak_from_this(), webView_));
    webView_->resize(360, 480);
    std::weak_ptr<NoxaApplicationsViewController> weak = weak_from_this();
    QObject::connect(webView_->page(), &QWebEnginePage::loadFinished, webView_, [weak](bool ok) {
        if (const auto self = weak.lock()) self->navigationFinished(ok);
    });
    // The page shows once it has loaded.
    webView_->setVisible(false);
    auto popover = NoxaPopoverController::initWithView(webView_);
    popupWindow_ = popover;
    openAppSwitch();
    // The popover keeps its controller alive while it is shown.
    auto self = shared_from_this();
    popover->presentWindowOnPosition(point, true, [self](NoxaPopoverController&) { self->webView_ = nullptr; });
    QTimer::singleShot(0, webView_, [weak] {
        if (const auto self = weak.lock()) self->updateInitialSize();
    });
}

void NoxaApplicationsViewController::openAppSwitch() {
    if (!userData_ || !webView_) return;
    const std::string address = switcherUrl(userData_->AppSwitchURL, NoxaLanguage::getCurrentLanguage());
    if (!isWebAddress(address)) {
        noxa::log::warning("AppSwitch: not a web address ({})", schemeAndHost(address));
        return;
    }
    navigation_.pageStarted();
    // The switcher's address carries the technician's keys in its query.
    noxa::log::info("AppSwitch navigating to {}", schemeHostAndPath(address));
    webView_->load(QUrl(QString::fromStdString(address)));
}

void NoxaApplicationsViewController::updateInitialSize() {
    const auto popover = popupWindow_.lock();
    if (!popover || !popover->window() || (initialSize_.width() <= 0 && initialSize_.height() <= 0)) return;
    QWidget* window = popover->window();
    const int width = initialSize_.width() > 0 ? initialSize_.width() : window->width();
    const int height = initialSize_.height() > 0 ? initialSize_.height() : window->height();
    window->resize(width, height);
    initialSize_ = QSize();
}

bool NoxaApplicationsViewController::decideNavigation(const QUrl& url) {
    if (navigation_.decide() == AppSwitcherNavigation::Decision::allow) return true;
    const std::string address = withoutFragment(url.toString(QUrl::FullyEncoded).toStdString());
    // A link chosen in the switcher may carry a token in its query.
    noxa::log::info("Opening URL in default browser: {}", schemeHostAndPath(address));
    if (isWebAddress(address)) platform::URLOpener::open(address);
    if (const auto popover = popupWindow_.lock()) popover->close();
    return false;
}

void NoxaApplicationsViewController::navigationFinished(bool) {
    if (webView_) webView_->setVisible(true);
    navigation_.pageFinished();
}

}  // namespace console
