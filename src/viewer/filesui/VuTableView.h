#pragma once

#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

#include <functional>

namespace viewer {

class FTPTableView;
class FTPTreeView;

// A selection model that asks before a selection by the technician takes
// effect; the screen's own selections pass with `bypass`.
class FTPSelectionModel : public QItemSelectionModel {
public:
    using Allow = std::function<bool(const QModelIndex&)>;
    FTPSelectionModel(QAbstractItemModel* model, Allow allow, QObject* parent = nullptr)
        : QItemSelectionModel(model, parent), allow_(std::move(allow)) {}

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    // Selects the row alone, without asking.
    void selectWithoutAsking(const QModelIndex& index);

private:
    Allow allow_;
    bool bypass_ = false;
};

// A file table or the transfer queue's table: right clicks, Control-clicks
// and double clicks go to the screen; a file table also takes part in drag
// and drop through its `FTPTableView`.
class VuTableView : public QTableView {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void TableViewRightClick(VuTableView* /*table*/, const QPoint& /*at*/) {}
        virtual void HandleDoubleCLick(VuTableView* /*table*/, const QPoint& /*at*/) {}
    };

    explicit VuTableView(QWidget* parent = nullptr) : QTableView(parent) {}
    // Not owned; must outlive the view's events.
    void InitWithDelegate(Delegate* delegate) { delegate_ = delegate; }
    // The file table's content controller; none for the queue table.
    void setTable(FTPTableView* table) { table_ = table; }
    FTPTableView* table() const { return table_; }
    // The view code drags from here carry; 0 for none.
    int32_t dragViewCode() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int64_t dropRow(const QPoint& at) const;

    Delegate* delegate_ = nullptr;
    FTPTableView* table_ = nullptr;
};

// A folder tree: clicks and right clicks go to the screen before the
// selection changes; drags and drops through its `FTPTreeView`.
class VuOutlineView : public QTreeView {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void TreeViewRightClick(VuOutlineView* /*tree*/) {}
        virtual void MouseClick(VuOutlineView* /*tree*/) {}
    };

    explicit VuOutlineView(QWidget* parent = nullptr) : QTreeView(parent) {}
    void InitWithDelegate(Delegate* delegate) { delegate_ = delegate; }
    void setTree(FTPTreeView* tree) { tree_ = tree; }
    FTPTreeView* tree() const { return tree_; }
    int32_t dragViewCode() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Delegate* delegate_ = nullptr;
    FTPTreeView* tree_ = nullptr;
};

// The view code of a drag's source widget; 0 for one from elsewhere.
int32_t dragViewCodeOf(const QObject* source);

}  // namespace viewer
