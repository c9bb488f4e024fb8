#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>

#include "console/devices/GroupsTreeModel.h"

class QStandardItem;
class QStandardItemModel;

namespace console {

class NoxaOutlineView;

// A tree of device groups, optionally with their devices, from which one
// item is picked. It shows its own copy of the tree, taken once when made;
// the starting item's row is selected on the next turn of the event loop.
//
// Threads: main thread only.
class NoxaGroupsTreeViewController : public QWidget {
public:
    using OnItemSelected = std::function<void(const std::shared_ptr<NoxaServerBase>& item)>;

    NoxaGroupsTreeViewController(const std::shared_ptr<ComputerGroup>& rootGroup,
                                 std::shared_ptr<NoxaServerBase> selectedItem, bool hideItemsStartingSelected,
                                 bool showComputers, OnItemSelected onItemSelected, QWidget* parent = nullptr);

    const std::shared_ptr<NoxaServerBase>& selectedItem() const { return model_.selectedItem(); }
    const GroupsTreeModel& model() const { return model_; }
    NoxaOutlineView* outlineView() const { return outlineView_; }
    // Selects the row of a shown item; none clears the selection.
    void selectItem(const std::shared_ptr<NoxaServerBase>& item);

private:
    void addRows(QStandardItem* parent, const std::shared_ptr<NoxaServerBase>& item, int depth);
    void selectionDidChange();

    GroupsTreeModel model_;
    OnItemSelected onItemSelected_;
    NoxaOutlineView* outlineView_;
    QStandardItemModel* items_;
    std::unordered_map<const QStandardItem*, std::shared_ptr<NoxaServerBase>> rowItems_;
};

}  // namespace console
