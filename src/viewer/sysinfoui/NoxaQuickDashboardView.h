#pragma once

#include <QScrollArea>

#include <memory>
#include <vector>

#include "viewer/sysinfo/QuickDashboard.h"

class QGridLayout;

namespace viewer {

class QuickDashboardCell;

// The remote computer's quick dashboard as a grid of tiles, at most three
// to a row, in a scrolling area. Every record handed over makes a new list
// of tiles; the grid is rebuilt from it on the main queue.
//
// Threads: main thread only.
class NoxaQuickDashboardView final : public QScrollArea {
public:
    using DataSource = std::shared_ptr<const std::vector<QuickDashboardViewModel>>;
    static constexpr int kMaxNumberOfColumns = 3;

    explicit NoxaQuickDashboardView(QuickDashboardTexts texts, QWidget* parent = nullptr);

    // Keeps the record and shows its tiles; no record, no tiles.
    void setQuickDashboardModel(std::shared_ptr<const QuickDashboard> record);
    const std::shared_ptr<const QuickDashboard>& quickDashboardModel() const { return quickDashboardModel_; }

    // A list other than the current one is kept and the grid reloads.
    void setDataSource(DataSource dataSource);
    const DataSource& dataSource() const { return dataSource_; }

    int numberOfItems() const;
    // The tiles on screen, in order.
    const std::vector<QuickDashboardCell*>& cells() const { return cells_; }

private:
    void reloadData();

    QuickDashboardTexts texts_;
    std::shared_ptr<const QuickDashboard> quickDashboardModel_;
    DataSource dataSource_;
    QWidget* collectionView_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QuickDashboardCell*> cells_;
};

}  // namespace viewer
