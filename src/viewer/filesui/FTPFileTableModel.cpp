/*
 * Presents an FTPTableView as a flat Qt table model: rows and their elements come from the view,
 * and each call to data reads the element afresh. Reloads and sorts reset the model around the
 * view's change. Only the Name cell of editableRow_ can be edited, and the edited name goes back
 * to the view through the main queue.
 */
#include "viewer/filesui/FTPFileTableModel.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>

#include "platform/MainQueue.h"

namespace viewer {

namespace {

QString capitalised(QString text) {
    // E.g. "plain text document" becomes "Plain text document".
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

FTPFileTableModel::FTPFileTableModel(FTPTableView& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    headers_ = {"Name", "Size", "Type", "Modified", "Attr"};
}

void FTPFileTableModel::reload() {
    beginResetModel();
    editableRow_ = -1;
    endResetModel();
}

void FTPFileTableModel::setHeaderTexts(const QStringList& texts) {
    // Shorter lists are ignored and longer ones are cut to kColumnCount.
    if (texts.size() < kColumnCount) return;
    headers_ = texts.mid(0, kColumnCount);
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

int FTPFileTableModel::rowCount(const QModelIndex& parent) const {
    // Child indexes have no rows, which keeps the model flat.
    return parent.isValid() ? 0 : static_cast<int>(table_.numberOfRowsInTableView());
}

int FTPFileTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString FTPFileTableModel::typeText(const FTPElement& element, bool local) {
    static const QMimeDatabase types;
    // Local types come from the file at its path; remote ones only from the name's extension.
    if (local) {
        const QString path = QString::fromStdString(element.Path());
        if (path.isEmpty()) return {};
        return capitalised(types.mimeTypeForFile(path).comment());
    }
    if (element.isFolder()) return capitalised(types.mimeTypeForName("inode/directory").comment());
    if (element.isRoot()) return {};
    const QString name = QString::fromStdString(element.Name());
    const int dot = name.lastIndexOf('.');
    // A name with no dot, a leading dot only (".profile") or a trailing dot ("notes.") shows no
    // type.
    if (dot <= 0 || dot == name.size() - 1) return {};
    const auto type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // The default type is left blank rather than shown as generic data.
    if (type.isDefault()) return {};
    return capitalised(type.comment());
}

QString FTPFileTableModel::dateText(const noxa::FileDate& date) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(date.time_since_epoch().count());
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year would pass 1601 off as 2001: far dates get all four.
    if (const int year = when.date().year(); (year < 1950 || year >= 2050) && !format.contains("yyyy"))
        format.replace("yy", "yyyy");
    // The time is always 24-hour with seconds, whatever the locale.
    return locale.toString(when.date(), format) + " " + locale.toString(when.time(), "HH:mm:ss");
}

QVariant FTPFileTableModel::data(const QModelIndex& index, int role) const {
    const auto element = table_.GetElementOnRow(index.row());
    // A row with no element is empty in every column and role.
    if (!element) return {};
    const bool local = table_.tableType() == FTPTableView::kLocal;
    switch (index.column()) {
    case Name:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromStdString(element->Name());
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(element->isFolder() ? QStyle::SP_DirIcon
                                                                           : QStyle::SP_FileIcon);
        break;
    case Size:
        if (role == Qt::DisplayRole) return QString::fromStdString(FTPTableView::sizeText(*element));
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Type:
        if (role == Qt::DisplayRole) return typeText(*element, local);
        break;
    case Modified:
        if (role == Qt::DisplayRole) {
            const auto modified = element->Modified();
            return modified ? dateText(*modified) : QString();
        }
        break;
    case Attr:
        if (role == Qt::DisplayRole) {
            const std::string attributes = element->Attributes();
            return attributes.empty()
                       ? QString()
                       : QString::fromStdString(FTPTableView::GetAttributesNiceDescription(attributes));
        }
        break;
    default: break;
    }
    return {};
}

QVariant FTPFileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Checks the section against headers_ itself, since setHeaderTexts sets its length.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FTPFileTableModel::flags(const QModelIndex& index) const {
    // The area below the rows accepts drops too.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == Name && index.row() == editableRow_) flags |= Qt::ItemIsEditable;
    return flags;
}

bool FTPFileTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != Name || index.row() != editableRow_) return false;
    // Cleared first, so the cell is no longer editable.
    editableRow_ = -1;
    const QString name = value.toString();
    // After the editor has closed: the rename reloads this model.
    platform::MainQueue::shared().async([self = QPointer<FTPFileTableModel>(this), name] {
        if (self)
            self->table_.controlTextDidEndEditing(name.isEmpty() ? std::nullopt
                                                                 : std::optional(name.toStdString()));
    });
    return true;
}

void FTPFileTableModel::sort(int column, Qt::SortOrder order) {
    std::optional<FTPTableView::SortKey> key;
    if (column == Name) key = FTPTableView::SortKey::Name;
    else if (column == Size) key = FTPTableView::SortKey::Size;
    else if (column == Modified) key = FTPTableView::SortKey::Modified;
    // Type and Attr do not sort, and the model is not reset for them.
    if (!key) return;
    beginResetModel();
    table_.sortDescriptorsDidChange(*key, order == Qt::AscendingOrder);
    endResetModel();
}

}  // namespace viewer
