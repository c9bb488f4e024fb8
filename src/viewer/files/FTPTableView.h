#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/files/FTPElement.h"
#include "viewer/files/FTPScreen.h"

namespace viewer {

// The content and the decisions of one file table of the file-transfer
// screen (the files and folders of the folder chosen in a tree): the rows
// in display order, what each cell says, the row order after a header
// click, in-place renaming, new and deleted local entries, and the table's
// side of drag and drop. The widget over it only draws and forwards.
//
// Threads: main thread only.
class FTPTableView {
public:
    enum TableType : int32_t { kLocal = 0, kRemote = 1 };
    // The sort keys of the sortable columns.
    enum class SortKey { Name, Size, Modified };

    void SetTableType(int32_t type) { tableType_ = type; }
    int32_t tableType() const { return tableType_; }
    // Not owned; the screen outlives its tables.
    void SetDelegate(FTPScreen* screen) { screen_ = screen; }
    // The rows in display order; every element notes its row.
    void SetSource(FTPElementList source);
    const FTPElementList& source() const { return source_; }

    int64_t numberOfRowsInTableView() const { return static_cast<int64_t>(source_.size()); }
    // The element shown on the row, or none past the end.
    std::shared_ptr<FTPElement> GetElementOnRow(int64_t row) const;
    // The view code of this table: 3 local, 4 remote.
    int32_t viewCode() const { return tableType_ == kLocal ? kLocalTableView : kRemoteTableView; }

    // Cell texts.
    // The size column: the byte count of a size text, empty without one.
    static std::string sizeText(const FTPElement& element);
    // "R", "H", "S" for the read-only, hidden and system bits of the
    // hexadecimal attribute text, "." for each one clear.
    static std::string GetAttributesNiceDescription(const std::string& attributes);
    // Bytes in the units a file browser shows: "512 bytes", "12 KB",
    // "1.5 MB", "2.25 GB" (powers of 1000).
    static std::string byteCountText(uint64_t bytes);

    // A row past the end cannot be selected; a row that can tells the
    // screen this table was selected in last.
    bool shouldSelectRow(int64_t row);

    // Renaming in place: begins on the selected element, ends with the
    // typed name (none when the field was left empty).
    void controlTextDidBeginEditing();
    void controlTextDidEndEditing(const std::optional<std::string>& newName);
    std::shared_ptr<FTPElement> elementBeingEdited() const { return elementBeingEdited_; }
    // The path up to the last occurrence of the old name, then the new
    // name; the path itself when the old name is not in it.
    static std::string renamedPath(const std::string& path, const std::string& oldName, const std::string& newName);

    // Local entries.
    void CreateNewFolderOnLocalTable(const std::shared_ptr<FTPElement>& parent);
    // The first of "New Folder", "New Folder (1)", "New Folder (2)" ...
    // that is free in the folder.
    static std::string newFolderPath(const std::string& parentPath);
    void DeleteElementOnLocalTable(const std::shared_ptr<FTPElement>& element, bool selectParent);

    // Drag and drop: the rows a drag starts with, a proposed drop on a row
    // (`row` == row count for the space below the last row) and the drop.
    void dragBegan(const std::vector<int64_t>& rows);
    bool validateDrop(int64_t row, int32_t sourceView);
    bool acceptDrop(int64_t row);
    void dragEnded(bool withOperation, int32_t x, int32_t y);

    // A header click. Name: folders first, then by name without regard to
    // case, against the ascending flag; size: folders as -1, with the flag,
    // entries without a readable size keep their places; modified: by date,
    // against the flag.
    void sortDescriptorsDidChange(SortKey key, bool ascending);

private:
    void numberRows();
    void showInvalidName(const std::string& oldName);
    void endLocalRename(const std::shared_ptr<FTPElement>& element, const std::optional<std::string>& newName);
    void endRemoteRename(const std::shared_ptr<FTPElement>& element, const std::optional<std::string>& newName);

    int32_t tableType_ = kLocal;
    FTPScreen* screen_ = nullptr;
    FTPElementList source_;
    std::shared_ptr<FTPElement> elementBeingEdited_;
};

}  // namespace viewer
