/*
 * Holds a snapshot of the transfer queue and serves it as a flat table with seven columns. The
 * snapshot is filled from the Source callback on every reload, inside a model reset. data turns
 * each element into display text, a direction icon, image names for the custom roles and the value
 * of the progress bar. Texts go through the lookup callback and fall back to the raw key when no
 * lookup is set. Rows are positions in the snapshot, so they can differ from the live queue until
 * the next reload.
 */
#include "viewer/filesui/FTPProgressTableModel.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QStyle>

#include <charconv>

#include <fmt/format.h>

namespace viewer {

FTPProgressTableModel::FTPProgressTableModel(TextLookup lookup, QObject* parent)
    : QAbstractTableModel(parent), lookup_(std::move(lookup)) {}

void FTPProgressTableModel::SetSource(Source source) {
    source_ = std::move(source);
    // Setting a source replaces the rows at once.
    reload();
}

void FTPProgressTableModel::reload() {
    beginResetModel();
    // Without a source the table is empty.
    elements_ = source_ ? source_() : FTPQueueList{};
    endResetModel();
}

std::shared_ptr<FTPQueueElement> FTPProgressTableModel::elementAt(int row) const {
    // Rows out of range give null, including the -1 row of an invalid index; data and the
    // controller rely on this.
    if (row < 0 || row >= static_cast<int>(elements_.size())) return nullptr;
    return elements_[static_cast<size_t>(row)];
}

int FTPProgressTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(elements_.size());
}

int FTPProgressTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

std::string FTPProgressTableModel::progressText(const FTPQueueElement& element) {
    const std::string speed = element.Speed();
    const std::string time = element.TimeRemaining();
    // All three figures are needed. With progress 42, speed "1.50 MB" and time "00:01:05" the
    // result is the header's example; with progress 0, or with an empty speed or time, the result
    // is empty and the bar shows no text.
    if (element.Progress() <= 0 || speed.empty() || time.empty()) return {};
    return fmt::format("({} %) [ {}/s {} ]", element.Progress(), speed, time);
}

std::string FTPProgressTableModel::stateKey(const FTPQueueElement& element) {
    // Any operation type other than kUpload is treated as a download.
    const bool upload = element.OperationType() == FTPQueueElement::kUpload;
    switch (element.State()) {
    case FTPQueueElement::kPaused: return upload ? "upload_paused" : "download_paused";
    case FTPQueueElement::kActive: return upload ? "uploading" : "downloading";
    // Done and failed elements read as queued until the queue drops them.
    default: return upload ? "upload_queued" : "download_queued";
    }
}

QIcon FTPProgressTableModel::directionIcon(bool upload) {
    // The desktop's arrows; the widget style's own where the theme has none.
    const QIcon themed = QIcon::fromTheme(upload ? QStringLiteral("go-up") : QStringLiteral("go-down"));
    // If the theme has no such icon, the widget style's arrow is used.
    if (!themed.isNull()) return themed;
    return QApplication::style()->standardIcon(upload ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
}

QVariant FTPProgressTableModel::data(const QModelIndex& index, int role) const {
    const auto element = elementAt(index.row());
    // The element is checked first because an invalid index has row -1, for which elementAt
    // returns null.
    if (!element || !index.isValid()) return {};
    // The entry can be null; the name and size columns are then blank.
    const auto entry = element->Element();
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    const bool upload = element->OperationType() == FTPQueueElement::kUpload;
    switch (index.column()) {
    case Name:
        if (role == Qt::DisplayRole && entry) return text(entry->Name());
        break;
    case Type:
        if (role == ImageRole) return upload ? QStringLiteral("icon-ftp-upload") : QStringLiteral("icon-ftp-download");
        if (role == Qt::DecorationRole) return directionIcon(upload);
        if (role == Qt::ToolTipRole) return text(lookup_ ? lookup_(upload ? "upload" : "download") : "");
        break;
    case Size:
        // Folders and roots show no size.
        if (role == Qt::DisplayRole && entry && !entry->isFolder() && !entry->isRoot()) {
            const std::string size = entry->Size();
            int64_t bytes = 0;
            // The size arrives as text and is parsed as a decimal integer. For example, "1500000"
            // becomes 1.5 MB with one decimal.
            const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), bytes);
            (void)end;
            // Text that does not start with digits, such as an empty string, leaves the cell
            // blank.
            if (error != std::errc()) return {};
            // File sizes in decimal units, as file browsers show them.
            return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
        }
        break;
    case State:
        if (role == Qt::DisplayRole) {
            const std::string key = stateKey(*element);
            return text(lookup_ ? lookup_(key) : key);
        }
        break;
    case Local:
        if (role == Qt::DisplayRole) return text(element->LocalPath());
        break;
    case Remote:
        if (role == Qt::DisplayRole) return text(element->RemotePath());
        break;
    case Progress:
        if (role == Qt::DisplayRole) return text(progressText(*element));
        if (role == ProgressValueRole) return element->Progress();
        // A paused element shows the start image, so its button resumes; every other state shows
        // the pause image.
        if (role == PauseImageRole)
            return element->State() == FTPQueueElement::kPaused ? QStringLiteral("btn-start")
                                                                   : QStringLiteral("btn-pause");
        break;
    default: break;
    }
    return {};
}

QVariant FTPProgressTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The keys are indexed by Column and must stay in the same order as the enum, one per column.
    static constexpr const char* kKeys[] = {"name",         "type",          "size",           "state",
                                            "local_folder", "remote_folder", "progress_string"};
    if (section < 0 || section >= kColumnCount) return {};
    // The direction column's header is the same arrow in every language.
    if (section == Type) return QStringLiteral("< - >");
    const std::string key = kKeys[section];
    // Without a lookup, the raw key is shown as the header.
    return QString::fromStdString(lookup_ ? lookup_(key) : key);
}

}  // namespace viewer
