#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

#include "viewer/files/FTPTableView.h"

namespace viewer {

// The item model of one file table: the rows of its `FTPTableView`, five
// columns, the name editable only on the row the screen opened for
// renaming. A finished edit goes to the table's renaming; a header click
// to its sorting.
//
// Threads: main thread only.
class FTPFileTableModel : public QAbstractTableModel {
public:
    enum Column { Name, Size, Type, Modified, Attr, kColumnCount };

    FTPFileTableModel(FTPTableView& table, QObject* parent = nullptr);

    FTPTableView& table() const { return table_; }
    // The table's source changed: every row is read again.
    void reload();
    void setHeaderTexts(const QStringList& texts);
    // The row whose name may be edited; -1 for none.
    void setEditableRow(int row) { editableRow_ = row; }
    int editableRow() const { return editableRow_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

    // The type column: the type's description from the file's content on
    // the local side, from the name's extension on the remote side;
    // capitalised, empty when unknown.
    static QString typeText(const FTPElement& element, bool local);
    // Short date, time with seconds, in the user's locale.
    static QString dateText(const noxa::FileDate& date);

private:
    FTPTableView& table_;
    QStringList headers_;
    int editableRow_ = -1;
};

}  // namespace viewer
