/*
 * Hosts the requests area: a tab bar over a stacked widget that holds the new-session form and the
 * requests list. Each tab is tagged with kNewSessionTag or kListTag, and tags, not positions,
 * drive which page is shown. shownTagChanged tells the list when it becomes, or stops being, the
 * visible page.
 */
#include "console/requestsui/NoxaRequestTabView.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/requestsui/NoxaCreateRequestController.h"
#include "console/requestsui/NoxaQueueSessionPopup.h"
#include "console/requestsui/NoxaRequestsListController.h"

namespace console {

NoxaRequestTabView::NoxaRequestTabView(RequestsTabHost& host, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabBar;
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    childViewHolder_ = new QStackedWidget;
    list_ = new NoxaRequestsListController(host);
    create_ = new NoxaCreateRequestController(host);
    // The form first, then the list; the tab's data is its tag.
    tabs_->addTab(QString::fromStdString(NoxaLocalizedString("new_session")));
    tabs_->setTabData(0, kNewSessionTag);
    tabs_->addTab(QString::fromStdString(NoxaLocalizedString("tab_requests")));
    tabs_->setTabData(1, kListTag);
    childViewHolder_->addWidget(create_);
    childViewHolder_->addWidget(list_);
    layout->addWidget(tabs_);
    layout->addWidget(childViewHolder_, 1);
    // Connected after the tabs are added, so adding them fires nothing; shownTagChanged is then
    // called once directly below.
    connect(tabs_, &QTabBar::currentChanged, this, [this] { shownTagChanged(); });
    selectTabWithTag(kNewSessionTag);
    shownTagChanged();
}

void NoxaRequestTabView::selectTabWithTag(int tag) {
    // If several tabs share a tag the last one wins; an unknown tag leaves the selection
    // unchanged.
    for (int index = 0; index < tabs_->count(); ++index) {
        if (tabs_->tabData(index).toInt() == tag) tabs_->setCurrentIndex(index);
    }
}

int NoxaRequestTabView::selectedTag() const { return tabs_->tabData(tabs_->currentIndex()).toInt(); }

bool NoxaRequestTabView::checkAppPathOwnershipAndProcessIfCan(const std::string& path) {
    // The list is asked first, so a path it claims never reaches the form's check.
    if (list_->checkAppPathOwnershipAndProcessIfCan(path)) {
        selectTabWithTag(kListTag);
        return true;
    }
    if (NoxaCreateRequestController::checkAppPathOwnershipAndProcessIfCan(path)) {
        selectTabWithTag(kNewSessionTag);
        return true;
    }
    return false;
}

void NoxaRequestTabView::shownTagChanged() {
    const bool list = selectedTag() == kListTag;
    childViewHolder_->setCurrentWidget(list ? static_cast<QWidget*>(list_) : create_);
    const bool shown = list && isVisible();
    // Only transitions are reported: viewWillAppear when the list becomes visible,
    // viewWillDisappear when it stops, whether by a tab switch or by the whole view hiding.
    // Repeated calls in the same state do nothing.
    if (shown == listShown_) return;
    listShown_ = shown;
    if (shown) list_->viewWillAppear();
    else list_->viewWillDisappear();
}

void NoxaRequestTabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // isVisible is already true during the show event, so the list is told it appears if its tab
    // is current.
    shownTagChanged();
}

void NoxaRequestTabView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // isVisible is already false during the hide event, so a list that was shown is told it
    // disappears.
    shownTagChanged();
}

}  // namespace console
