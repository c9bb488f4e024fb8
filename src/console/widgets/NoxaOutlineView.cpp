/*
 * Adapts QTreeView to the kit. Background colours come from named colours and are applied again
 * when the palette changes. Mouse presses are reported as a visible row, a column and the point.
 * Expand arrows are drawn from the kit's icons.
 */
#include "console/widgets/NoxaOutlineView.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/widgets/KitAppearance.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

constexpr double kDisclosureSide = 15;

}  // namespace

NoxaOutlineView::NoxaOutlineView(QWidget* parent) : QTreeView(parent) {
    setFrameShape(QFrame::NoFrame);
    applyColours();
}

void NoxaOutlineView::applyColours() {
    applyingColours_ = true;
    QPalette colours = palette();
    const QColor background = namedColor("outline_view_background", appearanceOf(colours));
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::AlternateBase, background);
    setPalette(colours);
    applyingColours_ = false;
}

void NoxaOutlineView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (!applyingColours_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        applyColours();
    }
}

// Counts the visible rows above the hit row by walking indexAbove from column 0, so expanded
// children count and collapsed ones do not. E.g. with top rows A and B, and B expanded, a hit on
// B's first child gives 2.
int NoxaOutlineView::rowAt(QPoint point) const {
    QModelIndex index = indexAt(point);
    if (!index.isValid()) return -1;
    index = index.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex above = indexAbove(index); above.isValid(); above = indexAbove(above)) ++row;
    return row;
}

void NoxaOutlineView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    // With no row under the point, the column under x is still reported, so a click below the rows
    // keeps its column.
    const int column = row < 0 ? columnAt(point.x()) : indexAt(point).column();
    const Qt::MouseButton button = event->button();
    // Row and column are taken before the base handler, which may expand, collapse or scroll and
    // shift the rows.
    QTreeView::mousePressEvent(event);
    if (button == Qt::LeftButton && didClick_) didClick_(row, column, point);
    if (button == Qt::RightButton && didRightClick_) didRightClick_(row, column, point);
}

void NoxaOutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    // Items without children get nothing here, not even guide lines.
    if (!model() || !model()->hasChildren(index)) return;
    const QColor colour = namedColor("outline_view_disclosure", appearanceOf(*this), palette().color(QPalette::Text));
    const char* name = isExpanded(index) ? "pointer_down" : "pointer_right";
    // The arrow sits in the indentation just left of the item.
    const QRectF box(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    noxa::ui::paintIcon(*painter, box, name, kDisclosureSide, colour);
}

}  // namespace console
