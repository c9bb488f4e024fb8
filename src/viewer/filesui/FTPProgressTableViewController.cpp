/*
 * Contains two parts. A cell delegate draws the progress column as a style progress bar with two
 * push buttons and turns mouse releases on those buttons into row callbacks. A controller builds
 * the QTableView with its model and that delegate, then forwards clicks and counts to a screen
 * object when one is set. The three static rectangle helpers serve both paint and editorEvent, so
 * drawing and hit testing always agree. The model and the delegate are children of the view, and
 * the view belongs to owned_ only when no parent widget is given.
 */
#include "viewer/filesui/FTPProgressTableViewController.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

// The local and remote folder columns at their start, in pixels.
constexpr int kFolderColumnWidth = 220;

// These are the side of each button and the spacing around the buttons, in pixels.
constexpr int kButton = 18;
constexpr int kGap = 4;

}  // namespace

// --- cell ---------------------------------------------------------------------

FTPProgressCellDelegate::FTPProgressCellDelegate(Click pause, Click cancel, QObject* parent)
    : QStyledItemDelegate(parent), pause_(std::move(pause)), cancel_(std::move(cancel)) {}

QRect FTPProgressCellDelegate::cancelButtonRect(const QRect& cell) {
    // The button sits at the right edge less one gap, centred vertically. For a cell of (0, 0,
    // 300, 24), the right edge is 299 and the centre y is 11, giving (278, 2, 18, 18).
    return QRect(cell.right() - kGap - kButton + 1, cell.center().y() - kButton / 2, kButton, kButton);
}

QRect FTPProgressCellDelegate::pauseButtonRect(const QRect& cell) {
    // For that cell this gives (256, 2, 18, 18).
    return cancelButtonRect(cell).translated(-(kButton + kGap), 0);
}

QRect FTPProgressCellDelegate::barRect(const QRect& cell) {
    QRect bar = cell.adjusted(kGap, 2, 0, -2);
    // For the example cell the bar runs from x 4 to 252, ending one gap before the pause button.
    bar.setRight(pauseButtonRect(cell).left() - kGap);
    return bar;
}

void FTPProgressCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Every column except progress is drawn by the default delegate.
    if (index.column() != FTPProgressTableModel::Progress) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionProgressBar bar;
    bar.rect = barRect(option.rect);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = index.data(FTPProgressTableModel::ProgressValueRole).toInt();
    bar.text = index.data(Qt::DisplayRole).toString();
    // The text is hidden while the model gives none, that is, before speed and time are known.
    bar.textVisible = !bar.text.isEmpty();
    bar.state = option.state | QStyle::State_Horizontal;
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);

    // Each button is a plain style push button whose image name only picks its glyph; any name
    // other than start or pause gets the cross.
    const auto button = [&](const QRect& rect, const QString& image) {
        QStyleOptionButton options;
        options.rect = rect;
        options.state = QStyle::State_Enabled;
        // Without the images the buttons carry a glyph of their own.
        options.text = image == QLatin1String("btn-start")  ? QStringLiteral("\u25B6")
                       : image == QLatin1String("btn-pause") ? QStringLiteral("\u2016")
                                                             : QStringLiteral("\u2715");
        style->drawControl(QStyle::CE_PushButton, &options, painter, option.widget);
    };
    button(pauseButtonRect(option.rect), index.data(FTPProgressTableModel::PauseImageRole).toString());
    button(cancelButtonRect(option.rect), QStringLiteral("btn-cancel"));
}

QSize FTPProgressCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.column() != FTPProgressTableModel::Progress) return QStyledItemDelegate::sizeHint(option, index);
    // The progress column asks for 220 pixels of width and the button height plus 6, giving
    // 24-pixel rows.
    return {220, kButton + 6};
}

