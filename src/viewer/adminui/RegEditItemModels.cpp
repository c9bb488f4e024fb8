/*
 * Adapts registry-editor data to three Qt item models: a tree of keys under a single root row, a
 * table of the selected key's values, and an append-only log. The tree's indexes carry raw node
 * pointers. A child-to-parent map, rebuilt whenever the root or the tree changes, is what `parent`
 * and `indexOf` rely on. Renaming is allowed on one node or row at a time. Committing an edit only
 * passes the old and new names to a completion and reports no change, so the shown name stays
 * until a reload.
 */
#include "viewer/adminui/RegEditItemModels.h"

#include <QBrush>
#include <QColor>
#include <QIcon>

#include "noxautils/uiqt/QtText.h"

namespace viewer {

namespace {

using noxa::ui::toQString;

// Tries the first theme name, then the fallback; if the theme has neither, the icon is empty.
QIcon themeIcon(const char* name, const char* fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), QIcon::fromTheme(QString::fromLatin1(fallback)));
}

}  // namespace

// MARK: - Tree

void RegEditTreeModel::setRoot(RegEditNode root) {
    // The reset makes views drop every index into the old tree before the nodes are swapped.
    beginResetModel();
    root_ = std::move(root);
    parents_.clear();
    if (root_) indexParents(root_.get());
    // A pending rename is dropped, because its node may not exist in the new tree.
    renaming_ = nullptr;
    endResetModel();
}

// Null children are skipped; the recursion goes as deep as the tree does.
void RegEditTreeModel::indexParents(const YelmRegEditEntity* node) {
    for (const auto& child : node->childs) {
        if (!child) continue;
        parents_[child.get()] = node;
        indexParents(child.get());
    }
}

// Must be paired with a later `treeDidChange`, which emits the matching `layoutChanged`.
void RegEditTreeModel::treeWillChange() { emit layoutAboutToBeChanged(); }

void RegEditTreeModel::treeDidChange() {
    // The old nodes are still alive here (the controller holds the one it
    // replaced), so the persistent indexes can be looked at; those no
    // longer in the tree are dropped.
    const QModelIndexList before = persistentIndexList();
    parents_.clear();
    if (root_) indexParents(root_.get());
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const auto* node = static_cast<const YelmRegEditEntity*>(index.internalPointer());
        // A node counts as being in the tree when it is the root or has a parent entry.
        const bool inTree = node == root_.get() || parents_.count(node) != 0;
        // Indexes to removed nodes become invalid; the others move to the node's new row and keep
        // their column.
        after.push_back(inTree ? indexOf(node).siblingAtColumn(index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

const YelmRegEditEntity* RegEditTreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const YelmRegEditEntity*>(index.internalPointer()) : nullptr;
}

QModelIndex RegEditTreeModel::indexOf(const YelmRegEditEntity* node) const {
    if (node == nullptr || !root_) return {};
    // The root is always row 0 of the invisible top level.
    if (node == root_.get()) return createIndex(0, 0, root_.get());
    const auto parent = parents_.find(node);
    if (parent == parents_.end()) return {};
    const auto& siblings = parent->second->childs;
    // This is a linear scan of the siblings. `parent` calls it for each lookup, so its cost grows
    // with the number of siblings.
    for (size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == node) return createIndex(static_cast<int>(row), 0, siblings[row].get());
    }
    return {};
}

void RegEditTreeModel::setRenaming(const YelmRegEditEntity* node, RegEditRenameCompletion completion) {
    renaming_ = node;
    renameCompletion_ = std::move(completion);
}

QModelIndex RegEditTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // The tree has only column 0.
    if (row < 0 || column != 0 || !root_) return {};
    // The top level has a single row, the root.
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, root_.get()) : QModelIndex();
    const auto* node = nodeAt(parent);
    if (node == nullptr || static_cast<size_t>(row) >= node->childs.size()) return {};
    return createIndex(row, 0, node->childs[static_cast<size_t>(row)].get());
}

QModelIndex RegEditTreeModel::parent(const QModelIndex& child) const {
    const auto* node = nodeAt(child);
    if (node == nullptr) return {};
    const auto parent = parents_.find(node);
    // The root has no entry, so its parent is the invisible top level.
    return parent == parents_.end() ? QModelIndex() : indexOf(parent->second);
}

int RegEditTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return root_ ? 1 : 0;
    if (parent.column() != 0) return 0;
    const auto* node = nodeAt(parent);
    return node ? static_cast<int>(node->childs.size()) : 0;
}

QVariant RegEditTreeModel::data(const QModelIndex& index, int role) const {
    const auto* node = nodeAt(index);
    if (node == nullptr) return {};
    switch (role) {
        // The editor starts from the raw key name, not from the display text.
        case Qt::DisplayRole: return toQString(YelmRegEditDataSource::cellText(*node));
        case Qt::EditRole: return toQString(node->key.keyName);
        case Qt::DecorationRole:
            return node == root_.get() ? themeIcon("computer", "folder") : themeIcon("folder", "inode-directory");
        default: return {};
    }
}

