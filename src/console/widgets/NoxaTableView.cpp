/*
 * Paints table cells, a header with optional icons, and a table view that registers cell painters
 * by id. Every cell painter fills the row background, draws a one-pixel bottom separator, then
 * hands its subclass the rect above that line. Colours come from named appearance colours, with
 * fixed fallbacks. The advanced cell draws up to two right-aligned buttons. Its buttonRect and
 * buttonAt hit test is shared by painting, by the delegate's editorEvent, which swallows presses
 * on a button and fires the action on release, and by the table view's mousePressEvent, which then
 * skips its row-click callbacks.
 */
#include "console/widgets/NoxaTableView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QPainter>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/TableHeaderLayout.h"

namespace console {

namespace {

// Style options can carry no widget; then the fallback is used without looking up an appearance.
QColor tableColor(const QWidget* widget, std::string_view name, const QColor& fallback) {
    return widget ? namedColor(name, appearanceOf(*widget), fallback) : fallback;
}

// The fallback colours passed to tableColor, one per named colour.
const QColor kTableText(0x33, 0x33, 0x33);
const QColor kTableTitle(0x1F, 0x24, 0x30);
const QColor kTableSeparator(0xE5, 0xE7, 0xEB);
const QColor kTableSelected(0xE8, 0xF2, 0xF8);
const QColor kTableBackground(0xFF, 0xFF, 0xFF);

// The icon square sits 6 px from the left and is centred vertically: in a 40-px-high rect a side
// of 20 starts 10 px down.
QRect tableImageRect(const QRect& rect, int side) {
    return QRect(rect.left() + 6, rect.top() + (rect.height() - side) / 2, side, side);
}

void tableText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color, int flags) {
    painter.setPen(color);
    // Text that is too wide is cut with a trailing ellipsis to fit the rect's width.
    painter.drawText(rect, flags, painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

void NoxaBaseTableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QWidget* view = option.widget;
    const QRect& r = option.rect;
    // Save and restore keep this cell's pen and font from leaking into the rest of the view's
    // painting.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? tableColor(view, "table_row_selected", kTableSelected)
                                  : tableColor(view, "table_view_background", kTableBackground));
    // The separator goes over the selection, so a selected row keeps it.
    painter->fillRect(QRect(r.x(), r.y() + r.height() - 1, r.width(), 1),
                      tableColor(view, "table_row_separator", kTableSeparator));
    painter->setFont(option.font);
    // The content rect stops one pixel short, so content never covers the separator.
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
    // The icon side is the height less 4, capped at 24: a 44-px row gives 24 and a 20-px row gives
    // 16.
    const int side = std::min(rect.height() - 4, 24);
    icon.paint(&painter, QRect(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2,
                               side, side));
}

void NoxaTableImageTextCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                                  const QStyleOptionViewItem& option) const {
    const int side = std::min(rect.height() - 4, 20);
    index.data(Qt::DecorationRole).value<QIcon>().paint(&painter, tableImageRect(rect, side));
    // The text starts after the icon and a gap on each side of it: with a side of 20 it starts 32
    // px in.
    tableText(painter, rect.adjusted(6 + side + 6, 0, -6, 0), index.data().toString(),
              tableColor(option.widget, "table_cell_text", kTableText), Qt::AlignVCenter | Qt::AlignLeft);
}

void NoxaTableTextDetailsCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                                    const QStyleOptionViewItem& option) const {
    const QRect inner = rect.adjusted(6, 2, -6, -2);
    // For an odd height such as 35, the title gets 17 px and the details 18 px, starting just
    // below the title.
    const QRect top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    const QRect bottom(inner.left(), top.bottom() + 1, inner.width(), inner.height() - top.height());
    // The title sits on the bottom of its half and the details on the top of theirs, so the two
    // lines meet at the middle.
    tableText(painter, top, index.data().toString(), tableColor(option.widget, "table_cell_title_text", kTableTitle),
              Qt::AlignBottom | Qt::AlignLeft);
    tableText(painter, bottom, index.data(NoxaDetailsRole).toString(),
              tableColor(option.widget, "table_cell_text", kTableText), Qt::AlignTop | Qt::AlignLeft);
}

namespace {

struct AdvancedCellButtonLook {
    QString title;
    QIcon image;
};

AdvancedCellButtonLook advancedCellButton(const QModelIndex& index, NoxaTableAdvancedCellDelegate::Button button) {
    const bool left = button == NoxaTableAdvancedCellDelegate::Button::left;
    return {index.data(left ? NoxaLeftButtonTitleRole : NoxaRightButtonTitleRole).toString(),
            index.data(left ? NoxaLeftButtonImageRole : NoxaRightButtonImageRole).value<QIcon>()};
}

constexpr int kCellButtonGap = 6;
constexpr int kCellButtonIcon = 16;

}  // namespace

