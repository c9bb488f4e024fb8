/*
 * Backs one folder tree of the file-transfer screen, local or remote as `treeType_` says: the
 * data-source methods read `source_` and each element's subfolders, while selection, renaming,
 * local folder changes and drag and drop go through `screen_`. Selecting a local folder reloads it
 * from disk; selecting a remote one asks the screen for a listing, and while one is pending some
 * selections are refused. `elementWasEdited_` ties renaming to selection, so the selection that
 * follows a rename is swallowed once.
 */
#include "viewer/files/FTPTreeView.h"

#include "noxautils/log/Log.h"
#include "noxautils/strings/Util.h"
#include "viewer/files/FTPTableView.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

namespace {

// While a remote listing is pending, this many selections in a row are
// refused before one goes through.
constexpr int32_t kMaxRejects = 2;

}  // namespace

void FTPTreeView::SetSource(std::optional<FTPElementList> source) {
    // A new source clears the rename flag and the reject counter.
    source_ = std::move(source);
    elementWasEdited_ = false;
    rejects_ = 0;
}

int64_t FTPTreeView::numberOfChildrenOfItem(const FTPElement* item) const {
    // A null item is the root, whose children are the entries of `source_`, none when no source is
    // set; only subfolders count as children, files stay out of the tree.
    if (!item) return source_ ? static_cast<int64_t>(source_->size()) : 0;
    if (!item->isFolder()) return 0;
    const auto subfolders = item->subfolders();
    return subfolders ? static_cast<int64_t>(subfolders->size()) : 0;
}

std::shared_ptr<FTPElement> FTPTreeView::child(int64_t index, const FTPElement* item) const {
    if (index < 0) return nullptr;
    const auto pick = [index](const FTPElementList& list) {
        // An index past the end gives null instead of reading past the list.
        return index < static_cast<int64_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
    };
    if (!item) return source_ ? pick(*source_) : nullptr;
    if (!item->isFolder()) return nullptr;
    const auto subfolders = item->subfolders();
    return subfolders ? pick(*subfolders) : nullptr;
}

bool FTPTreeView::isItemExpandable(const FTPElement* item) {
    if (!item || !item->isFolder()) return false;
    const auto subfolders = item->subfolders();
    // A folder whose subfolders are unknown or empty is not expandable.
    return subfolders && !subfolders->empty();
}

void FTPTreeView::UpdateLastSelectedRemoteTreeElement(const std::shared_ptr<FTPElement>& element) {
    // Null is ignored, so the last remote selection stays.
    if (element) selectedRemote_ = element;
}

// --- selection ------------------------------------------------------------------

bool FTPTreeView::shouldSelectItem(const std::shared_ptr<FTPElement>& item) {
    // With a listing pending, selections are refused while the counter is 0, 1 or 2, counting it
    // up; at 3 the selection goes on and the counter resets, so three in a row are refused and the
    // fourth passes.
    if (treeType_ == kRemote && screen_ && screen_->CheckIfHasPendingListRequest()) {
        if (rejects_ <= kMaxRejects) {
            ++rejects_;
            return false;
        }
        rejects_ = 0;
    }
    if (!item) return false;
    // The selection that follows a rename is refused once and clears the flag.
    if (elementWasEdited_) {
        elementWasEdited_ = false;
        return false;
    }
    // Without a screen the selection is allowed but nothing is loaded.
    if (!screen_) return true;
    switch (treeType_) {
    case kLocal:
    case kLocalMove: {
        const bool move = treeType_ == kLocalMove;
        const auto refresh = [&] {
            if (move) screen_->RefreshLocalMoveTreeItem(item);
            else screen_->RefreshLocalTreeItem(item, false, nullptr, false);
        };
        const auto subfolders = item->subfolders();
        // Clearing and refreshing first makes the tree drop the old children before the fresh list
        // from disk is set.
        if (subfolders && !subfolders->empty()) {
            item->setSubfolders(FTPElementList{});
            refresh();
        }
        const std::string path = item->Path();
        item->setSubfolders(screen_->GetFoldersAtPath(path));
        // The move tree gets only folders; the plain local tree also gets the files at the path.
        if (!move) item->setFiles(screen_->GetFilesAtPath(path));
        refresh();
        if (move) screen_->ExpandLocalMoveTreeItem(item);
        else screen_->ExpandLocalTreeItem(item);
        selectedLocal_ = item;
        if (!move) screen_->setLastSelectedTree(kLocalTreeView);
        break;
    }
    case kRemote:
        screen_->RequestRemoteFolder(item, true, false, true);
        selectedRemote_ = item;
        rejects_ = 0;
        screen_->setLastSelectedTree(kRemoteTreeView);
        break;
    case kRemoteMove:
        screen_->RequestRemoteFolder(item, true, true, false);
        selectedRemote_ = item;
        break;
    default: break;
    }
    return true;
}

// --- renaming -----------------------------------------------------------------

void FTPTreeView::controlTextDidBeginEditing() {
    const auto& element = isLocal() ? selectedLocal_ : selectedRemote_;
    if (element) noxa::log::info("FTPTreeView - editing begins: {}", element->Path());
}

void FTPTreeView::showInvalidName(const std::string& oldName) {
    if (!screen_ || !screen_->GetWindow()) return;
    screen_->ShowAlert({"event_error", "rename_invalid_name", oldName, "ok"});
}

