/*
 * Shows a list of file elements as table rows, keeps each element's row index equal to its
 * position, and turns sizes and attribute texts into cell text. A name edit runs from
 * controlTextDidBeginEditing, which remembers the selected element, to controlTextDidEndEditing,
 * which renames it on the local disk or asks the screen for a remote rename. Drags go through the
 * screen in order: dragBegan records the source, acceptDrop the target and its validation,
 * dragEnded the end point. Sorting reorders the source in place and renumbers the rows.
 */
#include "viewer/files/FTPTableView.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Util.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

namespace {

// The whole text as a decimal number, or nothing.
std::optional<int64_t> decimal(const std::string& text) {
    int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "", "12a", " 5", "+5" and values beyond int64 all give
    // nothing.
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Characters go through unsigned char, as tolower is undefined for negative values other
        // than EOF.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}


}  // namespace

void FTPTableView::SetSource(FTPElementList source) {
    source_ = std::move(source);
    // Every replacement of the source renumbers, so row indexes match positions; null entries are
    // skipped.
    numberRows();
}

void FTPTableView::numberRows() {
    for (size_t row = 0; row < source_.size(); ++row)
        if (source_[row]) source_[row]->setRowIndex(static_cast<int64_t>(row));
}

std::shared_ptr<FTPElement> FTPTableView::GetElementOnRow(int64_t row) const {
    if (row < 0 || row >= numberOfRowsInTableView()) return nullptr;
    return source_[static_cast<size_t>(row)];
}

std::string FTPTableView::sizeText(const FTPElement& element) {
    const std::string size = element.Size();
    // An empty size gives an empty cell; a size that is not decimal, or is 0 or negative, shows as
    // "Zero KB".
    if (size.empty()) return {};
    const auto bytes = decimal(size);
    return byteCountText(bytes && *bytes > 0 ? static_cast<uint64_t>(*bytes) : 0);
}

std::string FTPTableView::byteCountText(uint64_t bytes) {
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    size_t unit = 0;
    // Dividing until the value is under 999.5 keeps kilobytes, printed whole, from showing "1000
    // KB": 999600 bytes become 0.9996 MB, printed "1.0" and trimmed to "1 MB". EB is the last
    // unit.
    while (value >= 999.5 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes whole, megabytes to one place, larger units to two.
    const int places = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    std::string number = text;
    // Trimming runs only on numbers with a dot, so "100 KB" keeps its zeros; 1234567 bytes print
    // "1.2 MB", and 1500000000 prints "1.50", trimmed to "1.5 GB".
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return number + " " + units[unit];
}

std::string FTPTableView::GetAttributesNiceDescription(const std::string& attributes) {
    const uint32_t value = attributesValue(attributes);
    std::string text;
    // e.g. a value of 5 reads "R.S"; bits above 4 are not shown.
    text += (value & 1) ? 'R' : '.';
    text += (value & 2) ? 'H' : '.';
    text += (value & 4) ? 'S' : '.';
    return text;
}

bool FTPTableView::shouldSelectRow(int64_t row) {
    if (row < 0 || row >= numberOfRowsInTableView()) return false;
    // Selecting a row records this table as the last one used, before the row is allowed.
    if (screen_) screen_->setLastSelectedTable(static_cast<uint32_t>(viewCode()));
    return true;
}

// --- renaming -----------------------------------------------------------------

std::string FTPTableView::renamedPath(const std::string& path, const std::string& oldName,
                                      const std::string& newName) {
    // e.g. "/a/b/old.txt" with "old.txt" and "new.txt" gives "/a/b/new.txt"; the name is matched
    // at its last occurrence and everything from there to the end is replaced, while an empty or
    // absent name leaves the path as it is.
    if (oldName.empty()) return path;
    const auto at = path.rfind(oldName);
    if (at == std::string::npos) return path;
    return path.substr(0, at) + newName;
}

void FTPTableView::controlTextDidBeginEditing() {
    if (!screen_) return;
    // The element is taken when editing starts and held until it ends, since the end call gets
    // only the new text.
    elementBeingEdited_ = tableType_ == kLocal ? screen_->GetSelectedElementFromLocalTableView()
                                               : screen_->GetSelectedElementFromRemoteTableView();
    if (elementBeingEdited_) noxa::log::info("Element being edited: {}", elementBeingEdited_->Path());
}

void FTPTableView::controlTextDidEndEditing(const std::optional<std::string>& newName) {
    // Taking the element out first means a second end call without a new begin does nothing.
    const auto element = std::move(elementBeingEdited_);
    elementBeingEdited_.reset();
    if (!element || !screen_) return;
    if (tableType_ == kLocal) endLocalRename(element, newName);
    else endRemoteRename(element, newName);
}

void FTPTableView::showInvalidName(const std::string& oldName) {
    // Without a window the refusal is not shown.
    if (!screen_ || !screen_->GetWindow()) return;
    screen_->ShowAlert({"event_error", "rename_invalid_name", oldName, "ok"});
}

void FTPTableView::endLocalRename(const std::shared_ptr<FTPElement>& element,
                                  const std::optional<std::string>& newName) {
    auto parent = screen_->GetParentLocalTreeItem(element);
    // The element's tree parent is looked up; failing that, the folder selected in the local tree
    // is refreshed instead.
    if (!parent) parent = screen_->GetSelectedFolderFromLocalTree();
    const std::string oldName = element->Name();
    const auto refused = [&] {
        if (parent) screen_->RefreshLocalTreeItem(parent, true, nullptr, false);
        showInvalidName(oldName);
    };
    // A cancelled edit (no name) or an empty name refreshes the parent and shows the invalid-name
    // alert.
    if (!newName || newName->empty()) {
        refused();
        return;
    }
    const std::string oldPath = element->Path();
    const std::string newPath = renamedPath(oldPath, oldName, *newName);
    // An unchanged path renames nothing but still reloads the parent's subfolders so the tree
    // redraws, and shows no alert.
    if (newPath == oldPath) {
        if (parent) {
            parent->setSubfolders(screen_->GetFoldersAtPath(parent->Path()));
            screen_->RefreshLocalTreeItem(parent, true, nullptr, false);
        }
        return;
    }
    // A failed rename on disk is refused like an invalid name.
    if (!VuFtpFunctions::RenameFile(oldPath, newPath)) {
        refused();
        return;
    }
    if (!parent) return;
    const auto folders = screen_->GetFoldersAtPath(parent->Path());
    parent->setSubfolders(folders);
    std::shared_ptr<FTPElement> renamed;
    // The renamed entry is found among the reloaded folders by its new path and passed for
    // selection; a renamed file matches no folder and passes null.
    for (const auto& folder : folders.value_or(FTPElementList{}))
        if (folder && folder->Path() == newPath) renamed = folder;
    screen_->RefreshLocalTreeItem(parent, true, renamed, false);
}

void FTPTableView::endRemoteRename(const std::shared_ptr<FTPElement>& element,
                                   const std::optional<std::string>& newName) {
    // Only a non-empty name that FileNameIsValid accepts is sent; an unchanged path sends nothing
    // and shows no alert.
    if (newName && !newName->empty() && noxa::Util::FileNameIsValid(*newName)) {
        const std::string newPath = renamedPath(element->Path(), element->Name(), *newName);
        if (newPath != element->Path()) screen_->RequestRemoteRenameTableView(element, newPath);
        return;
    }
    // Otherwise the parent on the remote tree is updated and the alert names the old name.
    screen_->UpdateParentOnRemoteTree(element);
    showInvalidName(element->Name());
}

// --- local entries --------------------------------------------------------------

std::string FTPTableView::newFolderPath(const std::string& parentPath) {
    const std::string base = parentPath + "/New Folder";
    std::string candidate = base;
    // A folder or a file of the name counts as taken: "/x/New Folder", then "/x/New Folder (1)",
    // "(2)" and so on.
    for (int n = 1; VuFtpFunctions::PathExists(candidate) || VuFtpFunctions::PathToFileExists(candidate); ++n)
        candidate = base + " (" + std::to_string(n) + ")";
    return candidate;
}

void FTPTableView::CreateNewFolderOnLocalTable(const std::shared_ptr<FTPElement>& parent) {
    if (!parent) return;
    if (!parent->subfolders()) parent->setSubfolders(FTPElementList{});
    const std::string path = newFolderPath(parent->Path());
    if (!VuFtpFunctions::CreateFolderAtPath(path)) return;
    // A failed creation ends without a message; on success the screen starts editing the new
    // folder's name.
    if (screen_) screen_->EditElementAtLocalTableView(path);
}

void FTPTableView::DeleteElementOnLocalTable(const std::shared_ptr<FTPElement>& element, bool selectParent) {
    if (!element) return;
    if (!VuFtpFunctions::DeleteFile(element->Path())) {
        if (!screen_ || !screen_->GetWindow()) return;
        // The alert keys follow the element's kind; with no window the failure is not shown.
        if (element->isFolder())
            screen_->ShowAlert({"delete_folder_error_title", "delete_folder_error", element->Name(), "ok"});
        else
            screen_->ShowAlert({"delete_file_error_title", "delete_file_error", element->Name(), "ok"});
        return;
    }
    // On success the tree is reloaded only when selectParent is set.
    if (selectParent && screen_) screen_->ReloadAndRefreshParentAndSelectedLocalTreeElement();
}

// --- drag and drop ----------------------------------------------------------------

void FTPTableView::dragBegan(const std::vector<int64_t>& rows) {
    if (!screen_) return;
    for (const int64_t row : rows) {
        // Only the first row holding an element becomes the drag source, even when several rows
        // are dragged; out-of-range rows are skipped.
        if (const auto element = GetElementOnRow(row)) {
            screen_->setDragSourceElement(element);
            screen_->setSourceDragView(viewCode());
            return;
        }
    }
}

bool FTPTableView::validateDrop(int64_t row, int32_t sourceView) {
    if (row < 0 || row >= numberOfRowsInTableView() || !screen_) return false;
    return screen_->canDragFromSource(sourceView, viewCode());
}

bool FTPTableView::acceptDrop(int64_t row) {
    const auto element = GetElementOnRow(row);
    if (!element || !screen_) return false;
    screen_->setDragTargetElement(element);
    screen_->setTargetDragView(viewCode());
    // Any non-zero code from the screen's validation refuses the drop; only 0 finishes it.
    if (screen_->validateDragAndDropOperation() != 0) {
        noxa::log::info("Element: {}", element->Path());
        return false;
    }
    screen_->ValidateFinishDrag();
    return true;
}

void FTPTableView::dragEnded(bool withOperation, int32_t x, int32_t y) {
    if (!withOperation || !screen_) return;
    // The source view is set to this table before the end point is handled; a drag that ended
    // without an operation is ignored.
    screen_->setSourceDragView(viewCode());
    screen_->HandleEndDragAtPoint(x, y, tableType_);
}

// --- sorting --------------------------------------------------------------------

void FTPTableView::sortDescriptorsDidChange(SortKey key, bool ascending) {
    try {
        switch (key) {
        case SortKey::Name:
            std::stable_sort(source_.begin(), source_.end(), [ascending](const auto& a, const auto& b) {
                // Folders come before files in either direction; within each group names compare
                // ignoring case, and the stable sort keeps equal names in their order.
                if (a->isFolder() != b->isFolder()) return a->isFolder();
                return ascending ? lessIgnoringCase(b->Name(), a->Name()) : lessIgnoringCase(a->Name(), b->Name());
            });
            break;
        case SortKey::Size: {
            // Entries whose size cannot be read keep their places; the
            // others are sorted among the remaining places.
            std::vector<size_t> slots;
            std::vector<std::pair<int64_t, std::shared_ptr<FTPElement>>> sized;
            for (size_t i = 0; i < source_.size(); ++i) {
                const auto& element = source_[i];
                // Folders count as size -1 and so sort as smallest; e.g. ascending [a(10),
                // b(unreadable), c(5)] fills slots 0 and 2 with c and a, giving [c, b, a].
                const auto size = element->isFolder() ? std::optional<int64_t>(-1) : decimal(element->Size());
                if (!size) continue;
                slots.push_back(i);
                sized.emplace_back(*size, element);
            }
            std::stable_sort(sized.begin(), sized.end(), [ascending](const auto& a, const auto& b) {
                return ascending ? a.first < b.first : b.first < a.first;
            });
            FTPElementList sorted = source_;
            for (size_t i = 0; i < slots.size(); ++i) sorted[slots[i]] = sized[i].second;
            source_ = std::move(sorted);
            break;
        }
        case SortKey::Modified:
            std::stable_sort(source_.begin(), source_.end(), [ascending](const auto& a, const auto& b) {
                return ascending ? b->Modified() < a->Modified() : a->Modified() < b->Modified();
            });
            break;
        }
    } catch (const std::exception& error) {
        noxa::log::error("Error: {}", error.what());
    }
    numberRows();
}

}  // namespace viewer
