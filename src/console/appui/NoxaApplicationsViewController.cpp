#include "console/appui/NoxaApplicationsViewController.h"

#include <QSizePolicy>
#include <QVariant>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "console/widgets/NoxaPopoverController.h"
#include "console/widgets/NoxaPopoverView.h"
#include "console/widgets/UnopenedAlert.h"
#include "noxautils/log/Log.h"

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

// How tall the page's own content is, in page pixels: the height of its
// root element, which holds the body with its margins whatever the height
// of the view.
constexpr const char* kContentHeightScript = "Math.ceil(document.documentElement.getBoundingClientRect().height)";

// The page's room in a popover of `size`: inside its border.
QSize pageSize(const SwitcherSize& size) {
    const int borders = 2 * NoxaPopoverView::kBorderWidth;
    return {size.width - borders, size.height - borders};
}

}  // namespace

std::shared_ptr<NoxaApplicationsViewController> NoxaApplicationsViewController::create(
    std::shared_ptr<UserData> userData, QWidget* owner) {
    return std::make_shared<NoxaApplicationsViewController>(std::move(userData), owner);
}

NoxaApplicationsViewController::NoxaApplicationsViewController(std::shared_ptr<UserData> userData, QWidget* owner)
    : userData_(std::move(userData)), owner_(owner) {}

NoxaApplicationsViewController::~NoxaApplicationsViewController() = default;

void NoxaApplicationsViewController::presentAtPoint(QPoint point, QSize size, QWidget* host) {
    noxa::log::info("Presenting AppSwitch...");
    initialSize_ = size;
    // The page on the popover's own surface, inside its border; a page
    // without a background of its own shows the surface's.
    auto* surface = new NoxaPopoverView(host ? host->window() : nullptr);
    auto* frame = new QVBoxLayout(surface);
    const int border = NoxaPopoverView::kBorderWidth;
    frame->setContentsMargins(border, border, border, border);
    webView_ = new QWebEngineView(surface);
    webView_->setPage(new SwitcherPage(weak_from_this(), webView_));
    webView_->page()->setBackgroundColor(surface->backgroundColor());
    frame->addWidget(webView_);
    // The view keeps its room while the page loads hidden, so that the
    // popover is a box of the switcher's width from the start.
    QSizePolicy keepRoom = webView_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    webView_->setSizePolicy(keepRoom);
    const SwitcherSize loading = switcherPopoverSize(size.width(), size.height(), std::nullopt);
    webView_->setFixedSize(pageSize(loading));
    std::weak_ptr<NoxaApplicationsViewController> weak = weak_from_this();
    QObject::connect(webView_->page(), &QWebEnginePage::loadFinished, webView_, [weak](bool ok) {
        if (const auto self = weak.lock()) self->navigationFinished(ok);
    });
    // The page shows once it has loaded.
    webView_->setVisible(false);
    auto popover = NoxaPopoverController::initWithView(surface, host);
    popupWindow_ = popover;
    openAppSwitch();
    // The popover keeps its controller alive while it is shown.
    auto self = shared_from_this();
    popover->presentWindowOnPosition(point, true, [self](NoxaPopoverController&) { self->webView_ = nullptr; });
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

void NoxaApplicationsViewController::updateInitialSize(int contentHeight) {
    const auto popover = popupWindow_.lock();
    if (!popover || !popover->window() || !webView_ || !initialSize_.isValid()) return;
    const int borders = 2 * NoxaPopoverView::kBorderWidth;
    const SwitcherSize fitted =
        switcherPopoverSize(initialSize_.width(), initialSize_.height(), contentHeight + borders);
    // The popover's right edge stays where it was presented.
    QWidget* window = popover->window();
    const int right = window->x() + window->width();
    webView_->setFixedSize(pageSize(fitted));
    window->resize(fitted.width, fitted.height);
    window->move(right - window->width(), window->y());
    initialSize_ = QSize();
}

bool NoxaApplicationsViewController::decideNavigation(const QUrl& url) {
    if (navigation_.decide() == AppSwitcherNavigation::Decision::allow) return true;
    const std::string address = withoutFragment(url.toString(QUrl::FullyEncoded).toStdString());
    // A link chosen in the switcher may carry a token in its query.
    noxa::log::info("Opening URL in default browser: {}", schemeHostAndPath(address));
    if (isWebAddress(address)) openOnDesktop(DesktopItem::page, address, unopenedAlertOver(owner_));
    if (const auto popover = popupWindow_.lock()) popover->close();
    return false;
}

void NoxaApplicationsViewController::navigationFinished(bool) {
    navigation_.pageFinished();
    if (!webView_) return;
    webView_->setVisible(true);
    // The popover takes the height of the page's entries, once.
    std::weak_ptr<NoxaApplicationsViewController> weak = weak_from_this();
    webView_->page()->runJavaScript(QString::fromLatin1(kContentHeightScript), [weak](const QVariant& height) {
        if (const auto self = weak.lock()) self->updateInitialSize(height.toInt());
    });
}

}  // namespace console
