#include "console/widgets/NoxaTableView.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/TableHeaderLayout.h"

namespace console {

namespace {

QColor tableColor(const QWidget* widget, std::string_view name, const QColor& fallback) {
    return widget ? namedColor(name, appearanceOf(*widget), fallback) : fallback;
}

const QColor kTableText(0x33, 0x33, 0x33);
const QColor kTableTitle(0x1F, 0x24, 0x30);
const QColor kTableSeparator(0xE5, 0xE7, 0xEB);
const QColor kTableSelected(0xE8, 0xF2, 0xF8);
const QColor kTableBackground(0xFF, 0xFF, 0xFF);

QRect tableImageRect(const QRect& rect, int side) {
    return QRect(rect.left() + 6, rect.top() + (rect.height() - side) / 2, side, side);
}

void tableText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color, int flags) {
    painter.setPen(color);
    painter.drawText(rect, flags, painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

void NoxaBaseTableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QWidget* view = option.widget;
    const QRect& r = option.rect;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? tableColor(view, "table_row_selected", kTableSelected)
                                  : tableColor(view, "table_view_background", kTableBackground));
    // The separator goes over the selection, so a selected row keeps it.
    painter->fillRect(QRect(r.x(), r.y() + r.height() - 1, r.width(), 1),
                      tableColor(view, "table_row_separator", kTableSeparator));
    painter->setFont(option.font);
    paintContent(*painter, r.adjusted(0, 0, 0, -1), index, option);
    painter->restore();
}

void NoxaTableTextCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                             const QStyleOptionViewItem& option) const {
    tableText(painter, rect.adjusted(6, 0, -6, 0), index.data().toString(),
              tableColor(option.widget, "table_cell_text", kTableText), Qt::AlignVCenter | Qt::AlignLeft);
}

void NoxaTableImageCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                              const QStyleOptionViewItem&) const {
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const int side = std::min(rect.height() - 4, 24);
    icon.paint(&painter, QRect(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2,
                               side, side));
}

void NoxaTableImageTextCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                                  const QStyleOptionViewItem& option) const {
    const int side = std::min(rect.height() - 4, 20);
    index.data(Qt::DecorationRole).value<QIcon>().paint(&painter, tableImageRect(rect, side));
    tableText(painter, rect.adjusted(6 + side + 6, 0, -6, 0), index.data().toString(),
              tableColor(option.widget, "table_cell_text", kTableText), Qt::AlignVCenter | Qt::AlignLeft);
}

void NoxaTableTextDetailsCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                                    const QStyleOptionViewItem& option) const {
    const QRect inner = rect.adjusted(6, 2, -6, -2);
    const QRect top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    const QRect bottom(inner.left(), top.bottom() + 1, inner.width(), inner.height() - top.height());
    tableText(painter, top, index.data().toString(), tableColor(option.widget, "table_cell_title_text", kTableTitle),
              Qt::AlignBottom | Qt::AlignLeft);
    tableText(painter, bottom, index.data(NoxaDetailsRole).toString(),
              tableColor(option.widget, "table_cell_text", kTableText), Qt::AlignTop | Qt::AlignLeft);
}

void NoxaTableAdvancedCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                                 const QStyleOptionViewItem& option) const {
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const int side = icon.isNull() ? 0 : std::min(rect.height() - 4, 20);
    if (side) icon.paint(&painter, tableImageRect(rect, side));
    const QRect inner = rect.adjusted(6 + (side ? side + 6 : 0), 2, -6, -2);
    const QString second = index.data(NoxaSecondTextRole).toString();
    const QColor color = tableColor(option.widget, "table_cell_text", kTableText);
    if (second.isEmpty()) {  // no second line: the main text takes the whole height
        tableText(painter, inner, index.data().toString(), color, Qt::AlignVCenter | Qt::AlignLeft);
        return;
    }
    const QRect top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    tableText(painter, top, index.data().toString(), color, Qt::AlignBottom | Qt::AlignLeft);
    tableText(painter, QRect(inner.left(), top.bottom() + 1, inner.width(), inner.height() - top.height()), second,
              color, Qt::AlignTop | Qt::AlignLeft);
}

NoxaTableHeaderView::NoxaTableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void NoxaTableHeaderView::setIcon(int section, const QIcon& icon, QSize naturalSize) {
    icons_[section] = {icon, naturalSize};
    viewport()->update();
}

void NoxaTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->fillRect(rect, tableColor(this, "table_view_background", kTableBackground));
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const HeaderRect frame{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
    HeaderLayout layout = tableHeaderLayout(frame, 0, 0, !text.isEmpty());
    if (const auto found = icons_.find(logicalIndex); found != icons_.end()) {
        const QSize natural = found->second.second;
        layout = tableHeaderLayout(frame, natural.width(), natural.height(), !text.isEmpty());
        found->second.first.paint(painter, QRectF(layout.icon.x, layout.icon.y, layout.icon.width,
                                                  layout.icon.height).toAlignedRect());
    }
    painter->setPen(tableColor(this, "table_header_text", kTableTitle));
    painter->drawText(QRectF(layout.text.x, layout.text.y, layout.text.width, layout.text.height),
                      Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

NoxaTableView::NoxaTableView(QWidget* parent) : QTableView(parent) {
    header_ = new NoxaTableHeaderView(this);
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

bool NoxaTableView::registerTableCell(std::unique_ptr<QAbstractItemDelegate> delegate) {
    auto* cell = dynamic_cast<NoxaBaseTableCellDelegate*>(delegate.get());
    if (!cell || cell->defaultId().empty()) return false;
    delegate.release();
    cell->setParent(this);
    auto& registered = cells_[cell->defaultId()];
    delete registered;
    registered = cell;
    return true;
}

NoxaBaseTableCellDelegate* NoxaTableView::cellDelegate(const std::string& id) const {
    const auto found = cells_.find(id);
    return found == cells_.end() ? nullptr : found->second;
}

void NoxaTableView::setColumnCellKind(int column, const std::string& id) {
    setItemDelegateForColumn(column, cellDelegate(id));
}

void NoxaTableView::mousePressEvent(QMouseEvent* event) {
    // Row and column are taken before the table's own handling moves anything.
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    const Qt::MouseButton button = event->button();
    QTableView::mousePressEvent(event);
    if (button == Qt::LeftButton && didClickTableRow) didClickTableRow(row, column, point);
    if (button == Qt::RightButton && didRightClickTableRow) didRightClickTableRow(row, column, point);
}

}  // namespace console
