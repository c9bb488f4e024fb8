/*
 * Turns a quick dashboard record into a list of tile models and lays them out as cells in a grid
 * of up to three columns inside a scroll area. Setting a record always builds a new list, so the
 * pointer check in setDataSource never skips it. The grid is rebuilt later on the main queue; each
 * rebuild deletes every old cell and makes one per model.
 */
#include "viewer/sysinfoui/NoxaQuickDashboardView.h"

#include <QGridLayout>
#include <QPointer>
#include <QScrollBar>

#include "platform/MainQueue.h"
#include "viewer/sysinfoui/QuickDashboardCell.h"

namespace viewer {

NoxaQuickDashboardView::NoxaQuickDashboardView(QuickDashboardTexts texts, QWidget* parent)
    : QScrollArea(parent), texts_(std::move(texts)) {
    setObjectName(QStringLiteral("NoxaQuickDashboardView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    collectionView_ = new QWidget;
    collectionView_->setObjectName(QStringLiteral("collectionView"));
    grid_ = new QGridLayout(collectionView_);
    grid_->setContentsMargins(10, 10, 10, 10);
    grid_->setSpacing(10);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(collectionView_);
    // The grid has no background of its own.
    viewport()->setAutoFillBackground(false);
    collectionView_->setAutoFillBackground(false);
    // Three cells fit without sideways scrolling: three cell widths plus four 10-pixel gaps (two
    // margins, two spacings), so 3 × kWidth + 40, plus the vertical scroll bar's width.
    setMinimumWidth(kMaxNumberOfColumns * QuickDashboardCell::kWidth + (kMaxNumberOfColumns + 1) * 10 +
                    verticalScrollBar()->sizeHint().width());
}

void NoxaQuickDashboardView::setQuickDashboardModel(std::shared_ptr<const QuickDashboard> record) {
    quickDashboardModel_ = std::move(record);
    setDataSource(quickDashboardModel_
                      ? std::make_shared<const std::vector<QuickDashboardViewModel>>(
                            quickDashboardModel_->viewModels(texts_))
                      : std::make_shared<const std::vector<QuickDashboardViewModel>>());
}

void NoxaQuickDashboardView::setDataSource(DataSource dataSource) {
    if (dataSource == dataSource_) return;
    dataSource_ = std::move(dataSource);
    // The QPointer skips the reload if the view is destroyed first. Several sets before it runs
    // each queue a reload, and each reload reads the newest list.
    platform::MainQueue::shared().async([view = QPointer<NoxaQuickDashboardView>(this)] {
        if (view) view->reloadData();
    });
}

int NoxaQuickDashboardView::numberOfItems() const { return dataSource_ ? static_cast<int>(dataSource_->size()) : 0; }

void NoxaQuickDashboardView::reloadData() {
    for (QuickDashboardCell* cell : cells_) {
        grid_->removeWidget(cell);
        delete cell;
    }
    cells_.clear();
    const int count = numberOfItems();
    for (int index = 0; index < count; ++index) {
        auto* cell = new QuickDashboardCell(collectionView_);
        cell->fillWithModel((*dataSource_)[static_cast<size_t>(index)]);
        // Fills row by row; for example, index 4 goes to row 1, column 1.
        grid_->addWidget(cell, index / kMaxNumberOfColumns, index % kMaxNumberOfColumns);
        cells_.push_back(cell);
    }
}

}  // namespace viewer
