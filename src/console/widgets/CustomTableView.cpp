/*
 * Right-button presses never reach QTableView, so the selection stays. The release goes to
 * rightClick when a handler is set and is dropped otherwise.
 */
#include "console/widgets/CustomTableView.h"

#include <QMouseEvent>

namespace console {

void CustomTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;
    QTableView::mousePressEvent(event);
}

void CustomTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (rightClick) rightClick(*event, *this);
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

}  // namespace console
