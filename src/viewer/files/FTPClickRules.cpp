/*
 * Decides how right and double clicks on a file table change the selection and which menu opens,
 * and collects a folder's rows for a table; each function reads only its arguments.
 */
#include "viewer/files/FTPClickRules.h"

#include <algorithm>

namespace viewer {

FTPClickRules::RightClick FTPClickRules::rightClick(int64_t rowCount, std::optional<int64_t> rowUnderPointer,
                                                    const std::vector<int64_t>& selected) {
    RightClick click;
    // An empty table passes the old selection through unchanged and always gets the empty-table
    // menu.
    if (rowCount <= 0) {
        click.selection = selected;
        click.menu = {Anchor::Table, true};
        return click;
    }
    if (rowUnderPointer && *rowUnderPointer >= 0 && *rowUnderPointer < rowCount) {
        const int64_t row = *rowUnderPointer;
        // A click inside the selection keeps it, a click on an unselected row selects just that
        // row, and a click outside every row leaves the selection empty.
        if (std::find(selected.begin(), selected.end(), row) != selected.end()) click.selection = selected;
        else click.selection = {row};
    }
    std::sort(click.selection.begin(), click.selection.end());
    // After sorting, front() is the smallest row: an empty selection gives the empty table menu,
    // {0, 2} the table menu, and {1} the row menu.
    const bool usable = !click.selection.empty() && click.selection.front() < rowCount;
    if (!usable) click.menu = {Anchor::Table, true};
    else if (click.selection.size() >= 2) click.menu = {Anchor::Table, false};
    else click.menu = {Anchor::Row, false};
    return click;
}

std::optional<int64_t> FTPClickRules::doubleClick(int64_t rowCount, std::optional<int64_t> rowUnderPointer) {
    if (!rowUnderPointer || *rowUnderPointer < 0 || *rowUnderPointer >= rowCount) return std::nullopt;
    return rowUnderPointer;
}

FTPElementList FTPClickRules::CreateContentToUpdateFromElement(const FTPElement& folder) {
    FTPElementList content;
    if (const auto subfolders = folder.subfolders())
        content.insert(content.end(), subfolders->begin(), subfolders->end());
    if (const auto files = folder.files()) content.insert(content.end(), files->begin(), files->end());
    return content;
}

}  // namespace viewer
