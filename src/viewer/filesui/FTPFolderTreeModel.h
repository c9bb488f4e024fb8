#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <vector>

#include "viewer/files/FTPTreeView.h"

namespace viewer {

// The item model of one folder tree over its `FTPTreeView`. Children are
// read from the tree when the view first asks for them and kept as a
// snapshot, so that a folder's list can be replaced on another thread
// while the view still shows the old one; `reloadItem` brings a folder's
// rows in line with its current list.
//
// Threads: main thread only.
class FTPFolderTreeModel : public QAbstractItemModel {
public:
    FTPFolderTreeModel(FTPTreeView& tree, QObject* parent = nullptr);
    ~FTPFolderTreeModel() override;

    FTPTreeView& tree() const { return tree_; }
    // The tree's source changed: everything is read again.
    void reloadAll();
    // The element's row is redrawn and its children read again where the
    // view has shown them.
    void reloadItem(const std::shared_ptr<FTPElement>& element);

    // The first row showing the element (by identity, then by path), or
    // an invalid index.
    QModelIndex indexOf(const std::shared_ptr<FTPElement>& element) const;
    std::shared_ptr<FTPElement> elementAt(const QModelIndex& index) const;
    // The element shown above it, or none for a top-level entry.
    std::shared_ptr<FTPElement> parentOf(const std::shared_ptr<FTPElement>& element) const;
    // The element whose name may be edited; none for none.
    void setEditableElement(std::shared_ptr<FTPElement> element) { editable_ = std::move(element); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct Node {
        std::shared_ptr<FTPElement> element;  // none for the invisible root
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool loaded = false;
    };
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node) const;
    std::vector<std::shared_ptr<FTPElement>> currentChildren(const Node& node) const;
    void load(Node& node) const;
    void resync(Node& node);
    template <typename Match>
    const Node* find(const Node& from, const Match& match) const;

    FTPTreeView& tree_;
    std::unique_ptr<Node> root_;
    std::shared_ptr<FTPElement> editable_;
};

}  // namespace viewer