QRect NoxaTableAdvancedCellDelegate::buttonRect(const QRect& cell, const QModelIndex& index, Button button,
                                                const QFontMetrics& metrics) {
    // A button with neither title nor icon has width 0. Otherwise the width is 16 of padding, plus
    // 16 for an icon and 4 more when there is also a title, plus the title's advance. An icon with
    // a 30-px title gives 66.
    const auto width = [&](Button which) {
        const AdvancedCellButtonLook look = advancedCellButton(index, which);
        if (look.title.isEmpty() && look.image.isNull()) return 0;
        int result = 16;
        if (!look.image.isNull()) result += kCellButtonIcon + (look.title.isEmpty() ? 0 : 4);
        return result + metrics.horizontalAdvance(look.title);
    };
    const int own = button == Button::none ? 0 : width(button);
    // A missing button gets an empty rect, which never contains a point, so it cannot be hit.
    if (own == 0) return {};
    // The button's height is the cell height less 8, capped at 24, and it is centred vertically.
    const int height = std::min(cell.height() - 8, 24);
    const int top = cell.top() + (cell.height() - height) / 2;
    // Trace for a cell whose right edge is 399 with two 66-px buttons: the right button spans
    // 328–393, then the left button's edge moves to 393 − 72 = 321, leaving a 6-px gap.
    int right = cell.right() - kCellButtonGap;
    if (button == Button::left) {
        const int rightWidth = width(Button::right);
        if (rightWidth) right -= rightWidth + kCellButtonGap;
    }
    return QRect(right - own + 1, top, own, height);
}

NoxaTableAdvancedCellDelegate::Button NoxaTableAdvancedCellDelegate::buttonAt(const QRect& cell,
                                                                              const QModelIndex& index, QPoint point,
                                                                              const QFontMetrics& metrics) {
    for (const Button button : {Button::left, Button::right}) {
        if (buttonRect(cell, index, button, metrics).contains(point)) return button;
    }
    return Button::none;
}

void NoxaTableAdvancedCellDelegate::paintContent(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                                 const QStyleOptionViewItem& option) const {
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // With no icon, side is 0 and the text starts 6 px in.
    const int side = icon.isNull() ? 0 : std::min(rect.height() - 4, 20);
    if (side) icon.paint(&painter, tableImageRect(rect, side));
    // textRight is a right-edge adjustment. Each button pulls it left to 6 px before that button:
    // a left button at 321 in a cell ending at 399 gives −84, so the text ends at 315.
    int textRight = -6;
    // The style of the view draws the buttons, falling back to the application's style when the
    // option has no widget.
    QStyle* const style = option.widget ? option.widget->style() : QApplication::style();
    for (const Button button : {Button::left, Button::right}) {
        const QRect place = buttonRect(rect, index, button, painter.fontMetrics());
        if (place.isEmpty()) continue;
        textRight = std::min(textRight, place.left() - rect.right() - kCellButtonGap);
        const AdvancedCellButtonLook look = advancedCellButton(index, button);
        QStyleOptionButton face;
        face.rect = place;
        face.text = look.title;
        face.icon = look.image;
        face.iconSize = QSize(kCellButtonIcon, kCellButtonIcon);
        face.state = QStyle::State_Enabled | QStyle::State_Raised;
        face.fontMetrics = painter.fontMetrics();
        face.palette = option.palette;
        // The buttons are always drawn enabled and raised; no pressed look is shown.
        style->drawControl(QStyle::CE_PushButton, &face, &painter, option.widget);
    }
    const QRect inner = rect.adjusted(6 + (side ? side + 6 : 0), 2, textRight, -2);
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

bool NoxaTableAdvancedCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A double-click counts as a press, so it is swallowed like the first press.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // This is the same one-pixel-shorter rect that paint hands to paintContent, and paint sets
        // the painter's font to option.font, so the hit rects match the drawn buttons.
        const QRect cell = option.rect.adjusted(0, 0, 0, -1);
        const Button button = mouse->button() == Qt::LeftButton
                                  ? buttonAt(cell, index, mouse->position().toPoint(), option.fontMetrics)
                                  : Button::none;
        if (button != Button::none) {
            // The press belongs to the button: the row stays as it was.
            if (!press && buttonAction_) buttonAction_(button, index);
            return true;
        }
    }
    return NoxaBaseTableCellDelegate::editorEvent(event, model, option, index);
}