Qt::ItemFlags RegEditTreeModel::flags(const QModelIndex& index) const {
    const auto* node = nodeAt(index);
    if (node == nullptr) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // The root can be expanded but never selected.
    if (node != root_.get()) flags |= Qt::ItemIsSelectable;
    if (node == renaming_) flags |= Qt::ItemIsEditable;
    return flags;
}

bool RegEditTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const auto* node = nodeAt(index);
    // Only the node being renamed takes edits. The completion is moved out before it is called, so
    // a completion that starts a new rename is not overwritten.
    if (role != Qt::EditRole || node == nullptr || node != renaming_) return false;
    renaming_ = nullptr;
    auto completion = std::move(renameCompletion_);
    renameCompletion_ = nullptr;
    // The name changes when the reload brings the agent's answer.
    if (completion) completion(node->key.keyName, value.toString().toStdString());
    // Returning false reports that no data changed, and no `dataChanged` is emitted.
    return false;
}

// MARK: - Values

void RegEditValuesModel::setKey(RegEditNode key) {
    beginResetModel();
    key_ = std::move(key);
    // `-1` means no row is being renamed; a new key always cancels a pending rename.
    renaming_ = -1;
    endResetModel();
}

void RegEditValuesModel::setRenaming(int row, RegEditRenameCompletion completion) {
    renaming_ = row;
    renameCompletion_ = std::move(completion);
}

int RegEditValuesModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the top level has rows, and there are none without a key.
    return parent.isValid() || !key_ ? 0 : static_cast<int>(key_->values.size());
}

QVariant RegEditValuesModel::data(const QModelIndex& index, int role) const {
    if (!key_ || !index.isValid() || index.row() >= rowCount()) return {};
    const auto& value = key_->values[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0: return toQString(value.name);
            case 1: return toQString(YelmRegEditValuesDataSource::userFriendlyTypeName(value.type));
            case 2: return toQString(YelmRegEditValuesDataSource::dataText(value, translate_));
            default: return {};
        }
    }
    if (role == Qt::EditRole && index.column() == 0) return toQString(value.name);
    if (role == Qt::DecorationRole && index.column() == 0) {
        // Types that show the number icon get a binary-file icon; all others get a text icon.
        return YelmRegEditValuesDataSource::showsNumberIcon(value.type)
                   ? themeIcon("application-octet-stream", "text-x-generic")
                   : themeIcon("text-x-generic", "document-new");
    }
    return {};
}

QVariant RegEditValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The third column holds each value's data.
    static const char* const kTitles[] = {"name", "type", "value"};
    // The titles are translation keys; sections outside 0 to 2 have no title.
    return section >= 0 && section < 3 ? toQString(translate_(kTitles[section])) : QVariant();
}

Qt::ItemFlags RegEditValuesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the name column of the row being renamed can be edited.
    if (index.row() == renaming_ && index.column() == 0) flags |= Qt::ItemIsEditable;
    return flags;
}

bool RegEditValuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !key_ || index.row() != renaming_ || index.column() != 0 ||
        index.row() >= rowCount()) {
        return false;
    }
    renaming_ = -1;
    auto completion = std::move(renameCompletion_);
    renameCompletion_ = nullptr;
    // The completion gets the value's current name and the typed text; the table itself is
    // unchanged.
    if (completion) completion(key_->values[static_cast<size_t>(index.row())].name, value.toString().toStdString());
    return false;
}

// MARK: - Log

void RegEditLogModel::append(const YelmRegEditLogItem& item) {
    // With 3 items, row 3 is inserted, and views add that row without a reset.
    const int row = static_cast<int>(items_.size());
    beginInsertRows({}, row, row);
    items_.push_back(item);
    endInsertRows();
}

int RegEditLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant RegEditLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& item = items_[static_cast<size_t>(index.row())];
    // Column 0 shows the date; every other column shows the message.
    if (role == Qt::DisplayRole) return toQString(index.column() == 0 ? item.dateString : item.message);
    if (role == Qt::ForegroundRole) {
        switch (item.type) {
            case YelmRegEditLogItem::Plain: return QBrush(QColor(Qt::gray));
            case YelmRegEditLogItem::Success: return QBrush(QColor(0x1E, 0x8E, 0x3E));
            case YelmRegEditLogItem::Error: return QBrush(QColor(Qt::red));
            // Any other type keeps the view's default colour.
            default: return {};
        }
    }
    return {};
}

QVariant RegEditLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Column 0 is the date and column 1 is the message; any other section has no title.
    if (section == 0) return toQString(translate_("date"));
    if (section == 1) return toQString(translate_("Rask_TEXT_REGISTRY_EDITOR_LOG_TABLE_HEADER_MESSAGE"));
    return {};
}

}  // namespace viewer