void FTPTreeView::controlTextDidEndEditing(const std::optional<std::string>& newName) {
    if (!screen_) return;
    // Only the plain local and remote trees rename; the move trees ignore the end of editing.
    if (treeType_ == kRemote) endRemoteRename(newName);
    else if (treeType_ == kLocal) endLocalRename(newName);
}

void FTPTreeView::endRemoteRename(const std::optional<std::string>& newName) {
    const auto element = selectedRemote_;
    if (!element) return;
    // A missing, empty or invalid name is not sent: the parent is refreshed to undo the edit and
    // an alert shows the old name.
    if (newName && !newName->empty() && noxa::Util::FileNameIsValid(*newName)) {
        screen_->RequestRemoteRename(element, FTPTableView::renamedPath(element->Path(), element->Name(), *newName));
        // Set so the selection caused by the rename is refused.
        elementWasEdited_ = true;
        return;
    }
    screen_->UpdateParentOnRemoteTree(element);
    showInvalidName(element->Name());
}

void FTPTreeView::endLocalRename(const std::optional<std::string>& newName) {
    const auto element = selectedLocal_;
    if (!element) return;
    const auto parent = screen_->GetParentLocalTreeItem(element);
    if (newName && !newName->empty()) {
        const std::string newPath = FTPTableView::renamedPath(element->Path(), element->Name(), *newName);
        // After a rename on disk the parent's folders are reloaded and the renamed folder, found
        // by its new path, is selected in the refresh; with no parent nothing is refreshed and no
        // alert shows.
        if (VuFtpFunctions::RenameFile(element->Path(), newPath)) {
            if (!parent) return;
            const auto folders = screen_->GetFoldersAtPath(parent->Path());
            parent->setSubfolders(folders);
            for (const auto& folder : folders.value_or(FTPElementList{})) {
                if (folder && folder->Path() == newPath) {
                    screen_->RefreshLocalTreeItem(parent, true, folder, false);
                    elementWasEdited_ = true;
                    return;
                }
            }
            screen_->RefreshLocalTreeItem(parent, true, nullptr, false);
            return;
        }
    }
    // A missing or empty name, or a failed rename on disk, refreshes the parent and shows the
    // alert with the old name.
    if (parent) screen_->RefreshLocalTreeItem(parent, true, nullptr, false);
    showInvalidName(element->Name());
}

// --- local folders ------------------------------------------------------------------

void FTPTreeView::CreateNewFolderOnLocalTree() {
    const auto element = selectedLocal_;
    if (!element) return;
    // A folder with unknown contents gets an empty list before the new folder is added.
    if (!element->subfolders()) element->setSubfolders(FTPElementList{});
    const std::string path = FTPTableView::newFolderPath(element->Path());
    // Stops when the folder could not be made or there is no screen; the tree is then not
    // refreshed.
    if (!VuFtpFunctions::CreateFolderAtPath(path) || !screen_) return;
    const auto folders = screen_->GetFoldersAtPath(element->Path());
    element->setSubfolders(folders);
    for (const auto& folder : folders.value_or(FTPElementList{})) {
        if (folder && folder->Path() == path) {
            // The new folder is selected and its rename starts at once.
            screen_->RefreshLocalTreeItem(element, true, folder, true);
            screen_->RenameLocalFolderClick();
        }
    }
}

void FTPTreeView::DeleteSelectedFolderOnLocalTree() {
    const auto element = selectedLocal_;
    if (!element) return;
    if (!VuFtpFunctions::DeleteFile(element->Path())) return;
    if (screen_) {
        if (const auto parent = screen_->GetParentLocalTreeItem(element)) {
            parent->setSubfolders(screen_->GetFoldersAtPath(parent->Path()));
            screen_->RefreshLocalTreeItem(parent, true, nullptr, false);
        }
    }
    // The selection is cleared only after a delete that succeeded.
    selectedLocal_.reset();
}

void FTPTreeView::RenameFolderOnLocalTree() {
    if (selectedLocal_) noxa::log::info("Name: {}", selectedLocal_->Name());
}

std::shared_ptr<FTPElement> FTPTreeView::GetElementWithPath(const std::string& path,
                                                            const std::shared_ptr<FTPElement>& element) {
    if (path.empty() || !element) return nullptr;
    if (element->Path() == path) return element;
    // Depth-first over subfolders, returning the first match; files are not searched.
    for (const auto& sub : element->subfolders().value_or(FTPElementList{}))
        if (auto found = GetElementWithPath(path, sub)) return found;
    return nullptr;
}

// --- drag and drop --------------------------------------------------------------------

void FTPTreeView::dragBegan(const FTPElementList& items) {
    if (!screen_) return;
    // The first dragged item stands for the drag; an empty list or a null first item sets no
    // source, but the start is still validated.
    if (!items.empty() && items.front()) {
        screen_->setDragSourceElement(items.front());
        screen_->setSourceDragView(viewCode());
    }
    screen_->ValidateOutlineStartDrag(viewCode());
}

bool FTPTreeView::validateDrop(const std::shared_ptr<FTPElement>& item, int32_t sourceView) {
    if (!item || !screen_) return false;
    return screen_->canDragFromSource(sourceView, viewCode());
}

bool FTPTreeView::acceptDrop(const std::shared_ptr<FTPElement>& item) {
    if (!item || !screen_) return false;
    screen_->setTargetDragView(viewCode());
    // A nonzero result from the screen's check refuses the drop.
    if (screen_->validateDragAndDropOperation() != 0) return false;
    screen_->ValidateFinishDrag();
    return true;
}

}  // namespace viewer