NoxaTableHeaderView::NoxaTableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void NoxaTableHeaderView::setIcon(int section, const QIcon& icon, QSize naturalSize) {
    // Each section keeps one icon and its natural size; setting it again replaces the earlier one.
    icons_[section] = {icon, naturalSize};
    // A column sized to its contents makes room for the icon, or gives it
    // back.
    resizeSections();
    // The header is repainted so the new icon appears even when no section changes size.
    viewport()->update();
}

QSize NoxaTableHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const auto found = icons_.find(logicalIndex);
    // Without an icon or without text, the base size is kept.
    if (found == icons_.end() || text.isEmpty()) return size;
    const QSize natural = found->second.second;
    if (natural.width() <= 0 || natural.height() <= 0) return size;
    // As paintSection lays it out in a section wide enough: the icon at the
    // header's height, then the text, with its gaps.
    const HeaderRect frame{0, 0, double(QWIDGETSIZE_MAX), double(size.height())};
    // Laying out in an effectively unlimited width makes the text's x depend only on the icon, so
    // needed = ceil(text x) + text width + 5.
    const HeaderLayout layout = tableHeaderLayout(frame, natural.width(), natural.height(), true);
    const int needed = int(std::ceil(layout.text.x)) + fontMetrics().horizontalAdvance(text) + 5;
    size.setWidth(std::max(size.width(), needed));
    return size;
}

void NoxaTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->fillRect(rect, tableColor(this, "table_view_background", kTableBackground));
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const HeaderRect frame{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
    // With no icon, the layout is computed for a 0×0 icon, so the text takes the icon's place.
    HeaderLayout layout = tableHeaderLayout(frame, 0, 0, !text.isEmpty());
    if (const auto found = icons_.find(logicalIndex); found != icons_.end()) {
        const QSize natural = found->second.second;
        layout = tableHeaderLayout(frame, natural.width(), natural.height(), !text.isEmpty());
        found->second.first.paint(painter, QRectF(layout.icon.x, layout.icon.y, layout.icon.width,
                                                  layout.icon.height).toAlignedRect());
    }
    painter->setPen(tableColor(this, "table_header_text", kTableTitle));
    // Header text is drawn without eliding and may be clipped at the section's edge.
    painter->drawText(QRectF(layout.text.x, layout.text.y, layout.text.width, layout.text.height),
                      Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

NoxaTableView::NoxaTableView(QWidget* parent) : QTableView(parent) {
    header_ = new NoxaTableHeaderView(this);
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    setShowGrid(false);
    // Whole rows are selected, and the grid is off because each cell delegate draws its own
    // separator.
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

bool NoxaTableView::registerTableCell(std::unique_ptr<QAbstractItemDelegate> delegate) {
    // Only a NoxaBaseTableCellDelegate with a non-empty id is accepted; on failure the unique_ptr
    // still owns the delegate and destroys it.
    auto* cell = dynamic_cast<NoxaBaseTableCellDelegate*>(delegate.get());
    if (!cell || cell->defaultId().empty()) return false;
    // From here Qt's parent owns the cell, and a cell registered again under the same id deletes
    // the one it replaces.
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
    // An unknown id passes null, which clears the column's delegate so the view's default one
    // paints it.
    setItemDelegateForColumn(column, cellDelegate(id));
}

void NoxaTableView::mousePressEvent(QMouseEvent* event) {
    // Row and column are taken before the table's own handling moves anything.
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    const Qt::MouseButton button = event->button();
    const QModelIndex index = indexAt(point);
    // An index below the last row is invalid, gets the view's default delegate, and so never
    // counts as a cell button.
    const auto* advanced = dynamic_cast<NoxaTableAdvancedCellDelegate*>(itemDelegateForIndex(index));
    const bool onCellButton =
        advanced && NoxaTableAdvancedCellDelegate::buttonAt(visualRect(index).adjusted(0, 0, 0, -1), index, point,
                                                            fontMetrics()) != NoxaTableAdvancedCellDelegate::Button::none;
    // The base handling still runs, and the advanced delegate's editorEvent swallows a press on a
    // button there.
    QTableView::mousePressEvent(event);
    if (onCellButton) return;  // the cell's button took the click
    // rowAt and columnAt give −1 for empty space, and the callbacks still receive these values.
    if (button == Qt::LeftButton && didClickTableRow) didClickTableRow(row, column, point);
    if (button == Qt::RightButton && didRightClickTableRow) didRightClickTableRow(row, column, point);
}

}  // namespace console
