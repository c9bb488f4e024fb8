/*
 * Mirrors a folder tree as a lazily built tree of Nodes, each holding a shared element, a pointer
 * to its parent and its children in row order. The view's calls to index, rowCount and hasChildren
 * fill a node from the tree the first time it is asked for. After that the node keeps its snapshot
 * until reloadAll drops everything, or until reloadItem finds the node and resync compares it with
 * the tree's current list. Each index carries a raw Node pointer, and the invisible root, which
 * has no element, stands for the invalid index. Renaming goes through editable_: only that
 * element's row can be edited, and a finished edit reaches the tree on a later main-queue turn.
 */
#include "viewer/filesui/FTPFolderTreeModel.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>

#include "platform/MainQueue.h"

namespace viewer {

FTPFolderTreeModel::FTPFolderTreeModel(FTPTreeView& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), root_(std::make_unique<Node>()) {}

FTPFolderTreeModel::~FTPFolderTreeModel() = default;

void FTPFolderTreeModel::reloadAll() {
    beginResetModel();
    // Replacing the root frees every node, and so invalidates every index pointer handed out
    // before. This is why it sits between beginResetModel and endResetModel; clearing editable_
    // also ends any pending rename.
    root_ = std::make_unique<Node>();
    editable_.reset();
    endResetModel();
}

std::vector<std::shared_ptr<FTPElement>> FTPFolderTreeModel::currentChildren(const Node& node) const {
    std::vector<std::shared_ptr<FTPElement>> children;
    const FTPElement* item = node.element.get();
    // For the root the item is null, which asks the tree for its top-level entries.
    const int64_t count = tree_.numberOfChildrenOfItem(item);
    for (int64_t i = 0; i < count; ++i)
        if (auto child = tree_.child(i, item)) children.push_back(std::move(child));
    return children;
}

void FTPFolderTreeModel::load(Node& node) const {
    // The flag is set before reading, so each node is filled at most once. No insert signals are
    // sent because the view is learning these rows through the very call that triggered the load.
    if (node.loaded) return;
    node.loaded = true;
    for (auto& element : currentChildren(node)) {
        auto child = std::make_unique<Node>();
        child->element = std::move(element);
        child->parent = &node;
        node.children.push_back(std::move(child));
    }
}

void FTPFolderTreeModel::resync(Node& node) {
    // A node that was never loaded is left alone; its children will be read fresh when the view
    // first asks.
    if (!node.loaded) return;
    const auto current = currentChildren(node);
    bool same = current.size() == node.children.size();
    // Children are compared by element identity in order, not by path. A child replaced by a new
    // object with the same path therefore counts as a change.
    for (size_t i = 0; same && i < current.size(); ++i) same = current[i] == node.children[i]->element;
    if (same) {
        // When this level is unchanged, only the loaded descendants are checked, depth first.
        for (auto& child : node.children) resync(*child);
        return;
    }
    // Any difference replaces all rows instead of diffing them. For example, [a, b] against [a, c]
    // removes two rows and inserts two; the new nodes start unloaded, so their subfolders are read
    // again on demand.
    const QModelIndex at = indexOfNode(&node);
    if (!node.children.empty()) {
        // These guards exist because an empty list would give a last row of -1.
        beginRemoveRows(at, 0, static_cast<int>(node.children.size()) - 1);
        node.children.clear();
        endRemoveRows();
    }
    if (!current.empty()) {
        beginInsertRows(at, 0, static_cast<int>(current.size()) - 1);
        for (const auto& element : current) {
            auto child = std::make_unique<Node>();
            child->element = element;
            child->parent = &node;
            node.children.push_back(std::move(child));
        }
        endInsertRows();
    }
}

void FTPFolderTreeModel::reloadItem(const std::shared_ptr<FTPElement>& element) {
    if (!element) return;
    // Every place the element shows (a folder may be reached twice, as the
    // desktop and inside its volume).
    std::vector<Node*> matches;
    // This is an iterative walk over loaded nodes only; parts the view never opened hold no rows
    // to update.
    std::vector<Node*> pending{root_.get()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        // The element is non-null here and the root's element is null, so the root never matches.
        if (node->element == element) matches.push_back(node);
        for (auto& child : node->children) pending.push_back(child.get());
    }
    for (Node* node : matches) {
        const QModelIndex at = indexOfNode(node);
        if (at.isValid()) emit dataChanged(at, at);
        resync(*node);
    }
}

// This is a pre-order search: each child is tested before its subtree. Only nodes already loaded
// are searched, because find never loads.
template <typename Match>
const FTPFolderTreeModel::Node* FTPFolderTreeModel::find(const Node& from, const Match& match) const {
    for (const auto& child : from.children) {
        if (match(*child)) return child.get();
        if (const Node* found = find(*child, match)) return found;
    }
    return nullptr;
}

QModelIndex FTPFolderTreeModel::indexOf(const std::shared_ptr<FTPElement>& element) const {
    if (!element) return {};
    // Loading the top level lets a search on a fresh model find top-level entries. Deeper entries
    // are found only under folders the view has already expanded.
    load(*root_);
    const Node* node = find(*root_, [&](const Node& n) { return n.element == element; });
    if (!node) {
        const std::string path = element->Path();
        // Matching by path as a fallback still finds an element that the tree has replaced with a
        // new object; the first match in pre-order wins.
        node = find(*root_, [&](const Node& n) { return n.element && n.element->Path() == path; });
    }
    return node ? indexOfNode(node) : QModelIndex();
}

std::shared_ptr<FTPElement> FTPFolderTreeModel::elementAt(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->element : nullptr;
}

std::shared_ptr<FTPElement> FTPFolderTreeModel::parentOf(const std::shared_ptr<FTPElement>& element) const {
    const QModelIndex at = indexOf(element);
    // A top-level row has an invalid parent index, which maps to the root, whose element is null.
    return at.isValid() ? elementAt(at.parent()) : nullptr;
}

FTPFolderTreeModel::Node* FTPFolderTreeModel::nodeOf(const QModelIndex& index) const {
    // The invalid index stands for the invisible root, so nodeOf returns a node for it.
    if (!index.isValid()) return root_.get();
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex FTPFolderTreeModel::indexOfNode(const Node* node) const {
    // Null and the root give an invalid index, which is how top-level rows report having no
    // parent.
    if (!node || !node->parent) return {};
    const auto& siblings = node->parent->children;
    // The row is found by a linear scan of the siblings. A node that is no longer among them falls
    // through to an invalid index.
    for (size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == node) return createIndex(static_cast<int>(row), 0, const_cast<Node*>(node));
    return {};
}

QModelIndex FTPFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    Node* node = nodeOf(parent);
    // The first index request under a parent reads that parent's children from the tree.
    load(*node);
    if (row >= static_cast<int>(node->children.size())) return {};
    return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
}

QModelIndex FTPFolderTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    return indexOfNode(nodeOf(index)->parent);
}

int FTPFolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Following Qt's convention, only column 0 has children.
    if (parent.column() > 0) return 0;
    Node* node = nodeOf(parent);
    load(*node);
    return static_cast<int>(node->children.size());
}

int FTPFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool FTPFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    // The root asks the tree directly, without loading, so expand arrows can show before any
    // folder is read.
    if (!node->element) return tree_.numberOfChildrenOfItem(nullptr) > 0;
    if (node->loaded) return !node->children.empty();
    // Before a folder is loaded, the tree's static check decides whether to show its expand arrow.
    return FTPTreeView::isItemExpandable(node->element.get());
}

QVariant FTPFolderTreeModel::data(const QModelIndex& index, int role) const {
    const auto element = elementAt(index);
    if (!element) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromStdString(element->Name());
    if (role == Qt::DecorationRole) {
        if (element->isRoot()) return QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    }
    if (role == Qt::ToolTipRole) return QString::fromStdString(element->Path());
    return {};
}

Qt::ItemFlags FTPFolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // The match is by identity, so a replaced object with the same path is not editable.
    if (editable_ && elementAt(index) == editable_) flags |= Qt::ItemIsEditable;
    return flags;
}

bool FTPFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Edits to any other row are refused, and so is a second commit of the same edit, since
    // editable_ is cleared below.
    if (role != Qt::EditRole || !editable_ || elementAt(index) != editable_) return false;
    editable_.reset();
    const QString name = value.toString();
    // After the editor has closed: the rename reloads this model.
    platform::MainQueue::shared().async([self = QPointer<FTPFolderTreeModel>(this), name] {
        if (self)
            self->tree_.controlTextDidEndEditing(name.isEmpty() ? std::nullopt : std::optional(name.toStdString()));
    });
    return true;
}

}  // namespace viewer
