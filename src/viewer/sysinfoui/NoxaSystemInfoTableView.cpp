/*
 * Presents one NoxaSystemInfoTableViewController through Qt's model/view classes.
 * SystemInfoTableModel keeps no rows of its own: it asks the controller for the row count and for
 * each cell whenever a view asks, and it caches only the column list. SystemInfoLevelBarDelegate
 * draws cells that carry a level under kLevelRole. NoxaSystemInfoTableView reports secondary and
 * Control-primary presses to the controller. SystemInfoTablePage builds the view and model, and
 * registers reload handlers with the controller that reset the model and rebuild the group-row
 * spans. It also forwards cell updates to the model, and its destructor removes these handlers.
 */
#include "viewer/sysinfoui/NoxaSystemInfoTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "noxautils/uiqt/QtText.h"
#include "viewer/sysinfoui/SystemInfoTabStyle.h"

namespace viewer {

// table_ is declared before columns_, so it is already moved in when columns_ copies the
// controller's columns; the copy is never refreshed, so columnCount and headerData keep the
// columns seen at construction.
SystemInfoTableModel::SystemInfoTableModel(std::shared_ptr<NoxaSystemInfoTableViewController> table, QObject* parent)
    : QAbstractTableModel(parent), table_(std::move(table)), columns_(table_->columns()) {}

int SystemInfoTableModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: only the invisible root has rows, and the controller's count is narrowed
    // to int.
    return parent.isValid() ? 0 : static_cast<int>(table_->numberOfRows());
}

int SystemInfoTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

SystemInfoCell SystemInfoTableModel::cellAt(const QModelIndex& index) const {
    // A group row is spanned across the whole width by SystemInfoTablePage::reloaded, so only
    // column 0 carries the group's cell and the other columns get a default-constructed cell.
    if (table_->isGroupRow(index.row())) return index.column() == 0 ? table_->groupCell(index.row()) : SystemInfoCell{};
    return table_->cell(index.row(), columns_[size_t(index.column())].identifier);
}

QVariant SystemInfoTableModel::data(const QModelIndex& index, int role) const {
    // Guards columns past the cached column list, which cellAt indexes without a check.
    if (!index.isValid() || index.column() >= int(columns_.size())) return {};
    const SystemInfoCell cell = cellAt(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip repeats the display text, so text cut off in a narrow column can still
            // be read; a cell of kind None yields an empty variant and shows nothing.
            return cell.kind == SystemInfoCell::Kind::None ? QVariant() : QVariant(noxa::ui::toQString(cell.text));
        case Qt::FontRole: {
            QFont font;
            font.setPixelSize(kSystemInfoTabFontSize);
            font.setBold(cell.group);
            return font;
        }
        case kLevelRole:
            // The delegate relies on the empty variant here to fall back to ordinary painting for
            // every other cell.
            return cell.kind == SystemInfoCell::Kind::LevelBar ? QVariant(cell.level) : QVariant();
        default:
            return {};
    }
}

QVariant SystemInfoTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal sections are answered; the vertical header is hidden by the view.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole) return noxa::ui::toQString(columns_[size_t(section)].title);
    if (role == Qt::FontRole) {
        QFont font;
        font.setPixelSize(kSystemInfoTabFontSize);
        font.setBold(true);
        return font;
    }
    return {};
}

void SystemInfoTableModel::reset() {
    // The data lives in the controller, so an empty reset is enough to make attached views query
    // rowCount and every cell again.
    beginResetModel();
    endResetModel();
}

void SystemInfoTableModel::cellChanged(int row, int column) {
    // index() returns an invalid index for a row or column out of range, so an update for a row
    // that no longer exists is dropped.
    const QModelIndex at = index(row, column);
    if (at.isValid()) emit dataChanged(at, at);
}

void SystemInfoLevelBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const QVariant level = index.data(SystemInfoTableModel::kLevelRole);
    if (!level.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    // initStyleOption fills opt.text and opt.font from the model's display and font roles, which
    // are drawn below by hand.
    initStyleOption(&opt, index);
    // Text in the upper part, the bar along the bottom.
    const QRect area = option.rect.adjusted(4, 1, -4, -1);
    const QRect bar(area.left(), area.bottom() - 2, area.width(), 3);
    painter->save();
    // The base paint is skipped, so the selection background has to be filled here.
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
    painter->setPen(Qt::NoPen);
    painter->setBrush(option.palette.color(QPalette::Midlight));
    painter->drawRoundedRect(bar, 1.5, 1.5);
    // Example: a level of 45 on a 100 px bar gives fraction 0.45 and a 45 px fill; 150 is clamped
    // to 100 and fills the whole bar.
    const double fraction = std::clamp(level.toDouble(), 0.0, 100.0) / 100.0;
    QRect filled = bar;
    filled.setWidth(static_cast<int>(bar.width() * fraction));
    // The first colour is used only above 90 percent; exactly 90 still gets the second.
    const QColor fill = fraction > 0.9 ? QColor(0xd9, 0x3b, 0x3b) : QColor(0x3b, 0x82, 0xd9);
    painter->setBrush(fill);
    // Truncation can give zero width, for example a level of 0.5 on a 100 px bar, and then no fill
    // is drawn.
    if (filled.width() > 0) painter->drawRoundedRect(filled, 1.5, 1.5);
    painter->setFont(opt.font);
    painter->setPen(option.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    // The bottom 3 px are left to the bar, so the text is centred above it.
    painter->drawText(area.adjusted(0, 0, 0, -3), Qt::AlignLeft | Qt::AlignVCenter, opt.text);
    painter->restore();
}

NoxaSystemInfoTableView::NoxaSystemInfoTableView(std::shared_ptr<NoxaSystemInfoTableViewController> table,
                                                 QWidget* parent)
    : QTableView(parent), table_(std::move(table)) {
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the fixed height set by the controller, and the hidden vertical header cannot
    // resize it.
    verticalHeader()->setDefaultSectionSize(NoxaSystemInfoTableViewController::kRowHeight);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    // The page sets widths for every column but the last, which takes the remaining room.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setVisible(table_->showsHeader());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // One delegate serves all cells; it paints ordinarily any cell without a level.
    setItemDelegate(new SystemInfoLevelBarDelegate(this));
}

void NoxaSystemInfoTableView::mousePressEvent(QMouseEvent* event) {
    const bool secondary = event->button() == Qt::RightButton;
    const bool controlPrimary =
        event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) != 0;
    // A press below the last row gives an invalid index, which is reported as row -1.
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (controlPrimary) {
        // Control only adds the click report: the row is selected as by a
        // plain press, not toggled.
        QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers() & ~Qt::ControlModifier);
        // The row is selected before the report below, so the controller can read the new
        // selection.
        QTableView::mousePressEvent(&plain);
        table_->didDetectLeftClickOnRow(hit.isValid() ? hit.row() : -1);
        return;
    }
    // The secondary press is reported before the base class handles it, unlike the Control-primary
    // case.
    if (secondary) table_->didDetectLeftClickOnRow(hit.isValid() ? hit.row() : -1);
    QTableView::mousePressEvent(event);
}

SystemInfoTablePage::SystemInfoTablePage(std::shared_ptr<NoxaSystemInfoTableViewController> table, QWidget* parent)
    : QWidget(parent), table_(std::move(table)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(this);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(kSystemInfoTabFontSize + 2);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    // The System tab's heading above the pages names the category with its
    // icon already; a second title on the page would repeat it.
    title_->hide();
    layout->addWidget(title_);
    view_ = new NoxaSystemInfoTableView(table_, this);
    // The model is parented to the view, so it is destroyed together with the view.
    model_ = new SystemInfoTableModel(table_, view_);
    view_->setModel(model_);
    if (table_->kind() == SystemInfoTableKind::Events) {
        auto* split = new QSplitter(Qt::Vertical, this);
        split->addWidget(view_);
        details_ = new QPlainTextEdit(split);
        details_->setReadOnly(true);
        split->addWidget(details_);
        split->setStretchFactor(0, 3);
        // The splitter gives the table three parts of the height and the message pane one.
        split->setStretchFactor(1, 1);
        layout->addWidget(split);
        // The pane follows the current row, also when the keyboard moves it;
        // new data leaves the last message in place.
        connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    // An invalid current index, for example after a reset, leaves the previous
                    // message in the pane.
                    if (current.isValid()) details_->setPlainText(noxa::ui::toQString(table_->eventMessage(current.row())));
                });
    } else {
        layout->addWidget(view_);
    }
    const auto columns = table_->columns();
    table_->setReloadHandler([this] { reloaded(); });
    // Both handlers capture this, so the destructor must clear them; the controller's 64-bit row
    // is narrowed to int.
    table_->setCellReloadHandler([this](int64_t row, int column) { model_->cellChanged(int(row), column); });
    // The first call fills the spans and the title from the controller's present rows.
    reloaded();
    // Room for the first columns; the last one takes the rest.
    for (int i = 0; i + 1 < int(columns.size()); ++i) view_->setColumnWidth(i, columns.size() <= 2 ? 320 : 130);
}

SystemInfoTablePage::~SystemInfoTablePage() {
    // The controller is shared and can outlive this page, so the handlers that capture this are
    // removed here.
    table_->setReloadHandler(nullptr);
    table_->setCellReloadHandler(nullptr);
}

void SystemInfoTablePage::reloaded() {
    model_->reset();
    // Spans are set per row number, so the old ones are cleared before group rows are marked again
    // after a reset.
    view_->clearSpans();
    const int columns = model_->columnCount();
    const auto rows = table_->numberOfRows();
    for (int64_t row = 0; row < rows; ++row) {
        // With a single column there is nothing to span.
        if (table_->isGroupRow(row) && columns > 1) view_->setSpan(int(row), 0, 1, columns);
    }
    // The hidden title is still kept up to date; an absent category or empty name leaves the
    // previous text.
    if (const auto& category = table_->category(); category && !category->name().empty()) {
        title_->setText(noxa::ui::toQString(category->name()));
    }
}

}  // namespace viewer
