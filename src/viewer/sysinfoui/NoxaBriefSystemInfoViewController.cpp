/*
 * Builds the popup once with both tabs, then drops the request-details tab when the flavour has
 * none. Models set later are stored and pushed to whichever tab views still exist. Because the
 * views are held through QPointer, updates to a deleted request-details view are skipped while its
 * model is still stored.
 */
#include "viewer/sysinfoui/NoxaBriefSystemInfoViewController.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "noxautils/uiqt/QtText.h"
#include "viewer/widgets/VuPopoverV2.h"

namespace viewer {

NoxaBriefSystemInfoViewController::NoxaBriefSystemInfoViewController(bool requestDetailsEnabled,
                                                                     QuickDashboardTexts texts, SaveHandler onSave,
                                                                     QWidget* parent)
    : QWidget(parent, Qt::Popup),
      requestDetailsEnabled_(requestDetailsEnabled),
      texts_(std::move(texts)),
      onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("NoxaBriefSystemInfoViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    tabView_ = new QTabWidget(this);
    layout->addWidget(tabView_);
    quickDashboardView_ = new NoxaQuickDashboardView(texts_, tabView_);
    tabView_->addTab(quickDashboardView_, QString());
    requestDetailsView_ = new NoxaRequestDetailsView(tabView_);
    requestDetailsView_->setOnSave([this](const RequestDetailsModel& model) {
        // A missing handler makes a save do nothing.
        if (onSave_) onSave_(model);
    });
    tabView_->addTab(requestDetailsView_, QString());
    // Runs while both tabs exist, so both labels are set; the count checks keep it off a tab that
    // is gone.
    applyLocalization();
    if (!requestDetailsEnabled_) {
        // Only the quick dashboard stays.
        tabView_->removeTab(tabView_->count() - 1);
        delete requestDetailsView_;
    }
    // 12 of the 24 extra pixels are the layout's two 6-pixel margins; the height starts at 420.
    resize(quickDashboardView_->minimumWidth() + 24, 420);
}

void NoxaBriefSystemInfoViewController::applyLocalization() {
    const auto text = [this](const std::string& key) { return noxa::ui::toQString(texts_ ? texts_(key) : key); };
    if (tabView_->count() > 0) tabView_->setTabText(0, text("tab_pc_group_details"));
    if (tabView_->count() > 1) tabView_->setTabText(1, text("tab_request_details"));
}

void NoxaBriefSystemInfoViewController::setQuickDashboardModel(std::shared_ptr<const QuickDashboard> record) {
    quickDashboardModel_ = std::move(record);
    updateDashboardView();
}

void NoxaBriefSystemInfoViewController::setRequestDetailsModel(std::optional<RequestDetailsModel> model) {
    requestDetailsModel_ = std::move(model);
    updateRequestDetailsView();
}

void NoxaBriefSystemInfoViewController::updateDashboardView() {
    if (quickDashboardView_) quickDashboardView_->setQuickDashboardModel(quickDashboardModel_);
}

void NoxaBriefSystemInfoViewController::updateRequestDetailsView() {
    // No model shows an empty form rather than the previous one.
    if (requestDetailsView_) requestDetailsView_->setRequestDetailsModel(requestDetailsModel_.value_or(RequestDetailsModel{}));
}

void NoxaBriefSystemInfoViewController::showBelow(const QWidget* anchor) {
    // With neither an anchor nor a parent, the geometry is left as it is and the panel opens where
    // it stands.
    if (!anchor) anchor = parentWidget();
    // Below the anchor, centred on it, inside the session window.
    if (anchor) setGeometry(popupGeometry(anchor, size(), PopupAlign::Centred));
    show();
    raise();
}

}  // namespace viewer
