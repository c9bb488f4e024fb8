#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <string>

#include "viewer/files/FTPQueueElement.h"

namespace viewer {

// The rows of the transfer queue's table, one per element, read from the
// queue whenever the table reloads. Texts are language keys looked up
// through `TextLookup`.
//
// Threads: main thread only; the elements' figures are read as they are at
// that moment.
class FTPProgressTableModel : public QAbstractTableModel {
public:
    enum Column { Name, Type, Size, State, Local, Remote, Progress, kColumnCount };
    enum Role {
        // The progress column's bar value, 0 to 100.
        ProgressValueRole = Qt::UserRole + 1,
        // Image names: the type column's icon, the pause button's image.
        ImageRole,
        PauseImageRole,
    };
    using TextLookup = std::function<std::string(const std::string& key)>;
    using Source = std::function<FTPQueueList()>;

    explicit FTPProgressTableModel(TextLookup lookup, QObject* parent = nullptr);

    // The queue list, shared with the transfer queue.
    void SetSource(Source source);
    // Reads the queue again.
    void reload();
    // The element shown in a row, or none.
    std::shared_ptr<FTPQueueElement> elementAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // "(42 %) [ 1.50 MB/s 00:01:05 ]" once there is progress, speed and
    // time; empty before.
    static std::string progressText(const FTPQueueElement& element);
    // The language key of the element's state.
    static std::string stateKey(const FTPQueueElement& element);
    // The direction column's picture: an upward arrow for uploads, a
    // downward one for downloads.
    static QIcon directionIcon(bool upload);

private:
    TextLookup lookup_;
    Source source_;
    FTPQueueList elements_;
};

}  // namespace viewer
