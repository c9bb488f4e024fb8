#include "viewer/sysinfoui/NoxaBriefSystemInfoViewController.h"

#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "noxautils/uiqt/QtText.h"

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
        if (onSave_) onSave_(model);
    });
    tabView_->addTab(requestDetailsView_, QString());
    applyLocalization();
    if (!requestDetailsEnabled_) {
        // Only the quick dashboard stays.
        tabView_->removeTab(tabView_->count() - 1);
        delete requestDetailsView_;
    }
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
    if (requestDetailsView_) requestDetailsView_->setRequestDetailsModel(requestDetailsModel_.value_or(RequestDetailsModel{}));
}

void NoxaBriefSystemInfoViewController::showBelow(const QWidget* anchor) {
    if (!anchor) anchor = parentWidget();
    if (anchor) {
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        QPoint place(below.x() - width() / 2, below.y());
        // Kept on the anchor's screen.
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - width())));
            place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
        move(place);
    }
    show();
    raise();
}

}  // namespace viewer
