/*
 * Mirrors the model's display tree into a QStandardItemModel shown by an outline view, with a map
 * from each row item back to the object it shows. The constructor builds all rows once and expands
 * the model's chosen groups. It connects selection changes only after that, so nothing is reported
 * during setup. Each later change goes to the model first, then to the callback. The starting row
 * is selected from a zero-delay timer, which runs that same path once the event loop turns.
 */
#include "console/devicesui/NoxaGroupsTreeViewController.h"

#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "console/widgets/NoxaOutlineView.h"

namespace console {

NoxaGroupsTreeViewController::NoxaGroupsTreeViewController(const std::shared_ptr<ComputerGroup>& rootGroup,
                                                           std::shared_ptr<NoxaServerBase> selectedItem,
                                                           bool hideItemsStartingSelected, bool showComputers,
                                                           OnItemSelected onItemSelected, QWidget* parent)
    : QWidget(parent),
      model_(rootGroup, selectedItem, hideItemsStartingSelected, showComputers),
      onItemSelected_(std::move(onItemSelected)),
      outlineView_(new NoxaOutlineView),
      items_(new QStandardItemModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outlineView_);
    outlineView_->setModel(items_);
    outlineView_->setHeaderHidden(true);
    outlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlineView_->setSelectionMode(QAbstractItemView::SingleSelection);
    addRows(items_->invisibleRootItem(), model_.displayRootGroup(), 0);
    model_.setSelectedItem(std::move(selectedItem));
    // Each group to expand is matched by pointer against every row.
    for (const auto& group : model_.groupsToExpand()) {
        for (const auto& [row, shown] : rowItems_) {
            if (shown == group) outlineView_->expand(row->index());
        }
    }
    QObject::connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { selectionDidChange(); });
    if (model_.selectedItem()) {
        // The timer uses this widget as its context, so it is dropped if the widget is destroyed
        // before the event loop runs.
        QTimer::singleShot(0, this, [this] { selectItem(model_.startingShownItem()); });
    }
}

void NoxaGroupsTreeViewController::addRows(QStandardItem* parent, const std::shared_ptr<NoxaServerBase>& item,
                                           int depth) {
    // A null item adds no row, and recursion stops past depth 64, so at most 65 levels appear.
    if (!item || depth > 64) return;
    auto* row = new QStandardItem(QString::fromStdString(item->name.value_or("")));
    row->setEditable(false);
    // Rows the model refuses are still shown but cannot be selected.
    row->setSelectable(model_.shouldSelect(*item));
    // selectItem and selectionDidChange use this map to find the object behind a row.
    rowItems_[row] = item;
    parent->appendRow(row);
    if (const auto group = std::dynamic_pointer_cast<ComputerGroup>(item)) {
        for (const auto& child : model_.children(*group)) addRows(row, child, depth + 1);
    }
}

void NoxaGroupsTreeViewController::selectItem(const std::shared_ptr<NoxaServerBase>& item) {
    for (const auto& [row, shown] : rowItems_) {
        // A null item, or one with no row, matches nothing and leaves the current selection as it
        // is.
        if (item && shown == item) {
            // In single-selection mode this also selects the row, which runs selectionDidChange
            // and the callback.
            outlineView_->setCurrentIndex(row->index());
            return;
        }
    }
}

void NoxaGroupsTreeViewController::selectionDidChange() {
    const auto rows = outlineView_->selectionModel()->selectedRows();
    std::shared_ptr<NoxaServerBase> item;
    // An empty selection, or a row missing from the map, reports a null item.
    if (!rows.isEmpty()) {
        if (const auto found = rowItems_.find(items_->itemFromIndex(rows.first())); found != rowItems_.end()) {
            item = found->second;
        }
    }
    model_.setSelectedItem(item);
    // The model is updated first, so the callback already sees the new item through
    // selectedItem().
    if (onItemSelected_) onItemSelected_(item);
}

}  // namespace console