bool FTPProgressCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only a release inside a button rectangle counts; clicks elsewhere in the cell, including on
    // the bar, go to the default handling.
    if (index.column() == FTPProgressTableModel::Progress && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (pauseButtonRect(option.rect).contains(at)) {
            if (pause_) pause_(index.row());
            // Returning true marks the event as handled.
            return true;
        }
        if (cancelButtonRect(option.rect).contains(at)) {
            if (cancel_) cancel_(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// --- table --------------------------------------------------------------------

FTPProgressTableViewController::FTPProgressTableViewController(TextLookup lookup, QWidget* parent)
    : view_(new QTableView(parent)) {
    // With a parent, Qt's object tree deletes the view; without one, owned_ does.
    if (!parent) owned_.reset(view_);
    // The model and the delegate are parented to the view, so they are deleted with it.
    model_ = new FTPProgressTableModel(std::move(lookup), view_);
    cells_ = new FTPProgressCellDelegate([this](int row) { btnProgressPauseClick(row); },
                                         [this](int row) { btnProgressCancelClick(row); }, view_);
    view_->setModel(model_);
    view_->setItemDelegate(cells_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->verticalHeader()->hide();
    // One line per transfer: the short columns as wide as their texts, the
    // two folders cut in the middle, where a long path matters least, and
    // the progress bar filling the rest.
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = view_->horizontalHeader();
    for (const int column : {FTPProgressTableModel::Name, FTPProgressTableModel::Type, FTPProgressTableModel::Size,
                             FTPProgressTableModel::State})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // These two columns get a starting width but can still be resized by the user.
    for (const int column : {FTPProgressTableModel::Local, FTPProgressTableModel::Remote})
        header->resizeSection(column, kFolderColumnWidth);
    // Progress is the last column, so the bar takes up the remaining width.
    header->setStretchLastSection(true);
}

FTPProgressTableViewController::~FTPProgressTableViewController() = default;

void FTPProgressTableViewController::SetSource(FTPProgressTableModel::Source source) {
    model_->SetSource(std::move(source));
    // The model has already read the queue in its own SetSource; this second read also stamps the
    // rows and notifies the screen.
    reload();
}

void FTPProgressTableViewController::reload() {
    model_->reload();
    // Rows are stamped after the model reloads, so each RowID matches the new snapshot.
    assignRows();
    // Besides counting, this tells the screen the count, so an empty queue is reported as 0.
    const int count = numberOfRowsInTableView();
    // Each element's progress is passed to the screen in row order.
    for (int row = 0; row < count; ++row)
        if (const auto element = model_->elementAt(row); element && screen_)
            screen_->UpdateProgressTabBar(static_cast<double>(element->Progress()));
}

int FTPProgressTableViewController::numberOfRowsInTableView() {
    const int count = model_->rowCount();
    if (screen_) screen_->UpdateProgressTabBarStatus(count);
    return count;
}

void FTPProgressTableViewController::assignRows() {
    // RowID receives the element's position in the latest snapshot.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const auto element = model_->elementAt(row)) element->setRowID(row);
}

std::shared_ptr<FTPQueueElement> FTPProgressTableViewController::GetElementOnRow(int row) const {
    // The search is by the stored RowID, not by position. An element that was not stamped again
    // can still carry a row number from an earlier reload.
    for (int i = 0; i < model_->rowCount(); ++i) {
        const auto element = model_->elementAt(i);
        if (element && element->RowID() == row) return element;
    }
    return nullptr;
}

void FTPProgressTableViewController::btnProgressPauseClick(int row) {
    // Rows come from the delegate's click, which uses the row of the index that was clicked.
    if (row < 0 || row >= model_->rowCount()) return;
    const auto element = model_->elementAt(row);
    if (!element || !screen_) return;
    screen_->PauseItemOnProgressQueue(element);
    // After pausing, the screen is asked to refresh that element's progress cell, whose button
    // image depends on the paused state.
    screen_->UpdateProgressViewProgressColumn(element);
}

void FTPProgressTableViewController::btnProgressCancelClick(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const auto element = model_->elementAt(row);
    if (!element || !screen_) return;
    screen_->CancelItemOnProgressQueue(element);
    // The cancellation is logged only when the queue element has a file entry.
    if (const auto entry = element->Element()) noxa::log::info("Cancelled Element: {}", entry->Path());
}

}  // namespace viewer
