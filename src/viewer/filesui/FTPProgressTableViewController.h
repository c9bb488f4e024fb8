#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>

#include "viewer/filesui/FTPProgressTableModel.h"

namespace viewer {

// What the progress table tells the file-transfer screen. Every operation
// has an empty default.
class FTPProgressTableDelegate {
public:
    virtual ~FTPProgressTableDelegate() = default;
    // Shows the session window's transfer bar when the count is not 0,
    // hides it when it is.
    virtual void UpdateProgressTabBarStatus(int /*count*/) {}
    virtual void UpdateProgressTabBar(double /*progress*/) {}
    virtual void PauseItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    virtual void UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
    virtual void CancelItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& /*element*/) {}
};

// Draws the progress column: a bar with the progress text, and the pause
// (or start) and cancel buttons at its right end; a click on a button is
// reported with the row.
class FTPProgressCellDelegate : public QStyledItemDelegate {
public:
    using Click = std::function<void(int row)>;
    FTPProgressCellDelegate(Click pause, Click cancel, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the two buttons and the bar sit inside a cell.
    static QRect pauseButtonRect(const QRect& cell);
    static QRect cancelButtonRect(const QRect& cell);
    static QRect barRect(const QRect& cell);

private:
    Click pause_;
    Click cancel_;
};

// The transfer queue's table: one row per element, read again on every
// reload; the buttons pause or cancel the element of their row.
//
// Threads: main thread only.
class FTPProgressTableViewController {
public:
    using TextLookup = FTPProgressTableModel::TextLookup;
    explicit FTPProgressTableViewController(TextLookup lookup, QWidget* parent = nullptr);
    ~FTPProgressTableViewController();
    FTPProgressTableViewController(const FTPProgressTableViewController&) = delete;
    FTPProgressTableViewController& operator=(const FTPProgressTableViewController&) = delete;

    QTableView* view() const { return view_; }
    FTPProgressTableModel* model() const { return model_; }

    // Not owned; must outlive the table.
    void SetDelegate(FTPProgressTableDelegate* screen) { screen_ = screen; }
    void SetSource(FTPProgressTableModel::Source source);
    // Reads the queue again, tells the screen the count and the progress
    // of the first element for the session window's bar.
    void reload();

    int numberOfRowsInTableView();
    // Stores the row into each element's `RowID`.
    void assignRows();
    // The first element last drawn on the row, or none.
    std::shared_ptr<FTPQueueElement> GetElementOnRow(int row) const;
    bool shouldSelectRow(int row) const { return row >= 0 && row < model_->rowCount(); }

    // A row outside the table does nothing.
    void btnProgressPauseClick(int row);
    void btnProgressCancelClick(int row);

private:
    FTPProgressTableModel* model_;
    FTPProgressCellDelegate* cells_;
    QTableView* view_;
    // The view when no parent widget owns it.
    std::unique_ptr<QTableView> owned_;
    FTPProgressTableDelegate* screen_ = nullptr;
};

}  // namespace viewer
