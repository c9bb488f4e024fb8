#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/files/FTPElement.h"

namespace viewer {

// The decisions behind clicks on the file-transfer screen's tables, apart
// from the widgets: which rows end up selected and which context menu
// opens where.
//
// Thread safety: stateless; any thread.
class FTPClickRules {
public:
    // Where a context menu is anchored: the whole table, the one selected
    // row, or nothing opens.
    enum class Anchor { None, Table, Row };
    struct Menu {
        Anchor anchor = Anchor::None;
        // The variant for an empty table (or no usable selection).
        bool empty = true;
        bool operator==(const Menu&) const = default;
    };
    struct RightClick {
        // The selection after the click (ascending rows).
        std::vector<int64_t> selection;
        Menu menu;
        bool operator==(const RightClick&) const = default;
    };

    // A right click (or Control-click) on a table of `rowCount` rows, on
    // `rowUnderPointer` (none outside every row), with the rows selected
    // before. An empty table keeps its (empty) selection.
    static RightClick rightClick(int64_t rowCount, std::optional<int64_t> rowUnderPointer,
                                 const std::vector<int64_t>& selected);
    // A double click: the row under the pointer alone, or nothing selected;
    // the row to open, when there is one.
    static std::optional<int64_t> doubleClick(int64_t rowCount, std::optional<int64_t> rowUnderPointer);

    // The rows of a file table built from one folder: its subfolders, then
    // its files, each list in its order; a list not read yet adds nothing.
    static FTPElementList CreateContentToUpdateFromElement(const FTPElement& folder);
};

}  // namespace viewer
