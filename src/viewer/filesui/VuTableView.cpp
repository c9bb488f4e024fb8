/*
 * Qt table and tree views for file lists and folder trees that send mouse clicks to a delegate and
 * run drag and drop through a controller (FTPTableView or FTPTreeView). A drag begins in
 * startDrag, which hands the dragged rows or elements to the controller's dragBegan and then runs
 * a blocking QDrag that carries empty text. A table drag also reports its outcome and the cursor
 * position through dragEnded. On the receiving side, dragEnterEvent accepts any text drag.
 * dragMoveEvent asks the controller's validateDrop about the target and the source's view code
 * from dragViewCodeOf, and dropEvent passes the target to acceptDrop. FTPSelectionModel runs each
 * selecting command from the technician through a callback.
 */
#include "viewer/filesui/VuTableView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "viewer/files/FTPTableView.h"
#include "viewer/files/FTPTreeView.h"
#include "viewer/filesui/FTPFolderTreeModel.h"

namespace viewer {

namespace {

// The drag carries one empty text: the transfer works on the screen's
// elements, not on what the drag holds.
QMimeData* emptyText() {
    auto* data = new QMimeData;
    data->setText(QString());
    return data;
}

}  // namespace

void FTPSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    // Only commands containing Select are checked, and only the selection's first index goes to
    // the callback; clears, deselects and bypassed calls pass straight through.
    if (!bypass_ && allow_ && (command & QItemSelectionModel::Select) && !selection.isEmpty()) {
        const QModelIndexList indexes = selection.indexes();
        if (!indexes.isEmpty() && !allow_(indexes.front())) return;
    }
    QItemSelectionModel::select(selection, command);
}

void FTPSelectionModel::selectWithoutAsking(const QModelIndex& index) {
    // setCurrentIndex goes through select(), so bypass_ must be raised around it or allow_ would
    // be asked and could refuse the screen's own choice.
    bypass_ = true;
    setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bypass_ = false;
}

// A drag from another application has no source widget, and any other widget matches neither cast,
// so both give 0.
int32_t dragViewCodeOf(const QObject* source) {
    if (const auto* table = dynamic_cast<const VuTableView*>(source)) return table->dragViewCode();
    if (const auto* tree = dynamic_cast<const VuOutlineView*>(source)) return tree->dragViewCode();
    return 0;
}

// --- tables -----------------------------------------------------------------------

int32_t VuTableView::dragViewCode() const { return table_ ? table_->viewCode() : 0; }

void VuTableView::mousePressEvent(QMouseEvent* event) {
    // Returning before QTableView sees the press keeps the current row selection unchanged.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier)) {
        // The Control-click of a one-button mouse: the context menu, no
        // selection of the platform's own.
        if (delegate_) delegate_->TableViewRightClick(this, event->position().toPoint());
        return;
    }
    // A right press is swallowed so it selects nothing; the menu opens on release instead.
    if (event->button() == Qt::RightButton) return;
    QTableView::mousePressEvent(event);
}

void VuTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (delegate_) delegate_->TableViewRightClick(this, event->position().toPoint());
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void VuTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler is never called, so only the delegate reacts to a double click.
    if (event->button() != Qt::LeftButton) return;
    if (delegate_) delegate_->HandleDoubleCLick(this, event->position().toPoint());
}

void VuTableView::startDrag(Qt::DropActions) {
    if (!table_) return;
    std::vector<int64_t> rows;
    // Rows are sorted so the controller gets them in ascending order: selecting row 5 and then row
    // 2 yields {2, 5}.
    for (const auto& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) return;
    table_->dragBegan(rows);
    auto* drag = new QDrag(this);
    drag->setMimeData(emptyText());
    // exec blocks until the drop or cancel; IgnoreAction means no target accepted, which is passed
    // as false. QCursor::pos is in global screen coordinates.
    const Qt::DropAction result = drag->exec(Qt::CopyAction);
    const QPoint at = QCursor::pos();
    table_->dragEnded(result != Qt::IgnoreAction, at.x(), at.y());
}

int64_t VuTableView::dropRow(const QPoint& at) const {
    const QModelIndex index = indexAt(at);
    // A point below the last row gives the row count, one past the end: with 10 rows, a drop under
    // them targets row 10.
    return index.isValid() ? index.row() : (table_ ? table_->numberOfRowsInTableView() : 0);
}

void VuTableView::dragEnterEvent(QDragEnterEvent* event) {
    // Any text drag is let in here; whether the spot is valid is decided in dragMoveEvent.
    if (table_ && event->mimeData()->hasText()) event->acceptProposedAction();
    else event->ignore();
}

void VuTableView::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    if (table_ && table_->validateDrop(dropRow(at), dragViewCodeOf(event->source()))) event->acceptProposedAction();
    else event->ignore();
}

void VuTableView::dropEvent(QDropEvent* event) {
    if (table_ && table_->acceptDrop(dropRow(event->position().toPoint()))) event->acceptProposedAction();
    else event->ignore();
}

// --- trees ------------------------------------------------------------------------

int32_t VuOutlineView::dragViewCode() const { return tree_ ? tree_->viewCode() : 0; }

void VuOutlineView::mousePressEvent(QMouseEvent* event) {
    if (delegate_) {
        // The delegate hears of the click before the base handler changes the selection.
        if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier))
            delegate_->TreeViewRightClick(this);
        else if (event->button() == Qt::LeftButton)
            delegate_->MouseClick(this);
    }
    // Unlike the table, Control-clicks and right presses still reach the base class, so they can
    // change the selection.
    QTreeView::mousePressEvent(event);
}

void VuOutlineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (delegate_) delegate_->TreeViewRightClick(this);
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void VuOutlineView::startDrag(Qt::DropActions) {
    if (!tree_) return;
    auto* items = dynamic_cast<FTPFolderTreeModel*>(model());
    FTPElementList elements;
    if (items)
        for (const auto& index : selectionModel()->selectedRows())
            if (auto element = items->elementAt(index)) elements.push_back(std::move(element));
    // dragBegan is called even with an empty list; the early return comes after it.
    tree_->dragBegan(elements);
    if (elements.empty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(emptyText());
    // The drop result is discarded; the tree has no dragEnded step.
    drag->exec(Qt::CopyAction);
}

void VuOutlineView::dragEnterEvent(QDragEnterEvent* event) {
    if (tree_ && event->mimeData()->hasText()) event->acceptProposedAction();
    else event->ignore();
}

void VuOutlineView::dragMoveEvent(QDragMoveEvent* event) {
    auto* items = dynamic_cast<FTPFolderTreeModel*>(model());
    // item is null when the model is not an FTPFolderTreeModel; otherwise it is whatever elementAt
    // returns for the index under the cursor.
    const auto item = items ? items->elementAt(indexAt(event->position().toPoint())) : nullptr;
    if (tree_ && tree_->validateDrop(item, dragViewCodeOf(event->source()))) event->acceptProposedAction();
    else event->ignore();
}

void VuOutlineView::dropEvent(QDropEvent* event) {
    auto* items = dynamic_cast<FTPFolderTreeModel*>(model());
    const auto item = items ? items->elementAt(indexAt(event->position().toPoint())) : nullptr;
    if (tree_ && tree_->acceptDrop(item)) event->acceptProposedAction();
    else event->ignore();
}

}  // namespace viewer
