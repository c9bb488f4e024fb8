/*
 * Sets up the device list's one-column table and routes its mouse input to the three handlers the
 * owner sets. A left press goes to pressAt, which either reports a Control-press as a right click
 * or selects the row only if the owner's check allows it. Right releases and left double clicks
 * reach their handlers as viewport points.
 */
#include "console/devicesui/MyComputersTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace console {

// Editing is never started by a click or a key, only by code; the 34-pixel rows leave room for the
// 30-pixel icons.
MyComputersTableView::MyComputersTableView(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(1);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(30, 30));
    verticalHeader()->setDefaultSectionSize(34);
    // The selected device keeps the colour the list paints its row with.
    setStyleSheet(QStringLiteral("QTableWidget { selection-background-color: #d4f0ff; selection-color: black; }"));
}

void MyComputersTableView::pressAt(QPoint position, bool control) {
    if (control) {
        if (onRigthClick_) onRigthClick_(position);
        return;
    }
    // A press below the last row (row -1), or with no check set, clears the selection.
    const int row = rowAt(position.y());
    if (row >= 0 && shouldSelectRow_ && shouldSelectRow_(row)) {
        selectRow(row);
    } else {
        clearSelection();
    }
}

void MyComputersTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressAt(event->position().toPoint(), event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    // Presses of other buttons are accepted without the base handling, so they never change the
    // selection.
    event->accept();
}

void MyComputersTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && onRigthClick_) {
        onRigthClick_(event->position().toPoint());
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void MyComputersTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (onDoubleClick_) onDoubleClick_(event->position().toPoint());
}

void MyComputersTableView::keyPressEvent(QKeyEvent* event) { event->ignore(); }

}  // namespace console
