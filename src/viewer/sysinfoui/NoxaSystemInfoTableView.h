#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <memory>

#include "viewer/sysinfo/NoxaSystemInfoTableViewController.h"

class QLabel;
class QPlainTextEdit;

namespace viewer {

// The rows of one category table as a Qt model: display text, bold
// headings, and the level of level-bar cells under `kLevelRole`.
//
// Threads: main thread only.
class SystemInfoTableModel final : public QAbstractTableModel {
public:
    static constexpr int kLevelRole = Qt::UserRole + 50;

    SystemInfoTableModel(std::shared_ptr<NoxaSystemInfoTableViewController> table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table's rows changed as a whole.
    void reset();
    // One cell changed.
    void cellChanged(int row, int column);

private:
    SystemInfoCell cellAt(const QModelIndex& index) const;

    std::shared_ptr<NoxaSystemInfoTableViewController> table_;
    std::vector<SystemInfoColumn> columns_;
};

// Draws a level-bar cell: a thin bar filled to the cell's level (0-100)
// along the bottom, with the value's text above it.
class SystemInfoLevelBarDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The table view of a category table. A press of the secondary button, or
// of the primary one with Control held, reports a click on the row under
// the pointer (-1 below the rows) to the table; the primary press also
// selects as usual. Header sections are not clickable: the order comes
// from the row menus.
class NoxaSystemInfoTableView final : public QTableView {
public:
    NoxaSystemInfoTableView(std::shared_ptr<NoxaSystemInfoTableViewController> table, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<NoxaSystemInfoTableViewController> table_;
};

// One table's page in the System tab: the table, with a title field that
// stays hidden under the tab's own heading, and for the events the detail
// pane that shows the current event's message.
class SystemInfoTablePage final : public QWidget {
public:
    SystemInfoTablePage(std::shared_ptr<NoxaSystemInfoTableViewController> table, QWidget* parent);
    ~SystemInfoTablePage() override;

    NoxaSystemInfoTableView* tableView() const { return view_; }
    SystemInfoTableModel* model() const { return model_; }
    QLabel* titleField() const { return title_; }
    // The events table's detail pane; null for the others.
    QPlainTextEdit* detailPane() const { return details_; }

private:
    void reloaded();

    std::shared_ptr<NoxaSystemInfoTableViewController> table_;
    QLabel* title_ = nullptr;
    NoxaSystemInfoTableView* view_ = nullptr;
    SystemInfoTableModel* model_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
};

}  // namespace viewer
