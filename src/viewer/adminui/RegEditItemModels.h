#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/admin/RegistryRecords.h"
#include "viewer/admin/YelmRegEditSources.h"

namespace viewer {

// Hands an in-place rename's texts on: the name before and after.
using RegEditRenameCompletion = std::function<void(std::string, std::string)>;

// The key tree over the registry's node tree: the "Computer" node at the
// top and the loaded keys below. A node the controller replaces shows at
// once: the model keeps no copy, only each node's parent for Qt's indexes.
//
// Threads: main thread only.
class RegEditTreeModel final : public QAbstractItemModel {
public:
    explicit RegEditTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    void setRoot(RegEditNode root);
    // Around a replacement in the tree: the view keeps what is still there.
    void treeWillChange();
    void treeDidChange();

    const YelmRegEditEntity* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const YelmRegEditEntity* node) const;
    // The next edit of `node`'s name ends in `completion`.
    void setRenaming(const YelmRegEditEntity* node, RegEditRenameCompletion completion);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void indexParents(const YelmRegEditEntity* node);

    RegEditNode root_;
    std::unordered_map<const YelmRegEditEntity*, const YelmRegEditEntity*> parents_;
    const YelmRegEditEntity* renaming_ = nullptr;
    RegEditRenameCompletion renameCompletion_;
};

// The selected key's values: name, type and data.
class RegEditValuesModel final : public QAbstractTableModel {
public:
    RegEditValuesModel(RegEditTranslate translate, QObject* parent = nullptr)
        : QAbstractTableModel(parent), translate_(std::move(translate)) {}

    void setKey(RegEditNode key);
    const RegEditNode& key() const { return key_; }
    void setRenaming(int row, RegEditRenameCompletion completion);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    const RegEditTranslate translate_;
    RegEditNode key_;
    int renaming_ = -1;
    RegEditRenameCompletion renameCompletion_;
};

// The operations log: time and message, coloured by kind.
class RegEditLogModel final : public QAbstractTableModel {
public:
    RegEditLogModel(RegEditTranslate translate, QObject* parent = nullptr)
        : QAbstractTableModel(parent), translate_(std::move(translate)) {}

    void append(const YelmRegEditLogItem& item);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const RegEditTranslate translate_;
    std::vector<YelmRegEditLogItem> items_;
};

}  // namespace viewer
